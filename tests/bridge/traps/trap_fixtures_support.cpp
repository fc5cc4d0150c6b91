#include "bridge/traps/trap_fixtures.h"

#include <map>

namespace bridge_test {
namespace {
std::map<int, TrapFixture>& Fixtures() {
  static std::map<int, TrapFixture> fixtures;
  return fixtures;
}
}  // namespace

const TrapFixture* FindTrapFixture(int trap) {
  auto found = Fixtures().find(trap);
  return found == Fixtures().end() ? nullptr : &found->second;
}

RegisterTrapFixture::RegisterTrapFixture(int trap, TrapFixture fixture) { Fixtures()[trap] = std::move(fixture); }

namespace {
// ExitToShell ends the process at once; calling it here would end the test run as if it had passed.
RegisterTrapFixture exitToShell(1, {nullptr, nullptr, "it ends the process; it has a death test of its own"});
}  // namespace

}  // namespace bridge_test
