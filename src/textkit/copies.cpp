/*
 * Copies text into bounded or length-prefixed form, and counts and extracts separated fields in
 * one pass.
 */
#include "textkit/copies.h"

#include <algorithm>

namespace textkit {

char* CopyTextBounded(char* destination, int32_t capacity, const char* source, int32_t length) {
  // A negative length copies nothing but still writes the NUL.
  int32_t n = std::max<int32_t>(0, std::min(length, capacity - 1));
  std::memcpy(destination, source, size_t(n));
  destination[n] = 0;
  return destination + n;
}

void CToPascalString(const char* text, unsigned char* output, int32_t max) {
  // The length must fit the single prefix byte.
  int32_t limit = std::clamp<int32_t>(max, 0, 255);
  int32_t n = 0;
  while (n < limit && text[n]) ++n;
  output[0] = uint8_t(n);
  std::memcpy(output + 1, text, size_t(n));
}

int32_t CountTextFields(const char* text, int32_t length, uint8_t separator) {
  // Fields outnumber separators by one, so empty text counts as one field.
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
    // Counting after the copy keeps a separator with the field it ends: field 1 of "a,b,c"
    // collects "b,", then loses the comma below.
    if (c == separator) ++field;
  }
  if (written > 0 && uint8_t(output[written - 1]) == separator) --written;
  output[written] = 0;
}

}  // namespace textkit
