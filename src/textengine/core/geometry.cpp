#include "textengine/core/geometry.h"

#include <cstring>

#include "macshim/fixedmath/FixMath.h"

namespace textengine {

// Scaling is odd-symmetric: -x scales to minus the scaling of x, so a negative value is scaled about
// the mirrored origin. The platform's fixed-point calls fix the rounding of every step.
void sxScaleLong(int32_t scale, int32_t origin, int32_t* value) {
  if (scale == 0) return;
  if (*value < 0) origin = WrapNeg(origin);
  int32_t d = WrapSub(*value, origin);
  if (scale > 0) {
    d = FixMul(FixRatio(int16_t(uint32_t(scale) >> 16), int16_t(scale)), d);
  } else {
    uint32_t s = 0u - uint32_t(scale);
    d = FixDiv(d, FixRatio(int16_t(s >> 16), int16_t(s)));
  }
  *value = WrapAdd(d, origin);
}

// The point is scaled in a frame shifted by amount_extra, and the shift itself is scaled about 0:
// that is how scroll positions and device origins survive scaling.
void sxScalePt(const ScaleFactor* factor, const LongPoint* amount_extra, LongPoint* point) {
  if (factor->scale == 0) return;
  if (amount_extra) {
    point->h = WrapSub(point->h, amount_extra->h);
    point->v = WrapSub(point->v, amount_extra->v);
  }
  sxScaleLong(factor->scale, factor->origin_h, &point->h);
  sxScaleLong(factor->scale, factor->origin_v, &point->v);
  if (amount_extra) {
    LongPoint compensate = *amount_extra;
    sxScaleLong(factor->scale, 0, &compensate.h);
    sxScaleLong(factor->scale, 0, &compensate.v);
    point->h = WrapAdd(point->h, compensate.h);
    point->v = WrapAdd(point->v, compensate.v);
  }
}

void sxScaleRect(const ScaleFactor* factor, const LongPoint* amount_extra, Rectangle* rect) {
  if (factor->scale == 0) return;
  LongPoint top_left = {rect->top, rect->left};
  LongPoint bottom_right = {rect->bottom, rect->right};
  sxScalePt(factor, amount_extra, &top_left);
  sxScalePt(factor, amount_extra, &bottom_right);
  *rect = {top_left.v, top_left.h, bottom_right.v, bottom_right.h};
}

void sxScaleRectToRect(const ScaleFactor* factor, const Rectangle* src, Rectangle* target,
                       const LongPoint* offset_extra) {
  *target = *src;
  if (offset_extra) sxOffsetRect(target, offset_extra->h, offset_extra->v);
  if (factor) sxScaleRect(factor, offset_extra, target);
}

void ScaleRect(const ScaleFactor* factor, Rect* rect) {
  Rectangle wide;
  RectToRectangle(rect, &wide);
  sxScaleRect(factor, nullptr, &wide);
  RectangleToRect(&wide, nullptr, rect);
}

void RectToRectangle(const Rect* src, Rectangle* out) {
  *out = {src->top, src->left, src->bottom, src->right};
}

namespace {
// The sum is formed in 64 bits so that a coordinate near the 32-bit limit pins instead of wrapping.
int16_t ClampSum(int32_t a, int32_t b) {
  int64_t sum = int64_t(a) + b;
  return sum < -16380 ? -16380 : sum > 16380 ? 16380 : int16_t(sum);
}
}  // namespace

void RectangleToRect(const Rectangle* src, const LongPoint* offset, Rect* out) {
  int32_t h = offset ? offset->h : 0, v = offset ? offset->v : 0;
  Rect r;
  r.top = ClampSum(src->top, v);
  r.left = ClampSum(src->left, h);
  r.bottom = ClampSum(src->bottom, v);
  r.right = ClampSum(src->right, h);
  *out = r;
}

// QuickDraw's own limit is ±32767, but coordinates are later moved by origins and pen widths: the
// engine keeps a margin below it.
int16_t sxClampToShort(int32_t value) { return ClampSum(value, 0); }

void sxOffsetRect(Rectangle* rect, int32_t h, int32_t v) {
  rect->left = WrapAdd(rect->left, h);
  rect->right = WrapAdd(rect->right, h);
  rect->top = WrapAdd(rect->top, v);
  rect->bottom = WrapAdd(rect->bottom, v);
}

void sxInsetRect(Rectangle* rect, int32_t h, int32_t v) {
  rect->left = WrapAdd(rect->left, h);
  rect->right = WrapSub(rect->right, h);
  rect->top = WrapAdd(rect->top, v);
  rect->bottom = WrapSub(rect->bottom, v);
}

namespace {
int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }
}  // namespace

