#include "runtime/lines/line_writers.h"

#include "runtime/block_moves.h"
#include "runtime/library_table.h"
#include "runtime/lists/packed_items.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kLargestShortLine = 253;
constexpr uint8_t kLineLength16 = 254;
constexpr uint8_t kLineLength24 = 255;

// Writes `count` bytes of `value`, most significant first.
void PutBigEndian(uint8_t* p, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) p[i] = uint8_t(value >> (8 * (count - 1 - i)));
}

// The front header of a line of `length` bytes at `at`; returns its size.
uint32_t PutFrontLineHeader(uint32_t at, uint32_t length) {
  uint8_t* p = vm::HostPtr(at);
  if (length <= kLargestShortLine) {
    p[0] = uint8_t(length);
    return 1;
  }
  const int bytes = length <= 0xFFFF ? 2 : 3;
  p[0] = bytes == 2 ? kLineLength16 : kLineLength24;
  PutBigEndian(p + 1, length, bytes);
  return 1 + bytes;
}

// The back header of a line of `length` bytes, ending just before `end`, and the 0 byte at `end`;
// returns the header's first byte.
uint32_t PutBackLineHeader(uint32_t end, uint32_t length) {
  uint8_t* p = vm::HostPtr(end);
  p[0] = 0;
  if (length <= kLargestShortLine) {
    p[-1] = uint8_t(length);
    return end - 1;
  }
  const int bytes = length <= 0xFFFF ? 2 : 3;
  p[-1] = bytes == 2 ? kLineLength16 : kLineLength24;
  for (int i = 0; i < bytes; ++i) p[-1 - bytes + i] = uint8_t(length >> (8 * i));  // low byte first
  return end - 1 - bytes;
}

// Moves `count` bytes at `data` up by `by`.
void MoveUp(uint32_t data, uint32_t count, uint32_t by) { CopyBlockTo(data, data + count, data + by, 0); }

}  // namespace

uint32_t PutItemSizeHeader(uint32_t at, uint32_t size) {
  uint8_t* p = vm::HostPtr(at);
  if (size <= kLargestShortItem) {
    p[0] = uint8_t(size);
    return at + 1;
  }
  const int bytes = size <= 0xFFFF ? 2 : 3;
  p[0] = bytes == 2 ? kItemSize16 : kItemSize24;
  PutBigEndian(p + 1, size, bytes);
  return at + 1 + bytes;
}

uint32_t FrameLine(uint32_t line, uint32_t length) {
  PutFrontLineHeader(line, length);
  return PutBackLineHeader(line + length, length);
}

uint32_t CloseItem(uint32_t data, uint32_t length) {
  const uint8_t type = vm::GetShared8(vm::kPendingItemType);
  uint32_t size = length + (type != 0 ? 1 : 0);
  uint32_t end = data + length;
  if (size > kLargestShortItem - 1) {
    // One reserved byte does not hold the header: 3 bytes below 0x10000 in all, else 4.
    const uint32_t extra = size > 0xFFFC ? 3 : 2;
    MoveUp(data, length, extra);
    end += extra;
    size += extra + 1;
  } else {
    size += 1;
  }
  uint32_t header = data - 1;
  if (type != 0) {
    MoveUp(header, end - header, 1);
    end += 1;
    vm::Write8(header, kItemTypeFlag | type);
    header = data;
  }
  PutItemSizeHeader(header, size);
  vm::SetShared8(vm::kPendingItemType, 0);
  return end;
}

uint32_t CloseLine(uint32_t data, uint32_t length) {
  uint32_t lineLength = length + 2;
  if (length > kLargestShortLine - 2) {
    const uint32_t extra = length > 0xFFF9 ? 3 : 2;
    MoveUp(data, length, extra);
    lineLength = length + 2 * (extra + 1);
  }
  const uint32_t line = data - 1;
  PutFrontLineHeader(line, lineLength);
  PutBackLineHeader(line + lineLength, lineLength);
  return line + lineLength;
}

}  // namespace runtime

void lib::PutItemSizeHeader() {
  vm::RegisterFile[2] = runtime::PutItemSizeHeader(vm::RegisterFile[2], vm::GetShared32(vm::kFrameSize));
}

void lib::FrameLine() {
  vm::RegisterFile[2] = runtime::FrameLine(vm::RegisterFile[2], vm::GetShared32(vm::kFrameSize));
}

void lib::CloseItem() {
  auto [length, data] = lib::frames::CloseItem::Arguments();
  lib::frames::CloseItem::Return(runtime::CloseItem(data, length));
}

void lib::CloseLine() {
  auto [length, data] = lib::frames::CloseLine::Arguments();
  lib::frames::CloseLine::Return(runtime::CloseLine(data, length));
}
