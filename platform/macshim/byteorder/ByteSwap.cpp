/*
 * Reverses byte order in place, either for one double or for a run of equally sized items, taken
 * whole or field by field.
 */
#include "macshim/byteorder/ByteSwap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void Shim_ByteSwapDOUBLE(void* value) {
  uint64_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits = __builtin_bswap64(bits);
  std::memcpy(value, &bits, sizeof bits);
}

void Shim_ByteSwap(SInt32, void* data, UInt16 size, SInt32 count, const char* layout) {
  if (!data || size == 0 || count <= 0) return;
  uint8_t* item = static_cast<uint8_t*>(data);
  for (SInt32 n = 0; n < count; ++n, item += size) {
    if (!layout) {
      if (size == 2 || size == 4 || size == 8) std::reverse(item, item + size);
      continue;
    }
    UInt16 at = 0;
    for (const char* field = layout; *field; ++field) {
      const UInt16 width = UInt16(*field - '0');
      // With layout "4221" and size 8, the fields at 0, 4 and 6 are reversed; the last would end
      // at 9, so this item stops there and the next one begins.
      if ((width != 1 && width != 2 && width != 4 && width != 8) || at + width > size) break;
      std::reverse(item + at, item + at + width);
      at = UInt16(at + width);
    }
  }
}
