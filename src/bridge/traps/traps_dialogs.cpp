// The dialog traps: wrappers of the Dialog Manager stand-in, their dialogs, items, events, rectangles and
// strings passed through unchanged (it checks them). InitDialogs, ErrorSound, CloseDialog, ModalDialog,
// CouldAlert and FreeAlert are no-ops and GetParamText a report (their rows say so).
//
// SetDialogItem's item travels as its 32-bit value: for a user item it is the procedure that the object
// code made with MakeDialogUPP, which the Dialog Manager calls only when it is a registered native
// procedure (the trampolines). The alerts' filter procedures are passed on and never called.
#include "bridge/traps/trap_table.h"
#include "macshim/dialogs/Dialogs.h"

DEFINE_WRAPPER_TRAP(GetNewDialog, ::GetNewDialog)
DEFINE_WRAPPER_TRAP(DisposeDialog, ::DisposeDialog)
DEFINE_WRAPPER_TRAP(IsDialogEvent, ::IsDialogEvent)
DEFINE_WRAPPER_TRAP(DialogSelect, ::DialogSelect)
DEFINE_WRAPPER_TRAP(DrawDialog, ::DrawDialog)
DEFINE_WRAPPER_TRAP(Alert, ::Alert)
DEFINE_WRAPPER_TRAP(StopAlert, ::StopAlert)
DEFINE_WRAPPER_TRAP(NoteAlert, ::NoteAlert)
DEFINE_WRAPPER_TRAP(CautionAlert, ::CautionAlert)
DEFINE_WRAPPER_TRAP(ParamText, ::ParamText)
DEFINE_WRAPPER_TRAP(GetDialogItem, ::GetDialogItem)
DEFINE_WRAPPER_TRAP(SetDialogItem, ::SetDialogItem)
DEFINE_WRAPPER_TRAP(GetDialogItemText, ::GetDialogItemText)
DEFINE_WRAPPER_TRAP(SetDialogItemText, ::SetDialogItemText)
DEFINE_WRAPPER_TRAP(SelectDialogItemText, ::SelectDialogItemText)
DEFINE_WRAPPER_TRAP(GetDialogWindow, ::GetDialogWindow)
DEFINE_WRAPPER_TRAP(GetDialogTextEditHandle, ::GetDialogTextEditHandle)
DEFINE_WRAPPER_TRAP(GetDialogKeyboardFocusItem, ::GetDialogKeyboardFocusItem)
DEFINE_WRAPPER_TRAP(GetDialogPort, ::GetDialogPort)
DEFINE_WRAPPER_TRAP(GetDialogFromWindow, ::GetDialogFromWindow)
