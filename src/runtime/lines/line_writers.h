// The writers that frame an item or a line in place once its data has been written: size headers, line
// length headers at both ends, and the closers that make room for a larger header by moving the data up.
// Formats in packed_items.h and data_lines.h. The caller leaves room after the data for the larger
// headers (up to 3 more bytes for an item, 6 for a line); sizes above 0xFFFFFF do not fit the formats.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 26: the size header of an item of `size` bytes at `at`; returns the address after it.
uint32_t PutItemSizeHeader(uint32_t at, uint32_t size);

// Lib 27: frames the line of `length` bytes (both headers included) starting at `line`: its front header,
// its back header ending at line + length, and a 0 byte after it. Returns the back header's first byte.
uint32_t FrameLine(uint32_t line, uint32_t length);

// Lib 28: closes the item whose `length` data bytes the caller wrote at `data`, with one byte reserved
// before them: puts the pending item type (shared variable 36) and the size header in front, moving the
// data up when the header needs more than the reserved byte, and clears the pending type. Returns the
// item's end.
uint32_t CloseItem(uint32_t data, uint32_t length);

// Lib 29: closes the line whose flags, tag and items the caller wrote at `data` (`length` bytes, one byte
// reserved before them): both length headers, moving the data up for 3- and 4-byte headers, and a 0 byte
// after the line. Returns the address of that 0 byte.
uint32_t CloseLine(uint32_t data, uint32_t length);

}  // namespace runtime
