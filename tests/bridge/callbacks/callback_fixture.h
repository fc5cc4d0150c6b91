// A fixture for callback tests: every layer reset, the debug output and the first forms' calls recorded,
// and a VM stack in static memory on which a test pushes a callback's frame below a guard word.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "bridge/callbacks/callback_table.h"
#include "macshim/dialogs/DialogsTest.h"
#include "services/pending_calls.h"
#include "support/layers.h"
#include "vm/machine_state.h"
#include "win/debug_output.h"

namespace bridge_test {

// A slot's size and the value pushed into it.
using Slot = std::pair<uint32_t, uint32_t>;
inline Slot Long(uint32_t value) { return {4, value}; }
inline Slot Word(uint32_t value) { return {2, value}; }
template <class T>
Slot Pointer(T* p) {
  return {4, vm::HostAddress(p)};
}

class CallbackTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kGuard = 0xCAFEBABE;

  void SetUp() override {
    test::ResetLayers();
    macshim::SetAlertEcho(false);
    std::memset(stack, 0, sizeof stack);
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
    services::RecordPendingCalls(true);
  }
  void TearDown() override {
    bridge::callbackBodyFake = nullptr;
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    test::ResetLayers();
  }

  static uint32_t Top() { return vm::HostAddress(stack + sizeof stack - 64); }
  // Pushes a frame below a guard word: the result slot (filled with 0xEE), then each argument, first to last.
  static void Push(uint32_t resultSize, const std::vector<Slot>& arguments) {
    vm::Write32(Top(), kGuard);
    vm::SP = Top();
    for (uint32_t i = 0; i < resultSize; ++i) vm::Write8(--vm::SP, 0xEE);
    for (auto [size, value] : arguments) {
      vm::SP -= size;
      if (size == 4) vm::Write32(vm::SP, value); else vm::Write16(vm::SP, uint16_t(value));
    }
  }
  // Runs callback n on a frame of its row's result size; checks the pop and the guard, and gives the result
  // (0 for a callback without one).
  static uint32_t Call(int n, const std::vector<Slot>& arguments) {
    const bridge::CallbackInfo& row = bridge::CallbackTable[n];
    Push(row.frame.resultSize, arguments);
    bridge::CallbackHandlers[n]();
    EXPECT_EQ(vm::SP + row.frame.resultSize, Top()) << "callback " << n << " pops its arguments";
    EXPECT_EQ(vm::Read32(Top()), kGuard) << "callback " << n << " writes above its result slot";
    if (row.frame.resultSize == 4) return vm::Read32(vm::SP);
    if (row.frame.resultSize == 2) return vm::Read16(vm::SP);
    return 0;
  }

  // Machine memory: static, so it lies in the object code's window.
  alignas(16) static inline uint8_t stack[4096];
};

}  // namespace bridge_test
