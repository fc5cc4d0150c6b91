// The bridge's own functions that wrapper rows of traps.def name, where a Toolbox call's answer needs a
// shape of its own before it reaches the result slot.
#pragma once
#include <cstdint>

#include "macshim/lists/Lists.h"

namespace bridge {

// The click loop as the 32 bits GetListClickLoop's result slot takes: the record's own field, whatever
// value the object code stored there (nil for a list the List Manager does not know).
uint32_t ListClickLoopBits(ListHandle list);

}  // namespace bridge
