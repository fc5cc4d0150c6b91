#include "vm/nested_runs.h"

#include "win/trace.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/run_guard.h"
#include "vm/shared_variables.h"

namespace vm {

namespace {

int LibraryNumber(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }

// A stale BadAddressFlag must not end a nested routine early (its frame and the sentinel would stay on
// the stack) nor make the handler loop skip its instructions: a nested run starts with the flag clear
// and goes on until the code returns to the sentinel.
void RunFastUntilReturn() {
  BadAddressFlag = 0;
  while (PC != 0 && !StopRequested()) {
    RunInterpreter();
    BadAddressFlag = 0;
  }
}

void RunHandlersAt(uint32_t address) {
  uint32_t saved = PC;
  BadAddressFlag = 0;
  Push32(0);
  PC = address;
  HandlerLoop();
  PC = saved;
  BadAddressFlag = 0;
}

}  // namespace

void CallVMHook(uint32_t slot) {
  uint32_t table = GetShared32(kVMHookTableAddress);
  if (table == 0) {
    Trace(TraceChannel::machine, "CallVMHook(%u) before the object code has stored its hook table", slot);
    return;
  }
  uint32_t entry = Read32(table + 4 * slot);
  if (entry >= kHostAddressBase) {
    CallLibraryRoutine(LibraryNumber(entry));
    return;
  }
  RunNestedFast(ObjectCodeStart + entry);
}

void RunNestedFast(uint32_t address) {
  uint32_t saved = PC;
  Push32(0);
  PC = address;
  RunFastUntilReturn();
  PC = saved;
}

void CallVMCode(uint32_t address) {
  if (address >= 0x7FFFFFFF) {
    CallLibraryRoutine(LibraryNumber(address));
    return;
  }
  if (address == 0) return;
  RunHandlersAt(address);
}

void RunVMProc(uint32_t address) {
  if (address == 0) return;
  RunHandlersAt(address);
}

void CallVMProc(uint32_t address) { RunVMProc(address); }

}  // namespace vm
