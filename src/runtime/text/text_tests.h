// Small tests and a parser the object code runs on texts and records: a byte against a limit, the
// count of number characters, a trimmed text equal to a target (as an item procedure), and
// "name = value".
#pragma once
#include <cstdint>

namespace runtime {

// Lib 68: -1 when shared variable 75 (an offset) is not 0 and the byte at record + offset lies above
// the limit in shared variable 76 (unsigned), else 0.
uint32_t TestByteAbove(uint32_t record);

// Lib 90: the number of bytes that are digits, '-', '.' or 'E'.
uint32_t CountNumberChars(uint32_t text, uint32_t length);

// Lib 92: 1 when the text, leading blanks and control characters skipped, equals the target text of
// shared variables 154/155 (bytes of 32 and less equal to a blank unless shared variable 153 is set);
// the value is then kept in shared variable 156. Else 0.
uint32_t TestTrimmedTextEquals(uint32_t text, uint32_t length, uint32_t value);

// Lib 98: reads `name =` from [text, end): a name in the guillemets 199 and 200 (blanks and '=' allowed
// inside), or a run of bytes above 32 other than '='; blanks may surround it, and something must follow
// the '='.
struct NameEquals {
  bool found;
  uint32_t nameStart;
  uint32_t nameEnd;
  uint32_t value;  // after the '='
};
NameEquals ParseNameEquals(uint32_t text, uint32_t end);

}  // namespace runtime
