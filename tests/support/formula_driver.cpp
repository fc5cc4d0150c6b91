/*
 * Each round calls the fetch routine and reads from PC which hook address it chose. That address
 * selects the decoder to call next, and the result is copied from the value stack or the registers
 * into an event. R2 carries the code position from one call to the next. The loop stops at the end
 * slot, at the error exit or after the step limit.
 */
#include "support/formula_driver.h"

#include <cstdio>

#include "runtime/formula/formula_code.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"

namespace test {

namespace {

using namespace runtime::formula_code;

constexpr int kFetch = 69;
constexpr int kPushNumberLiteral = 63;
constexpr int kPushTextLiteral = 64;
constexpr int kDecodeOperandRef = 67;
// Where the stand-in's CALLs of the library sit: code offset 0x10, which no hook slot names.
constexpr uint32_t kCallSiteOffset = 0x10;

// A reference, so every use sees the value stack pointer as the last library call left it.
uint32_t& R5 = vm::RegisterFile[5];

std::string Bytes(uint32_t address, uint32_t count) {
  return std::string(reinterpret_cast<const char*>(vm::HostPtr(address)), count);
}

// The library routine n called from the stand-in's call site; true when it took the error exit.
bool Call(int n, uint32_t errorHandler, FormulaRun& run) {
  // PC is set anew for each call, since the previous one left it at a hook address.
  vm::PC = vm::CodeAddress(kCallSiteOffset);
  vm::CallLibraryRoutine(n);
  if (vm::PC != errorHandler) return false;
  // On the error exit R5 holds the exit code, not a stack address.
  run.exitCode = R5;
  return true;
}

// The entry has a 16-bit tag at R5 and its value from R5 + 2. For text that value is the byte
// count, with the characters from R5 + 6; a number with tag 5 has ten value bytes. The tag is
// widened without its sign, so -1 would be recorded as 65535.
FormulaEvent TopLiteral(FormulaEvent::Kind kind) {
  const int16_t tag = int16_t(vm::Read16(R5));
  FormulaEvent event{kind, vm::Read32(R5 + 2), uint32_t(uint16_t(tag)), {}};
  if (kind == FormulaEvent::kText) event.text = Bytes(R5 + 6, event.value);
  if (kind == FormulaEvent::kNumber && tag == 5) event.text = Bytes(R5 + 2, 10);
  return event;
}

}  // namespace

FormulaRun RunFormulaCode(uint32_t code, uint32_t errorHandler, int maxSteps) {
  FormulaRun run;
  vm::RegisterFile[2] = code;
  for (int step = 0; step < maxSteps; ++step) {
    if (Call(kFetch, errorHandler, run)) break;
    // Kept because the decoder calls below change PC.
    const uint32_t target = vm::PC;
    if (target == runtime::HookAddress(kEndSlot)) {
      run.ended = true;
      break;
    }
    if (target == runtime::HookAddress(kTextLiteralSlot)) {
      if (Call(kPushTextLiteral, errorHandler, run)) break;
      run.events.push_back(TopLiteral(FormulaEvent::kText));
    } else if (target == runtime::HookAddress(kNumberLiteralSlot)) {
      if (Call(kPushNumberLiteral, errorHandler, run)) break;
      run.events.push_back(TopLiteral(FormulaEvent::kNumber));
    } else if (target == runtime::HookAddress(kOperandReferenceSlot)) {
      if (Call(kDecodeOperandRef, errorHandler, run)) break;
      const uint32_t value = vm::RegisterFile[0], kind = vm::RegisterFile[3];
      // The decoder reports an error operand through PC as well; its stack entry then points to a
      // record with a 16-bit length followed by the message.
      if (vm::PC == runtime::HookAddress(kErrorOperandSlot)) {
        const uint32_t record = vm::Read32(R5 + 2);
        run.events.push_back({FormulaEvent::kErrorReference, value, kind, Bytes(record + 2, vm::Read16(record))});
      } else {
        run.events.push_back({FormulaEvent::kReference, value, kind, {}});
      }
    } else {
      // Any target not matched above counts as an operator, its number taken from R1.
      run.events.push_back({FormulaEvent::kOperator, vm::RegisterFile[1], 0, {}});
      vm::SP += 4;  // the operator's position word
    }
  }
  // Set on every way out, so after an error or the step limit it shows how far the code was read.
  // Both of those leave ended false.
  run.codeEnd = vm::RegisterFile[2];
  return run;
}

std::string Describe(const FormulaEvent& event) {
  // Only the numeric forms use this buffer; texts of any length are joined as strings.
  char line[160];
  switch (event.kind) {
    case FormulaEvent::kText: return "text \"" + event.text + "\"";
    case FormulaEvent::kNumber:
      std::snprintf(line, sizeof line, "number tag %u value 0x%X", event.detail, event.value);
      return line;
    case FormulaEvent::kReference:
      std::snprintf(line, sizeof line, "reference kind %u value %d", event.detail, int32_t(event.value));
      // Printed as signed, so a reference value of 0xFFFFFFFF reads as -1.
      return line;
    case FormulaEvent::kErrorReference: return "error reference \"" + event.text + "\"";
    case FormulaEvent::kOperator:
      std::snprintf(line, sizeof line, "operator %u", event.value);
      return line;
  }
  return "?";
}

std::string Describe(const std::vector<FormulaEvent>& events) {
  std::string all;
  for (const FormulaEvent& event : events) all += Describe(event) + "; ";
  return all;
}

}  // namespace test
