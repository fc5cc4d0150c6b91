// Arguments for the trap-frame conformance test. By default it pushes harmless values: every 4-byte
// slot points at a zeroed block whose first word points at another zeroed block (so it reads as an
// empty string, a zeroed record, or a handle to zeroed data), every smaller slot holds 0. A family whose
// handlers need real arguments (a live handle, a window, a port) registers them from a support file of
// its own, tests/bridge/traps/<family>_trap_fixtures_support.cpp:
//
//   static bridge_test::RegisterTrapFixture disposeHandle(376, {[] { return std::vector<uint32_t>{...}; }});
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bridge_test {

struct TrapFixture {
  // One value per argument slot, in declaration order; empty: the defaults.
  std::function<std::vector<uint32_t>()> arguments;
  // Runs after each call of the handler.
  std::function<void()> cleanUp;
  // Non-empty: once the trap's handler is built, the conformance test leaves it out and prints why (a
  // trap that ends the process is tested on its own, in a death test).
  std::string skipReason;
};

const TrapFixture* FindTrapFixture(int trap);

struct RegisterTrapFixture {
  RegisterTrapFixture(int trap, TrapFixture fixture);
};

}  // namespace bridge_test
