// The dialog traps on the VM stack: GetNewDialog's 10 bytes and its dialog at SP+10, GetDialogItem writing
// the type, handle and rectangle through its three cells, a native user item installed with
// SetDialogItem and called by DrawDialog, DialogSelect's Boolean with the dialog and item written through
// its cells, the accessors, the alerts' item hit at SP+6, and the unimplemented-trap report showing alert
// 500 with ^0 expanded to the trap's name, run through the machine.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/traps/trap_table.h"
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/files/Files.h"
#include "macshim/resources/ResourceCompiler.h"
#include "macshim/resources/Resources.h"
#include "support/code_builder.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/interpreter.h"
#include "vm/layer_reset.h"
#include "vm/machine_state.h"

namespace {

enum : int {
  kGetNewDialog = 331, kDisposeDialog = 333, kIsDialogEvent = 334, kDialogSelect = 335, kDrawDialog = 337,
  kAlert = 338, kStopAlert = 339, kNoteAlert = 340, kCautionAlert = 341, kParamText = 344, kGetDialogItem = 345,
  kSetDialogItem = 346, kGetDialogItemText = 347, kSetDialogItemText = 348, kSelectDialogItemText = 349,
  kGetDialogWindow = 650, kGetDialogTextEditHandle = 651, kGetDialogKeyboardFocusItem = 652, kGetDialogPort = 653,
  kGetDialogFromWindow = 654,
};

const char kResources[] = R"rsrc(
  resource 'DLOG' 128 { dialog 60 80 200 380 proc 1 visible 1 goaway 0 refcon 0 ditl 128 title "Find" }
  resource 'DITL' 128 { items {
    button 100 200 120 280 "OK"
    edittext 20 20 36 200 "abc"
    user 50 20 90 200
  } }
  resource 'ALRT' 128 { alert 40 40 150 400 ditl 129 stages 0x5555 }
  resource 'DITL' 129 { items { button 80 300 100 360 "OK" button 80 200 100 260 "Cancel" } }
  resource 'ALRT' 500 { alert 40 40 150 400 ditl 500 stages 0x4444 }
  resource 'DITL' 500 { items { button 80 300 100 360 "OK" statictext 10 60 60 350 "^0" } }
)rsrc";

// What the traps write through their cells, and what the user item saw: static, in the object code's
// 32-bit window.
DialogItemType typeCell;
GuestHandle handleCell;
Rect rectCell;
GuestPtr<GrafPort> dialogCell;
DialogItemIndex itemCell;
Str255 textCell;
EventRecord event;
Rect userBox{50, 20, 90, 200};
unsigned char newText[] = "\x05" "hello";
unsigned char paramText[] = "\x04" "mine";

struct UserItemCall {
  DialogPtr dialog;
  DialogItemIndex item;
};
std::vector<UserItemCall> userItemCalls;
void DrawUserItem(DialogPtr dialog, DialogItemIndex item) { userItemCalls.push_back({dialog, item}); }

alignas(16) uint8_t stack[1024];

class DialogTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    macshim::SetAlertEcho(false);
    macshim::RegisterUserItemProc(DrawUserItem);
    userItemCalls.clear();
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    const SInt16 vRefNum = macshim::MountFolder(folder_);
    ASSERT_NE(vRefNum, 0);
    std::string image, error;
    ASSERT_TRUE(macshim::CompileResources(kResources, folder_, &image, &error)) << error;
    std::ofstream(folder_ + "/Dialogs.rsrc", std::ios::binary) << image;
    ASSERT_GT(OpenRFPerm(reinterpret_cast<const unsigned char*>("\x0c" "Dialogs.rsrc"), vRefNum, fsRdPerm), 0);
  }
  void TearDown() override {
    test::ResetLayers();
  }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }
  static uint32_t At(const void* p) { return GuestAddress(p); }

  // A trap with a result of `resultSize` bytes: reserves the slot (filled with 0xA5), pushes the slots
  // (4 or 2 bytes each), runs, checks that exactly the arguments were popped and returns the slot.
  uint32_t Call(int trap, uint32_t resultSize, std::initializer_list<std::pair<uint32_t, int>> slots) {
    vm::SP -= resultSize;
    std::memset(HostPointer(vm::SP), 0xA5, resultSize);
    uint32_t pushed = 0;
    for (auto [value, size] : slots) {
      if (size == 4)
        vm::Push32(value);
      else
        vm::Push16(uint16_t(value));
      pushed += uint32_t(size);
    }
    EXPECT_EQ(vm::SP, top - resultSize - pushed);
    Run(trap);
    EXPECT_EQ(vm::SP, top - resultSize) << "trap " << trap << " pops " << pushed;
    const uint32_t result = resultSize == 4 ? vm::Read32(vm::SP) : resultSize == 2 ? vm::Read16(vm::SP) : 0;
    vm::SP += resultSize;
    return result;
  }
  DialogPtr NewDialogTrap() {
    return HostPointer<GrafPort>(Call(kGetNewDialog, 4, {{128, 2}, {0, 4}, {0xFFFFFFFF, 4}}));
  }
  void GetItemTrap(DialogPtr dialog, DialogItemIndex n) {
    Call(kGetDialogItem, 0, {{At(dialog), 4}, {uint32_t(n), 2}, {At(&typeCell), 4}, {At(&handleCell), 4},
                             {At(&rectCell), 4}});
  }

  testsupport::TemporaryFolder temporary_;
  std::string folder_ = temporary_.path().string();
  uint32_t top = 0;
};

TEST_F(DialogTraps, DialogsAndTheirItemsThroughTheFrames) {
  DialogPtr dialog = NewDialogTrap();
  ASSERT_TRUE(macshim::IsLiveDialog(dialog));
  EXPECT_EQ(FrontWindow(), dialog);

  // Type, handle and rectangle through the three cells: the button's control, the user item's nil.
  GetItemTrap(dialog, 1);
  EXPECT_EQ(typeCell, kButtonDialogItem);
  EXPECT_TRUE(macshim::IsLiveControl(reinterpret_cast<ControlHandle>(handleCell.get())));
  const Rect okBox{100, 200, 120, 280};
  EXPECT_TRUE(MacEqualRect(&rectCell, &okBox));
  GetItemTrap(dialog, 3);
  EXPECT_EQ(typeCell, userItem);
  EXPECT_EQ(handleCell.get(), nullptr);
  EXPECT_TRUE(MacEqualRect(&rectCell, &userBox));

  // A native procedure installed as its 32-bit value; DrawDialog calls it with (dialog, item).
  const uint32_t procedure = GuestAddress(reinterpret_cast<const void*>(&DrawUserItem));
  Call(kSetDialogItem, 0, {{At(dialog), 4}, {3, 2}, {userItem, 2}, {procedure, 4}, {At(&userBox), 4}});
  GetItemTrap(dialog, 3);
  EXPECT_EQ(handleCell.bits(), procedure);
  Call(kDrawDialog, 0, {{At(dialog), 4}});
  ASSERT_EQ(userItemCalls.size(), 1u);
  EXPECT_EQ(userItemCalls[0].dialog, dialog);
  EXPECT_EQ(userItemCalls[0].item, 3);

  // The accessors.
  const TEHandle te = GetDialogTextEditHandle(dialog);
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(Call(kGetDialogWindow, 4, {{At(dialog), 4}}), At(dialog));
  EXPECT_EQ(Call(kGetDialogPort, 4, {{At(dialog), 4}}), At(dialog));
  EXPECT_EQ(Call(kGetDialogFromWindow, 4, {{At(dialog), 4}}), At(dialog));
  EXPECT_EQ(Call(kGetDialogTextEditHandle, 4, {{At(dialog), 4}}), At(te));
  EXPECT_EQ(Call(kGetDialogKeyboardFocusItem, 2, {{At(dialog), 4}}), 2u);

  // A key: IsDialogEvent and DialogSelect answer 1 (not 0xFFFF), the dialog and the edit item through the
  // cells; the text went into the item.
  event = EventRecord{keyDown, 'd', 0, {0, 0}, 0};
  EXPECT_EQ(Call(kIsDialogEvent, 2, {{At(&event), 4}}), 1u);
  itemCell = -1;
  EXPECT_EQ(Call(kDialogSelect, 2, {{At(&event), 4}, {At(&dialogCell), 4}, {At(&itemCell), 4}}), 1u);
  EXPECT_EQ(dialogCell.get(), dialog);
  EXPECT_EQ(itemCell, 2);
  GetItemTrap(dialog, 2);
  Call(kGetDialogItemText, 0, {{handleCell.bits(), 4}, {At(textCell), 4}});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(textCell) + 1, textCell[0]), "abcd");

  Call(kSetDialogItemText, 0, {{handleCell.bits(), 4}, {At(newText), 4}});
  EXPECT_EQ(+te->get()->teLength, 5);
  Call(kSelectDialogItemText, 0, {{At(dialog), 4}, {2, 2}, {1, 2}, {4, 2}});
  EXPECT_EQ(+te->get()->selStart, 1);
  EXPECT_EQ(+te->get()->selEnd, 4);

  Call(kDisposeDialog, 0, {{At(dialog), 4}});
  EXPECT_FALSE(macshim::IsLiveDialog(dialog));
  EXPECT_EQ(macshim::WindowCount(), 0);
  EXPECT_EQ(Call(kGetDialogFromWindow, 4, {{At(dialog), 4}}), 0u);
}

