// Object-code images (.bin, .lit): loaded as "target" loads them and run by the machine for a bounded
// number of instructions. Native calls (traps, callbacks, library routines) are only recorded: their
// readers have targets of their own. A fault of the object code must end the run as "Bad Address!!!"
// does, never the process.
#include <cstring>

#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/run_guard.h"

namespace {

constexpr int kStepLimit = 20000;
constexpr Size kStackSize = 64 * 1024;

// The debugger's single-step loop, bounded: leaves the image, an illegal opcode or the limit end it.
void StepLoop() {
  for (int step = 0; step < kStepLimit && vm::PC != 0; ++step) {
    if (vm::PC < vm::ObjectCodeStart || vm::PC + 2 > vm::ObjectCodeEnd) return;
    const uint32_t opcode = vm::Read16(vm::PC);
    vm::PC += 2;
    if (opcode >= uint32_t(vm::kOpcodeCount)) return;
    vm::OpcodeHandlers[opcode]();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < size_t(vm::kObjectCodeMinimum) || size > size_t(vm::kObjectCodeLimit)) return 0;
  fuzz::StartInput();
  vm::ResetMachine();
  vm::ResetNativeDispatch();
  Handle image = fuzz::HandleOf(data, size);
  Ptr stack = NewPtrClear(kStackSize);
  if (!image || !stack) return 0;
  HLock(image);
  vm::ObjectCodeHandle = image;
  vm::ObjectCodeStart = vm::HostAddress(*image);
  vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(size);
  vm::PC = vm::ObjectCodeStart;
  vm::SP = vm::HostAddress(stack + kStackSize - 16);
  vm::RunGuarded(StepLoop);
  vm::ObjectCodeHandle = nullptr;
  vm::ResetMachine();
  vm::ResetNativeDispatch();
  DisposePtr(stack);
  DisposeHandle(image);
  return 0;
}
