// Packed items: the fields of a data line, and the elements of other packed lists the object code builds.
//
// An item, in address order:
//   type byte    present when the first byte is 128 or more: 0x80 + type (type 0-127)
//   size header  S, the size of the whole item (type byte, header and data): S <= 125 the byte S;
//                S <= 0xFFFF the byte 126, then S big-endian in 2 bytes; else 127, then S in 3 bytes
//   data         the field's value
// An empty item without a type is the single byte 1; the next item starts S bytes after the first byte.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint8_t kItemTypeFlag = 0x80;
constexpr uint8_t kItemSize16 = 126;
constexpr uint8_t kItemSize24 = 127;
constexpr uint32_t kLargestShortItem = 125;

// S from the item's header.
uint32_t PackedItemSize(uint32_t item);

struct ItemHeader {
  uint32_t data = 0;    // first data byte
  uint32_t length = 0;  // data bytes: S less the type byte and the header
  uint32_t type = 0;    // the type byte less 128, 0 without one
};

// Lib 1.
ItemHeader DecodeItemHeader(uint32_t item);
// Lib 0: the address after n items from `item` (n <= 0: the item itself).
uint32_t SkipItems(uint32_t item, int32_t n);

struct LineField {
  ItemHeader header;
  uint32_t item = 0;  // the item's first byte
};
// Lib 18: item n of the line (0 = its first item), decoded. A null line gives all zeros after the
// "linelength(@0)" trace.
LineField DecodeLineField(uint32_t line, int32_t n);

// Lib 91: calls the VM procedure at `procedure` for the line's items 0 to count - 1 with the
// ItemProcedure frame (type+0 length+4 data+8 index+12 -> stop+16; it pops 16); a stop flag other than 0
// ends the walk.
void ForEachItem(uint32_t line, int32_t count, uint32_t procedure);

}  // namespace runtime
