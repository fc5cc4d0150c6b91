#include "runtime/formula/value_stack.h"

#include "macshim/memory/Memory.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

uint32_t& R5 = vm::RegisterFile[5];

// The item after a text item of n bytes at `item`: its end, rounded up to even.
uint32_t AfterText(uint32_t item, uint32_t n) {
  return uint32_t((uint64_t(item) + value_item::kHeaderBytes + n + 1) & ~uint64_t(1));
}

}  // namespace

int16_t TopTag() { return int16_t(vm::Read16(R5)); }

uint32_t CheckErrorItem() {
  if (TopTag() != value_item::kError) return kFormulaOk;
  const uint32_t record = vm::Read32(R5 + 2);
  vm::SetShared32(vm::kErrorText, record + 2);
  vm::SetShared32(vm::kErrorTextLength, vm::Read16(record));
  return FormulaErrValue;
}

uint32_t TopText(TextOperand& text) {
  if (uint32_t code = CheckErrorItem()) return code;
  if (TopTag() != value_item::kText) return FormulaErrNotText;
  text = {R5 + value_item::kHeaderBytes, vm::Read32(R5 + 2)};
  return kFormulaOk;
}

uint32_t PopText(TextOperand& text) {
  if (uint32_t code = TopText(text)) return code;
  R5 = AfterText(R5, text.length);
  return kFormulaOk;
}

// Addresses lie below 0x80000000, so the room tests are made on 64-bit signed numbers, where a text
// longer than the stack cannot wrap round to a small one.
uint32_t PushText(uint32_t source, uint32_t length) {
  const uint32_t scratch = vm::GetShared32(vm::kScratchStart);
  if (R5 - scratch < length) return FormulaErrStackFull;
  if (length > 0) {
    const int64_t floor = int64_t(vm::GetShared32(vm::kValueStackFloor)) + kFloorMargin;
    if (int64_t(R5) - int64_t(length) < floor) return FormulaErrStackFull;
    if (length & 1) R5 -= 1;  // the pad byte
    R5 -= length;
    BlockMove(vm::HostPtr(source), vm::HostPtr(R5), Size(length));
  }
  R5 -= 4;
  vm::Write32(R5, length);
  R5 -= 2;
  vm::Write16(R5, uint16_t(value_item::kText));
  return kFormulaOk;
}

void PushInteger(uint32_t value) {
  R5 -= 4;
  vm::Write32(R5, value);
  R5 -= 2;
  vm::Write16(R5, uint16_t(value_item::kInteger));
}

void TakeFormulaExit(uint32_t code) {
  if (code != kFormulaOk) FormulaErrorExit(code);
}

}  // namespace runtime

// The pointer and length arrive in R0 and R1.
void lib::PushText() {
  runtime::TakeFormulaExit(runtime::PushText(vm::RegisterFile[0], vm::RegisterFile[1]));
}
