/*
 * Does the unsigned arithmetic, date conversion and decimal output that the object code asks the
 * library for. The functions keep no state of their own. Most entry points pass values through a
 * frame, while the decimal writer works on registers and a shared digit width that it clears after
 * use.
 */
#include "runtime/numbers.h"

#include "runtime/library_table.h"
#include "vm/shared_variables.h"

namespace runtime {

UnsignedQuotient DivideUnsigned(uint32_t dividend, uint32_t divisor) {
  if (divisor == 0) return {0xFFFFFFFFu, dividend};
  return {dividend / divisor, dividend % divisor};
}

uint32_t DateToDayNumber(uint32_t day, uint32_t month, uint32_t year) {
  // Counted from March, so that the leap day ends the counting year.
  const bool earlyInYear = month <= 2;
  // March becomes month 1, and January and February become 11 and 12 of the year before. For 1
  // January 2000, m is 11, y is 2399 and d is 876234 + 336 + 1 + 1574992 = 2451563; the century
  // correction of 18 gives 2451545.
  const uint32_t m = earlyInYear ? month + 10 : month - 2;
  const uint32_t y = earlyInYear ? year + 399 : year + 400;
  const uint32_t d = y * 1461 / 4 + m * 367 / 12 + day + 1574992;
  const int32_t signedYear = int32_t(year);
  const bool gregorian =
      signedYear > 1582 || (signedYear == 1582 && (month > 10 || (month == 10 && day >= 15)));
  // The two corrections meet at the calendar change: 4 October 1582 gives 2299165 - 5 = 2299160,
  // and 15 October gives 2299176 - 15 = 2299161, the next day.
  if (!gregorian) return d - 5;
  return d - (y / 100 + 1) * 3 / 4;
}

uint32_t UnsignedToText(uint32_t value, uint32_t out, uint32_t minimumDigits) {
  static constexpr uint32_t kDivisors[10] = {1000000000, 100000000, 10000000, 1000000, 100000,
                                             10000,      1000,      100,      10,      1};
  bool written = false;
  for (uint32_t i = 0; i < 10; ++i) {
    const uint32_t position = 10 - i;
    const uint32_t digit = value / kDivisors[i];
    value -= digit * kDivisors[i];
    if (digit != 0 || written || position == 1) {
      vm::Write8(out++, uint8_t('0' + digit));
      written = true;
    } else if (position <= minimumDigits) {
      // Value 7 with a minimum of 3 gets zeros at positions 3 and 2, then its digit: "007". A
      // minimum above 10 still gives ten digits.
      vm::Write8(out++, '0');
    }
  }
  return out;
}

}  // namespace runtime

void lib::MultiplyUnsigned() {
  auto [b, a] = lib::frames::MultiplyUnsigned::Arguments();
  // Keeps the low 32 bits of the product; a larger one wraps.
  lib::frames::MultiplyUnsigned::Return(a * b);
}

void lib::DivideUnsigned() {
  auto [divisor, dividend] = lib::frames::DivideUnsigned::Arguments();
  const runtime::UnsignedQuotient result = runtime::DivideUnsigned(dividend, divisor);
  lib::frames::DivideUnsigned::Return(result.quotient, result.remainder);
}

void lib::DateToDayNumber() {
  auto [day, month, year] = lib::frames::DateToDayNumber::Arguments();
  lib::frames::DateToDayNumber::Return(runtime::DateToDayNumber(day, month, year));
}

// R1 stays as it was; the minimum digit count applies to this one output only.
void lib::UnsignedToText() {
  const uint32_t minimumDigits = vm::GetShared32(vm::kDigitWidth);
  vm::RegisterFile[2] = runtime::UnsignedToText(vm::RegisterFile[1], vm::RegisterFile[2], minimumDigits);
  vm::SetShared32(vm::kDigitWidth, 0);
}
