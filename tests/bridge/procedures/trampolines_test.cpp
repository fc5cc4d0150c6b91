// The procedure trampolines with real object code: the bindings through their callback frames, the
// user-item, action-procedure and Apple-event trampolines running object-code procedures nested on the
// machine, what each does when a procedure leaves SP off, and the fatal report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/trampolines.h"
#include "bridge/traps/trap_table.h"
#include "host/debugger/symbol_map.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/windows/Windows.h"
#include "support/code_builder.h"
#include "support/event_input.h"
#include "vm/machine_state.h"
#include "win/debug_output.h"

namespace {

using test::Disp;
using test::Imm;
using test::PostInc;
using test::R;
using test::kSPRegister;

enum : int { kMakeDialogUPP = 1, kMakeDialogHookUPP = 2, kMakeFileFilterUPP = 3, kMakePrintIdleUPP = 16,
             kMakeTrackControlUPP = 17, kUnMakeDialogUPP = 24, kTrackControl = 283, kDrawDialog = 337,
             kSetDialogItem = 346, kGetNextEvent = 223, kAEInstallEventHandler = 609, kAEProcessAppleEvent = 610 };

// The object code of the tests: procedures that record their arguments at (R4)+ and pop some or all of
// them, and Apple-event handlers that leave a result. Each has a symbol in the map.
struct Image {
  uint32_t record6, short6, handler1708, handler0, handlerShort;
};

// function%end: pops the return address into PC, then `bytes` of arguments.
void Return(test::CodeBuilder& code, uint8_t bytes) { code.Op(vm::op::kFunctionEnd).Byte(0).Byte(bytes).Word(0); }

Image LoadImage() {
  test::CodeBuilder code;
  auto record6 = code.NewLabel(), short6 = code.NewLabel(), h1708 = code.NewLabel(), h0 = code.NewLabel(),
       hShort = code.NewLabel();
  // (L W): the 4-byte argument at SP+6, the 2-byte one at SP+4, above the return address.
  code.Bind(record6).Emit("MOV", Disp(6, kSPRegister), PostInc(4)).Emit("MOV16", Disp(4, kSPRegister), PostInc(4));
  Return(code, 6);
  code.Bind(short6).Emit("INC", R(5));
  Return(code, 2);  // 4 bytes too few
  // (L L L)->W: the result room at SP+16.
  code.Bind(h1708).Emit("MOV16", Imm(uint16_t(-1708)), Disp(16, kSPRegister)).Emit("MOV", Disp(4, kSPRegister), R(6));
  Return(code, 12);
  code.Bind(h0).Emit("MOV16", Imm(0), Disp(16, kSPRegister));
  Return(code, 12);
  code.Bind(hShort).Emit("MOV16", Imm(uint16_t(-1712)), Disp(16, kSPRegister));
  Return(code, 8);
  const uint32_t start = code.Load();
  char map[256];
  std::snprintf(map, sizeof map, "RecordArgs=1:%X\rShortPop=1:%X\rNotHandled=1:%X\rHandled=1:%X\rPopsEight=1:%X\r",
                code.OffsetOf(record6), code.OffsetOf(short6), code.OffsetOf(h1708), code.OffsetOf(h0),
                code.OffsetOf(hShort));
  Handle h = NewHandle(Size(std::strlen(map) + 1));
  std::memcpy(*h, map, std::strlen(map) + 1);
  host::SetSymbolMap(h);
  return {start + code.OffsetOf(record6), start + code.OffsetOf(short6), start + code.OffsetOf(h1708),
          start + code.OffsetOf(h0), start + code.OffsetOf(hShort)};
}

class Trampolines : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    bridge::ResetTrampolines();
    image = LoadImage();
    vm::SP = top = vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096;
    records = vm::HostAddress(test::DataArea());
    std::memset(test::DataArea(), 0, 256);
    vm::RegisterFile[4] = records;
  }
  void TearDown() override {
    macshim::ResetDialogs();
    macshim::ResetWindowManager();
    host::SetSymbolMap(nullptr);
    bridge::ResetTrampolines();
  }

  // A dialog of two user items without data, each given `procedure` through trap SetDialogItem
  // (L W W L L), as the object code does with what MakeDialogUPP gave it.
  DialogPtr TwoUserItemDialog(uint32_t procedure) {
    Handle items = NewHandleClear(2 + 2 * 14);  // count less one; per item handle, rectangle, type, length
    const SInt16 lastIndex = 1;
    std::memcpy(*items, &lastIndex, 2);
    const Rect boxes[2] = {{10, 10, 40, 40}, {10, 50, 40, 80}};
    for (int n = 0; n < 2; ++n) {
      std::memcpy(*items + 2 + 14 * n + 4, &boxes[n], 8);
      (*items)[2 + 14 * n + 12] = userItem;
    }
    const Rect bounds{60, 60, 160, 260};
    DialogPtr dialog =
        NewDialog(nullptr, &bounds, nullptr, true, dBoxProc, reinterpret_cast<WindowPtr>(-1L), false, 0, items);
    EXPECT_NE(dialog, nullptr);
    for (uint16_t n = 1; n <= 2; ++n) {
      vm::Push32(GuestAddress(dialog));
      vm::Push16(n);
      vm::Push16(userItem);
      vm::Push32(procedure);
      vm::Push32(0);  // the rectangle stays
      bridge::TrapHandlers[kSetDialogItem]();
      EXPECT_EQ(vm::SP, top);
    }
    return dialog;
  }
  static void DrawDialogTrap(DialogPtr dialog) {
    vm::Push32(GuestAddress(dialog));
    bridge::TrapHandlers[kDrawDialog]();
  }

  // A Make...UPP callback, (L)->L: the pointer the object code gets back.
  static uint32_t Bind(int callback, uint32_t procedure) {
    const uint32_t sp = vm::SP;
    vm::Push32(0xA5A5A5A5);
    vm::Push32(procedure);
    bridge::CallbackHandlers[callback]();
    EXPECT_EQ(vm::SP, sp - 4) << "callback " << callback << " pops its argument";
    return vm::Pop32();
  }
  static uint32_t Thunk(int slot) { return GuestAddress(reinterpret_cast<const void*>(bridge::DialogItemThunks[slot])); }
  // The n-th (4-byte, 2-byte) pair a recording procedure wrote.
  std::pair<uint32_t, uint16_t> Recorded(int n) const {
    return {vm::Read32(records + 6 * n), vm::Read16(records + 6 * n + 4)};
  }

  Image image{};
  uint32_t top = 0, records = 0;
};

