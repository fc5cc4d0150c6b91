/*
 * Runs compiled formula code step by step: R2 walks the code bytes and R5 is the top of a value
 * stack that grows downward. InitValueStack comes first; FetchFormulaCode then reads one byte and,
 * for a literal, a reference or the end, points PC at the hook that handles it. The decoders go on
 * from R2 and push items with the tag lowest. Routines that can fail return an exit code, which
 * the lib wrappers hand to TakeFormulaExit. EvaluateToInteger has a whole formula evaluated
 * through hooks.
 */
#include "runtime/formula/formula_code.h"

#include <algorithm>
#include <cstring>

#include "host/debugger/debugger.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "runtime/formula/value_stack.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

using namespace formula_code;

uint32_t& R0 = vm::RegisterFile[0];
uint32_t& R1 = vm::RegisterFile[1];
uint32_t& R2 = vm::RegisterFile[2];
uint32_t& R3 = vm::RegisterFile[3];
uint32_t& R5 = vm::RegisterFile[5];

// Bytes the fetch reserves on the VM stack for a literal or reference; their decoder drops them.
constexpr uint32_t kReservedBytes = 8;
constexpr uint32_t kNumberValueBytes = 4;
constexpr uint32_t kConversionEvaluate = 5;
constexpr uint32_t kConversionConvert = 6;
constexpr uint8_t kConversionOn = 255;
// Hook 11 answers an item address, or an error number up to this.
constexpr uint32_t kLastEvaluationError = 254;

// A pending floating-point error as the exit code it gives.
uint32_t FloatExitCode(uint16_t pending) {
  if (pending == FormulaErrFloatPending || pending == FormulaErrDivideByZero) return pending;
  return FormulaErrFloat;
}

}  // namespace

void InitValueStack() {
  vm::SetShared32(vm::kEvaluationSP, vm::SP);
  if (vm::GetShared32(vm::kKeepStackCrawl) == 0) host::SavedStackCrawlDepth = host::StackCrawlDepth;
  const uint32_t start = vm::GetShared32(vm::kScratchStart);
  const uint32_t limit = vm::GetShared32(vm::kValueStackLimit);
  // The floor lies halfway between the scratch start and the limit: 1000 and 9000 give 5000, and
  // R5 starts at 8994, the even address at or below limit - 5.
  vm::SetShared32(vm::kValueStackFloor, start + uint32_t(int32_t(limit - start) / 2));
  R5 = (limit - 5) & ~1u;
  // A leftover error would make the first fetch exit at once.
  vm::SetShared16(vm::kFloatErrorCode, 0);
  vm::SetShared8(vm::kEvaluationFlag, 0);
  vm::SetShared32(vm::kEvaluationCount, vm::GetShared32(vm::kEvaluationCount) + 1);
}

uint32_t FetchFormulaCode() {
  // Both tests come before the byte is read, so an exit leaves R2 on the code not yet taken.
  if (const uint16_t pending = vm::GetShared16(vm::kFloatErrorCode)) return FloatExitCode(pending);
  if (R5 < vm::GetShared32(vm::kValueStackFloor)) return FormulaErrStackFull;
  const uint8_t b = vm::Read8(R2);
  R2 += 1;
  switch (b) {
    case kEnd: vm::PC = HookAddress(kEndSlot); break;
    case kTextLiteral: vm::PC = HookAddress(kTextLiteralSlot); break;
    case kNumberLiteral:
      vm::SP -= kReservedBytes;
      vm::PC = HookAddress(kNumberLiteralSlot);
      break;
    case kOperandReference:
      vm::SP -= kReservedBytes;
      vm::PC = HookAddress(kOperandReferenceSlot);
      break;
    default:
      // Any other byte is an operator: PC is left alone, and the position after the byte is kept
      // both on the VM stack and in a shared variable.
      R1 = (b + kOperatorBias) & 0xFF;
      vm::Push32(R2);
      vm::SetShared32(vm::kOperatorPosition, R2);
  }
  return kFormulaOk;
}

// Pushing byte by byte onto a falling stack reverses the value: code bytes 1, 2, 3, 4 lie as 4, 3,
// 2, 1 from the tag upward.
void PushNumberLiteral() {
  vm::SP += kReservedBytes;
  const uint8_t type = vm::Read8(R2);
  R2 += 1;
  const uint32_t count = type == value_item::kExtended ? value_item::kExtendedBytes : kNumberValueBytes;
  for (uint32_t i = 0; i < count; ++i) {
    R5 -= 1;
    vm::Write8(R5, vm::Read8(R2));
    R2 += 1;
  }
  R5 -= 2;
  vm::Write16(R5, type);
}

uint32_t PushTextLiteral() {
  const uint32_t span = uint32_t(std::strlen(reinterpret_cast<const char*>(vm::HostPtr(R2))));
  // Signed 64-bit arithmetic keeps a long text from wrapping R5 - span round to a large address
  // that would pass the test.
  const int64_t floor = int64_t(vm::GetShared32(vm::kValueStackFloor)) + kFloorMargin;
  if (int64_t(R5) - int64_t(span) < floor) return FormulaErrStackFull;
  if (vm::Read8(R2) != kQuote) return FormulaErrNoQuote;
  // A quote with no closing character before the 0 is taken as an empty text.
  const uint32_t length = span >= 2 ? span - 2 : 0;
  // For the text abc the span is 5 and the length 3: R2 moves by 6, past the 0, and R5 falls by 10
  // for pad, text, length and tag, so an even R5 stays even.
  const uint32_t text = R2 + 1;
  R2 += span + 1;
  if (length & 1) R5 -= 1;  // the pad byte
  R5 -= length;
  BlockMove(vm::HostPtr(text), vm::HostPtr(R5), Size(length));
  R5 -= 4;
  vm::Write32(R5, length);
  R5 -= 2;
  vm::Write16(R5, uint16_t(value_item::kText));
  return kFormulaOk;
}

