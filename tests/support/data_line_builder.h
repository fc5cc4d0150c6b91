// Test encoders for data lines and packed items, written apart from the library's writers (and checked
// against hand-written bytes), and a reader that walks a line buffer without the library.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test {

using Bytes = std::vector<uint8_t>;

// A packed item holding `data`, with a type byte when type >= 0, in the shortest header form.
Bytes EncodeItem(const std::string& data, int type = -1);
// A data line: front header, flags, tag (bits 15-0), the items, back header; the headers take the form
// the line closer gives its length.
Bytes EncodeLine(uint8_t flags, uint16_t tag, const std::vector<std::string>& items);

// The lines of a buffer block as the object code lays them out before lib 78: a 0 byte at the block
// start, the lines from start + 1, then 0 bytes up to the end.
struct LineBlock {
  uint32_t start = 0;
  uint32_t first = 0;  // start + 1
  uint32_t end = 0;    // start + size
  std::vector<uint32_t> lines;  // where each line was written
};
// Writes the lines into the cleared block [start, start + size).
LineBlock WriteLineBlock(uint32_t start, uint32_t size, const std::vector<Bytes>& lines);

// The tags of the buffer's lines in forward order, read from the shared variables and the headers alone:
// the lines from `first` up to the end of CurrentLine, then from AfterGapLine up to DataEnd. Empty when
// the byte after CurrentLine is not 0 or a walk does not land exactly on its end.
std::vector<uint16_t> ForwardTags(uint32_t first);

}  // namespace test
