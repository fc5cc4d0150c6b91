// Unsigned 32-bit arithmetic, day numbers and zero-padded decimals for the object code, whose own
// arithmetic is signed.
#pragma once
#include <cstdint>

namespace runtime {

struct UnsignedQuotient {
  uint32_t quotient;
  uint32_t remainder;
};
// Lib 122. A divisor of 0 gives 0xFFFFFFFF and the dividend as the remainder.
UnsignedQuotient DivideUnsigned(uint32_t dividend, uint32_t divisor);

// Lib 123: the Julian Day Number of a date, Gregorian from 15 October 1582 on, Julian before.
uint32_t DateToDayNumber(uint32_t day, uint32_t month, uint32_t year);

// Lib 128: writes `value` in decimal at `out` without leading zeros, unless `minimumDigits` asks for
// them (the last digit is always written); returns the address after the digits.
uint32_t UnsignedToText(uint32_t value, uint32_t out, uint32_t minimumDigits);

}  // namespace runtime
