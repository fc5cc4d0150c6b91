#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "macshim/numerics/Numerics.h"

namespace {

std::string Digits(const DecimalRecord& r) { return std::string(reinterpret_cast<const char*>(r.digits), r.length); }

// Formats x with num2dec into a record filled with 0xEE beforehand, so a sign, exponent or length
// that num2dec failed to write shows up as a wrong value instead of passing as zero.
DecimalRecord ToDecimal(UInt8 style, SInt16 digits, double x) {
  DecimalFormat format{style, 0, digits};
  DecimalRecord record;
  std::memset(&record, 0xEE, sizeof record);
  macshim::num2dec(&format, x, &record);
  return record;
}

// Builds a record by hand. The length byte takes the size of the string while the copy stops at
// kDecimalDigitsMax, so the digit field cannot be overrun.
DecimalRecord Record(int sign, int exponent, const std::string& digits) {
  DecimalRecord r{};
  r.sign = UInt8(sign);
  r.exponent = SInt16(exponent);
  r.length = UInt8(digits.size());
  std::memcpy(r.digits, digits.data(), std::min<size_t>(digits.size(), kDecimalDigitsMax));
  return r;
}

double Dec2Num(DecimalRecord r) { return macshim::dec2num(&r); }

// The length goes into one byte, so the text must stay within 255 characters.
std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }

}  // namespace

TEST(Num2Dec, RoundsToTheRequestedDigits) {
  struct Case {
    UInt8 style;
    // In floating style this counts significant digits; in fixed style it counts places after the
    // point, and a negative count rounds to the left of it: 1234.5 with -2 gives "12" and exponent
    // 2, that is 1200.
    SInt16 digits;
    double x;
    int sign;
    // The power of ten of the last digit: 1.5 to five digits is "15000" with -4, since 15000 /
    // 10^4 = 1.5. A result that rounds to zero has exponent 0, whatever the places asked for.
    int exponent;
    const char* text;
  } cases[] = {
      {kFloatingDecimal, 5, 1.5, 0, -4, "15000"},
      {kFloatingDecimal, 17, 0.1, 0, -17, "10000000000000001"},
      {kFloatingDecimal, 3, -2.0 / 3, 1, -3, "667"},
      {kFloatingDecimal, 0, 123.0, 0, 2, "1"},                       // fewer than 1 digit: 1
      {kFloatingDecimal, 25, 1.0 / 3, 0, -20, "33333333333333331483"},  // more than 20: 20
      {kFloatingDecimal, 3, 5e-324, 0, -326, "494"},                // smallest denormal
      {kFloatingDecimal, 4, DBL_MAX, 0, 305, "1798"},
      {kFixedDecimal, 2, 123.456, 0, -2, "12346"},
      {kFixedDecimal, 2, 9.996, 0, -2, "1000"},                     // carry keeps the places
      {kFixedDecimal, 2, 0.006, 0, -2, "1"},
      {kFixedDecimal, 2, 0.005, 0, -2, "1"},                        // 0.005 is a little above 0.005
      {kFixedDecimal, 2, 0.004, 0, 0, "0"},
      {kFixedDecimal, 2, 1e-30, 0, 0, "0"},
      {kFixedDecimal, 0, 0.5, 0, 0, "0"},                           // exact halves go to even
      {kFixedDecimal, 0, 1.5, 0, 0, "2"},
      {kFixedDecimal, 0, 2.5, 0, 0, "2"},
      {kFixedDecimal, -2, 1234.5, 0, 2, "12"},
      {kFixedDecimal, 3, -0.25, 1, -3, "250"},
      {kFixedDecimal, 2, 1e300, 0, 281, "10000000000000000525"},   // capped at 20 digits
      {kFixedDecimal, 32767, 1.0, 0, -19, "10000000000000000000"},
      {kFixedDecimal, -32768, 1e300, 0, 0, "0"},
      {kFixedDecimal, 3, 0.0, 0, 0, "0"},
      {kFloatingDecimal, 6, -0.0, 1, 0, "0"},
      {kFloatingDecimal, 6, INFINITY, 0, 0, "I"},
      {kFixedDecimal, 6, -INFINITY, 1, 0, "I"},
      {kFloatingDecimal, 6, NAN, 0, 0, "N"},
  };
  for (const Case& c : cases) {
    DecimalRecord r = ToDecimal(c.style, c.digits, c.x);
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " digits " << c.digits << " x " << c.x);
    EXPECT_EQ(r.sign, c.sign);
    EXPECT_EQ(r.exponent, c.exponent);
    EXPECT_EQ(Digits(r), c.text);
  }
}

