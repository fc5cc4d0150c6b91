/*
 * Tests bytes against range pairs and matches text endings.
 */
#include "textkit/characters.h"

#include <cstring>

namespace textkit {

int CharInRanges(uint8_t c, const char* ranges) {
  // An unpaired last byte is ignored.
  for (const char* r = ranges; r[0] && r[1]; r += 2)
    if (c >= uint8_t(r[0]) && c <= uint8_t(r[1])) return 1;
  return 0;
}

int EndsWithText(const char* text, const char* suffix) {
  size_t n = std::strlen(text), m = std::strlen(suffix);
  // Without this, the unsigned n - m would wrap around.
  if (m > n) return 0;
  for (size_t i = 0; i < m; ++i)
    if (UpperAsciiChar(uint8_t(text[n - m + i])) != UpperAsciiChar(uint8_t(suffix[i]))) return 0;
  return 1;
}

}  // namespace textkit
