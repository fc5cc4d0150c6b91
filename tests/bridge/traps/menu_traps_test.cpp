// The menu traps on the VM stack: AppendMenu and MenuKey through their frames, MenuSelect's point in one
// 4-byte slot and its 32-bit result at SP+4, DeleteMenuItems' signed count, GetMenuItemHierarchicalID
// writing nothing above its frame, CheckItem's Boolean from the slot's lower byte, and the classic
// item calls doing what their successors do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/traps/trap_table.h"
#include "macshim/LayerReset.h"
#include "macshim/menus/Menus.h"
#include "support/guest_memory.h"
#include "vm/machine_state.h"

namespace {

// Calls the menu traps through TrapHandlers with frames built by hand on a private stack, then
// checks SP, the result slot and the state of the menu. NewMenuTrap makes the menu a test works
// on; LongResult, ShortResult and MenuItemTrap wrap the common frame shapes, and traps with other
// shapes are pushed in place. The helpers compare SP with top, so code that pushes by hand must
// bring SP back to top before using one. The layer is reset before and after a test, which keeps
// menus and queued choices from carrying over.
enum : int {
  kNewMenu = 298, kAppendMenu = 301, kInsertMenu = 304, kMenuSelect = 312, kMenuKey = 313, kGetMenuItemText = 316,
  kDisableItem = 317, kEnableItem = 318, kCheckItem = 319, kGetItemMark = 321, kCountMItems = 324,
  kDeleteMenuItems = 660, kIsMenuItemEnabled = 668, kDisableMenuItem = 768, kMacEnableMenuItem = 769,
  kGetMenuItemHierarchicalID = 867,
};

alignas(16) uint8_t stack[1024];

uint32_t GuestString(const std::string& s) {
  // A Pascal string is a length byte followed by the text, so "File" becomes 4, F, i, l, e. One
  // byte holds the length, which limits the text to 255 characters.
  const std::string pascal = std::string(1, char(s.size())) + s;
  return GuestAddress(test::GuestBytes(pascal));
}

class MenuTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetLayer();
    std::memset(stack, 0xCC, sizeof stack);
    // The 64 bytes left above top are needed: one test writes a marker at top itself and expects
    // it to survive.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
  }
  void TearDown() override { macshim::ResetLayer(); }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }

  // NewMenu (W L)->L, then AppendMenu (L L).
  MenuRef NewMenuTrap(MenuID id, const std::string& title, const std::string& items) {
    vm::SP -= 4;
    vm::Push16(uint16_t(id));
    vm::Push32(GuestString(title));
    Run(kNewMenu);
    // The id and title took 6 bytes; with them popped, SP is back at the result slot.
    EXPECT_EQ(vm::SP, top - 4);
    const uint32_t menu = vm::Read32(vm::SP);
    vm::SP += 4;
    vm::Push32(menu);
    vm::Push32(GuestString(items));
    Run(kAppendMenu);
    EXPECT_EQ(vm::SP, top);
    return HostPointer<GuestPtr<MenuInfo>>(menu);
  }
  // A trap with a 32-bit result whose arguments `push` lays out; the result as read at the slot.
  template <class Push>
  uint32_t LongResult(int trap, uint32_t pop, Push push) {
    vm::SP -= 4;
    vm::Write32(vm::SP, 0xA5A5A5A5);
    push();
    // Checks the test's own frame first, so that a wrong layout in push is not blamed on the
    // handler.
    EXPECT_EQ(vm::SP, top - 4 - pop);
    Run(trap);
    EXPECT_EQ(vm::SP, top - 4) << "trap " << trap << " pops " << pop;
    const uint32_t result = vm::Read32(vm::SP);
    vm::SP += 4;
    return result;
  }
  uint16_t ShortResult(int trap, MenuRef menu, uint16_t item) {
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    vm::Push32(GuestAddress(menu));
    vm::Push16(item);
    Run(trap);
    EXPECT_EQ(vm::SP, top - 2);
    const uint16_t result = vm::Read16(vm::SP);
    vm::SP += 2;
    return result;
  }
  void MenuItemTrap(int trap, MenuRef menu, uint16_t item) {
    vm::Push32(GuestAddress(menu));
    vm::Push16(item);
    Run(trap);
    EXPECT_EQ(vm::SP, top) << "trap " << trap << " pops 6";
  }

  uint32_t top = 0;
};

