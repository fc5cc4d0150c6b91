#include <gtest/gtest.h>

#include <string>

#include "host/text_kit.h"

using namespace host;

namespace {

std::string Line() { return std::string(TypeLine.text, size_t(TypeLine.length)); }

TEST(ParseNumber, HexUnlessAFullStopFollows) {
  struct Case {
    const char* text;
    uint32_t value;
    int consumed;
  } cases[] = {
      {"ff", 255, 2},       {"255.", 255, 3}, {"12x", 0x12, 2},  {"1A.", 20, 2},   {"1F", 31, 2},
      {"10.", 10, 2},       {"10", 16, 2},    {"", 0, 0},        {" 5", 0, 0},     {"-5", 0, 0},
      {"100000000", 0, 9},  {"\xA0", 0, 0},   {"fg", 15, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
    EXPECT_EQ(ParseCursor, c.text + c.consumed) << c.text;
  }
  const char* digits = "4294967297z";
  EXPECT_EQ(ParseDecimalDigits(digits), 1u);  // wraps modulo 2^32
  EXPECT_EQ(ParseCursor, digits + 10);
  const char* letters = "12ab";
  EXPECT_EQ(ParseDecimalDigits(letters), 12u);
  EXPECT_EQ(ParseCursor, letters + 2);
}

TEST(ParseCursor, WordsKeywordsAndBlanks) {
  EXPECT_STREQ(SkipBlanks(" \t\xA0\x80run"), "run");  // high bytes count as blanks
  EXPECT_STREQ(SkipBlanks("  "), "");
  struct Case {
    const char* text;
    const char* word;
    int match;
    int after;
  } cases[] = {
      {"run\xA0x", "run", 1, 3}, {"targets", "target", 0, 0}, {"target x", "target", 1, 6},
      {"race", "race", 1, 4},    {"Race", "race", 0, 0},       {"racex", "race", 0, 0},
      {"rac", "race", 0, 0},     {"run\tx", "run", 1, 3},
  };
  for (const auto& c : cases) {
    ParseCursor = nullptr;
    EXPECT_EQ(MatchCommandWord(c.text, c.word), c.match) << c.text;
    EXPECT_EQ(ParseCursor, c.match ? c.text + c.after : nullptr) << c.text;
  }
  const char* words[] = {"in", "inc", ""};
  const char* text = "inc 4";
  EXPECT_EQ(MatchKeywordList(text, words), 2);
  EXPECT_EQ(ParseCursor, text + 3);
  EXPECT_EQ(MatchKeywordList("in.x", words), 1);
  EXPECT_EQ(MatchKeywordList("IN", words), 0);
  EXPECT_EQ(MatchKeywordList("incl", words), 0);
}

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

TEST(Copies, BoundedCopyPascalAndFields) {
  char out[8];
  char* end = CopyTextBounded(out, 4, "abcdef", 6);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(end, out + 3);
  CopyTextBounded(out, 1, "abc", 3);
  EXPECT_STREQ(out, "");
  unsigned char pascal[256];
  CToPascalString("hello", pascal, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pascal), 4), "\x03hel");
  std::string longText(300, 'x');
  CToPascalString(longText.c_str(), pascal, 255);
  EXPECT_EQ(pascal[0], 255);

  const char text[] = "a,b,x";
  struct Case {
    int first, last;
    const char* fields;
  } cases[] = {{1, 1, "b"}, {1, 2, "b,x"}, {5, 9, ""}, {0, 0, "a"}, {2, 1, ""}, {0, 9, "a,b,x"}};
  for (const auto& c : cases) {
    ExtractTextFields(out, text, 5, c.first, c.last, ',');
    EXPECT_STREQ(out, c.fields) << c.first << ".." << c.last;
  }
  EXPECT_EQ(CountTextFields(text, 5, ','), 3);
  EXPECT_EQ(CountTextFields("", 0, ','), 1);
}

TEST(TypeLineBuilder, AppendsAndLimits) {
  ClearTypeLine();
  AppendTypeDecimal(0);
  AppendTypeChar(' ');
  AppendTypeDecimal(4294967295u);
  AppendTypeChar(' ');
  AppendTypeHex(31, 1);
  AppendTypeChar(' ');
  AppendTypeHex(31, 2);
  AppendTypeChar(' ');
  AppendTypeHex(0xDEADBEEF, 4);
  AppendTypeChar(' ');
  AppendTypeHex(0x1234, 9);  // counts beyond 4 bytes are clamped
  EXPECT_EQ(Line(), "0 4294967295 1F 001F DEADBEEF 00001234");

  ClearTypeLine();
  AppendTypeText("a\x01\rb\xE9");  // control bytes vanish, high bytes stay
  const unsigned char pascal[] = "\x03xyz";
  AppendTypePascal(pascal);
  EXPECT_EQ(Line(), "ab\xE9xyz");
  ClearTypeLine();
  const char* text = "x\ty\rnext";
  EXPECT_EQ(AppendTypeTextLine(text), text + 3);
  EXPECT_EQ(Line(), "x    y");
  PadTypeLine(10);
  EXPECT_EQ(TypeLine.length, 10);

  ClearTypeLine();
  for (int i = 0; i < 300; ++i) AppendTypeChar('a' + i % 26);
  EXPECT_EQ(TypeLine.length, 250);
  EXPECT_EQ(TypeLine.text[250], 0);
  AppendTypeText("more");
  PadTypeLine(250);
  PadTypeLine(400);
  EXPECT_EQ(TypeLine.length, 250);
  ClearTypeLine();
  PadTypeLine(250);
  EXPECT_EQ(TypeLine.length, 0);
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
  cases[5].text = "YWJjZGVm\rZ2hp\r";
  for (const auto& c : cases) {
    std::string out(size_t(Base64EncodedSize(int32_t(c.data.size()), c.width)) + 1, '#');
    int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(c.data.data()), int32_t(c.data.size()),
                                 out.data(), c.width);
    EXPECT_EQ(out.substr(0, size_t(n)), c.text) << c.data << " width " << c.width;
    EXPECT_LE(n, Base64EncodedSize(int32_t(c.data.size()), c.width));
  }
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
  for (int i = 0; i < 1000; ++i) all.push_back(char(i * 7));
  std::string encoded(size_t(Base64EncodedSize(1000, 76)), 0);
  int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(all.data()), 1000, encoded.data(), 76);
  std::string decoded(1000, 0);
  EXPECT_EQ(Base64DecodeText(encoded.data(), n, reinterpret_cast<uint8_t*>(decoded.data())), 1000);
  EXPECT_EQ(decoded, all);
}

}  // namespace
