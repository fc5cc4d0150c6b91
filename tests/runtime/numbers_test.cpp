// Unsigned arithmetic, day numbers and zero-padded decimals through their frames. Day numbers are
// checked for every date from the Gregorian reform to 9999-12-31 against Python's date.toordinal().
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "runtime/numbers.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// Checks unsigned multiplication and division, decimal conversion and day numbers against fixed
// results, then day numbers against a full table from Python. Most tests enter the library through
// a frame: result slots first, then arguments, with the results popped after the call. Decimal
// conversion instead takes its value and output address in R1 and R2 and its width from a shared
// variable. The Python comparison calls the C++ function directly and needs python3 on the path.
class NumbersTest : public LibraryTest {
 protected:
  uint32_t DayNumber(uint32_t day, uint32_t month, uint32_t year) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(year);
    push32(month);
    push32(day);
    call(lib::kDateToDayNumber);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }
  // Lib 128 into a buffer: the text and R2's advance.
  std::string Decimal(uint32_t value, uint32_t digitWidth) {
    const uint32_t out = Alloc(16);
    vm::SetShared32(vm::kDigitWidth, digitWidth);
    vm::RegisterFile[1] = value;
    vm::RegisterFile[2] = out;
    call(lib::kUnsignedToText);
    EXPECT_EQ(vm::RegisterFile[1], value);
    EXPECT_EQ(vm::GetShared32(vm::kDigitWidth), 0u) << "the width applies once";
    // R2 ends just past the last digit, so its distance from the buffer's start is the length; no
    // terminating zero is relied on.
    return std::string(reinterpret_cast<const char*>(vm::HostPtr(out)), vm::RegisterFile[2] - out);
  }
};

TEST_F(NumbersTest, MultiplyAndDivideUnsigned) {
  push32(0);
  push32(0x10000);
  push32(0x10000);
  call(lib::kMultiplyUnsigned);
  EXPECT_EQ(pop32(), 0u) << "modulo 2^32";
  push32(0);
  push32(0xFFFF);
  // 65535 * 65537 is 2^32 - 1, the largest product that does not wrap.
  push32(0x10001);
  call(lib::kMultiplyUnsigned);
  EXPECT_EQ(pop32(), 0xFFFFFFFFu);

  // Dividing by 0 gives a quotient of all ones and the dividend as remainder. 0x80000000 / 3 is
  // 0x2AAAAAAA remainder 2 only when the dividend is taken as unsigned.
  struct Case {
    uint32_t dividend, divisor, quotient, remainder;
  } cases[] = {
      {0xFFFFFFFF, 0x80000000, 1, 0x7FFFFFFF},
      {0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {1234, 0, 0xFFFFFFFF, 1234},
      {0x80000000, 3, 0x2AAAAAAA, 2},
      {7, 9, 0, 7},
  };
  for (const Case& c : cases) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(0);
    push32(c.dividend);
    push32(c.divisor);
    call(lib::kDivideUnsigned);
    EXPECT_EQ(vm::SP, sp - 8);
    EXPECT_EQ(pop32(), c.quotient) << c.dividend << " / " << c.divisor;
    EXPECT_EQ(pop32(), c.remainder) << c.dividend << " % " << c.divisor;
  }
}

TEST_F(NumbersTest, UnsignedDecimals) {
  EXPECT_EQ(Decimal(0, 0), "0");
  EXPECT_EQ(Decimal(7, 3), "007");
  EXPECT_EQ(Decimal(0, 3), "000");
  EXPECT_EQ(Decimal(1234, 2), "1234");
  EXPECT_EQ(Decimal(0xFFFFFFFF, 0), "4294967295");
  EXPECT_EQ(Decimal(5, 12), "0000000005") << "ten positions at most";
  EXPECT_EQ(Decimal(1000000000, 0), "1000000000");
}

TEST_F(NumbersTest, DayNumbersAroundTheReform) {
  EXPECT_EQ(DayNumber(1, 1, 2000), 2451545u);
  EXPECT_EQ(DayNumber(15, 10, 1582), 2299161u);
  // One less than 15 October: the ten dates between do not exist, but the day count runs on.
  EXPECT_EQ(DayNumber(4, 10, 1582), 2299160u) << "the last Julian day";
  EXPECT_EQ(DayNumber(1, 3, 2024) - DayNumber(28, 2, 2024), 2u) << "leap year";
  EXPECT_EQ(DayNumber(1, 3, 2023) - DayNumber(28, 2, 2023), 1u);
  EXPECT_EQ(DayNumber(1, 3, 1900) - DayNumber(28, 2, 1900), 1u) << "no leap day in 1900";
  EXPECT_EQ(DayNumber(1, 3, 1500) - DayNumber(28, 2, 1500), 2u) << "Julian: every fourth year";
}

// Python writes toordinal() + 1721425 of each date from 1582-10-15 to 9999-12-31 as 32-bit words; the
// dates are stepped here with the Gregorian month lengths.
TEST_F(NumbersTest, DayNumbersMatchPythonForEveryGregorianDate) {
  // array('I') writes native 32-bit words, which fread takes back unchanged on the same machine.
  // The break comes before the step because adding a day to date.max raises an error.
  const char* script =
      "import array, datetime, sys\n"
      "d = datetime.date(1582, 10, 15); one = datetime.timedelta(1); out = array.array('I')\n"
      "while True:\n"
      "    out.append(d.toordinal() + 1721425)\n"
      "    if d == datetime.date.max: break\n"
      "    d += one\n"
      "sys.stdout.buffer.write(out.tobytes())\n";
  // The script stands inside double quotes for the shell, so it may use only single quotes itself.
  const std::string command = "python3 -c \"" + std::string(script) + "\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<uint32_t> expected;
  uint32_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 4, 4096, pipe)) > 0;) expected.insert(expected.end(), chunk, chunk + n);
  ASSERT_EQ(pclose(pipe), 0) << "python3 failed";
  // The full range holds 3074324 dates; this catches a script that ended early.
  ASSERT_GT(expected.size(), 3000000u);

  auto daysIn = [](uint32_t month, uint32_t year) -> uint32_t {
    static const uint32_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month];
  };
  uint32_t day = 15, month = 10, year = 1582, mismatches = 0;
  size_t i = 0;
  // Stops at whichever runs out first, the table or the calendar; the checks after the loop show
  // whether both ended together.
  for (; i < expected.size() && year <= 9999; ++i) {
    const uint32_t got = runtime::DateToDayNumber(day, month, year);
    // Each mismatch is counted, but only the first five are reported.
    if (got != expected[i] && ++mismatches <= 5)
      ADD_FAILURE() << year << "-" << month << "-" << day << ": " << got << " against " << expected[i];
    if (++day > daysIn(month, year)) {
      day = 1;
      if (++month > 12) month = 1, ++year;
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_EQ(i, expected.size()) << "Python and the stepping agree on the number of dates";
  EXPECT_EQ(year, 10000u);
}

}  // namespace
}  // namespace test
