// Arguments for the Apple-event traps in the frame conformance test: AECreateDesc makes a real text
// descriptor (the default size would be an address) and gives it back after each call.
#include <cstring>

#include "bridge/traps/trap_fixtures.h"
#include "macshim/appleevents/AppleEvents.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

char text[] = "text";
AEDesc made;

RegisterTrapFixture createDesc(622, {[] {
                                       return std::vector<uint32_t>{typeChar, vm::HostAddress(text), 4,
                                                                    vm::HostAddress(&made)};
                                     },
                                     [] { AEDisposeDesc(&made); }, ""});

}  // namespace
}  // namespace bridge_test
