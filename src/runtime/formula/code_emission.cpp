#include "runtime/formula/code_emission.h"

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/formula/value_stack.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

using namespace compile_buffer;

uint32_t& R0 = vm::RegisterFile[0];
uint32_t& R1 = vm::RegisterFile[1];
uint32_t& R2 = vm::RegisterFile[2];
uint32_t& R4 = vm::RegisterFile[4];
uint32_t& R5 = vm::RegisterFile[5];

constexpr uint32_t kNoOperand = 0xFFFFFFFFu;
constexpr uint8_t kOperandMark = 0x80;

// The compiler's exit for a full buffer: not the formula error handler but hook slot 19's target.
void TakeFullExit() {
  R5 = FormulaErrCodeFull;
  vm::PC = HookAddress(kFullSlot);
}

}  // namespace

uint32_t CompileBufferEnd() {
  if (const uint32_t area = vm::GetShared32(vm::kCompileArea))
    return area + vm::GetShared32(vm::kCompileAreaSize) - kEndMargin;
  return HookAddress(kDefaultEndSlot);
}

bool EmitCodeByteValue(uint8_t b) {
  const uint32_t cursor = vm::GetShared32(vm::kCompileCursor);
  if (cursor >= CompileBufferEnd()) {
    TakeFullExit();
    return false;
  }
  vm::Write8(cursor, b);
  vm::Write8(cursor + 1, 0);
  vm::SetShared32(vm::kCompileCursor, cursor + 1);
  return true;
}

// R5 is the lower bound here, and a full exit overwrites it with 1: going on would walk R4 down to 1.
void EmitReversedBytes() {
  const uint32_t last = R5;
  do {
    R4 -= 1;
    if (!EmitCodeByteValue(vm::Read8(R4))) return;
  } while (R4 > last);
}

void EmitQuotedLiteral() {
  if (!EmitCodeByteValue(kTextLiteralMarker) || !EmitCodeByteValue(kQuote)) return;
  R2 += 1;  // the opening character
  vm::SetShared32(vm::kLiteralStart, vm::GetShared32(vm::kCompileCursor));
  const uint8_t closer = vm::GetShared8(vm::kQuoteCloseChar);
  for (;;) {
    const uint8_t a = vm::Read8(R2);
    if (a == 0) {
      R5 = FormulaErrOpenLiteral;
      return;
    }
    R2 += 1;
    if (!EmitCodeByteValue(a)) return;
    if (a != closer) continue;
    if (vm::Read8(R2) != kQuote) {
      EmitCodeByteValue(0);
      return;
    }
    R2 += 1;  // a closer followed by a double quote: the text goes on
  }
}

void PushOperator() {
  vm::SetShared8(vm::kOperatorFlag, 0);
  const uint8_t code = vm::Read8(R0);
  const uint8_t precedence = vm::Read8(R0 + 1);
  const uint32_t base = vm::GetShared32(vm::kOperatorStackBase);
  while (R5 != base && vm::Read8(R5) <= precedence) {
    R5 += 1;
    R1 = vm::Read8(R5);
    R5 += 1;
    if (!EmitCodeByteValue(uint8_t(R1))) return;  // R5 now holds the exit code, not the stack
  }
  vm::SetShared32(vm::kLastOperandByte, kNoOperand);
  R5 -= 1;
  vm::Write8(R5, code);
  R5 -= 1;
  vm::Write8(R5, precedence);
}

void MarkLastOperand() {
  const uint32_t operand = vm::GetShared32(vm::kLastOperandByte);
  if (operand == 0 || operand == kNoOperand) return;
  vm::Write8(operand, vm::Read8(operand) | kOperandMark);
}

}  // namespace runtime

void lib::EmitCodeByte() { runtime::EmitCodeByteValue(uint8_t(vm::RegisterFile[1])); }
void lib::EmitReversedBytes() { runtime::EmitReversedBytes(); }
void lib::EmitQuotedLiteral() { runtime::EmitQuotedLiteral(); }
void lib::PushOperator() { runtime::PushOperator(); }
void lib::MarkLastOperand() { runtime::MarkLastOperand(); }
