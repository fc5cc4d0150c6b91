// Arguments for the scrap traps in the frame conformance test: PutScrap stores eight real bytes under a
// private type (the default length would be an address), and the store is emptied after each call.
#include "bridge/traps/trap_fixtures.h"
#include "bridge/traps/traps_scrap.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

char bytes[8] = "private";

RegisterTrapFixture putScrap(510, {[] {
                                     return std::vector<uint32_t>{8, FourCharCode("zork"), vm::HostAddress(bytes)};
                                   },
                                   [] { bridge::ZeroPrivateScrap(); }, ""});

}  // namespace
}  // namespace bridge_test
