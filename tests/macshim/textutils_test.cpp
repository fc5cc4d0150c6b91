// Text Utilities: Mac Roman comparisons with case and diacritical rules, number conversions.
#include <gtest/gtest.h>
#include <cstring>
#include "macshim/textutils/TextUtils.h"

namespace {

// A Pascal string made from a C literal: the count in s[0], the characters from s[1], with no
// ending NUL. The copy uses the stored byte as its length, so it stays inside the array, but texts
// must not exceed 255 characters; 300 would be kept as 44.
struct P {
  unsigned char s[256];
  explicit P(const char* text) {
    s[0] = (unsigned char)strlen(text);
    memcpy(s + 1, text, s[0]);
  }
};

TEST(TextUtils, EqualStringCaseAndDiacriticalRules) {
  struct Case {
    const char* a;
    const char* b;
    bool caseSensitive, diacSensitive, equal;
  } cases[] = {
      {"macros.mac", "MACROS.MAC", false, true, true},
      {"macros.mac", "MACROS.MAC", true, true, false},
      {"\x8E" "t\x8E", "\x83T\x83", false, true, true},  // été, ÉTÉ
      {"\x8E" "t\x8E", "ete", true, false, true},
      {"\x8E" "t\x8E", "ete", true, true, false},
      {"\x8E", "E", false, false, true},
      {"\x8E", "E", false, true, false},
      {"\xBF", "\xAF", false, true, true},  // ø, Ø
      {"AB", "ABC", false, false, false},
      {"", "", true, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bool(EqualString(P(c.a).s, P(c.b).s, c.caseSensitive, c.diacSensitive)), c.equal)
        << c.a << " / " << c.b;
}

TEST(TextUtils, RelStringAndUpperString) {
  EXPECT_EQ(RelString(P("abc").s, P("abd").s, true, true), -1);
  EXPECT_EQ(RelString(P("abc").s, P("ABC").s, false, true), 0);
  // Where one text begins the other, the shorter sorts first. The next case shows that a differing
  // character decides before the lengths do.
  EXPECT_EQ(RelString(P("ab").s, P("abc").s, true, true), -1);
  EXPECT_EQ(RelString(P("b").s, P("abc").s, true, true), 1);
  P s("caf\x8E \xBF");
  UpperString(s.s, true);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.s + 1), s.s[0]), "CAF\x83 \xAF");
  // This works on the first call's result: the accent now goes, 0x83 to E, while the slashed O
  // stays as it is.
  UpperString(s.s, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s.s + 1), s.s[0]), "CAFE \xAF");
}

TEST(TextUtils, NumberConversions) {
  struct Case {
    SInt32 value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-42, "-42"}, {2147483647, "2147483647"}, {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    Str255 s;
    NumToString(c.value, s);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s + 1), s[0]), c.text);
    // Starts at a value outside the table, so a conversion that stores nothing fails the
    // comparison.
    SInt32 back = 1;
    StringToNum(s, &back);
    EXPECT_EQ(back, c.value);
  }
  SInt32 n;
  // A leading plus is accepted and reading stops at the first non-digit.
  StringToNum(P("+12x3").s, &n);
  EXPECT_EQ(n, 12);
  StringToNum(P("").s, &n);
  EXPECT_EQ(n, 0);
}

// IdenticalText: case and accents count, ligatures equal their letters, lengths are counts (no NUL ends).
TEST(TextUtils, IdenticalTextComparesWholeTexts) {
  // The counts let "ab\0c" be compared past its NUL, and -1 counts as empty. "Stra\xA7" and "e"
  // are separate literals because e would otherwise be read as another hex digit.
  struct Case {
    const char* a;
    int aLen;
    const char* b;
    int bLen;
    SInt16 result;
  } cases[] = {
      {"abc", 3, "abc", 3, 0},   {"abc", 3, "ABC", 3, 1},         {"\x8E", 1, "e", 1, 1},  // é, e
      {"abc", 3, "abcd", 4, 1},  {"", 0, "", 0, 0},               {"ab\0c", 4, "ab\0c", 4, 0},
      {"\xAE", 1, "AE", 2, 0},  {"Stra\xA7" "e", 6, "Strasse", 7, 0}, {"\xAE", 1, "A", 1, 1},
      {"abc", -1, "", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IdenticalText(c.a, c.b, c.aLen, c.bLen, nullptr), c.result) << c.a << " / " << c.b;
}

}  // namespace
