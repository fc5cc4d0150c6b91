// The numerics stand-in: decimal records and the conversions, rounding, random numbers and financial
// functions of the floating-point package. Every number is an IEEE double; the package's extended and
// comp kinds are the same 8 bytes.
//
// The functions live in namespace macshim because the package's `round` has the signature of the C
// library's `round` (which rounds the same way, but both cannot be global in one program).
#pragma once
#include "macshim/MacTypes.h"

// At most this many significant digits travel in a decimal record.
constexpr int kDecimalDigitsMax = 20;

#pragma pack(push, 2)
// A number as sign, exponent and a digit string: value = digits read as an integer × 10^exponent.
// The digit string is "0" for zero, "I" for an infinity and "N" for a not-a-number value.
struct DecimalRecord {
  UInt8 sign;  // 0 positive, 1 negative
  UInt8 unused;
  SInt16 exponent;
  UInt8 length;  // number of characters in digits
  UInt8 digits[kDecimalDigitsMax];
  UInt8 unused2;
};

enum : UInt8 { kFloatingDecimal = 0, kFixedDecimal = 1 };

// How num2dec rounds: to `digits` significant digits (floating) or to `digits` places after the point
// (fixed; a negative count rounds to the left of the point).
struct DecimalFormat {
  UInt8 style;
  UInt8 unused;
  SInt16 digits;
};
#pragma pack(pop)
static_assert(sizeof(DecimalRecord) == 26);
static_assert(offsetof(DecimalRecord, exponent) == 2);
static_assert(offsetof(DecimalRecord, length) == 4);
static_assert(offsetof(DecimalRecord, digits) == 5);
static_assert(sizeof(DecimalFormat) == 4);
static_assert(offsetof(DecimalFormat, digits) == 2);

namespace macshim {

// Nearest integral value, halfway cases away from zero; NaN and infinities pass through.
double round(double x);

// (1 + rate)^periods. A rate below -1 gives NaN.
double compound(double rate, double periods);

// Present value of an annuity of 1 per period: (1 - (1 + rate)^-periods) / rate, and periods itself
// for a rate of 0. A rate below -1 gives NaN.
double annuity(double rate, double periods);

// The multiplicative congruential generator seed := 16807 × seed mod (2^31 - 1); returns the new seed.
// Integral seeds in 1 .. 2^31 - 2 stay in that range.
double randomx(double* seed);

// The value as a decimal record, correctly rounded (halfway cases to even). Floating style keeps
// 1 to 20 significant digits; fixed style keeps `digits` places after the point, but never more than
// 20 significant digits. Zero, or a fixed result that rounds to zero, is "0" with exponent 0.
void num2dec(const DecimalFormat* format, double x, DecimalRecord* record);

// The record's value as the nearest double. At most 20 digits are read; a record whose digits are not
// all decimal digits (other than the "I" and "N" forms) gives NaN.
double dec2num(const DecimalRecord* record);

// Scans a number in a length-prefixed string from position *index (1 is the first character):
// blanks, a sign, digits with an optional point, an optional exponent ("e" or "E", sign, digits), or
// "INF" or "NAN" in any case. On return *index is just past the longest numeric text found (unchanged
// when there is none, and the record is then "N"), and *validPrefix is 1 when the text from the start
// position to the string's end is the beginning of a number (the scan ran out of characters, not into
// a wrong one), else 0.
void str2dec(ConstStringPtr text, SInt16* index, DecimalRecord* record, SInt16* validPrefix);

}  // namespace macshim
