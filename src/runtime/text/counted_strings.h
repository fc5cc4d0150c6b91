// Length-prefixed strings built, upper-cased and edited in place: a length byte, then that many bytes.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint32_t kCountedStringMaximum = 255;

// Lib 54: `length` bytes from `source` as a length-prefixed string at `dest`. A length above 255 is cut
// to 255, so the string never takes more than 256 bytes.
void MakeCountedString(uint32_t dest, uint32_t source, uint32_t length);
// Lib 55: the same with every byte through UpperChar.
void MakeUpperCountedString(uint32_t dest, uint32_t source, uint32_t length);

// Lib 137: the first occurrence of `search` in `target` replaced by `replacement` (all three
// length-prefixed), as the Toolbox's Munger does it. A target that would grow past 255 bytes, or has no
// occurrence, stays as it was.
void MungeCountedString(uint32_t target, uint32_t search, uint32_t replacement);

}  // namespace runtime
