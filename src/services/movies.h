// Movies in the object code's windows: one call carries every movie operation as a numbered kind (open,
// dispose, release a window, target, place, box, commands). Not built yet: every kind does nothing and
// answers 0, as an open that failed does.
#pragma once
#include <cstdint>

#include "macshim/windows/Windows.h"

int32_t MovieCommand(int32_t kind, WindowPtr window, int32_t slot, uint32_t argument4, uint32_t argument5);
