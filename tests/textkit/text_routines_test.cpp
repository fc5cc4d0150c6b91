// The pure text routines: character classes, hex digits, bounded copies and fields, base64.
#include <gtest/gtest.h>

#include <string>

#include "textkit/base64.h"
#include "textkit/characters.h"
#include "textkit/copies.h"

using namespace textkit;

namespace {

// Calls the text helpers on literal inputs and compares the results with written-out answers, with
// no fixture and no state carried between tests. The hex, field and base64 tests walk small case
// tables and stream the input into the failure message, so a failing row names itself. The base64
// test ends with a round trip, which checks encoder and decoder against each other as well as
// against fixed text.
TEST(CharacterClasses, RangesCaseAndSuffixes) {
  EXPECT_TRUE(CharInRanges('q', "AZaz09"));
  EXPECT_FALSE(CharInRanges('_', "AZaz09"));
  EXPECT_TRUE(CharInRanges(0xE9, "\xE0\xFF"));  // unsigned comparison
  EXPECT_FALSE(CharInRanges('b', "a"));         // an unpaired last byte ends the list
  EXPECT_EQ(UpperAsciiChar('a'), 'A');
  EXPECT_EQ(UpperAsciiChar(0x8E), 0x8E);
  EXPECT_EQ(LowerAsciiChar('Z'), 'z');
  EXPECT_TRUE(EndsWithText("App.LIT", ".lit"));
  EXPECT_TRUE(EndsWithText("x", ""));
  EXPECT_FALSE(EndsWithText("t", "lit"));
}


TEST(HexDigits, ValuesOfEitherCase) {
  // '/' and 'G' lie just outside the digit and letter ranges, and 0xC6 is 'F' with the high bit
  // set, so a lookup that masked to seven bits would wrongly give 15.
  const struct {
    uint8_t c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'f', 15}, {'G', -1}, {'/', -1}, {0xC6, -1}};
  for (const auto& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
  EXPECT_EQ(kHexDigits[11], 'B');
}

TEST(Copies, BoundedCopyPascalAndFields) {
  char out[8];
  // The size 4 includes the terminator, so three of the six characters fit and the returned
  // pointer addresses the terminator.
  char* end = CopyTextBounded(out, 4, "abcdef", 6);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(end, out + 3);
  CopyTextBounded(out, 1, "abc", 3);
  EXPECT_STREQ(out, "");
  unsigned char pascal[256];
  CToPascalString("hello", pascal, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal), 4), "\x03hel");
  std::string longText(300, 'x');
  // A length byte cannot exceed 255, and 255 characters plus that byte fill the 256-byte buffer
  // exactly.
  CToPascalString(longText.c_str(), pascal, 255);
  EXPECT_EQ(pascal[0], 255);

  const char text[] = "a,b,x";
  struct Case {
    int first, last;
    // Field numbers start at 0 and both ends are included. A last field past the end is cut back
    // (0..9 gives all three), while a first field past the end or a reversed range gives empty
    // text.
    const char* fields;
  } cases[] = {{1, 1, "b"}, {1, 2, "b,x"}, {5, 9, ""}, {0, 0, "a"}, {2, 1, ""}, {0, 9, "a,b,x"}};
  for (const auto& c : cases) {
    ExtractTextFields(out, text, 5, c.first, c.last, ',');
    EXPECT_STREQ(out, c.fields) << c.first << ".." << c.last;
  }
  EXPECT_EQ(CountTextFields(text, 5, ','), 3);
  EXPECT_EQ(CountTextFields("", 0, ','), 1);
}

TEST(Base64, EncodesWithWidthsAndDecodesLeniently) {
  struct Case {
    std::string data;
    int width;
    std::string text;
  } cases[] = {
      {"Man", 0, "TWFu"},
      {"Man", 76, "TWFu\r"},
      {"Ma", 0, "TWE="},
      {"M", 0, "TQ=="},
      {"", 76, ""},
      {"abcdefghi", 8, "YWJj\rZGVm\rZ2hp\r"},  // two groups per line would be width 8: 8/4 = 2
      {"abcdef", 3, "YWJj\rZGVm\r"},           // below 4: a CR after every group
      {"abcdefg", 8, "YWJjZGVm\rZw==\r"},
  };
  // Nine bytes make three groups; at two groups per line the first CR follows the second group and
  // the last one ends the short line.
  cases[5].text = "YWJjZGVm\rZ2hp\r";
  for (const auto& c : cases) {
    std::string out(size_t(Base64EncodedSize(int32_t(c.data.size()), c.width)) + 1, '#');
    int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(c.data.data()), int32_t(c.data.size()),
                                 out.data(), c.width);
    EXPECT_EQ(out.substr(0, size_t(n)), c.text) << c.data << " width " << c.width;
    EXPECT_LE(n, Base64EncodedSize(int32_t(c.data.size()), c.width));
  }
  // Text without padding still decodes: "TQ" carries 12 bits, enough for one byte, while a lone
  // "T" carries 6 and gives nothing. CR, LF, '-' and the space are skipped.
  struct Decode {
    std::string text;
    std::string data;
  } decodes[] = {
      {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TQ", "M"}, {"T", ""}, {"TW\r\nF-u =", "Man"}, {"TWFuTQ", "ManM"},
  };
  for (const auto& d : decodes) {
    uint8_t out[16];
    int32_t n = Base64DecodeText(d.text.data(), int32_t(d.text.size()), out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), d.data) << d.text;
  }
  std::string all;
  // 7 and 256 share no factor, so the 1000 bytes run through all 256 values; 1000 = 3 * 333 + 1
  // also leaves a partial last group.
  for (int i = 0; i < 1000; ++i) all.push_back(char(i * 7));
  std::string encoded(size_t(Base64EncodedSize(1000, 76)), 0);
  int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(all.data()), 1000, encoded.data(), 76);
  std::string decoded(1000, 0);
  EXPECT_EQ(Base64DecodeText(encoded.data(), n, reinterpret_cast<uint8_t*>(decoded.data())), 1000);
  EXPECT_EQ(decoded, all);
}

}  // namespace
