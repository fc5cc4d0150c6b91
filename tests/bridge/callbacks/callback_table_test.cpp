// The host callback table: its rows and names, every callback's frame against a recording fake of the
// bodies (arguments as the body receives them, result widths, pops), the callbacks that do nothing, and
// the frames' own edge cases with the real bodies: the Type and Log families, 64-bit arithmetic, the
// console command, the list control's byte and signed slots, the network flag, the shared-variable
// address and the event modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/callbacks/callback_bodies.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/callbacks/callback_fixture.h"
#include "host/console/console.h"
#include "host/debugger/debug_log.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "macshim/session/Session.h"
#include "services/list_control.h"
#include "services/pending_calls.h"
#include "support/code_builder.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

namespace {

using bridge::CallbackKind;
using bridge::CallbackTable;
using vm::SlotKind;

TEST(CallbackTable, RowsNamesAndTheGap) {
  EXPECT_EQ(bridge::CallbackHandlers[0], nullptr);
  for (int n = 1; n <= bridge::kCallbackCount; ++n) EXPECT_NE(bridge::CallbackHandlers[n], nullptr) << n;
  // The names in number order, without 65, ended by {0, nil}.
  int k = 0;
  for (int n = 1; n <= bridge::kCallbackCount; ++n) {
    if (n == 65) continue;
    EXPECT_EQ(bridge::CallbackNames[k].number, n);
    EXPECT_STREQ(bridge::CallbackNames[k].name, CallbackTable[n].name);
    EXPECT_EQ(CallbackTable[n].body != nullptr, CallbackTable[n].kind == CallbackKind::Handler) << n;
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
  EXPECT_EQ(CallbackTable[callbacks::kListNew].frame.argumentBytes, 26);
  EXPECT_EQ(CallbackTable[callbacks::kseeSendSMTP].frame.slotCount, 14);
  EXPECT_EQ(CallbackTable[callbacks::kTypeChar].frame.slots[0], SlotKind::U);
  EXPECT_EQ(CallbackTable[callbacks::kListScrollClick].frame.slots[1], SlotKind::S);
  for (int n : {112, 122, 123}) EXPECT_EQ(CallbackTable[n].kind, CallbackKind::NoOp) << n;
  EXPECT_EQ(CallbackTable[65].kind, CallbackKind::Gap);
}

class CallbackFrames : public bridge_test::CallbackTest {};

// ---- Every callback against a fake of the bodies -----------------------------------------------------------

std::vector<bridge::CallbackBodyCall> bodyCalls;
// Below 0x80000000 in its low half, so a pointer result stays in the object code's window.
constexpr uint64_t kScripted = 0xFEDCBA98476543C1ull;
uint64_t RecordBody(const bridge::CallbackBodyCall& call) {
  bodyCalls.push_back(call);
  return kScripted;
}

// What argument slot i holds: distinct bytes everywhere, the top bit of each 16-bit value set so that a
// signed and an unsigned read differ.
uint32_t SlotValue(SlotKind kind, int i) {
  return kind == SlotKind::L ? 0x81A0B0C0u + uint32_t(i) : 0x90A0u + uint32_t(i) * 0x0101u;
}
// The argument as the frame reads it, widened as its letter says.
int64_t ReadAs(SlotKind kind, uint32_t value) {
  switch (kind) {
    case SlotKind::W: return uint16_t(value);
    case SlotKind::S: return int16_t(value);
    case SlotKind::B: return value & 0xFF;
    case SlotKind::U: return (value >> 8) & 0xFF;
    default: return value;
  }
}
uint64_t Mask(int bytes) { return bytes >= 8 ? ~0ull : (1ull << (8 * bytes)) - 1; }
bool EndsWithName(const std::string& spelled, const std::string& body) {
  return spelled == body || (spelled.size() > body.size() && spelled.ends_with("::" + body));
}

TEST_F(CallbackFrames, EveryCallbackPassesItsFrameToItsBody) {
  bridge::callbackBodyFake = RecordBody;
  int handlers = 0;
  for (int n = 1; n <= bridge::kCallbackCount; ++n) {
    const bridge::CallbackInfo& row = CallbackTable[n];
    SCOPED_TRACE(std::to_string(n) + " " + (row.name ? row.name : "(gap)"));
    std::vector<std::pair<uint32_t, uint32_t>> arguments;
    for (int i = 0; i < row.frame.slotCount; ++i)
      arguments.push_back({row.frame.slots[i] == SlotKind::L ? 4u : 2u, SlotValue(row.frame.slots[i], i)});
    Push(row.frame.resultSize, arguments);
    const uint32_t before = vm::SP;
    bodyCalls.clear();
    bridge::CallbackHandlers[n]();
    EXPECT_EQ(vm::SP, before + row.frame.pop);
    EXPECT_EQ(vm::Read32(Top()), kGuard);  // nothing written above the result slot
    if (row.kind != CallbackKind::Handler) {
      EXPECT_TRUE(bodyCalls.empty());
      continue;
    }
    ++handlers;
    EXPECT_EQ(vm::SP + row.frame.resultSize, Top());
    ASSERT_EQ(bodyCalls.size(), 1u);
    const bridge::CallbackBodyCall& call = bodyCalls[0];
    EXPECT_TRUE(EndsWithName(call.body, row.body)) << call.body << " for " << row.body;
    ASSERT_EQ(call.count, row.frame.slotCount);
    for (int i = 0; i < call.count; ++i) {
      const int64_t expected = ReadAs(row.frame.slots[i], arguments[i].second);
      EXPECT_EQ(uint64_t(call.arguments[i]) & Mask(call.sizes[i]), uint64_t(expected) & Mask(call.sizes[i]))
          << "argument " << i;
    }
    if (row.frame.resultSize == 4) {
      EXPECT_EQ(vm::Read32(vm::SP), uint32_t(kScripted));
    } else if (row.frame.resultSize == 2) {
      // GetCDROMLetter's byte comes back sign-extended; every other 16-bit result is the low half.
      EXPECT_EQ(vm::Read16(vm::SP), n == 75 ? 0xFFC1 : uint16_t(kScripted));
    }
  }
  EXPECT_EQ(handlers, 161);
}

// ---- The callbacks that do nothing ------------------------------------------------------------------------

TEST_F(CallbackFrames, NoOpsAndTheGapLeaveTheStackAlone) {
  for (int n : {65, 112, 122, 123}) {
    Push(0, {{4, 0x11223344}});
    const uint32_t before = vm::SP;
    bridge::CallbackHandlers[n]();
    EXPECT_EQ(vm::SP, before) << n;
    EXPECT_EQ(vm::Read32(vm::SP), 0x11223344u) << n;
  }
}

// Callback numbers 0 and 166 lie outside the table: the machine runs nothing for them, as for 65.
TEST_F(CallbackFrames, CallbacksZeroGapAndPastTheTableDoNothingInTheMachine) {
  vm::ResetNativeDispatch();
  bridge::InstallCallbackHandlers();
  vm::ClearRecordedNativeCalls();
  test::CodeBuilder code;
  for (int n : {0, 65, 166}) code.Emit("callback").Word(uint16_t(n));
  code.Emit("RTN");
  code.Load();
  Push(0, {{4, 0x55667788}, {4, 0}});  // a word to watch, then the return address 0
  const uint32_t before = vm::SP;
  vm::HandlerLoop();
  EXPECT_EQ(vm::PC, 0u);
  EXPECT_EQ(vm::SP, before + 4);
  EXPECT_EQ(vm::Read32(vm::SP), 0x55667788u);
  for (const vm::NativeCallRecord& call : vm::RecordedNativeCalls()) EXPECT_NE(call.number, 0) << "callback 0 ran";
  vm::ResetNativeDispatch();
}

// ---- Slot readings with the real bodies ---------------------------------------------------------------------

TEST_F(CallbackFrames, TypeFamilyReadsItsSlots) {
  Push(0, {});
  bridge::CallbackHandlers[105]();  // TypeClear
  Push(0, {{2, 0x4100}});           // TypeChar: the slot's bytes 00 41, the character at the upper address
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

TEST_F(CallbackFrames, MultiplyDivideAndBase64ThroughTheirFrames) {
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
  static const char data[] = "Man";
  static char encoded[16];
  Push(4, {{4, vm::HostAddress(data)}, {4, 3}, {4, vm::HostAddress(encoded)}, {4, 0}});
  bridge::CallbackHandlers[137]();  // encodebase64 (data, length, output, line width)
  EXPECT_EQ(vm::Read32(vm::SP), 4u);
  EXPECT_EQ(std::string(encoded, 4), "TWFu");
}

// Callback 80 runs a console command for the object code and captures its message.
TEST_F(CallbackFrames, ExecuteCommandLineCapturesTheMessage) {
  vm::InitSharedVariables();
  for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)})
    vm::SetShared32(k, vm::HostAddress(NewHandle(0)));
  static const char line[] = "base64 Man";
  Push(0, {{4, vm::HostAddress(line)}});
  bridge::CallbackHandlers[80]();
  Handle message = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(vm::kConsoleMessageCapture)));
  EXPECT_EQ(std::string(*message, size_t(GetHandleSize(message))), "TWFu");
  EXPECT_EQ(vm::SP, Top());
}

