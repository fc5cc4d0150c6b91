// The host callback table: its rows, every callback's frame conformance (SP and the result slot after
// the handler, from the row), the slot readings of the built Log and Type families, and the trap that
// ends the application.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/callback_table.h"
#include "host/console.h"
#include "host/debug_log.h"
#include "host/text_kit.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"
#include "macshim/LayerReset.h"
#include "host/layer_reset.h"
#include "bridge/layer_reset.h"
#include "vm/layer_reset.h"

namespace {

using bridge::CallbackKind;
using bridge::CallbackTable;

TEST(CallbackTable, RowsNamesAndTheGap) {
  EXPECT_EQ(bridge::CallbackHandlers[0], nullptr);
  for (int n = 1; n <= bridge::kCallbackCount; ++n) EXPECT_NE(bridge::CallbackHandlers[n], nullptr) << n;
  // The names in number order, without 65, ended by {0, nil}.
  int k = 0;
  for (int n = 1; n <= bridge::kCallbackCount; ++n) {
    if (n == 65) continue;
    EXPECT_EQ(bridge::CallbackNames[k].number, n);
    EXPECT_STREQ(bridge::CallbackNames[k].name, CallbackTable[n].name);
    ++k;
  }
  EXPECT_EQ(k, 164);
  EXPECT_EQ(bridge::CallbackNames[k].number, 0);
  EXPECT_EQ(bridge::CallbackNames[k].name, nullptr);
  EXPECT_STREQ(bridge::FindCallbackName(1), "MakeDialogUPP");
  EXPECT_STREQ(bridge::FindCallbackName(80), "ExecuteCommandLine");
  EXPECT_STREQ(bridge::FindCallbackName(165), "WinGetParentWindowRect");
  EXPECT_EQ(bridge::FindCallbackName(65), nullptr);
  EXPECT_EQ(bridge::FindCallbackName(0), nullptr);
  EXPECT_EQ(bridge::FindCallbackName(166), nullptr);
  // Frames the table states in full.
  EXPECT_EQ(CallbackTable[25].frame.argumentBytes, 26);  // ListNew
  EXPECT_EQ(CallbackTable[143].frame.slotCount, 14);     // seeSendSMTP
  EXPECT_EQ(CallbackTable[108].frame.slots[0], bridge::SlotKind::U);
  EXPECT_EQ(CallbackTable[131].frame.slots[1], bridge::SlotKind::S);
  for (int n : {112, 122, 123}) EXPECT_EQ(CallbackTable[n].kind, CallbackKind::NoOp) << n;
  EXPECT_EQ(CallbackTable[65].kind, CallbackKind::Gap);
}

class CallbackFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetLayer();
    host::ResetLayer();
    macshim::ResetLayer();
    bridge::ResetLayer();
    macshim::SetAlertEcho(false);
    std::memset(stack, 0, sizeof stack);
    std::memset(zeros, 0, sizeof zeros);
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    host::ResetLayer();
    macshim::ResetLayer();
  }
  uint32_t Top() { return vm::HostAddress(stack + sizeof stack - 64); }
  // Pushes a frame: the result slot (filled with 0xEE), then each argument first to last.
  void Push(uint32_t resultSize, const std::vector<std::pair<uint32_t, uint32_t>>& arguments) {
    vm::SP = Top();
    for (uint32_t i = 0; i < resultSize; ++i) vm::Write8(--vm::SP, 0xEE);
    for (auto [size, value] : arguments) {
      vm::SP -= size;
      if (size == 4) vm::Write32(vm::SP, value); else vm::Write16(vm::SP, uint16_t(value));
    }
  }
  // Machine memory: static, so it lies in the object code's window.
  alignas(16) static inline uint8_t stack[4096], zeros[1024];
};

// Every row with arguments pointing at zeroed memory: the handler pops exactly its arguments and
// leaves SP at the result slot; a callback not built yet writes 0 there and one trace naming it.
TEST_F(CallbackFrames, EveryCallbackMeetsItsRow) {
  const uint32_t zero = vm::HostAddress(zeros);
  for (int n = 1; n <= bridge::kCallbackCount; ++n) {
    const bridge::CallbackInfo& row = CallbackTable[n];
    std::vector<std::pair<uint32_t, uint32_t>> arguments;
    for (int i = 0; i < row.frame.slotCount; ++i) {
      const bool wide = row.frame.slots[i] == bridge::SlotKind::L;
      arguments.push_back({wide ? 4u : 2u, wide ? zero : 0u});
    }
    if (n == 50) arguments[1].second = 0;  // LogText's length
    Push(row.frame.resultSize, arguments);
    const uint32_t before = vm::SP;
    win::ClearRecordedDebugOutput();
    bridge::CallbackHandlers[n]();
    EXPECT_EQ(vm::SP, before + row.frame.pop) << n << " " << (row.name ? row.name : "");
    EXPECT_EQ(vm::SP + row.frame.resultSize, Top()) << n;
    if (row.kind == CallbackKind::Handler && !row.built) {
      if (row.frame.resultSize == 4) {
        EXPECT_EQ(vm::Read32(vm::SP), 0u) << n;
      }
      if (row.frame.resultSize == 2) {
        EXPECT_EQ(vm::Read16(vm::SP), 0u) << n;
      }
      ASSERT_EQ(win::RecordedDebugOutput().size(), 1u) << n;
      EXPECT_NE(win::RecordedDebugOutput()[0].find(std::string("Callback ") + std::to_string(n) + " " + row.name),
                std::string::npos);
    }
    // Each not-built callback traces on its first call only.
    if (row.kind == CallbackKind::Handler && !row.built) {
      Push(row.frame.resultSize, arguments);
      win::ClearRecordedDebugOutput();
      bridge::CallbackHandlers[n]();
      EXPECT_TRUE(win::RecordedDebugOutput().empty()) << n;
    }
  }
}

