/*
 * Checks the decimal text services by comparing their output with literal strings. The Record
 * helper builds a DecimalRecord by hand and Format turns it into text, so the formatter can be
 * tested apart from the conversion that normally fills the record. Later tests put a
 * binary-to-decimal, integer-to-decimal or scanning step in front. The FloatText tests cover a
 * second path, from a double straight to a C string, and read that text back with strtod.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "services/numerics.h"
#include "vm/machine_state.h"

namespace {

// The length byte takes the full size of `digits`, while the copy stops at kDecimalDigitsMax so a
// long string cannot overrun the field. Unused digit bytes stay zero.
DecimalRecord Record(int sign, int exponent, const std::string& digits) {
  DecimalRecord r{};
  r.sign = UInt8(sign);
  r.exponent = SInt16(exponent);
  r.length = UInt8(digits.size());
  std::memcpy(r.digits, digits.data(), std::min<size_t>(digits.size(), kDecimalDigitsMax));
  return r;
}

// The result is a length byte followed by that many characters, so 256 bytes hold the longest text
// of 255. The 0xEE fill makes a counted but unwritten character show up as a mismatch.
std::string Format(UInt8 style, SInt16 places, const DecimalRecord& record) {
  DecimalFormat format{style, 0, places};
  unsigned char text[256];
  std::memset(text, 0xEE, sizeof text);
  FpFormatDecimal(&format, &record, text);
  return std::string(reinterpret_cast<char*>(text + 1), text[0]);
}

std::string FloatText(double x) {
  char text[64];
  int n = FormatFloatText(x, text, sizeof text);
  EXPECT_EQ(size_t(n), std::strlen(text));
  return text;
}

}  // namespace

// The value is digits times ten to the exponent, and scientific form shows exponent plus digit
// count minus one: 12345 with -2 gives -2 + 4 = 2, hence 1.2345e+2. In fixed style `places` is a
// minimum that pads and never rounds, so 0.0012345 survives a request for 2. The row with exponent
// 32767 and two digits prints 32768, one past what SInt16 holds.
TEST(FormatDecimal, FixedAndScientificText) {
  struct Case {
    UInt8 style;
    SInt16 places;
    int sign, exponent;
    const char* digits;
    const char* text;
  } cases[] = {
      {kFixedDecimal, 2, 0, -2, "12345", "123.45"},
      {kFixedDecimal, 2, 0, -7, "12345", "0.0012345"},
      {kFloatingDecimal, 2, 0, -2, "12345", "1.2345e+2"},
      {kFixedDecimal, 3, 0, 0, "0", "0.000"},
      {kFixedDecimal, 0, 0, 0, "0", "0"},
      {kFixedDecimal, -4, 1, 0, "0", "-0"},
      {kFixedDecimal, 4, 1, -2, "12345", "-123.4500"},     // zeros until the fraction has 4 digits
      {kFixedDecimal, 2, 0, 3, "123", "123000"},
      {kFixedDecimal, 2, 0, 12, "1", "1000000000000"},
      {kFixedDecimal, 2, 0, 13, "1", "1e+13"},              // outside -15..12: scientific
      {kFixedDecimal, 2, 0, -15, "5", "0.000000000000005"},
      {kFixedDecimal, 2, 0, -16, "5", "5e-16"},
      {kFixedDecimal, 2, 0, -5, "12345", "0.12345"},
      {kFloatingDecimal, 0, 0, 0, "7", "7e+0"},
      {kFloatingDecimal, 0, 0, 0, "0", "0e+0"},
      {kFloatingDecimal, 0, 1, -1, "25", "-2.5e+0"},
      {kFloatingDecimal, 0, 0, -4, "1", "1e-4"},
      {kFloatingDecimal, 0, 0, -32768, "1", "1e-32768"},
      {kFloatingDecimal, 0, 0, 32767, "12", "1.2e+32768"},
      {kFloatingDecimal, 0, 0, 0, "I", "INF"},
      {kFixedDecimal, 2, 1, 0, "I", "-INF"},
      {kFixedDecimal, 2, 0, 0, "N", "NAN"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.style, c.places, Record(c.sign, c.exponent, c.digits)), c.text)
        << c.digits << " e" << c.exponent << " style " << int(c.style) << " places " << c.places;
  }
}

TEST(FormatDecimal, TextStaysWithinItsBuffer) {
  // Zeros requested by a huge digit count stop at 255 characters.
  std::string zeros = Format(kFixedDecimal, 32767, Record(0, 0, "0"));
  // 255 is the most a length byte can count.
  EXPECT_EQ(zeros.size(), 255u);
  EXPECT_EQ(zeros.substr(0, 3), "0.0");
  EXPECT_EQ(Format(kFixedDecimal, 1000, Record(1, -2, "12345")).size(), 255u);

  // A length byte past the digit field uses the 20 digits the record holds; a length of 0 is "0".
  DecimalRecord r = Record(0, -15, std::string(20, '9'));
  // Exponent -15 puts the point 15 digits from the right, leaving five of the twenty nines before
  // it. The '7' must not reach the text.
  r.length = 200;
  r.unused2 = '7';
  EXPECT_EQ(Format(kFixedDecimal, 0, r), "99999.999999999999999");
  EXPECT_EQ(Format(kFixedDecimal, 2, Record(0, -3, "")), "0.000");
  EXPECT_EQ(Format(kFloatingDecimal, 2, Record(0, 5, "")), "0e+5");
}

TEST(FormatDecimal, ThroughNum2DecGivesTheUsualText) {
  struct Case {
    UInt8 style;
    SInt16 places;
    double x;
    const char* text;
  } cases[] = {
      {kFixedDecimal, 2, 123.456, "123.46"}, {kFixedDecimal, 2, 0.004, "0.00"}, {kFixedDecimal, 3, -0.05, "-0.050"},
      {kFixedDecimal, 0, 2.5, "2"},          {kFloatingDecimal, 3, 1234.5, "1.23e+3"},
  };
  for (const Case& c : cases) {
    DecimalFormat format{c.style, 0, c.places};
    DecimalRecord record;
    unsigned char text[256];
    // Rounding happens here and padding in the formatter, so both get the same format. `places`
    // counts decimals in fixed style but significant digits in floating style: 1234.5 with 3
    // becomes 1.23e+3. The tie 2.5 goes to the even 2.
    FpBinaryToDecimal(&format, &c.x, &record);
    FpFormatDecimal(&format, &record, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text) << c.x;
  }
  DecimalFormat format{kFixedDecimal, 0, 1};
  SInt32 n = -42;
  DecimalRecord record;
  FpIntegerToDecimal(&format, &n, &record);
  EXPECT_EQ(Format(kFixedDecimal, 1, record), "-42.0");
}

TEST(FormatDecimal, ScanNumberPassesThrough) {
  // The index counts from 1, the first character after the length byte. Two blanks and the seven
  // characters of -12.5e3 take positions 1 to 9, so the scan stops at 10, on the x. Trailing text
  // still leaves valid at 0.
  unsigned char text[] = "\x0c  -12.5e3xyz";
  SInt16 index = 1, valid = 9;
  DecimalRecord record;
  FpScanNumber(text, &index, &record, &valid);
  EXPECT_EQ(index, 10);
  EXPECT_EQ(valid, 0);
  double x = 0;
  FpDecimalToExtended(&record, &x);
  EXPECT_EQ(x, -12500);
}

TEST(FloatText, ShortestDigitsThatReadBack) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0.1, "1e-1"},
      {1.5, "1.5e+0"},
      {-2.5e-3, "-2.5e-3"},
      {0.0, "0e+0"},
      {-0.0, "-0e+0"},
      {100, "1e+2"},
      {M_PI, "3.141592653589793e+0"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {DBL_TRUE_MIN, "5e-324"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
      {NAN, "NAN"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.x), c.text);

  // Room for three characters and the terminator. The return value counts what was written, not
  // the length the full text would have had.
  char small[4];
  EXPECT_EQ(FormatFloatText(M_PI, small, sizeof small), 3);
  EXPECT_STREQ(small, "3.1");
}

TEST(FloatText, ReadsBackOnRandomDoubles) {
  std::mt19937 random(77);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = (uint64_t(random()) << 32) | random();
    double x;
    std::memcpy(&x, &bits, 8);
    // A NaN would fail the comparison below, since it equals nothing, itself included.
    if (!std::isfinite(x)) continue;
    std::string text = FloatText(x);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), x) << text;
  }
}
