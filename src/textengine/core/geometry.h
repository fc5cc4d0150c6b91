// The engine's 32-bit coordinate records and the small rectangle, point, scaling and byte routines
// that every layer uses. Coordinates are narrowed to QuickDraw's 16 bits only when drawing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "macshim/MacTypes.h"

namespace textengine {

// These records live in the object code's memory too: fixed little-endian layouts, no padding.
#pragma pack(push, 2)
struct Rectangle {  // bottom and right lie outside
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};
struct LongPoint {  // v first, everywhere a point or an offset is passed
  int32_t v;
  int32_t h;
};
// scale: high 16 bits numerator, low 16 bits denominator (both signed); 0 = no scaling;
// negative = the inverse of the ratio its absolute value encodes.
struct ScaleFactor {
  int32_t origin_v;
  int32_t origin_h;
  int32_t scale;
};
#pragma pack(pop)
static_assert(sizeof(Rectangle) == 16 && offsetof(Rectangle, bottom) == 8 && offsetof(Rectangle, right) == 12);
static_assert(sizeof(LongPoint) == 8 && offsetof(LongPoint, h) == 4);
static_assert(sizeof(ScaleFactor) == 12 && offsetof(ScaleFactor, origin_h) == 4 &&
              offsetof(ScaleFactor, scale) == 8);

// Coordinates wrap on overflow, as the 32-bit adds of the original did; these keep that defined.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapNeg(int32_t a) { return int32_t(0u - uint32_t(a)); }

// Layout keeps line bounds within +-kLayoutLimit: a file's spacing near the 32-bit limits must not
// make later sums (a line's top and its height, drawing slack, scroll positions) wrap.
constexpr int32_t kLayoutLimit = 0x3FFFFFFF;
inline int32_t LayoutClamp(int64_t v) {
  return int32_t(v < -kLayoutLimit ? -kLayoutLimit : v > kLayoutLimit ? kLayoutLimit : v);
}

// Scaling, results in place.
void sxScaleLong(int32_t scale, int32_t origin, int32_t* value);
void sxScalePt(const ScaleFactor* factor, const LongPoint* amount_extra, LongPoint* point);
void sxScaleRect(const ScaleFactor* factor, const LongPoint* amount_extra, Rectangle* rect);
void sxScaleRectToRect(const ScaleFactor* factor, const Rectangle* src, Rectangle* target,
                       const LongPoint* offset_extra);
void ScaleRect(const ScaleFactor* factor, Rect* rect);

// Conversions to and from the Toolbox rectangle; narrowing pins to -16380..16380.
void RectToRectangle(const Rect* src, Rectangle* out);
void RectangleToRect(const Rectangle* src, const LongPoint* offset, Rect* out);
int16_t sxClampToShort(int32_t value);

// Rectangle and point tests; 16-bit TRUE/FALSE results.
void sxOffsetRect(Rectangle* rect, int32_t h, int32_t v);
void sxInsetRect(Rectangle* rect, int32_t h, int32_t v);
int16_t sxIntersectRect(const Rectangle* a, const Rectangle* b, Rectangle* out);
int16_t sxSectOrTouchRect(const Rectangle* a, const Rectangle* b, Rectangle* out);
void sxUnionRect(const Rectangle* a, const Rectangle* b, Rectangle* out);
void sxAccumulateRect(const Rectangle* r, const Rectangle* bounds, Rectangle* out);
int16_t sxEmptyRect(const Rectangle* rect);
int16_t sxZeroSizeRect(const Rectangle* rect);
int16_t sxPtInRect(const LongPoint* point, const Rectangle* rect);
int16_t sxPtInScaledRect(const LongPoint* point, const Rectangle* rect, const LongPoint* inset,
                         const ScaleFactor* factor);
int16_t sxRectInRect(const Rectangle* outer, const Rectangle* inner);

// Small value and block routines.
void sxOrderLongs(int32_t* a, int32_t* b);
int32_t sxAbsLong(int32_t value);
int16_t sxEqualBytes(const void* a, const void* b, int32_t length);
int16_t sxZeroWords(const void* p, int16_t length);
int32_t sxCStrLength(const char* text);
void sxCopyColor(const RGBColor* src, RGBColor* dst);

}  // namespace textengine