// The list control's byte slots, the signed part's frame, and ListNew's 26 bytes, on a list of a window.
TEST_F(CallbackFrames, ListSlotsReadTheirBytesAndSigns) {
  static unsigned char title[] = "\x04List";
  const Rect content{50, 50, 150, 250};
  WindowPtr window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  ASSERT_NE(window, nullptr);
  static Rect view{0, 0, 100, 200};
  Push(4, {{4, vm::HostAddress(&view)}, {4, 2}, {4, 3}, {2, 4}, {4, vm::HostAddress(window)}, {2, 1}, {2, 0}, {2, 0}, {2, 1}});
  const uint32_t before = vm::SP;
  bridge::CallbackHandlers[25]();  // ListNew
  EXPECT_EQ(vm::SP, before + 26);
  EXPECT_EQ(vm::SP + 4, Top());
  const uint32_t list = vm::Read32(vm::SP);
  ASSERT_NE(list, 0u);
  ListControlHandle handle = reinterpret_cast<ListControlHandle>(uintptr_t(list));
  auto& record = *reinterpret_cast<ListControlRecord*>(handle->get());
  EXPECT_EQ(record.viewRect.right, 200);
  EXPECT_EQ(record.port.get(), window);

  record.rowHeight = 10;
  Push(2, {{2, 1}, {2, 0}, {4, list}});  // ListAddRow: one row at 0
  bridge::CallbackHandlers[28]();
  EXPECT_EQ(record.rowCount, 1);
  Push(0, {{2, 0x0001}, {4, list}});  // ListDoDraw: the flag's slot bytes 01 00
  bridge::CallbackHandlers[27]();
  EXPECT_EQ(record.drawingOn, 1);
  Push(0, {{2, 0x0100}, {4, list}});  // bytes 00 01: false
  bridge::CallbackHandlers[27]();
  EXPECT_EQ(record.drawingOn, 0);
  Push(0, {{4, list}, {2, 0xFFFF}});  // ListScrollClick: part code -1 moves nothing
  bridge::CallbackHandlers[131]();
  EXPECT_EQ(vm::SP, Top());
  EXPECT_EQ(record.firstVisibleRow, 0);
  Push(0, {{2, 0x0100}, {4, 0}, {4, list}});  // ListSetSelect: slot bytes 00 01 read as false
  bridge::CallbackHandlers[31]();
  Push(0, {{2, 0x0001}, {4, 0}, {4, list}});
  bridge::CallbackHandlers[31]();
  Point cell{0, 0};
  EXPECT_EQ(GetListSelection(0, &cell, handle), 1);
  DisposeListControl(handle);
  DisposeHandle(handle);
  DisposeWindow(window);
}