TEST_F(Trampolines, UserItemBindingsFillARingOfEightAndStartOverAfterTheReset) {
  const uint32_t first = Bind(kMakeDialogUPP, 0x1000);
  EXPECT_EQ(first, Thunk(0));
  EXPECT_EQ(Bind(kMakeDialogUPP, 0x1000), first) << "one procedure, one slot";
  for (uint32_t n = 1; n < 8; ++n) EXPECT_EQ(Bind(kMakeDialogUPP, 0x1000 + 0x10 * n), Thunk(int(n)));
  // The ninth takes slot 0 again, replacing the first procedure there.
  EXPECT_EQ(Bind(kMakeDialogUPP, 0x2000), Thunk(0));
  EXPECT_EQ(bridge::DialogItemProcs[0], 0x2000u);
  EXPECT_EQ(Bind(kMakeDialogUPP, 0x1010), Thunk(1)) << "still bound in slot 1";

  const uint32_t sp = vm::SP;
  bridge::CallbackHandlers[kUnMakeDialogUPP]();
  EXPECT_EQ(vm::SP, sp) << "no frame";
  EXPECT_EQ(bridge::DialogItemProcs[1], 0x1010u) << "cleared only at the next binding";
  EXPECT_EQ(Bind(kMakeDialogUPP, 0x1010), Thunk(0));
  EXPECT_EQ(bridge::DialogItemProcs[0], 0x1010u);
  for (int n = 1; n < 8; ++n) EXPECT_EQ(bridge::DialogItemProcs[n], 0u) << "slot " << n;
}

