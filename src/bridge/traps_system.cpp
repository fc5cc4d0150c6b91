// The system traps that end the application.
#include "bridge/trap_table.h"
#include "win/trace.h"

// The application's normal end: the process ends at once, without clean-up.
void traps::ExitToShell() { ExitHostProcess(); }