TEST_F(MenuTraps, AppendMenuThenMenuKeyThroughTheirFrames) {
  MenuRef menu = NewMenuTrap(128, "File", "Open/O;(Close;-;Quit/Q");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->get()->menuID, 128);
  // The parenthesis disables Close, item 2, which clears bit 2: 0xFFFFFFFF less 4 is 0xFFFFFFFB.
  // Bit 0 stands for the whole menu and stays set.
  EXPECT_EQ(UInt32(menu->get()->enableFlags), 0xFFFFFFFBu);
  vm::Push32(GuestAddress(menu));
  // A beforeID of 0 adds the menu at the end of the menu bar, and MenuKey searches just the menus
  // installed there.
  vm::Push16(0);
  Run(kInsertMenu);
  ASSERT_EQ(vm::SP, top);

  // The menu ID is in the upper half and the item in the lower, here 0x00800004. Quit is item 4
  // because the divider counts as an item.
  EXPECT_EQ(LongResult(kMenuKey, 2, [] { vm::Push16('Q'); }), (128u << 16) | 4);
  EXPECT_EQ(LongResult(kMenuKey, 2, [] { vm::Push16('C'); }), 0u) << "no key C";
  // Item 0 means the menu as a whole, so Quit's key stops working although its own bit is
  // untouched.
  MenuItemTrap(kDisableItem, menu, 0);
  EXPECT_EQ(LongResult(kMenuKey, 2, [] { vm::Push16('Q'); }), 0u) << "a disabled menu gives 0";
  vm::SP -= 2;
  vm::Push32(GuestAddress(menu));
  Run(kCountMItems);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(vm::Read16(vm::SP), 4);
}

TEST_F(MenuTraps, MenuSelectTakesThePointInOneSlotAndAnswersAtSPPlus4) {
  MenuRef menu = NewMenuTrap(129, "Edit", "Undo;Cut");
  // The queued choice stands in for a user dragging through the menu, so MenuSelect can answer
  // without any mouse input.
  macshim::QueueMenuChoice((129 << 16) | 2);
  const Point where{5, 30};
  uint32_t bits;
  std::memcpy(&bits, &where, 4);
  vm::SP -= 4;
  vm::Write32(vm::SP, 0xA5A5A5A5);
  vm::Push32(bits);
  Run(kMenuSelect);
  EXPECT_EQ(vm::SP, top - 4) << "pops 4";
  EXPECT_EQ(vm::Read32(top - 4), (129u << 16) | 2);
  // LongResult below measures from top, so the result slot left by this hand-built frame has to go
  // first.
  vm::SP = top;
  // Nothing queued, the button up: no choice, and nothing waits.
  EXPECT_EQ(LongResult(kMenuSelect, 4, [&] { vm::Push32(bits); }), 0u);
  EXPECT_EQ(CountMItems(menu), 2);
}

TEST_F(MenuTraps, DeleteMenuItemsReadsItsCountSigned) {
  MenuRef menu = NewMenuTrap(130, "View", "A;B;C;D;E");
  const uint32_t status = LongResult(kDeleteMenuItems, 8, [&] {
    vm::Push32(GuestAddress(menu));
    vm::Push16(2);
    vm::Push16(0xFFFF);  // -1: everything from item 2 on
  });
  EXPECT_EQ(status, 0u);
  // Items 2 to 5 are gone and A remains. Read as unsigned, the count would have been 65535.
  EXPECT_EQ(CountMItems(menu), 1);
  const uint32_t missing = LongResult(kDeleteMenuItems, 8, [&] {
    vm::Push32(GuestAddress(menu));
    vm::Push16(4);
    vm::Push16(1);
  });
  // The error code is negative, so the 32-bit result must be sign-extended to compare equal.
  EXPECT_EQ(int32_t(missing), menuItemNotFoundErr);
}

