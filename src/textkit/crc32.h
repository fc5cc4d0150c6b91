// CRC-32 as zlib and PNG compute it (the reflected polynomial 0xEDB88320): the object-code store's
// checksum, and the column checksums that the import is compared against.
#pragma once
#include <cstddef>
#include <cstdint>

namespace textkit {

// The CRC-32 of `length` bytes at `data`, continuing from `crc`, the CRC-32 of the bytes before them
// (0 to start): Crc32(b, n2, Crc32(a, n1)) is the CRC-32 of a followed by b. "123456789" gives
// 0xCBF43926.
uint32_t Crc32(const void* data, size_t length, uint32_t crc = 0);

}  // namespace textkit
