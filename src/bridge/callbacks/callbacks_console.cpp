// The callback through which the object code runs a console command.
#include "bridge/callbacks/callback_table.h"
#include "host/console/console.h"

DEFINE_WRAPPER_CALLBACK(ExecuteCommandLine, host::CaptureConsoleCommand)
