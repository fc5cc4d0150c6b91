/*
 * Checks the command parser's number and word matching and the builder of the typed line. Both
 * halves work through globals: the parsing calls leave ParseCursor just after what they took, and
 * the Append calls add to TypeLine until ClearTypeLine empties it. Each test therefore reads the
 * global right after the call it checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/text_kit.h"

using namespace host;

namespace {

// Goes by the stored length and not by the NUL, so a wrong length shows up in the comparison.
std::string Line() { return std::string(TypeLine.text, size_t(TypeLine.length)); }

// A full stop after the digits selects base ten but is not consumed. Letters keep their hex values
// even then: "1A." is 1 * 10 + 10 = 20. Nine hex digits overflow, so "100000000" wraps to 0 with
// all nine consumed.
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
    // Cleared before each case to show that a failed match leaves the cursor untouched.
    ParseCursor = nullptr;
    EXPECT_EQ(MatchCommandWord(c.text, c.word), c.match) << c.text;
    EXPECT_EQ(ParseCursor, c.match ? c.text + c.after : nullptr) << c.text;
  }
  // The empty string ends the list. The result is the word's place counted from one, or 0 for no
  // match; "inc" passes over "in" because a word must match whole.
  const char* words[] = {"in", "inc", ""};
  const char* text = "inc 4";
  EXPECT_EQ(MatchKeywordList(text, words), 2);
  EXPECT_EQ(ParseCursor, text + 3);
  EXPECT_EQ(MatchKeywordList("in.x", words), 1);
  EXPECT_EQ(MatchKeywordList("IN", words), 0);
  EXPECT_EQ(MatchKeywordList("incl", words), 0);
}

TEST(TypeLineBuilder, AppendsAndLimits) {
  ClearTypeLine();
  AppendTypeDecimal(0);
  AppendTypeChar(' ');
  AppendTypeDecimal(4294967295u);
  AppendTypeChar(' ');
  // The second argument counts bytes, two digits each, so 31 gives "1F" with 1 and "001F" with 2.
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
  // The returned pointer stays on the CR, which is not added; the tab became four spaces.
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
  // A width of 250 is ignored, not clamped: even an empty line stays empty.
  PadTypeLine(250);
  EXPECT_EQ(TypeLine.length, 0);
}

}  // namespace
