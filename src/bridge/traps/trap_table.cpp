// TrapHandlers and TrapNames, generated from traps.def.
#include "bridge/traps/trap_handlers_internal.h"
#include "bridge/traps/trap_table.h"
#include "vm/native_dispatch.h"

namespace bridge {

// Rows expand in file order, so a row's position is its trap number; the leading nullptr takes
// entry 0 and keeps trap 58 at index 58.
const TrapHandler TrapHandlers[kTrapCount + 1] = {
    nullptr,
#define WRAPPER(number, name, handler, state, slots, result, function) \
  NATIVE_HANDLER(state, &traps::handler, &detail::PendingTrap<number>),
#define OWN(number, name, handler, state, slots, result) \
  NATIVE_HANDLER(state, &traps::handler, &detail::PendingTrap<number>),
#define REPORT(number, name, pop, text) &detail::ReportTrap<number>,
#define NOOP(number, name) &detail::NoOpTrap<number>,
#define NOOP_R0(number, name, status) &detail::NoOpStatusTrap<number, status>,
#include "bridge/traps/traps.def"
};

// No filler leads here, so trap 58 sits at index 57 and the closing row fills the last of the 868
// entries.
const TrapNameEntry TrapNames[kTrapCount + 1] = {
#define TRAP_ROW(number, name) {number, name},
#include "bridge/traps/traps.def"
    {0, nullptr},
};

const char* FindTrapName(int32_t number) {
  // Entry 0 exists but is no trap, so 0 is turned away with the negatives.
  if (number < 1 || number > kTrapCount) return nullptr;
  return TrapTable[number].name;
}

void InstallTrapHandlers() {
  // Built from TrapTable, not TrapNames, whose entries are shifted by one against the handlers.
  // Static storage keeps the pointer valid after this function returns.
  static constexpr auto kNames = NameColumn(TrapTable);
  vm::InstallTrapHandlers(TrapHandlers, kNames.data(), kTrapCount + 1);
}

}  // namespace bridge
