// Clean-ups for the window traps in the frame conformance test: the windows that the default arguments
// make (in the argument blocks, or in the arena) are disposed of after each call.
#include "bridge/traps/trap_fixtures.h"
#include "macshim/windows/Windows.h"

namespace bridge_test {
namespace {

void DisposeWindows() { macshim::ResetWindowManager(); }

RegisterTrapFixture newWindow(236, {nullptr, DisposeWindows, ""});
RegisterTrapFixture newCWindow(237, {nullptr, DisposeWindows, ""});
RegisterTrapFixture createNewWindow(863, {nullptr, DisposeWindows, ""});

}  // namespace
}  // namespace bridge_test
