// The bindings of object-code procedures to the native procedure pointers the Toolbox stand-in calls
// back: dialog user items, control tracking actions, and the procedures the host keeps without ever
// calling (dialog hooks, file filters, print idle procedures).
#pragma once
#include <cstdint>

namespace bridge {

// A dialog user-item procedure pointer for an object-code procedure (a ring of 8 trampolines).
void* BindDialogItemProc(uint32_t procedure);
// The dialog user-item bindings are released at the next bind.
void ResetDialogItemProcs();
// The control-tracking action procedure pointer for an object-code procedure, replacing the last one.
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

void ResetProcedureBindings();

}  // namespace bridge
