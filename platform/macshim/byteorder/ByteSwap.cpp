#include "macshim/byteorder/ByteSwap.h"

#include <cstdint>
#include <cstring>

void Shim_ByteSwapDOUBLE(void* value) {
  uint64_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits = __builtin_bswap64(bits);
  std::memcpy(value, &bits, sizeof bits);
}
