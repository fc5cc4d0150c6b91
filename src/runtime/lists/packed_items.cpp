/*
 * Decodes packed items where they lie in memory, steps over them, and hands a line's items one by
 * one to a VM procedure. A single helper tells the three header forms apart, and both decoding and
 * skipping rest on it; the line functions add the way from a line to its first item. The lib
 * functions unpack their frame, call the runtime function and return its results.
 */
#include "runtime/lists/packed_items.h"

#include "runtime/lines/data_lines.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"

namespace runtime {

namespace {

struct SizeHeader {
  uint32_t size;       // S
  uint32_t typeBytes;  // 0 or 1
  uint32_t bytes;      // type byte and size header
};

SizeHeader ReadSizeHeader(uint32_t item) {
  const uint8_t* p = vm::HostPtr(item);
  const uint32_t typeBytes = p[0] >= kItemTypeFlag ? 1 : 0;
  const uint8_t* s = p + typeBytes;
  if (s[0] <= kLargestShortItem) return {s[0], typeBytes, typeBytes + 1};
  if (s[0] == kItemSize16) return {uint32_t(s[1]) << 8 | s[2], typeBytes, typeBytes + 3};
  return {uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3], typeBytes, typeBytes + 4};
}

}  // namespace

uint32_t PackedItemSize(uint32_t item) { return ReadSizeHeader(item).size; }

ItemHeader DecodeItemHeader(uint32_t item) {
  const SizeHeader header = ReadSizeHeader(item);
  // With bytes 0x83, 5 and three of data, the type is 3, S is 5 and type byte plus header take 2,
  // so the data starts at item + 2 with length 3.
  const uint32_t type = header.typeBytes ? vm::Read8(item) - kItemTypeFlag : 0;
  return {item + header.bytes, header.size - header.bytes, type};
}

uint32_t SkipItems(uint32_t item, int32_t n) {
  for (int32_t i = 0; i < n; ++i) item += PackedItemSize(item);
  return item;
}

LineField DecodeLineField(uint32_t line, int32_t n) {
  // Runs before the null test, since a null line has to leave its trace too; FirstItemPointer
  // takes no line and is asked after this call.
  LineLength(line);
  if (line == 0) return {};
  const uint32_t item = SkipItems(FirstItemPointer(), n);
  return {DecodeItemHeader(item), item};
}

void ForEachItem(uint32_t line, int32_t count, uint32_t procedure) {
  if (count <= 0) return;
  LineField field = DecodeLineField(line, 0);
  if (line == 0) return;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) field.header = DecodeItemHeader(field.item);
    const ItemHeader& item = field.header;
    field.item = item.data + item.length;
    // Room for the stop flag beneath the four arguments. The procedure pops those 16 bytes, which
    // leaves the flag on top for Pop32; left at 0, it lets the walk go on.
    vm::Push32(0);
    vm::Push32(uint32_t(i));
    vm::Push32(item.data);
    vm::Push32(item.length);
    vm::Push32(item.type);
    CallVMCode(procedure);
    if (vm::Pop32() != 0) return;
  }
}

}  // namespace runtime

void lib::SkipItems() {
  auto [n, item] = lib::frames::SkipItems::Arguments();
  lib::frames::SkipItems::Return(runtime::SkipItems(item, int32_t(n)), n);
}

void lib::DecodeItemHeader() {
  auto [item] = lib::frames::DecodeItemHeader::Arguments();
  const runtime::ItemHeader header = runtime::DecodeItemHeader(item);
  lib::frames::DecodeItemHeader::Return(header.data, header.length, header.type);
}

void lib::DecodeLineField() {
  auto [n, line] = lib::frames::DecodeLineField::Arguments();
  const runtime::LineField field = runtime::DecodeLineField(line, int32_t(n));
  lib::frames::DecodeLineField::Return(field.header.data, field.header.length, field.header.type, field.item);
}

void lib::ForEachItem() {
  auto [procedure, count, line] = lib::frames::ForEachItem::Arguments();
  runtime::ForEachItem(line, int32_t(count), procedure);
  lib::frames::ForEachItem::Return();
}