TEST_F(Trampolines, HookFilterAndIdleBindingsKeepTheProcedureAndAnswerNil) {
  EXPECT_EQ(Bind(kMakeDialogHookUPP, 0x3000), 0u);
  EXPECT_EQ(Bind(kMakeFileFilterUPP, 0x3010), 0u);
  EXPECT_EQ(Bind(kMakePrintIdleUPP, 0x3020), 0u);
  EXPECT_EQ(bridge::KeptDialogHookProc(), 0x3000u);
  EXPECT_EQ(bridge::KeptFileFilterProc(), 0x3010u);
  EXPECT_EQ(bridge::KeptPrintIdleProc(), 0x3020u);
  EXPECT_EQ(Bind(kMakeTrackControlUPP, 0x3030), GuestAddress(reinterpret_cast<const void*>(&bridge::TrackControlThunk)));
  EXPECT_EQ(bridge::TrackControlProc, 0x3030u);
}

TEST_F(Trampolines, UserItemTrampolinesRunTheirProceduresWithDialogAndItem) {
  Bind(kMakeDialogUPP, image.short6);  // slot 0, never run here
  Bind(kMakeDialogUPP, image.record6);
  auto dialog = reinterpret_cast<WindowPtr>(test::DataArea() + 0x1000);
  vm::PC = 0x4444;
  bridge::DialogItemThunks[1](dialog, 3);
  bridge::DialogItemThunks[1](dialog, 7);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(vm::PC, 0x4444u);
  EXPECT_EQ(Recorded(0), std::make_pair(GuestAddress(dialog), uint16_t(3)));
  EXPECT_EQ(Recorded(1), std::make_pair(GuestAddress(dialog), uint16_t(7)));

  // A dialog that kept trampoline 1 while the ring was cleared under it: nothing runs, nothing is pushed.
  bridge::ResetDialogItemProcs();
  Bind(kMakeDialogUPP, image.short6);
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  bridge::DialogItemThunks[1](dialog, 3);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(vm::RegisterFile[4], records + 12) << "the procedure did not run again";
  EXPECT_EQ(win::RecordedDebugOutput().size(), 1u);
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

// DrawDialog through its trap, on a dialog whose two user items the object code set up as it would:
// MakeDialogUPP, then SetDialogItem with the trampoline as the item's procedure.
TEST_F(Trampolines, DrawDialogRunsBothObjectCodeUserItemsWithDialogAndItem) {
  const uint32_t first = Bind(kMakeDialogUPP, image.record6);
  EXPECT_EQ(Bind(kMakeDialogUPP, image.record6), first) << "one procedure, one trampoline";
  DialogPtr dialog = TwoUserItemDialog(first);
  vm::PC = 0x4444;
  DrawDialogTrap(dialog);
  EXPECT_EQ(vm::SP, top) << "balanced after both nested runs";
  EXPECT_EQ(vm::PC, 0x4444u);
  ASSERT_EQ(vm::RegisterFile[4], records + 12) << "two calls";
  EXPECT_EQ(Recorded(0), std::make_pair(GuestAddress(dialog), uint16_t(1)));
  EXPECT_EQ(Recorded(1), std::make_pair(GuestAddress(dialog), uint16_t(2)));
}

using TrampolinesDeathTest = Trampolines;

TEST_F(TrampolinesDeathTest, UserItemThatLeavesSPOffEndsTheProgramWithTheStackErrorAlert) {
  EXPECT_EXIT(
      {
        macshim::ResetDialogs();  // alerts echoed to standard error
        DrawDialogTrap(TwoUserItemDialog(Bind(kMakeDialogUPP, image.short6)));
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "Dialog Callback Stack Error: 00000004 in ShortPop\\+00000000");
  // Without a symbol: the address, the image start and the trampoline.
  host::SetSymbolMap(nullptr);
  char expected[128];
  std::snprintf(expected, sizeof expected, "Dialog Callback Stack Error: 00000004 in %08X @%08X UPP:2", image.short6,
                vm::ObjectCodeStart);
  EXPECT_EXIT(
      {
        macshim::ResetDialogs();
        Bind(kMakeDialogUPP, 0x10);
        Bind(kMakeDialogUPP, 0x20);
        Bind(kMakeDialogUPP, image.short6);
        bridge::DialogItemThunks[2](reinterpret_cast<WindowPtr>(test::DataArea() + 0x1000), 1);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), expected);
}

// Apple events from outside through traps GetNextEvent and AEProcessAppleEvent, the handlers installed
// by trap AEInstallEventHandler (L L L L U)->W.
class AppleEventTrampolines : public Trampolines {
 protected:
  void SetUp() override {
    Trampolines::SetUp();
    macshim::ResetAppleEvents();
    bridge::InitCallbackThunks();
  }
  void TearDown() override {
    macshim::ResetAppleEvents();
    Trampolines::TearDown();
  }
  OSErr Install(AEEventID id, uint32_t handler, int32_t refcon) {
    vm::SP -= 2;
    vm::Push32(kCoreEventClass);
    vm::Push32(id);
    vm::Push32(handler);
    vm::Push32(uint32_t(refcon));
    vm::Push16(0);  // not a system handler
    bridge::TrapHandlers[kAEInstallEventHandler]();
    EXPECT_EQ(vm::SP, top - 2);
    return OSErr(vm::Pop16());
  }
  // A quit event from outside, fetched and processed as the object code's event loop does.
  OSErr ProcessQuitEvent() {
    EXPECT_EQ(macshim::PostQuitEvent(), noErr);
    vm::SP -= 2;
    vm::Push16(everyEvent);
    vm::Push32(GuestAddress(&event));
    bridge::TrapHandlers[kGetNextEvent]();
    EXPECT_EQ(vm::Pop16() & 0xFF, 1u);
    EXPECT_EQ(event.what, kHighLevelEvent);
    vm::SP -= 2;
    vm::Push32(GuestAddress(&event));
    vm::PC = 0x4444;
    bridge::TrapHandlers[kAEProcessAppleEvent]();
    EXPECT_EQ(vm::SP, top - 2) << "balanced after the nested run";
    EXPECT_EQ(vm::PC, 0x4444u);
    return OSErr(vm::Pop16());
  }

  static inline EventRecord event;
  test::VirtualEventClock clock{1000};
};

TEST_F(AppleEventTrampolines, TheObjectCodeHandlersStatusIsAEProcessAppleEventsResult) {
  ASSERT_EQ(Install(kAEQuitApplication, image.handler1708, 77), noErr);
  EXPECT_EQ(bridge::AEHandlerProcs[0], image.handler1708);
  AEEventHandlerUPP installed = nullptr;
  ASSERT_EQ(AEGetEventHandler(kCoreEventClass, kAEQuitApplication, &installed, nullptr, false), noErr);
  EXPECT_EQ(installed, bridge::AEHandlerThunks[0]) << "the trampoline, never the object code's address";
  EXPECT_EQ(ProcessQuitEvent(), errAEEventNotHandled);
  EXPECT_EQ(vm::RegisterFile[6], 77u) << "the reference constant at SP+4";

  // Installed again: a new trampoline, which the Apple Event Manager keeps in place of the first.
  ASSERT_EQ(Install(kAEQuitApplication, image.handler0, 0), noErr);
  EXPECT_EQ(bridge::AEHandlerCount, 2);
  EXPECT_EQ(ProcessQuitEvent(), noErr);
  // A handler that pops 4 bytes too few: SP put back silently, its result read where it wrote it.
  ASSERT_EQ(Install(kAEQuitApplication, image.handlerShort, 0), noErr);
  EXPECT_EQ(ProcessQuitEvent(), -1712);
  EXPECT_EQ(vm::SP, top);
}

TEST_F(AppleEventTrampolines, TheThirtyFirstHandlerIsRefusedWithNothingStored) {
  for (int k = 0; k < bridge::kAEHandlerSlots; ++k)
    ASSERT_EQ(bridge::BindVMEventHandler(FourCharCode("test"), uint32_t(k), image.handler0, 0, 0), noErr) << k;
  EXPECT_EQ(Install(FourCharCode("last"), image.handler0, 0), memFullErr);
  EXPECT_EQ(bridge::AEHandlerCount, bridge::kAEHandlerSlots);
  EXPECT_EQ(AEGetEventHandler(kCoreEventClass, FourCharCode("last"), nullptr, nullptr, false), errAEHandlerNotFound);
}

// TrackControl through its trap with the object code's action procedure, the mouse scripted.
class TrackingTrampoline : public Trampolines {
 protected:
  void SetUp() override {
    Trampolines::SetUp();
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
    window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
    ASSERT_NE(window, nullptr);
    const Rect barRect{0, 200, 116, 216};
    bar = NewControl(window, &barRect, title, true, 3, 0, 10, scrollBarProc, 0);
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
    Trampolines::TearDown();
  }
  // The down arrow pressed for `ticks` ticks, tracked by trap TrackControl (L L L)->W with `action`.
  uint16_t PressDownArrow(int ticks, uint32_t action) {
    Point global{110, 208};
    MacSetPort(window);
    LocalToGlobal(&global);
    macshim::MoveMouseTo(global);
    macshim::PressButton();
    FlushEvents(mDownMask, 0);
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(std::to_string(ticks) + " up\n", &error)) << error;
    vm::SP -= 2;
    vm::Push32(GuestAddress(bar));
    const Point local{110, 208};
    uint32_t where;
    std::memcpy(&where, &local, 4);
    vm::Push32(where);
    vm::Push32(action);
    bridge::TrapHandlers[kTrackControl]();
    EXPECT_EQ(vm::SP, top - 2);
    const uint16_t part = vm::Read16(vm::SP);
    vm::SP += 2;
    return part;
  }

  Rect content{100, 100, 300, 400};
  unsigned char title[3] = "\x01W";
  test::VirtualEventClock clock{500};
  WindowPtr window = nullptr;
  ControlHandle bar = nullptr;
};

TEST_F(TrackingTrampoline, ThreeTicksCallTheObjectCodeActionProcedureThreeTimes) {
  const uint32_t action = Bind(kMakeTrackControlUPP, image.record6);
  EXPECT_EQ(PressDownArrow(3, action), kControlDownButtonPart);
  EXPECT_EQ(vm::RegisterFile[4], records + 18) << "three calls";
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(Recorded(n), std::make_pair(GuestAddress(bar), uint16_t(kControlDownButtonPart))) << n;
}

TEST_F(TrackingTrampoline, AnActionProcedureThatLeavesSPOffHasItPutBack) {
  const uint32_t action = Bind(kMakeTrackControlUPP, image.short6);
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  EXPECT_EQ(PressDownArrow(2, action), kControlDownButtonPart);  // the trap pops its own frame right
  EXPECT_EQ(vm::RegisterFile[5], 2u);
  ASSERT_FALSE(win::RecordedDebugOutput().empty());
  EXPECT_NE(win::RecordedDebugOutput()[0].find("ShortPop+0"), std::string::npos) << win::RecordedDebugOutput()[0];
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

}  // namespace
