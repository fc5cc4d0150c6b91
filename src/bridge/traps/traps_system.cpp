// The system traps' own handlers: the application's end, and the sound command that plays nothing.
#include "bridge/traps/trap_table.h"
#include "win/trace.h"

// The application's normal end: the process ends at once, without clean-up.
void traps::ExitToShell() { ExitHostProcess(); }

// Nothing is played; the object code is told the command was done (16-bit 0).
void traps::SndDoImmediate() { traps::frames::SndDoImmediate::Return(0); }
