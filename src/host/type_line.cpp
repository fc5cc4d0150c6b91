// TypeLine: the host's one-line message builder.
#include <algorithm>

#include "host/text_kit.h"

namespace host {

TypeLineBuffer TypeLine;

void ClearTypeLine() {
  TypeLine.length = 0;
  TypeLine.text[0] = 0;
}

void AppendTypeChar(uint8_t c) {
  if (c < 32 || TypeLine.length >= kTypeLineCapacity) return;
  TypeLine.text[TypeLine.length++] = char(c);
  // The terminator can land at index kTypeLineCapacity, so the array needs one byte more than the
  // capacity.
  TypeLine.text[TypeLine.length] = 0;
}

void AppendTypeText(const char* text) {
  while (*text) AppendTypeChar(uint8_t(*text++));
}

void AppendTypePascal(const unsigned char* text) {
  for (int i = 1; i <= text[0]; ++i) AppendTypeChar(text[i]);
}

// The returned pointer stays on the carriage return or the final 0; stepping over the return is
// left to the caller.
const char* AppendTypeTextLine(const char* text) {
  for (; *text && *text != '\r'; ++text) {
    if (*text == '\t') {
      AppendTypeText("    ");
    } else {
      AppendTypeChar(uint8_t(*text));
    }
  }
  return text;
}

void PadTypeLine(int32_t column) {
  // AppendTypeChar drops characters once the line is full, so a column beyond the capacity would
  // keep the loop below running forever.
  if (column >= kTypeLineCapacity) return;
  while (TypeLine.length < column) AppendTypeChar(' ');
}

void AppendTypeHex(uint32_t value, int32_t byteCount) {
  int32_t digits = 2 * std::clamp<int32_t>(byteCount, 1, 4);
  for (int32_t i = digits - 1; i >= 0; --i) AppendTypeChar(uint8_t(textkit::kHexDigits[(value >> (4 * i)) & 15]));
}

void AppendTypeDecimal(uint32_t value) {
  // Ten digits hold the largest value, 4294967295; they come out lowest first and are appended in
  // reverse.
  char digits[10];
  int n = 0;
  do {
    digits[n++] = char('0' + value % 10);
    value /= 10;
  } while (value);
  while (n) AppendTypeChar(uint8_t(digits[--n]));
}

void ResetTextKit() {
  ClearTypeLine();
  ParseCursor = nullptr;
}

}  // namespace host