TEST(Num2Dec, FixedHalfUnitBoundaryIsExact) {
  // The neighbours of 0.5·10^-k round to different sides even though twenty digits cannot tell them
  // apart from the half.
  for (int k = 1; k <= 20; ++k) {
    // The power is rounded to a double, so this value may itself lie a little above or below the
    // true half. That is why the expected side is worked out by comparison below instead of being
    // assumed.
    double half = 0.5 * std::pow(10.0, -k);
    for (double x : {std::nextafter(half, 0.0), half, std::nextafter(half, 1.0)}) {
      long double exact = x;  // exact: the comparison below decides on the true value
      // For k = 1 the double nearest 0.05 is slightly above it and must give "1" with exponent -1,
      // while the next double down must give "0". If the two compare equal, neither branch checks
      // anything.
      long double threshold = 0.5L * powl(10.0L, -k);
      DecimalRecord r = ToDecimal(kFixedDecimal, SInt16(k), x);
      if (exact > threshold) {
        EXPECT_EQ(Digits(r), "1") << k;
        EXPECT_EQ(r.exponent, -k);
      } else if (exact < threshold) {
        EXPECT_EQ(Digits(r), "0") << k;
      }
    }
  }
}

TEST(Dec2Num, ReadsRecordsSafely) {
  EXPECT_EQ(Dec2Num(Record(0, -2, "12345")), 123.45);
  EXPECT_EQ(Dec2Num(Record(1, 0, "0")), 0.0);
  // Negative zero compares equal to 0.0, so the line above cannot see the sign; signbit can.
  EXPECT_TRUE(std::signbit(Dec2Num(Record(1, 0, "0"))));
  EXPECT_EQ(Dec2Num(Record(1, 0, "")), 0.0);
  EXPECT_EQ(Dec2Num(Record(0, 0, "I")), INFINITY);
  EXPECT_EQ(Dec2Num(Record(1, 0, "I")), -INFINITY);
  EXPECT_TRUE(std::isnan(Dec2Num(Record(0, 0, "N"))));
  EXPECT_TRUE(std::isnan(Dec2Num(Record(0, 0, "12x4"))));
  EXPECT_EQ(Dec2Num(Record(0, 32767, "1")), INFINITY);
  EXPECT_EQ(Dec2Num(Record(0, -32768, "9")), 0.0);
  EXPECT_EQ(Dec2Num(Record(0, -325, "25")), 5e-324);  // above half the smallest denormal

  // A length byte past the digit field reads only the 20 digits it holds.
  DecimalRecord r = Record(0, 0, std::string(20, '1'));
  // The length now claims far more than the field holds, and the digit planted in unused2 would
  // change the value if reading ran on into it.
  r.length = 255;
  r.unused2 = '9';
  EXPECT_EQ(macshim::dec2num(&r), 11111111111111111111.0);
}

// Seventeen significant digits are enough to tell any two doubles apart, so going to decimal and
// back must restore the exact bits.
TEST(Dec2Num, SeventeenDigitsRoundTripEveryDouble) {
  std::mt19937 random(20261217);
  const double specials[] = {0.0, 1e-300, 1e300, 0.1, DBL_MAX, DBL_MIN, DBL_TRUE_MIN, 4.9406564584124654e-324,
                             2.2250738585072009e-308, 9007199254740993.0, 1.0 / 3};
  auto roundTrip = [](double x) {
    for (double v : {x, -x}) {
      DecimalRecord r = ToDecimal(kFloatingDecimal, 17, v);
      double back = macshim::dec2num(&r);
      // Comparing bytes also tells -0.0 from 0.0. A failed ASSERT returns from the lambda alone,
      // so the loops outside go on with the next value.
      ASSERT_EQ(std::memcmp(&back, &v, 8), 0) << v;
    }
  };
  for (double x : specials) roundTrip(x);
  for (int i = 0; i < 20000; ++i) {
    // Random bits, not random values, spread the samples over the whole range of exponents, from
    // the tiny to the huge.
    uint64_t bits = (uint64_t(random()) << 32) | random();
    double x;
    std::memcpy(&x, &bits, 8);
    // Infinities and NaNs become letters in the record, which leave no room for the payload bits
    // of a NaN.
    if (std::isfinite(x)) roundTrip(x);
  }
}