TEST_F(DialogTraps, AlertsWriteTheItemHitAtSPPlus6AndPopSix) {
  const struct {
    int trap;
    macshim::AlertKind kind;
  } alerts[] = {{kAlert, macshim::AlertKind::Plain},
                {kStopAlert, macshim::AlertKind::Stop},
                {kNoteAlert, macshim::AlertKind::Note},
                {kCautionAlert, macshim::AlertKind::Caution}};
  for (const auto& a : alerts) {
    macshim::QueueAlertAnswer(2);
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    vm::Push16(128);
    vm::Push32(0);
    const uint32_t entry = vm::SP;
    Run(a.trap);
    EXPECT_EQ(vm::SP, entry + 6) << "trap " << a.trap;
    EXPECT_EQ(vm::Read16(entry + 6), 2) << "trap " << a.trap;
    EXPECT_EQ(macshim::RecordedAlerts().back().alertID, 128);
    EXPECT_EQ(macshim::RecordedAlerts().back().kind, a.kind);
    vm::SP += 2;
  }
}

TEST_F(DialogTraps, UnimplementedTrapShowsAlert500WithTheTrapsNameInPlaceOfTheFirstParameter) {
  // The object code sets its own parameter texts, then calls OpenPort, which only reports itself.
  vm::ResetLayer();
  bridge::InstallTrapHandlers();
  vm::SP = vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096;
  const uint32_t start = vm::SP;
  test::CodeBuilder code;
  code.Emit("PUSH", test::Imm(At(paramText)));
  code.Emit("PUSH", test::Imm(At(paramText)));
  code.Emit("PUSH", test::Imm(0));
  code.Emit("PUSH", test::Imm(0));
  code.Emit("os%function").Word(kParamText);
  code.Emit("os%function").Word(3);
  code.Emit("RTN");
  code.Load();
  vm::Push32(0);
  vm::RunEmulator();
  EXPECT_EQ(vm::SP, start);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  const macshim::ShownAlert& shown = macshim::RecordedAlerts()[0];
  EXPECT_EQ(shown.alertID, 500);
  EXPECT_EQ(shown.text, "OpenPort") << "the static text ^0, expanded";
  EXPECT_EQ(shown.params[0], "OpenPort") << "the object code's own first parameter text is gone";
  EXPECT_EQ(shown.params[1], "") << "and so are the others";
  EXPECT_EQ(shown.itemHit, 1);
  EXPECT_EQ(vm::StopDepth, 1000);
}

}  // namespace
