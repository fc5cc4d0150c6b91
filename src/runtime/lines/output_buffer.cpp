/*
 * Builds report text in a bounded guest buffer. EmitNamedFieldText is run on one line after
 * another; it compares the line's value with a wanted name, has object code format another field
 * of that line, and passes separator and text to AppendOutput. The output cursor and the field
 * count live in shared variables and carry the state from one line to the next.
 */
#include "runtime/lines/output_buffer.h"

#include <cstring>

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/lists/packed_items.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kFieldNameSlot = 16;
constexpr uint32_t kSeparatorSlot = 17;
constexpr uint32_t kFormatRoutineArgument = 2;

struct Text {
  uint32_t pointer = 0;
  uint32_t length = 0;
};
// The {pointer, length} pair a data slot of the hook table names.
Text TextAtSlot(uint32_t slot) {
  const uint32_t at = HookAddress(slot);
  return {vm::Read32(at), vm::Read32(at + 4)};
}

// The format routine's frame: FormatArgument2+0 FormatArgument1+4 0+8 length+12 data+16 -> text+20
// length+24, pops 20.
Text FormatField(uint32_t data, uint32_t length) {
  // Two answer slots go on before the five arguments. The routine must remove the 20 argument
  // bytes, which leaves the text pointer on top and its length below it.
  vm::Push32(0), vm::Push32(0);
  vm::Push32(data), vm::Push32(length), vm::Push32(0);
  vm::Push32(vm::GetShared32(vm::kFormatArgument1)), vm::Push32(vm::GetShared32(vm::kFormatArgument2));
  RunVMRoutine(vm::GetShared32(vm::kFormatRoutine), kFormatRoutineArgument);
  Text text;
  text.pointer = vm::Pop32();
  text.length = vm::Pop32();
  return text;
}

}  // namespace

void AppendOutput(uint32_t text, uint32_t length) {
  const uint32_t cursor = vm::GetShared32(vm::kOutputCursor), end = vm::GetShared32(vm::kOutputEnd);
  const uint32_t room = end > cursor ? end - cursor : 0;  // a cursor past the end leaves no room
  // With the cursor at 1000, the end at 1010 and a text of 16 bytes, 10 are copied and the buffer
  // is full; later texts are dropped without a report.
  const uint32_t count = length < room ? length : room;
  if (count == 0) return;
  std::memmove(vm::HostPtr(cursor), vm::HostPtr(text), count);
  vm::SetShared32(vm::kOutputCursor, cursor + count);
}

uint32_t EmitNamedFieldText(uint32_t line, uint32_t data, uint32_t length) {
  const Text name = TextAtSlot(kFieldNameSlot);
  // The lengths are compared first, so memcmp stays within both texts; an empty value matches an
  // empty name.
  if (length != name.length || (length && std::memcmp(vm::HostPtr(data), vm::HostPtr(name.pointer), length) != 0))
    return 0;
  const LineField field = DecodeLineField(line, int32_t(vm::GetShared32(vm::kOutputField)));
  const Text text = FormatField(field.header.data, field.header.length);
  const uint32_t count = vm::GetShared32(vm::kOutputFieldCount);
  // A count of 0 is not enough to leave the separator out: text put in the buffer by other means
  // has already moved the cursor off its start.
  if (count != 0 || vm::GetShared32(vm::kOutputCursor) != vm::GetShared32(vm::kOutputStart)) {
    const Text separator = TextAtSlot(kSeparatorSlot);
    AppendOutput(separator.pointer, separator.length);
  }
  AppendOutput(text.pointer, text.length);
  // The text is counted even when it was cut or did not fit, so the mark depends on matching
  // lines, not on bytes written.
  vm::SetShared32(vm::kOutputFieldCount, count + 1);
  if (count + 1 == vm::GetShared32(vm::kOutputMarkCount))
    vm::SetShared32(vm::kOutputMark, vm::GetShared32(vm::kOutputMarkValue));
  // Answering 0 keeps a walk such as ForEachLineField going.
  return 0;
}

}  // namespace runtime

void lib::AppendOutputText() {
  auto [length, text] = lib::frames::AppendOutputText::Arguments();
  runtime::AppendOutput(text, length);
  lib::frames::AppendOutputText::Return();
}

void lib::EmitNamedFieldText() {
  // The last two words are the type and item of the LineFieldProcedure frame; they are not needed
  // here but belong to its layout.
  auto [line, data, length, unused12, unused16] = lib::frames::EmitNamedFieldText::Arguments();
  lib::frames::EmitNamedFieldText::Return(runtime::EmitNamedFieldText(line, data, length));
}
