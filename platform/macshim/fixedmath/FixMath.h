// Fixed-point arithmetic of the Toolbox: 16.16 `Fixed` values with the platform's exact rounding.
// The text engine's scaling depends on these results bit for bit, so each routine states its rounding.
#pragma once
#include "macshim/MacTypes.h"

constexpr Fixed fixed1 = 0x00010000;

// numerator / denominator as a Fixed: exactly 1.0 when the two are equal, else truncated toward zero;
// a zero denominator gives 0x7FFFFFFF (0x80000001 for a negative numerator); results past the
// positive range saturate at 0x7FFFFFFF.
Fixed FixRatio(short numer, short denom);

// a × b: the low 32 bits of (a × b + 0x8000) >> 16, the shift arithmetic (halves round up).
Fixed FixMul(Fixed a, Fixed b);

// x / y as a Fixed, rounded to nearest with halves away from zero. When |x| >> 15 >= |y| the quotient
// does not fit and the result is 0x7FFFFFFF, or 0x80000001 when the signs differ (y = 0 included).
// y = 1.0 returns x unchanged.
Fixed FixDiv(Fixed x, Fixed y);

// x as a Fixed; past the range of 16 integer bits it saturates at 0x7FFFFFFF or 0x80000000.
Fixed Long2Fix(SInt32 x);