int16_t sxIntersectRect(const Rectangle* a, const Rectangle* b, Rectangle* out) {
  if (!b) {
    *out = *a;
    return TRUE;
  }
  if (!a) {
    *out = *b;
    return TRUE;
  }
  if (a->top >= b->bottom || b->top >= a->bottom || a->left >= b->right || b->left >= a->right) return FALSE;
  if (out) {
    *out = {Larger(a->top, b->top), Larger(a->left, b->left), Smaller(a->bottom, b->bottom),
            Smaller(a->right, b->right)};
  }
  return TRUE;
}

// Rectangles whose left and right edges only touch meet here: the result is then the zero-width
// strip along the shared edge, which shape merging splits around.
int16_t sxSectOrTouchRect(const Rectangle* a, const Rectangle* b, Rectangle* out) {
  if (a->top >= b->bottom || b->top >= a->bottom || a->left > b->right || b->left > a->right) return FALSE;
  if (out) {
    Rectangle r;
    r.top = Larger(a->top, b->top);
    r.bottom = Smaller(a->bottom, b->bottom);
    if (sxIntersectRect(a, b, nullptr)) {
      r.left = Larger(a->left, b->left);
      r.right = Smaller(a->right, b->right);
    } else {
      // The shared edge is a's left when b lies to its left, else a's right.
      r.left = r.right = a->left == b->right ? a->left : a->right;
    }
    *out = r;
  }
  return TRUE;
}

void sxUnionRect(const Rectangle* a, const Rectangle* b, Rectangle* out) {
  if (sxZeroSizeRect(a)) {
    *out = *b;
  } else if (sxZeroSizeRect(b)) {
    *out = *a;
  } else {
    *out = {Smaller(a->top, b->top), Smaller(a->left, b->left), Larger(a->bottom, b->bottom),
            Larger(a->right, b->right)};
  }
}

void sxAccumulateRect(const Rectangle* r, const Rectangle* bounds, Rectangle* out) {
  if (sxZeroSizeRect(r)) {
    *out = *bounds;
  } else if (sxEmptyRect(bounds)) {
    *out = *r;
  } else {
    sxUnionRect(r, bounds, out);
  }
}

int16_t sxEmptyRect(const Rectangle* rect) { return rect->top == rect->bottom || rect->left == rect->right; }

int16_t sxZeroSizeRect(const Rectangle* rect) { return rect->top == rect->bottom && rect->left == rect->right; }

int16_t sxPtInRect(const LongPoint* point, const Rectangle* rect) {
  return rect->left <= point->h && point->h < rect->right && rect->top <= point->v && point->v < rect->bottom;
}

int16_t sxPtInScaledRect(const LongPoint* point, const Rectangle* rect, const LongPoint* inset,
                         const ScaleFactor* factor) {
  Rectangle r = *rect;
  if (factor) sxScaleRect(factor, nullptr, &r);
  if (inset) sxInsetRect(&r, inset->h, inset->v);
  return sxPtInRect(point, &r);
}

int16_t sxRectInRect(const Rectangle* outer, const Rectangle* inner) {
  return inner->left >= outer->left && inner->top >= outer->top && outer->right >= inner->right &&
         outer->bottom >= inner->bottom;
}

void sxOrderLongs(int32_t* a, int32_t* b) {
  if (*b < *a) {
    int32_t t = *a;
    *a = *b;
    *b = t;
  }
}

int32_t sxAbsLong(int32_t value) { return value < 0 ? WrapNeg(value) : value; }

int16_t sxEqualBytes(const void* a, const void* b, int32_t length) {
  if (length < 2) return TRUE;
  return std::memcmp(a, b, size_t(length / 2) * 2) == 0;
}

int16_t sxZeroWords(const void* p, int16_t length) {
  size_t words = uint16_t(length) / 2;
  const uint8_t* bytes = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < words * 2; i++) {
    if (bytes[i]) return FALSE;
  }
  return TRUE;
}

int32_t sxCStrLength(const char* text) { return int32_t(std::strlen(text)); }

void sxCopyColor(const RGBColor* src, RGBColor* dst) {
  dst->red = src->red;
  dst->green = src->green;
  dst->blue = src->blue;
}

}  // namespace textengine