// NetEventLoop answers the network-running flag at SP+0 with SP where it was; NetQuit clears the flag.
TEST_F(CallbackFrames, NetEventLoopAnswersTheRunningFlag) {
  Push(4, {});
  bridge::CallbackHandlers[96]();
  EXPECT_EQ(vm::SP, Top() - 4);
  EXPECT_EQ(vm::Read32(vm::SP), 1u);
  Push(0, {});
  bridge::CallbackHandlers[97]();  // NetQuit
  Push(4, {});
  bridge::CallbackHandlers[96]();
  EXPECT_EQ(vm::Read32(vm::SP), 0u);
}

TEST_F(CallbackFrames, SharedVariableAddressCoversOnlyTheTable) {
  vm::InitSharedVariables();
  const struct {
    uint32_t address;
    int variable;  // -1: nil
  } cases[] = {{0x800008, 1}, {0x800000, 0}, {0x80000F, 1}, {0x800000 + 8 * 270 - 1, 269},
               {0x7FFFFF, -1}, {0x800000 + 8 * 270, -1}, {0, -1}, {0xFFFFFFFF, -1}};
  for (const auto& c : cases) {
    Push(4, {{4, c.address}});
    bridge::CallbackHandlers[155]();
    const uint32_t expected = c.variable < 0 ? 0 : vm::SharedVariableTable[c.variable];
    EXPECT_EQ(vm::Read32(vm::SP), expected) << std::hex << c.address;
  }
  EXPECT_EQ(bridge::SharedVariableAddress(0x800008), vm::HostPtr(vm::SharedVariableAddress(1)));
}

TEST_F(CallbackFrames, EventModesSetTheSystemValues) {
  Push(0, {});
  bridge::CallbackHandlers[58]();  // FastEvents
  EXPECT_EQ(Shim_SystemValue(0, 6, 0), 1);
  EXPECT_EQ(Shim_SystemValue(0, 87, 0), 0);
  Push(0, {});
  bridge::CallbackHandlers[59]();  // NormalEvents
  EXPECT_EQ(Shim_SystemValue(0, 6, 0), 64);
  EXPECT_EQ(Shim_SystemValue(0, 87, 0), 16);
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

TEST(CallbackExit, CrashToShellEndsTheProcessWithCodeZero) {
  EXPECT_EXIT(bridge::CallbackHandlers[164](), ::testing::ExitedWithCode(0), "");
}

}  // namespace
