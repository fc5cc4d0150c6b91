// The bindings of object-code procedures to the native procedure pointers the Toolbox stand-in calls
// back: dialog user items, control tracking actions, and the procedures the host keeps without ever
// calling (dialog hooks, file filters, print idle procedures).
#pragma once
#include <cstdint>

namespace bridge {

// A dialog user-item procedure pointer for an object-code procedure: the trampoline of the slot that
// already holds it, or else of the next slot of a ring of 8 (a ninth distinct procedure takes slot 0
// again, replacing what was bound there).
void* BindDialogItemProc(uint32_t procedure);
// The next user-item binding clears every slot first.
void ResetDialogItemProcs();
// The control-tracking trampoline, now running `procedure` (replacing any earlier one).
void* BindTrackControlProc(uint32_t procedure);

// Each keeps the procedure in a slot of its own and answers nil, so that the Toolbox calls no dialog
// hook, file filter or print idle procedure of the object code.
void* BindDialogHookProc(uint32_t procedure);
void* BindFileFilterProc(uint32_t procedure);
void* BindPrintIdleProc(uint32_t procedure);

// What the kept-only bindings hold, for the debugger and tests.
uint32_t KeptDialogHookProc();
uint32_t KeptFileFilterProc();
uint32_t KeptPrintIdleProc();

// Every binding forgotten and every trampoline's slot empty, as at the program's start.
void ResetProcedureBindings();

}  // namespace bridge
