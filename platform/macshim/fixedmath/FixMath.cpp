#include "macshim/fixedmath/FixMath.h"

namespace {
constexpr Fixed kFixedMax = 0x7FFFFFFF;
constexpr Fixed kFixedMinOverflow = Fixed(0x80000001);

UInt32 Magnitude(SInt32 x) { return x < 0 ? 0u - UInt32(x) : UInt32(x); }
}  // namespace

Fixed FixRatio(short numer, short denom) {
  if (numer == denom) return fixed1;
  if (denom == 0) return numer < 0 ? kFixedMinOverflow : kFixedMax;
  SInt64 q = (SInt64(numer) * 65536) / denom;  // C++ division truncates toward zero
  if (q > kFixedMax) return kFixedMax;         // only -32768 / -1 gets here
  return Fixed(q);
}

Fixed FixMul(Fixed a, Fixed b) {
  SInt64 product = SInt64(a) * SInt64(b) + 0x8000;
  return Fixed(UInt32(UInt64(product >> 16)));  // >> on a signed value is arithmetic with GCC
}

Fixed FixDiv(Fixed x, Fixed y) {
  if (y == fixed1) return x;
  bool negative = (x < 0) != (y < 0);
  UInt32 mx = Magnitude(x), my = Magnitude(y);
  if ((mx >> 15) >= my) return negative ? kFixedMinOverflow : kFixedMax;
  UInt64 q = (UInt64(mx) * 65536 + my / 2) / my;  // below 2^31 once the overflow test has passed
  return negative ? Fixed(0u - UInt32(q)) : Fixed(UInt32(q));
}

Fixed Long2Fix(SInt32 x) {
  if (x > 0x7FFF) return kFixedMax;
  if (x < -0x8000) return Fixed(INT32_MIN);
  return Fixed(uint32_t(x) << 16);
}
