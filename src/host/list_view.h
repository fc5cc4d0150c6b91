// The console's list model, as far as the symbol look-ups and the debug log use it: the base address
// that a leading "+" in an address expression refers to, and the list entries a list command fills.
#pragma once
#include <cstdint>

namespace host {

constexpr int32_t kListLineCapacity = 8000;
extern uint32_t ListBase;
extern uint32_t ListLines[kListLineCapacity];

}  // namespace host
