// Arguments for the script text traps in the frame conformance test: their lengths and offsets are 32-bit
// slots, which the default arguments would fill with addresses.
#include "bridge/traps/trap_fixtures.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

char text[] = "two words";
Fixed width;
SInt32 offset;

std::vector<uint32_t> LineBreakArguments() {
  width = Fixed(1000) << 16;
  offset = 1;
  return {vm::HostAddress(text), 9, 0, 9, 0, vm::HostAddress(&width), vm::HostAddress(&offset)};
}

RegisterTrapFixture styledLineBreak(541, {LineBreakArguments, nullptr, ""});
RegisterTrapFixture visibleLength(542, {[] { return std::vector<uint32_t>{vm::HostAddress(text), 9}; }, nullptr, ""});

}  // namespace
}  // namespace bridge_test
