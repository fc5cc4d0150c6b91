// The callbacks that bind object-code procedures for the Toolbox to call back.
#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/procedure_bindings.h"

DEFINE_WRAPPER_CALLBACK(MakeDialogUPP, bridge::BindDialogItemProc)
DEFINE_WRAPPER_CALLBACK(MakeDialogHookUPP, bridge::BindDialogHookProc)
DEFINE_WRAPPER_CALLBACK(MakeFileFilterUPP, bridge::BindFileFilterProc)
DEFINE_WRAPPER_CALLBACK(MakePrintIdleUPP, bridge::BindPrintIdleProc)
DEFINE_WRAPPER_CALLBACK(MakeTrackControlUPP, bridge::BindTrackControlProc)
DEFINE_WRAPPER_CALLBACK(UnMakeDialogUPP, bridge::ResetDialogItemProcs)
