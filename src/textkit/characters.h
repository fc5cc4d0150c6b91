// Character classes and hex digits of single Mac Roman bytes, for every library that reads or writes
// text (the host's console and logs, the assembler, the stand-ins).
#pragma once
#include <cstdint>

namespace textkit {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

inline bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The value of a hex digit of either case; -1 for any other byte.
inline int HexDigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 when the byte lies in one of the inclusive ranges given as byte pairs, such as "AZaz09".
int CharInRanges(uint8_t c, const char* ranges);
inline uint8_t UpperAsciiChar(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }
inline uint8_t LowerAsciiChar(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }
// 1 when the text ends with the suffix, ASCII letters compared without regard to case.
int EndsWithText(const char* text, const char* suffix);

}  // namespace textkit
