// Rectangle arithmetic: no drawing, no port.
#include <algorithm>

#include "macshim/quickdraw/Quickdraw.h"

void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  if (r) *r = Rect{top, left, bottom, right};
}

void MacOffsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = SInt16(r->left + dh);
  r->right = SInt16(r->right + dh);
  r->top = SInt16(r->top + dv);
  r->bottom = SInt16(r->bottom + dv);
}

// A rectangle inset into nothing becomes (0, 0, 0, 0).
void MacInsetRect(Rect* r, SInt16 dh, SInt16 dv) {
  if (!r) return;
  r->left = SInt16(r->left + dh);
  r->right = SInt16(r->right - dh);
  r->top = SInt16(r->top + dv);
  r->bottom = SInt16(r->bottom - dv);
  if (EmptyRect(r)) *r = Rect{0, 0, 0, 0};
}

Boolean EmptyRect(const Rect* r) { return !r || r->bottom <= r->top || r->right <= r->left; }

// The destination may be either source. No intersection gives (0, 0, 0, 0) and false.
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
  if (!src1 || !src2 || !dstRect) return false;
  Rect out{std::max(src1->top, src2->top), std::max(src1->left, src2->left), std::min(src1->bottom, src2->bottom),
           std::min(src1->right, src2->right)};
  if (EmptyRect(&out)) out = Rect{0, 0, 0, 0};
  *dstRect = out;
  return !EmptyRect(&out);
}

void MacUnionRect(const Rect* src1, const Rect* src2, Rect* dstRect) {
  if (!src1 || !src2 || !dstRect) return;
  *dstRect = Rect{std::min(src1->top, src2->top), std::min(src1->left, src2->left),
                  std::max(src1->bottom, src2->bottom), std::max(src1->right, src2->right)};
}

// The pixel below and to the right of the point must lie inside.
Boolean MacPtInRect(Point pt, const Rect* r) {
  return r && pt.h >= r->left && pt.h < r->right && pt.v >= r->top && pt.v < r->bottom;
}

Boolean MacEqualRect(const Rect* rect1, const Rect* rect2) {
  return rect1 && rect2 && rect1->top == rect2->top && rect1->left == rect2->left &&
         rect1->bottom == rect2->bottom && rect1->right == rect2->right;
}
