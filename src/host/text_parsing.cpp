// The parse cursor and its word, keyword and number readers.
#include <cstring>

#include "host/text_kit.h"

namespace host {

const char* ParseCursor = nullptr;

namespace {
// Signed view: 33..127 are word characters, everything else (1..32, 128..255) separates words.
inline bool IsWordChar(char c) { return static_cast<signed char>(c) > 32; }
}  // namespace

const char* SkipBlanks(const char* text) {
  while (*text && !IsWordChar(*text)) ++text;
  return text;
}

// Both words must end together: the loop runs while either side still has a word character, so the
// text "go" fails against "gone" at index 2. ParseCursor moves only on a match.
int MatchCommandWord(const char* text, const char* word) {
  int i = 0;
  while (IsWordChar(text[i]) || IsWordChar(word[i])) {
    if (text[i] != word[i]) return 0;
    ++i;
  }
  ParseCursor = text + i;
  return 1;
}

int MatchKeywordList(const char* text, const char* const* words) {
  for (int index = 0; words[index] && words[index][0]; ++index) {
    const char* word = words[index];
    size_t n = std::strlen(word);
    if (std::strncmp(text, word, n) != 0) continue;
    // A letter or digit right after the keyword means the text holds a longer word, so the search
    // goes on.
    if (CharInRanges(uint8_t(text[n]), "AZaz09")) continue;
    ParseCursor = text + n;
    return index + 1;
  }
  return 0;
}

// Builds both readings in one pass, since the base is known only after the last digit: "10" gives
// 16, "10." gives 10. ParseCursor stays on the point.
uint32_t ParseNumber(const char* text) {
  uint32_t hex = 0, decimal = 0;
  const char* p = text;
  for (int d; (d = textkit::HexDigitValue(uint8_t(*p))) >= 0; ++p) {
    hex = hex * 16 + uint32_t(d);
    decimal = decimal * 10 + uint32_t(d);
  }
  ParseCursor = p;
  return *p == '.' ? decimal : hex;
}

uint32_t ParseDecimalDigits(const char* text) {
  uint32_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + uint32_t(*p - '0');
  ParseCursor = p;
  return value;
}

}  // namespace host
