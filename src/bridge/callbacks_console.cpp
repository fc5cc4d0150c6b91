// The callback through which the object code runs a console command.
#include "bridge/callback_table.h"
#include "host/console.h"

DEFINE_WRAPPER_CALLBACK(ExecuteCommandLine, host::CaptureConsoleCommand)
