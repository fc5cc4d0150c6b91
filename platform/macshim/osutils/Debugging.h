// The Toolbox's calls into a low-level debugger. There is none on this host: both write a line to the
// debug output (OutputDebugStringA) and return, and neither stops the console's own debugger.
#pragma once
#include "macshim/MacTypes.h"

// Writes "Debugger".
void Debugger();
// Writes the length-prefixed message (nil: an empty line).
void DebugStr(ConstStr255Param message);
