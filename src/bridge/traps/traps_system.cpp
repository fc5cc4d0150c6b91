// The system traps: the application's end, the OS utilities (delay, beep, the debugger entries, Gestalt,
// the last memory status, the application's name) and the Process Manager. The script text utilities
// and the string traps live with the fonts.
#include "bridge/traps/trap_table.h"
#include "macshim/gestalt/Gestalt.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/Debugging.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/processes/Processes.h"
#include "macshim/sound/Sound.h"
#include "win/trace.h"

// The application's normal end: the process ends at once, without clean-up.
void traps::ExitToShell() { ExitHostProcess(); }

DEFINE_WRAPPER_TRAP(Delay, ::Delay)
DEFINE_WRAPPER_TRAP(SysBeep, ::SysBeep)
DEFINE_WRAPPER_TRAP(Debugger, ::Debugger)
DEFINE_WRAPPER_TRAP(DebugStr, ::DebugStr)
DEFINE_WRAPPER_TRAP(Gestalt, ::Gestalt)
DEFINE_WRAPPER_TRAP(GetCurrentProcess, ::MacGetCurrentProcess)
DEFINE_WRAPPER_TRAP(GetProcessInformation, ::GetProcessInformation)
DEFINE_WRAPPER_TRAP(GetFrontProcess, ::GetFrontProcess)
DEFINE_WRAPPER_TRAP(SameProcess, ::SameProcess)
DEFINE_WRAPPER_TRAP(MemError, ::MemError)
DEFINE_WRAPPER_TRAP(LMGetCurApName, ::LMGetCurApName)
