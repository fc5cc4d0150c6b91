/*
 * Splits a text at a separator byte, either to fetch one field by index or to call a VM procedure
 * for each field in turn. Both walks find field ends with the same search, so they agree on empty
 * fields. The counting and marking procedures receive one field per call, carry their progress in
 * shared variables between calls, and use their result to tell the walk whether to stop.
 */
#include "runtime/text/text_fields.h"

#include <cstring>

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr int kSavedRegisters = 6;  // R0-R5

// Offset of the first separator at or after `from`, or `length` when there is none.
uint32_t FieldEnd(uint32_t text, uint32_t length, uint32_t from, uint8_t separator) {
  // After a trailing separator `from` equals `length`; returning here yields the empty last field.
  if (from >= length) return length;
  const uint8_t* start = vm::HostPtr(text);
  const void* found = std::memchr(start + from, separator, length - from);
  return found ? uint32_t(static_cast<const uint8_t*>(found) - start) : length;
}

}  // namespace

// With "a,b," and n = 2, `from` reaches 4, the length, so the result is {text + 4, 0}: an empty
// field keeps its position, while n = 3 gives {0, 0}.
TextField NthPiece(uint32_t text, uint32_t length, uint32_t n, uint8_t separator) {
  uint32_t from = 0;
  for (uint32_t i = 0;; ++i) {
    const uint32_t end = FieldEnd(text, length, from, separator);
    if (i == n) return {text + from, end - from};
    if (end == length) return {0, 0};
    from = end + 1;
  }
}

void ForEachPiece(uint32_t procedure, uint8_t separator, uint32_t text, uint32_t length) {
  const uint8_t savedSeparator = vm::GetShared8(vm::kListSeparator);
  uint32_t saved[kSavedRegisters];
  std::memcpy(saved, vm::RegisterFile, sizeof saved);
  uint32_t from = 0;
  for (uint32_t i = 0;; ++i) {
    const uint32_t end = FieldEnd(text, length, from, separator);
    const bool last = end == length;
    // The procedure must remove the three arguments pushed after this slot, since the pop after
    // the call takes its answer from here.
    vm::Push32(0);  // the procedure's result
    vm::Push32(text + from);
    vm::Push32(end - from);
    vm::Push32(i);
    if (last) {
      vm::RegisterFile[0] = text + from;
      vm::RegisterFile[2] = end - from;
      vm::RegisterFile[3] = i;
    }
    CallVMCode(procedure);
    const uint32_t stop = vm::Pop32();
    if (last || stop != 0) break;
    from = end + 1;
  }
  vm::SetShared8(vm::kListSeparator, savedSeparator);
  std::memcpy(vm::RegisterFile, saved, sizeof saved);
}

uint32_t MarkCountedItem(uint32_t n, uint32_t start, uint32_t length) {
  if (vm::GetShared32(vm::kPieceCounter) != n) return 0;
  vm::SetShared32(vm::kPieceStart, start);
  vm::SetShared32(vm::kPieceLength, length);
  return 1;
}

uint32_t BumpItemCounter() {
  vm::SetShared32(vm::kPieceCounter, vm::GetShared32(vm::kPieceCounter) + 1);
  return 0;
}

// Records the span from field PieceCounter to field LastPieceIndex and answers 1 at the last one.
uint32_t MarkCountedRange(uint32_t n, uint32_t start, uint32_t length) {
  // The first field's 1 becomes 0 here, otherwise the walk would stop before the range is
  // extended.
  if (MarkCountedItem(n, start, length)) return 0;
  const uint32_t spanStart = vm::GetShared32(vm::kPieceStart);
  const int32_t lastIndex = int32_t(vm::GetShared32(vm::kLastPieceIndex));
  // PieceStart must be 0 before the walk, as 0 means the first field has not been reached.
  if (spanStart == 0 || int32_t(n) > lastIndex) return 0;
  // Separators in between count: fields at 100 (length 3) and 104 (length 5) give 104 + 5 - 100 =
  // 9. Updating at each field leaves a valid span if the text ends early.
  vm::SetShared32(vm::kPieceLength, start + length - spanStart);
  return int32_t(n) == lastIndex ? 1 : 0;
}

}  // namespace runtime

void lib::NthPiece() {
  auto [separator, n, length, text] = lib::frames::NthPiece::Arguments();
  const runtime::TextField piece = runtime::NthPiece(text, length, n, uint8_t(separator));
  lib::frames::NthPiece::Return(piece.start, piece.length);
}

void lib::ForEachPiece() {
  auto [procedure, separator, length, text] = lib::frames::ForEachPiece::Arguments();
  runtime::ForEachPiece(procedure, uint8_t(separator), text, length);
  lib::frames::ForEachPiece::Return();
}

void lib::MarkCountedItem() {
  // Arguments come in the reverse of the walk's push order, so length precedes start.
  auto [n, length, start] = lib::frames::MarkCountedItem::Arguments();
  lib::frames::MarkCountedItem::Return(runtime::MarkCountedItem(n, start, length));
}

void lib::BumpItemCounter() { lib::frames::BumpItemCounter::Return(runtime::BumpItemCounter()); }

void lib::MarkCountedRange() {
  auto [n, length, start] = lib::frames::MarkCountedRange::Arguments();
  lib::frames::MarkCountedRange::Return(runtime::MarkCountedRange(n, start, length));
}
