// The parse cursor, character classes, bounded copies and separated fields.
#include <algorithm>

#include "host/text_kit.h"

namespace host {

const char* ParseCursor = nullptr;

namespace {
// Signed view: 33..127 are word characters, everything else (1..32, 128..255) separates words.
inline bool IsWordChar(char c) { return static_cast<signed char>(c) > 32; }

inline int HexDigit(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

const char* SkipBlanks(const char* text) {
  while (*text && !IsWordChar(*text)) ++text;
  return text;
}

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
    if (CharInRanges(uint8_t(text[n]), "AZaz09")) continue;
    ParseCursor = text + n;
    return index + 1;
  }
  return 0;
}

uint32_t ParseNumber(const char* text) {
  uint32_t hex = 0, decimal = 0;
  const char* p = text;
  for (int d; (d = HexDigit(uint8_t(*p))) >= 0; ++p) {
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

int CharInRanges(uint8_t c, const char* ranges) {
  for (const char* r = ranges; r[0] && r[1]; r += 2)
    if (c >= uint8_t(r[0]) && c <= uint8_t(r[1])) return 1;
  return 0;
}

uint8_t UpperAsciiChar(uint8_t c) { return CharInRanges(c, "az") ? uint8_t(c - 32) : c; }
uint8_t LowerAsciiChar(uint8_t c) { return CharInRanges(c, "AZ") ? uint8_t(c + 32) : c; }

int EndsWithText(const char* text, const char* suffix) {
  size_t n = std::strlen(text), m = std::strlen(suffix);
  if (m > n) return 0;
  for (size_t i = 0; i < m; ++i)
    if (UpperAsciiChar(uint8_t(text[n - m + i])) != UpperAsciiChar(uint8_t(suffix[i]))) return 0;
  return 1;
}

char* CopyTextBounded(char* destination, int32_t capacity, const char* source, int32_t length) {
  int32_t n = std::max<int32_t>(0, std::min(length, capacity - 1));
  std::memcpy(destination, source, size_t(n));
  destination[n] = 0;
  return destination + n;
}

void CToPascalString(const char* text, unsigned char* output, int32_t max) {
  int32_t limit = std::clamp<int32_t>(max, 0, 255);
  int32_t n = 0;
  while (n < limit && text[n]) ++n;
  output[0] = uint8_t(n);
  std::memcpy(output + 1, text, size_t(n));
}

int32_t CountTextFields(const char* text, int32_t length, uint8_t separator) {
  int32_t count = 1;
  for (int32_t i = 0; i < length; ++i) count += uint8_t(text[i]) == separator;
  return count;
}

void ExtractTextFields(char* output, const char* text, int32_t length, int32_t first, int32_t last,
                       uint8_t separator) {
  int32_t field = 0, written = 0;
  for (int32_t i = 0; i < length && field <= last; ++i) {
    uint8_t c = uint8_t(text[i]);
    if (field >= first) output[written++] = char(c);
    if (c == separator) ++field;
  }
  if (written > 0 && uint8_t(output[written - 1]) == separator) --written;
  output[written] = 0;
}

}  // namespace host