TEST(Str2Dec, ScansNumbersFromTheIndex) {
  struct Case {
    const char* text;
    SInt16 start;
    // Positions count from 1, as byte 0 of a Pascal string is its length. The index ends just past
    // the number: in "  -12.5e3xyz" the x is character 10.
    SInt16 index;  // on return
    // 1 when the text ran out while it was still a number or the start of one, such as "12.5e",
    // "-" or "in"; 0 when a character that cannot belong stopped the scan.
    SInt16 valid;
    int sign;
    // Combines the written exponent with the places after the point and the digits dropped beyond
    // twenty. "12.5e3" is 125 with 3 - 1 = 2, and 25 whole digits keep 20 and give 5. Values past
    // the 16-bit range stop at its ends.
    int exponent;
    const char* digits;
  } cases[] = {
      {"  -12.5e3xyz", 1, 10, 0, 1, 2, "125"},
      {"12", 1, 3, 1, 0, 0, "12"},
      {"12.5e", 1, 5, 1, 0, -1, "125"},      // "e" at the end: still a prefix, the number ends before it
      {"12.5e+x", 1, 5, 0, 0, -1, "125"},
      {"7E-2", 1, 5, 1, 0, -2, "7"},
      {".5", 1, 3, 1, 0, -1, "5"},
      {"5.", 1, 3, 1, 0, 0, "5"},
      {"0.00012", 1, 8, 1, 0, -5, "12"},
      {"000", 1, 4, 1, 0, 0, "0"},
      {"-0", 1, 3, 1, 1, 0, "0"},
      {"1234567890123456789012345", 1, 26, 1, 0, 5, "12345678901234567890"},
      {"0.1234567890123456789012345", 1, 28, 1, 0, -20, "12345678901234567890"},
      {"1e99999", 1, 8, 1, 0, 32767, "1"},
      {"1e-99999", 1, 9, 1, 0, -32768, "1"},
      {"ab 7x", 3, 5, 0, 0, 0, "7"},
      {"abc", 1, 1, 0, 0, 0, "N"},            // nothing found: index stays
      {"", 1, 1, 1, 0, 0, "N"},
      {"   ", 1, 1, 1, 0, 0, "N"},
      {"-", 1, 1, 1, 0, 0, "N"},
      {"-.x", 1, 1, 0, 0, 0, "N"},
      {"-inf", 1, 5, 1, 1, 0, "I"},
      {"NaN!", 1, 4, 0, 0, 0, "N"},
      {"in", 1, 1, 1, 0, 0, "N"},
      {"inx", 1, 1, 0, 0, 0, "N"},
      {"42", 0, 3, 1, 0, 0, "42"},            // an index below 1 starts at 1
      {"42", 300, 300, 1, 0, 0, "N"},         // past the end: nothing to scan, index stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" from " << c.start);
    std::string text = Pascal(c.text);
    SInt16 index = c.start;
    // Neither 0 nor 1, so a call that leaves it unset fails.
    SInt16 valid = 7;
    DecimalRecord r;
    std::memset(&r, 0xEE, sizeof r);
    macshim::str2dec(reinterpret_cast<ConstStringPtr>(text.data()), &index, &r, &valid);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(valid, c.valid);
    EXPECT_EQ(r.sign, c.sign);
    EXPECT_EQ(r.exponent, c.exponent);
    EXPECT_EQ(Digits(r), c.digits);
  }
}

TEST(Str2Dec, ScannedTextReadsBackAsTheNearestDouble) {
  for (const char* text : {"3.14159", "-2.5e-3", "1.7976931348623157e308", "4.9406564584124654e-324", "0.1"}) {
    std::string p = Pascal(text);
    SInt16 index = 1, valid = 0;
    DecimalRecord r;
    macshim::str2dec(reinterpret_cast<ConstStringPtr>(p.data()), &index, &r, &valid);
    // Equality is exact: both routes must round to the same double, from the largest down to the
    // smallest denormal.
    EXPECT_EQ(macshim::dec2num(&r), std::strtod(text, nullptr)) << text;
  }
}

TEST(NumericFunctions, RoundRandomAndFinance) {
  EXPECT_EQ(macshim::round(2.5), 3.0);
  EXPECT_EQ(macshim::round(-2.5), -3.0);
  // This is the largest double below one half. Adding 0.5 and taking the floor would round the sum
  // up to 1 and give the wrong answer.
  EXPECT_EQ(macshim::round(0.49999999999999994), 0.0);
  EXPECT_TRUE(std::isnan(macshim::round(NAN)));

  // The minimal standard generator: 16807, 282475249, ... and 1043618065 as its 10,000th value.
  double seed = 1;
  // The seed is both input and output, and the new seed is also the return value. Each step
  // multiplies by 16807 modulo 2^31 - 1, and 16807 * 16807 = 282475249 is still below that.
  EXPECT_EQ(macshim::randomx(&seed), 16807.0);
  EXPECT_EQ(seed, 16807.0);
  EXPECT_EQ(macshim::randomx(&seed), 282475249.0);
  seed = 1;
  for (int i = 0; i < 10000; ++i) macshim::randomx(&seed);
  EXPECT_EQ(seed, 1043618065.0);

  EXPECT_NEAR(macshim::compound(0.05, 10), 1.628894626777442, 1e-15);
  EXPECT_NEAR(macshim::annuity(0.05, 10), 7.721734929184818, 1e-14);
  EXPECT_EQ(macshim::compound(0.05, 0), 1.0);
  // At rate zero the formula (1 - (1 + r)^-n) / r becomes 0 / 0; its limit is the number of
  // periods.
  EXPECT_EQ(macshim::annuity(0, 7), 7.0);
  EXPECT_NEAR(macshim::compound(1e-20, 1e20), M_E, 1e-15);  // (1 + r) alone would round r away
  EXPECT_NEAR(macshim::annuity(1e-20, 12), 12.0, 1e-12);
  EXPECT_EQ(macshim::compound(-1, 2), 0.0);
  EXPECT_EQ(macshim::annuity(-1, 2), INFINITY);
  // A rate below -1 gives NaN even where the power exists, as (-1)^2 does.
  EXPECT_TRUE(std::isnan(macshim::compound(-2, 2)));
  EXPECT_TRUE(std::isnan(macshim::annuity(-1.5, 2)));
  EXPECT_TRUE(std::isnan(macshim::compound(NAN, 2)));
}
