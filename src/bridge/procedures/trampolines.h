// The procedure trampolines: native procedures that the Toolbox stand-in calls back in place of the
// object code's procedures (dialog user items, the control-tracking action procedure, Apple-event
// handlers), and the bindings that hand them to the object code as its procedure pointers.
//
// The object code gives a binding the host address of one of its procedures and gets back the address of
// a trampoline, which it passes to the Toolbox like any procedure pointer. When the Toolbox calls the
// trampoline, it pushes its arguments on the VM stack in the NativeCallFrame order (first argument
// deepest) and runs the bound procedure in a nested run (vm::CallVMProc), on the same machine: the
// procedure pops its arguments and leaves a function's result above them. An object-code address is
// never called as native code; the managers call only the trampolines registered with them.
//
// The pools are fixed: 8 user-item trampolines reused in a ring, 1 action-procedure trampoline whose
// procedure each binding replaces, 30 Apple-event handler trampolines that are never freed. A trampoline
// whose slot holds no procedure runs nothing and pushes nothing.
//
// SP afterwards: a user-item procedure that leaves SP changed ends the program with the "Dialog
// Callback Stack Error: " alert; an action procedure's or a handler's SP is put back (the action
// procedure's with a debug trace), so the Toolbox call that is waiting pops its own frame correctly.
#pragma once
#include <cstdint>

#include "bridge/procedures/procedure_bindings.h"  // the bindings' interface
#include "macshim/MacTypes.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/windows/Windows.h"

namespace bridge {

constexpr int kDialogItemSlots = 8;
constexpr int kAEHandlerSlots = 30;

// The object-code procedures bound to the trampolines, slot by slot; 0 is free.
extern uint32_t DialogItemProcs[kDialogItemSlots];
// The slot the next new user-item binding takes, or -1: the next binding first clears every slot.
extern int16_t DialogItemNextSlot;
extern uint32_t AEHandlerProcs[kAEHandlerSlots];
// Handlers installed so far, which is also the next slot; it never goes down.
extern int16_t AEHandlerCount;
extern uint32_t TrackControlProc;

// The trampolines, paired with the slots by index.
using DialogItemThunkProc = UserItemProcPtr;
extern const DialogItemThunkProc DialogItemThunks[kDialogItemSlots];
extern const AEEventHandlerProcPtr AEHandlerThunks[kAEHandlerSlots];
void TrackControlThunk(ControlHandle control, ControlPartCode part);

// What trap AEInstallEventHandler does with the object code's handler (bridge::InstallVMEventHandler
// hands it here once InitCallbackThunks has run): binds it to the next Apple-event trampoline and
// installs that trampoline with the Apple Event Manager, whose status it returns. Every installation
// takes a new trampoline. Once all 30 are taken: memFullErr, nothing stored or installed.
OSErr BindVMEventHandler(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon,
                         uint8_t isSysHandler);

// Registers the trampolines with the Control and Dialog Managers and the Apple-event binding with trap
// AEInstallEventHandler (once; the bindings make sure of it). The program calls it at start-up.
void InitCallbackThunks();

// The fatal report of a user-item procedure `procedure` (trampoline `slot`) that left SP other than
// `savedSP`: the difference and where the procedure lies in alert 500, then the end of the program.
[[noreturn]] void ReportDialogCallbackStackError(int16_t slot, uint32_t procedure, uint32_t savedSP);

// Every pool empty, as at the program's start (the registrations stay); part of ResetProcedureBindings.
void ResetTrampolines();

}  // namespace bridge
