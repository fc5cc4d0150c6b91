// Local and global coordinates, and mapping between rectangles.
//
// A port's pixel map bounds say where its local coordinates put the pixel map's first pixel, and the
// pixel map's first pixel is at the global origin for the screen. So global = local - bounds.topLeft.
#include "macshim/quickdraw/QuickDrawInternal.h"

using namespace macshim::qd;

namespace {
Point Offset() {
  const Rect* bounds = PortBoundsCell(CurrentPort());
  return bounds ? Point{bounds->top, bounds->left} : Point{0, 0};
}

// Scales one coordinate from [from0, from1) onto [to0, to1), rounding toward minus infinity.
SInt16 MapCoordinate(int value, int from0, int from1, int to0, int to1) {
  const int fromSize = from1 - from0;
  if (fromSize == 0) return SInt16(value);
  const long long scaled = (long long)(value - from0) * (to1 - to0);
  long long q = scaled / fromSize;
  if ((scaled % fromSize != 0) && ((scaled < 0) != (fromSize < 0))) --q;
  return SInt16(to0 + q);
}
}  // namespace

void LocalToGlobal(Point* pt) {
  if (!pt) return;
  const Point offset = Offset();
  *pt = Point{SInt16(pt->v - offset.v), SInt16(pt->h - offset.h)};
}

void GlobalToLocal(Point* pt) {
  if (!pt) return;
  const Point offset = Offset();
  *pt = Point{SInt16(pt->v + offset.v), SInt16(pt->h + offset.h)};
}

void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect) {
  if (!pt || !srcRect || !dstRect) return;
  pt->h = MapCoordinate(pt->h, srcRect->left, srcRect->right, dstRect->left, dstRect->right);
  pt->v = MapCoordinate(pt->v, srcRect->top, srcRect->bottom, dstRect->top, dstRect->bottom);
}

void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect) {
  if (!r || !srcRect || !dstRect) return;
  Point topLeft{r->top, r->left}, bottomRight{r->bottom, r->right};
  MapPt(&topLeft, srcRect, dstRect);
  MapPt(&bottomRight, srcRect, dstRect);
  *r = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// ptA - ptB, each coordinate; the result is a point passed back by value.
Point DeltaPoint(Point ptA, Point ptB) { return Point{SInt16(ptA.v - ptB.v), SInt16(ptA.h - ptB.h)}; }
