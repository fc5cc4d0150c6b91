// The table of distinct strings: length-prefixed strings one after another between a start and an end
// address, the last followed by a 0 byte.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 129: adds the text unless the table holds it already, when there is room: the end must lie more
// than length + 2 bytes after the old 0 end. Empty texts and texts longer than 255 bytes (which a length
// byte cannot hold) are not added.
void AddUniqueString(uint32_t start, uint32_t end, uint32_t text, uint32_t length);

}  // namespace runtime