TEST_F(MenuTraps, GetMenuItemHierarchicalIDWritesOnlyThroughItsPointer) {
  MenuRef menu = NewMenuTrap(131, "Format", "Size;Plain");
  // Item 1 gets a submenu ID and item 2 none, which covers both a stored value and the 0 for its
  // absence.
  SetMenuItemHierarchicalID(menu, 1, 200);
  auto* out = test::GuestNew<MenuID>();
  for (uint16_t item : {uint16_t(1), uint16_t(2)}) {
    *out = -7;
    vm::Write32(top, 0xA5A5A5A5);  // just above the frame, where a result slot would be
    vm::Push32(GuestAddress(menu));
    vm::Push16(item);
    vm::Push32(GuestAddress(out));
    Run(kGetMenuItemHierarchicalID);
    EXPECT_EQ(vm::SP, top) << "pops 10";
    EXPECT_EQ(vm::Read32(top), 0xA5A5A5A5u) << "no status written";
    // The output was preset to -7, so the 0 for item 2 proves that the trap wrote it.
    EXPECT_EQ(*out, item == 1 ? 200 : 0);
  }
}

TEST_F(MenuTraps, CheckItemReadsTheLowerByteAndClassicCallsMatchTheirSuccessors) {
  MenuRef menu = NewMenuTrap(132, "Options", "One;Two");
  auto* mark = test::GuestNew<CharParameter>();
  // Sets the mark of item 1 from a raw Boolean slot and reads it back through GetItemMark,
  // checking SP after both calls.
  auto markAfterCheck = [&](uint16_t slot) {
    vm::Push32(GuestAddress(menu));
    vm::Push16(1);
    vm::Push16(slot);
    Run(kCheckItem);
    EXPECT_EQ(vm::SP, top) << "pops 8";
    vm::Push32(GuestAddress(menu));
    vm::Push16(1);
    vm::Push32(GuestAddress(mark));
    Run(kGetItemMark);
    EXPECT_EQ(vm::SP, top) << "pops 10";
    return *mark;
  };
  EXPECT_EQ(markAfterCheck(0x0101), checkMark);
  // The item is still checked from the call before, so noMark shows that 0x0100 really cleared the
  // mark.
  EXPECT_EQ(markAfterCheck(0x0100), noMark) << "the upper byte is not the Boolean";
  EXPECT_EQ(markAfterCheck(0x0001), checkMark);

  // Each pair disables and enables alike; IsMenuItemEnabled answers 0 or 1.
  for (auto [disable, enable] : {std::pair{kDisableItem, kEnableItem}, std::pair{kDisableMenuItem, kMacEnableMenuItem}}) {
    // Item 2 starts enabled, and both pairs leave it so; the disable therefore has something to
    // change each time round.
    MenuItemTrap(disable, menu, 2);
    EXPECT_EQ(ShortResult(kIsMenuItemEnabled, menu, 2), 0);
    MenuItemTrap(enable, menu, 2);
    EXPECT_EQ(ShortResult(kIsMenuItemEnabled, menu, 2), 1);
  }
  auto* text = test::GuestNew<Str255>();
  vm::Push32(GuestAddress(menu));
  vm::Push16(2);
  vm::Push32(GuestAddress(text));
  Run(kGetMenuItemText);
  EXPECT_EQ(vm::SP, top);
  // Byte 0 of the Str255 is the length and the text starts at byte 1, with no terminating zero to
  // rely on.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(*text + 1), (*text)[0]), "Two");
}

}  // namespace
