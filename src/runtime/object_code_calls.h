// The library's calls back into the object code, behind one seam.
//
// Every routine reaches the object code through the functions below, never through the machine
// directly, so that a test can put recording fakes in the seam and run a routine without object code.
// The machine's own forms share the registers, SP and the condition with the routine that calls them;
// only PC is saved and restored around a nested run.
#pragma once
#include <cstdint>

namespace runtime {

struct ObjectCodeCalls {
  // Runs the routine of VMHookTable slot k: a library routine from 0x80000000 up, else a nested run of
  // the code at that offset. The caller has pushed the slot's arguments and reads its results after.
  void (*callVMHook)(uint32_t slot);
  // Runs the VM procedure at a host address the object code passed (library routine n from 0x7FFFFFFF).
  void (*callVMCode)(uint32_t address);
  // Runs routine `routine` of the routine-offset table to its return, with R6 = argument.
  void (*runVMRoutine)(uint32_t routine, uint32_t argument);
  // Enters routine R6 of the routine-offset table as a call from the object code (lib 86).
  void (*callVMRoutine)();
  // Hands an error report to the object code: pushes code, then subcode, and runs hook slot 31.
  void (*reportVMError)(uint32_t code, uint32_t subcode);
  // The formula error exit: R5 = the error code, PC = the handler in shared variable 59. The routine
  // that takes it returns at once and does nothing further.
  void (*formulaErrorExit)(uint32_t code);
};

// The forms that run on the machine.
extern const ObjectCodeCalls kMachineCalls;
// The forms in use; a test may replace any of them and puts them back with UseMachineCalls.
extern ObjectCodeCalls CallsIntoObjectCode;
void UseMachineCalls();

inline void CallVMHook(uint32_t slot) { CallsIntoObjectCode.callVMHook(slot); }
inline void CallVMCode(uint32_t address) { CallsIntoObjectCode.callVMCode(address); }
inline void RunVMRoutine(uint32_t routine, uint32_t argument) { CallsIntoObjectCode.runVMRoutine(routine, argument); }
inline void CallVMRoutine() { CallsIntoObjectCode.callVMRoutine(); }
inline void ReportVMError(uint32_t code, uint32_t subcode) { CallsIntoObjectCode.reportVMError(code, subcode); }
inline void FormulaErrorExit(uint32_t code) { CallsIntoObjectCode.formulaErrorExit(code); }

// The fatal report of a missing window path (slot 22) or an over-long path name (slot 23): pushes
// 3004 and 12, runs the slot, then ends the process as the trap ExitToShell does.
[[noreturn]] void ReportAndExitToShell(uint32_t slot);

// The VMHookTable's slot k as it holds it, and the host address of a data or jump-target slot (the
// image start plus the slot's code offset). Slots are read afresh: the object code may change them.
uint32_t HookSlot(uint32_t slot);
uint32_t HookAddress(uint32_t slot);

// The host address where routine i of the routine-offset table (slot 15) starts.
uint32_t VMRoutineAddress(uint32_t routine);

}  // namespace runtime
