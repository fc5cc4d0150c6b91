// Arguments for the system traps in the frame conformance test: Delay would otherwise wait as many ticks
// as the default argument's address.
#include "bridge/traps/trap_fixtures.h"
#include "macshim/sound/Sound.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

UInt32 finalTicks;

RegisterTrapFixture delay(470, {[] { return std::vector<uint32_t>{1, vm::HostAddress(&finalTicks)}; }, nullptr, ""});
RegisterTrapFixture sysBeep(471, {nullptr, [] { macshim::ResetSound(); }, ""});

}  // namespace
}  // namespace bridge_test
