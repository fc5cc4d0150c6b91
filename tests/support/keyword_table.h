// A formula keyword table laid out as the object code's: one unread leading byte, then entries
// {n + 4, the n upper-case characters, 0, code byte, precedence byte}, grouped by first character, and a
// 0 length byte at the end. Operators carry {code byte, precedence} as their 2-byte code, so that a match
// can go straight to the operator step; code byte b stands for operator (b + 7) & 0xFF in formula code.
// Within a group the longer of two keywords that start alike comes first where the shorter one does not
// end in a letter ("<=" before "<"), as a table must for the longer to be found.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct Keyword {
  std::string text;
  uint8_t operatorNumber;  // the operator formula code hands back
  uint8_t precedence;      // smaller binds tighter
  uint8_t CodeByte() const { return uint8_t(operatorNumber - 7); }
};

// About thirty keywords in several first-character groups: functions (precedence 1), binary operators
// and symbols.
inline const std::vector<Keyword>& FormulaKeywords() {
  static const std::vector<Keyword> keywords = {
      {"&", 24, 6},        {"*", 22, 3},         {"+", 20, 5},       {"-", 21, 5},      {"/", 23, 3},
      {"<=", 27, 8},       {"<>", 28, 8},        {"<", 26, 8},       {"=", 25, 8},      {">=", 29, 8},
      {">", 33, 8},        {"ABS", 40, 1},       {"AND", 30, 10},    {"AVERAGE", 41, 1}, {"COUNT", 42, 1},
      {"COUNTIF", 43, 1},  {"DATE", 44, 1},      {"DAY", 45, 1},     {"IF", 46, 1},     {"IFERROR", 47, 1},
      {"IN", 34, 8},       {"LEFT", 48, 1},      {"LEN", 49, 1},     {"LOWER", 50, 1},  {"MAX", 51, 1},
      {"MID", 52, 1},      {"MIN", 53, 1},       {"MOD", 32, 3},     {"NOT", 54, 1},    {"OR", 31, 11},
      {"ROUND", 55, 1},    {"SUM", 56, 1},       {"SUMIF", 57, 1},   {"TRIM", 58, 1},   {"UPPER", 59, 1},
      {"XOR", 35, 11},
  };
  return keywords;
}

// The table's bytes for `keywords`, in their order.
inline std::string KeywordTableBytes(const std::vector<Keyword>& keywords) {
  std::string table(1, '\x7F');  // the leading byte, never read
  for (const Keyword& k : keywords) {
    table += char(k.text.size() + 4);
    table += k.text;
    table += '\0';
    table += char(k.CodeByte());
    table += char(k.precedence);
  }
  table += '\0';
  return table;
}

}  // namespace test