// A null buffer has no room, an arena block has its own size, and an address in the object code
// has the bytes up to its end; elsewhere a fixed amount is assumed.
uint32_t ErrorMessageBufferRoom(uint32_t buffer) {
  if (buffer == 0) return 0;
  if (macshim::ArenaIsBlock(vm::HostPtr(buffer))) return macshim::ArenaBlockSize(vm::HostPtr(buffer));
  if (buffer >= vm::ObjectCodeStart && buffer < vm::ObjectCodeEnd) return vm::ObjectCodeEnd - buffer;
  return kErrorMessageRoom;
}

// A reference is a kind byte, a 4-byte value, a 2-byte length and that many data bytes, so length
// 5 moves R2 by 12. An error exit leaves R2 in place, but the reserved bytes are already dropped
// and the shared operand variables set.
uint32_t DecodeOperandRef() {
  vm::SP += kReservedBytes;
  const uint8_t kind = vm::Read8(R2);
  const uint32_t value = vm::Read32(R2 + 1);
  const uint32_t length = vm::Read16(R2 + 5);
  vm::SetShared8(vm::kOperandKind, kind);
  vm::SetShared32(vm::kOperandData, R2 + 7);
  vm::SetShared32(vm::kOperandDataLength, length);
  if (kind == kErrorConstant) {
    // The message goes only as far as the buffer holds, and its length says what arrived.
    const uint32_t buffer = vm::GetShared32(vm::kErrorMessageBuffer);
    const uint32_t copied = std::min(length, ErrorMessageBufferRoom(buffer));
    BlockMove(vm::HostPtr(R2 + 7), vm::HostPtr(buffer), Size(copied));
    vm::SetShared32(vm::kErrorTextLength, copied);
    return FormulaErrValue;
  }
  if ((kind & kOperandKindMask) == kRefusedKind) return FormulaErrOperandKind;
  if (value == 0xFFFFFFFFu) {
    R5 -= 4;
    vm::Write32(R5, R2 + 5);  // the inline ErrorRecord: length and message
    R5 -= 2;
    vm::Write16(R5, uint16_t(value_item::kError));
    vm::PC = HookAddress(kErrorOperandSlot);
  }
  R0 = value;
  R3 = kind;
  R2 += 7 + length;
  return kFormulaOk;
}

// Marks below R5 belong to values already popped, as the stack grows downward. With R5 at 5000 and
// marks 4800, 4900 and 5200, the list then starts at 5200; a 0 mark ends it.
void PopValueScopes() {
  uint32_t entry = vm::GetShared32(vm::kScopeMarkList);
  if (entry == 0) return;  // no list
  for (uint32_t mark; (mark = vm::Read32(entry)) != 0 && mark < R5;) entry += 12;
  vm::SetShared32(vm::kScopeMarkList, entry);
}

uint32_t EvaluateToInteger() {
  const uint32_t saved = R5;
  vm::SetShared32(vm::kConversionRequest, kConversionEvaluate);
  vm::SetShared8(vm::kConversionFlag, kConversionOn);
  // Pushed before the argument, so that the answer is on top once the hook has taken its argument.
  vm::Push32(0);  // the hook's answer
  vm::Push32(vm::GetShared32(vm::kIntegerFormula));
  CallVMHook(kEvaluateSlot);
  R5 = vm::Pop32();
  // Stays all ones when an error is reported below.
  uint32_t result = 0xFFFFFFFFu;
  // Item addresses are compared unsigned: only 0..254 are error numbers.
  if (R5 <= kLastEvaluationError) {
    ReportVMError(kEvaluationErrorReport, R5 + 1);
  } else if (TopTag() == value_item::kText) {
    ReportVMError(kEvaluationErrorReport, kTextWhereIntegerReport);
  } else if (TopTag() == value_item::kInteger) {
    result = vm::Read32(R5 + 2);
  } else {
    vm::SetShared32(vm::kConversionRequest, kConversionConvert);
    CallVMHook(kConvertSlot);
    result = vm::Read32(R5 + 2);
  }
  // Drops whatever the evaluation left on the value stack.
  R5 = saved;
  return result;
}

}  // namespace runtime

void lib::CheckValueError() { runtime::TakeFormulaExit(runtime::CheckErrorItem()); }
void lib::InitValueStack() { runtime::InitValueStack(); }
void lib::FetchFormulaCode() { runtime::TakeFormulaExit(runtime::FetchFormulaCode()); }
void lib::PushNumberLiteral() { runtime::PushNumberLiteral(); }
void lib::PushTextLiteral() { runtime::TakeFormulaExit(runtime::PushTextLiteral()); }
void lib::DecodeOperandRef() { runtime::TakeFormulaExit(runtime::DecodeOperandRef()); }
void lib::PopValueScopes() { runtime::PopValueScopes(); }

void lib::EvaluateToInteger() { lib::frames::EvaluateToInteger::Return(runtime::EvaluateToInteger()); }
