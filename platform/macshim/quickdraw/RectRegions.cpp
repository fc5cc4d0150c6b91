// Regions as their classic 10-byte header only: size and bounding box. That is all a port needs for
// its visible and clip regions, and all the clipping here looks at; a rectangular region is exactly
// its header, so object code reading rgnSize and rgnBBox sees the right values.
#include <cstring>

#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd {

Rect RegionBox(RgnHandle rgn) {
  Region* region = Deref(rgn);
  return region ? region->rgnBBox : Rect{0, 0, 0, 0};
}

void OffsetRegionBox(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  Region* region = Deref(rgn);
  if (region && !EmptyRect(&region->rgnBBox)) MacOffsetRect(&region->rgnBBox, dh, dv);
}

}  // namespace macshim::qd

using namespace macshim::qd;

RgnHandle NewRgn() {
  RgnHandle rgn = NewRecordHandle<Region>();
  if (rgn) rgn->get()->rgnSize = sizeof(Region);
  return rgn;
}

void DisposeRgn(RgnHandle rgn) { DisposeRecordHandle(rgn); }

void MacCopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
  Region* from = Deref(srcRgn);
  Region* to = Deref(dstRgn);
  if (!from || !to || from == to) return;
  to->rgnSize = sizeof(Region);
  to->rgnBBox = from->rgnBBox;
}

// An empty rectangle makes the empty region (0, 0, 0, 0), as the Toolbox does.
void RectRgn(RgnHandle rgn, const Rect* r) {
  Region* region = Deref(rgn);
  if (!region || !r) return;
  region->rgnSize = sizeof(Region);
  region->rgnBBox = EmptyRect(r) ? Rect{0, 0, 0, 0} : *r;
}

void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  Rect r{top, left, bottom, right};
  RectRgn(rgn, &r);
}