TEST_F(CallbackFrames, NoOpsAndTheGapLeaveTheStackAlone) {
  for (int n : {65, 112, 122, 123}) {
    Push(0, {{4, 0x11223344}});
    const uint32_t before = vm::SP;
    bridge::CallbackHandlers[n]();
    EXPECT_EQ(vm::SP, before) << n;
    EXPECT_EQ(vm::Read32(vm::SP), 0x11223344u) << n;
  }
}

TEST_F(CallbackFrames, TypeFamilyReadsItsSlots) {
  Push(0, {});
  bridge::CallbackHandlers[105]();  // TypeClear
  Push(0, {{2, 0x4100}});           // TypeChar: the byte at the slot's upper address
  bridge::CallbackHandlers[108]();
  static const char text[] = "bc";
  Push(0, {{4, vm::HostAddress(text)}});
  bridge::CallbackHandlers[106]();  // TypeText
  Push(0, {{4, 0xABCD}, {4, 2}});   // TypeHex (value, byte count)
  bridge::CallbackHandlers[109]();
  Push(0, {{4, 42}});
  bridge::CallbackHandlers[110]();  // TypeDecimal
  EXPECT_STREQ(host::TypeLine.text, "AbcABCD42");
  EXPECT_EQ(vm::SP, Top());
}

TEST_F(CallbackFrames, LogFamilyWritesTheDebugLog) {
  static const unsigned char hello[] = "\x05Hello";
  Push(0, {{4, vm::HostAddress(hello)}});
  bridge::CallbackHandlers[48]();  // LogString
  static const char more[] = " world!";
  Push(0, {{4, vm::HostAddress(more)}, {4, 6}});
  bridge::CallbackHandlers[50]();  // LogText (text, length)
  Push(0, {{4, 255}, {4, 1}});
  bridge::CallbackHandlers[51]();  // LogHex (value, byte count)
  Handle entry = host::BUGLOG[host::BugLogIndex];
  ASSERT_NE(entry, nullptr);
  const std::string text(*entry + 4, size_t(GetHandleSize(entry) - 4));
  EXPECT_EQ(text, "Hello worldFF");
  EXPECT_EQ(vm::SP, Top());
}

TEST_F(CallbackFrames, MultiplyAndDivideThroughTheirFrames) {
  static uint32_t product[2];
  Push(0, {{4, uint32_t(-3)}, {4, 0x40000000}, {4, vm::HostAddress(product)}});
  bridge::CallbackHandlers[4]();
  EXPECT_EQ(product[0], 0x40000000u);  // -3 * 2^30 = -0xC0000000
  EXPECT_EQ(product[1], 0xFFFFFFFFu);
  static uint32_t dividend[2] = {100, 0}, divisor[2] = {7, 0};
  Push(4, {{4, vm::HostAddress(dividend)}, {4, vm::HostAddress(divisor)}});
  bridge::CallbackHandlers[5]();
  EXPECT_EQ(vm::Read32(vm::SP), 14u);
  EXPECT_EQ(vm::SP + 4, Top());
}

// Callback 80 runs a console command for the object code and captures its message.
TEST_F(CallbackFrames, ExecuteCommandLineCapturesTheMessage) {
  for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)})
    vm::SetShared32(k, vm::HostAddress(NewHandle(0)));
  static const char line[] = "base64 Man";
  Push(0, {{4, vm::HostAddress(line)}});
  bridge::CallbackHandlers[80]();
  Handle message = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(vm::kConsoleMessageCapture)));
  EXPECT_EQ(std::string(*message, size_t(GetHandleSize(message))), "TWFu");
  EXPECT_EQ(vm::SP, Top());
}

TEST_F(CallbackFrames, InstalledIntoTheMachine) {
  bridge::InstallCallbackHandlers();
  for (int n = 1; n <= bridge::kCallbackCount; ++n) EXPECT_EQ(vm::CallbackDispatch[n], bridge::CallbackHandlers[n]) << n;
  vm::ResetNativeDispatch();
}

TEST(SystemTraps, ExitToShellEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(bridge::TrapHandlers[1](), ::testing::ExitedWithCode(0), "");
}

}  // namespace
