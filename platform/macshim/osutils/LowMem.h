// Low-memory globals of the Toolbox stand-in that belong to no other manager, kept as real variables in
// static storage (so the object code may hold their addresses) and read through the accessors.
#pragma once
#include "macshim/MacTypes.h"

// CurApName: the application's name, a length-prefixed string of at most 31 characters. Unless set,
// it is the program file's name without its folder and extension, in Mac Roman.
StringPtr LMGetCurApName();
void LMSetCurApName(ConstStr255Param name);

namespace macshim {
// Forgets the set name, so that the next read takes the program file's name again.
void ResetLowMem();
}  // namespace macshim
