#include "runtime/object_code_calls.h"

#include "runtime/library_table.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

constexpr uint32_t kRoutineTableSlot = 15;
constexpr uint32_t kErrorReportSlot = 31;
constexpr uint32_t kFatalReportCode = 3004;
constexpr uint32_t kFatalReportSubcode = 12;

void MachineRunVMRoutine(uint32_t routine, uint32_t argument) {
  const uint32_t address = VMRoutineAddress(routine);
  vm::RegisterFile[6] = argument;
  vm::RunNestedFast(address);
}

// Lib 86: the routine returns to the word after the CALL that reached it.
void MachineCallVMRoutine() {
  vm::Push32(vm::PC);
  vm::PC = VMRoutineAddress(vm::RegisterFile[6]);
  vm::RegisterFile[6] = vm::GetShared32(vm::kRoutineArgument);
}

// Runs the slot through the seam, so that a fake hook sees the report too.
void MachineReportVMError(uint32_t code, uint32_t subcode) {
  vm::Push32(code);
  vm::Push32(subcode);
  CallVMHook(kErrorReportSlot);
}

// The handler is a host address, as every procedure address the library runs.
void MachineFormulaErrorExit(uint32_t code) {
  vm::RegisterFile[5] = code;
  vm::PC = vm::GetShared32(vm::kFormulaErrorHandler);
}

}  // namespace

const ObjectCodeCalls kMachineCalls = {
    vm::CallVMHook,       vm::CallVMCode,       MachineRunVMRoutine,
    MachineCallVMRoutine, MachineReportVMError, MachineFormulaErrorExit,
};

ObjectCodeCalls CallsIntoObjectCode = kMachineCalls;

void UseMachineCalls() { CallsIntoObjectCode = kMachineCalls; }

void ReportAndExitToShell(uint32_t slot) {
  vm::Push32(kFatalReportCode);
  vm::Push32(kFatalReportSubcode);
  CallVMHook(slot);
  ExitHostProcess();
}

uint32_t HookSlot(uint32_t slot) {
  const uint32_t table = vm::GetShared32(vm::kVMHookTableAddress);
  if (table == 0) {
    Trace(TraceChannel::runtime, "Hook slot %u read at %s before the object code has stored its hook table", slot,
          CallingSite());
    return 0;
  }
  return vm::Read32(table + 4 * slot);
}

uint32_t HookAddress(uint32_t slot) { return vm::ObjectCodeStart + HookSlot(slot); }

uint32_t VMRoutineAddress(uint32_t routine) {
  const uint32_t table = HookAddress(kRoutineTableSlot);
  return vm::ObjectCodeStart + vm::Read32(table + 4 * routine);
}

}  // namespace runtime

void lib::CallVMRoutine() { runtime::CallVMRoutine(); }
