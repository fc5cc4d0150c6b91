// The list traps' own piece: GetListClickLoop gives back whatever value was set, as its 32 bits.
#include "bridge/traps/trap_functions.h"

namespace bridge {

uint32_t ListClickLoopBits(ListHandle list) { return ::GetListClickLoop(list) ? (**list).lClickLoop.bits() : 0; }

}  // namespace bridge
