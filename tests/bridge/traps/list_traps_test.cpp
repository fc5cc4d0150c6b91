// The list traps on the VM stack: LNew's 26 bytes, its handle at SP+26 and its flags from the slots'
// lower bytes; rows, cells, the selection walk and LSearch through their frames; a scripted double-click
// in LClick; the click loop's 32-bit value through GetListClickLoop; GetListActive's exact 0 or 1; and the
// no-op rows beside the working ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bridge/traps/trap_table.h"
#include "macshim/controls/Controls.h"
#include "macshim/events/Events.h"
#include "macshim/lists/Lists.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "vm/machine_state.h"

namespace {

// Drives the list traps as emulated code would: a test reserves a result slot if the trap has one,
// pushes the arguments in order onto a stack that grows down, and calls the handler through
// TrapHandlers. It then checks where SP ended and what was written. The fixture's helpers wrap one
// frame each and compare SP with top, so SP must equal top when they start, and they leave it
// there. Text, lengths and cells pass through the file's static buffers, which a later call
// overwrites.
enum : int {
  kLActivate = 477, kLAddRow = 479, kLClick = 483, kLDelColumn = 485, kLDelRow = 486, kLGetCellDataLocationNoOp = 490,
  kLGetCell = 491, kLGetSelect = 492, kLLastClick = 493, kLNew = 494, kLNextCell = 495, kLSearch = 498,
  kLSetCell = 499, kLSetSelect = 500, kLGetCellDataLocation = 591, kGetListActive = 695, kGetListClickLoop = 699,
  kSetListClickLoop = 710,
};

alignas(16) uint8_t stack[1024];
Rect content{100, 100, 300, 400};
Rect view{10, 10, 110, 110};
// Bottom is 0, so a new list has one column and no rows until AddRows is called.
ListBounds bounds{0, 0, 0, 1};
unsigned char windowTitle[] = "\x01W";
char buffer[64];
SInt16 lengthCell;
SInt16 offsetCell;
Cell cellCell;

uint32_t PointBits(SInt16 v, SInt16 h) {
  Point p{v, h};
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  return bits;
}

class ListTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    Reset();
    std::memset(stack, 0xCC, sizeof stack);
    // SP starts 64 bytes below the end of the array, so a handler that reads or writes slightly
    // above its frame still stays inside it.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    window = NewCWindow(nullptr, &content, windowTitle, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
    // A fatal failure here keeps the test body from running with a null window.
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    macshim::ResetListManager();
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
  }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }

  // Reserves a result slot holding a sentinel.
  static void Reserve(uint32_t size) {
    // If a handler never writes its result, the sentinel is read back and the comparison fails,
    // where a stale 0 or 1 might have passed. Sizes other than 2 are treated as 4.
    vm::SP -= size;
    if (size == 2) vm::Write16(vm::SP, 0xA5A5);
    else vm::Write32(vm::SP, 0xA5A5A5A5);
  }
  // Runs the trap, checks that it popped down to the result slot, and takes the result off.
  uint32_t Result(int trap, uint32_t size) {
    Run(trap);
    // This holds only if SP was at top before Reserve; adding size afterwards restores that for
    // the next helper.
    EXPECT_EQ(vm::SP, top - size) << "trap " << trap << " pops its arguments";
    const uint32_t result = size == 2 ? vm::Read16(vm::SP) : vm::Read32(vm::SP);
    vm::SP += size;
    return result;
  }
  void NoResult(int trap) {
    Run(trap);
    EXPECT_EQ(vm::SP, top) << "trap " << trap << " pops its arguments";
  }

  // LNew (L L L W L B B B B)->L, the four flags as whole 2-byte slots.
  ListHandle NewList(uint16_t drawIt, uint16_t hasGrow, uint16_t scrollHoriz, uint16_t scrollVert) {
    Reserve(4);
    vm::Push32(GuestAddress(&view));
    vm::Push32(GuestAddress(&bounds));
    // The cell size is 20 high, with a width of 0 that leaves the choice to the List Manager.
    vm::Push32(PointBits(20, 0));
    vm::Push16(0);
    vm::Push32(GuestAddress(window));
    // A flag takes a full 2-byte slot, which makes the arguments 4+4+4+2+4+2+2+2+2 = 26 bytes.
    for (uint16_t flag : {drawIt, hasGrow, scrollHoriz, scrollVert}) vm::Push16(flag);
    EXPECT_EQ(vm::SP, top - 4 - 26);
    const uint32_t entry = vm::SP;
    Run(kLNew);
    EXPECT_EQ(vm::SP, entry + 26) << "pops 26";
    // Reads at a fixed distance from entry, not from SP, so a wrong pop count does not also spoil
    // the handle.
    const uint32_t list = vm::Read32(entry + 26);
    vm::SP += 4;
    return HostPointer<GuestPtr<ListRec>>(list);
  }
  SInt16 AddRows(SInt16 count, SInt16 row, ListHandle list) {
    Reserve(2);
    vm::Push16(uint16_t(count));
    vm::Push16(uint16_t(row));
    vm::Push32(GuestAddress(list));
    return SInt16(Result(kLAddRow, 2));
  }
  void SetCell(const std::string& text, SInt16 row, ListHandle list) {
    // The text must fit the 64 bytes of buffer; an empty string copies nothing and pushes a length
    // of 0.
    std::memcpy(buffer, text.data(), text.size());
    vm::Push32(GuestAddress(buffer));
    vm::Push16(uint16_t(text.size()));
    vm::Push32(PointBits(row, 0));
    vm::Push32(GuestAddress(list));
    NoResult(kLSetCell);
  }
  std::string GetCell(SInt16 row, ListHandle list) {
    // The length goes in as capacity and comes out as the count copied, for example 64 in and 4
    // out for "Pear". Without this reset the previous cell's length would cap the next read.
    lengthCell = sizeof buffer;
    vm::Push32(GuestAddress(buffer));
    vm::Push32(GuestAddress(&lengthCell));
    vm::Push32(PointBits(row, 0));
    vm::Push32(GuestAddress(list));
    NoResult(kLGetCell);
    return std::string(buffer, size_t(lengthCell));
  }
  void Select(uint16_t slot, SInt16 row, ListHandle list) {
    // The slot is passed raw so that a test can set bits in either byte of the Boolean.
    vm::Push16(slot);
    vm::Push32(PointBits(row, 0));
    vm::Push32(GuestAddress(list));
    NoResult(kLSetSelect);
  }
  // LGetSelect (B L L)->Z from cellCell.
  uint16_t GetSelect(uint16_t next, ListHandle list) {
    Reserve(2);
    vm::Push16(next);
    // cellCell is both the start of the search and the place where the found cell is written.
    vm::Push32(GuestAddress(&cellCell));
    vm::Push32(GuestAddress(list));
    return uint16_t(Result(kLGetSelect, 2));
  }

  uint32_t top = 0;
  test::VirtualEventClock clock{500};
  WindowPtr window = nullptr;
};

TEST_F(ListTraps, NewListPops26AndTakesEachFlagFromItsLowerByte) {
  ListHandle list = NewList(0x0100, 0x0100, 0x0001, 0x0100);
  ASSERT_TRUE(macshim::IsLiveList(list));
  EXPECT_TRUE((**list).listFlags & lDrawingModeOff) << "0x0100 is false: drawing off";
  EXPECT_NE(GetListHorizontalScrollBar(list), nullptr) << "0x0001 is true";
  EXPECT_EQ(GetListVerticalScrollBar(list), nullptr);
  EXPECT_EQ((**list).cellSize.v, 20);

  // Replacing window is harmless to TearDown, which resets the managers without using this member.
  window = reinterpret_cast<WindowPtr>(stack);  // not a window
  EXPECT_EQ(NewList(1, 0, 0, 1), nullptr) << "nil for an unknown window";
}

TEST_F(ListTraps, RowsCellsSelectionAndSearchThroughTheirFrames) {
  ListHandle list = NewList(1, 0, 0, 1);
  EXPECT_EQ(AddRows(4, 0, list), 0) << "the first row added";
  // Inserting two rows at row 2 moves the old rows 2 and 3 to 4 and 5, giving six rows, and the
  // answer is the first new row's number.
  EXPECT_EQ(AddRows(2, 2, list), 2);
  const char* rows[] = {"Pear", "apple", "", "", "Apricot", "fig"};
  for (SInt16 v = 0; v < 6; ++v) SetCell(rows[v], v, list);
  for (SInt16 v = 0; v < 6; ++v) EXPECT_EQ(GetCell(v, list), rows[v]);

  for (SInt16 v : {1, 4, 5}) Select(0x0001, v, list);
  Select(0x0100, 4, list);  // lower byte 0: deselects
  std::vector<int> seen;
  cellCell = Cell{0, 0};
  while (GetSelect(0x0001, list) == 1) {
    seen.push_back(cellCell.v);
    // The walk has to step past the row just found, or the next search would find it again. From 0
    // it finds 1, from 2 it finds 5, and from 6 it finds nothing and ends.
    ++cellCell.v;
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 5}));
  cellCell = Cell{5, 0};
  EXPECT_EQ(GetSelect(0x0100, list), 1) << "next false: is this cell selected";

  // LSearch (L W L L L)->Z: the result at SP+18.
  std::memcpy(buffer, "APR", 3);
  // From row 0 the search passes "apple" in row 1, which differs at the third letter, and stops at
  // "Apricot" in row 4.
  cellCell = Cell{0, 0};
  Reserve(2);
  vm::Push32(GuestAddress(buffer));
  vm::Push16(3);
  vm::Push32(0);
  vm::Push32(GuestAddress(&cellCell));
  vm::Push32(GuestAddress(list));
  EXPECT_EQ(Result(kLSearch, 2), 1u);
  EXPECT_EQ(cellCell.v, 4) << "by prefix, without regard to case";

  // LDelRow (W W L) with count 0 empties the list.
  vm::Push16(0);
  vm::Push16(0);
  vm::Push32(GuestAddress(list));
  NoResult(kLDelRow);
  EXPECT_EQ((**list).dataBounds.bottom, 0);
  cellCell = Cell{0, 0};
  // The walk must answer 0 on a list without rows, even though the starting cell (0,0) is no
  // longer in it.
  EXPECT_EQ(GetSelect(1, list), 0);
}

TEST_F(ListTraps, AScriptedDoubleClickInLClickAnswers1) {
  ListHandle list = NewList(1, 0, 0, 1);
  AddRows(3, 0, list);
  const Point local{25, 30};  // row 0 of 20-pixel rows from the view's top at 10
  auto click = [&] {
    Point global = local;
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    // LocalToGlobal converts from the current port, so the list's window is made current for the
    // conversion and the caller's port is put back afterwards.
    MacSetPort(window);
    LocalToGlobal(&global);
    MacSetPort(saved.get());
    macshim::MoveMouseTo(global);
    macshim::PressButton();
    FlushEvents(mDownMask, 0);
    std::string error;
    // The script lets the button go while LClick is tracking it; without a release the tracking
    // would have no end.
    EXPECT_TRUE(macshim::SetInputScript("1 up\n", &error)) << error;
    Reserve(2);
    vm::Push32(PointBits(local.v, local.h));
    vm::Push16(0);
    vm::Push32(GuestAddress(list));
    return Result(kLClick, 2);
  };
  EXPECT_EQ(click(), 0u);
  macshim::AdvanceVirtualTicks(5);
  EXPECT_EQ(click(), 1u) << "the second click in the cell, in time";
  // Called directly because the trap row for LLastClick is one of those that do nothing, as the
  // last test shows.
  Cell last = LLastClick(list);
  EXPECT_EQ(last.v, 0);
}

TEST_F(ListTraps, GetListClickLoopReadsSP0AndWritesSP4) {
  ListHandle list = NewList(1, 0, 0, 1);
  vm::Push32(GuestAddress(list));
  vm::Push32(0x00ABCDEF);  // an object-code address: kept, never called
  NoResult(kSetListClickLoop);
  Reserve(4);
  // Entry is worked out before the push: it is where SP will stand once the list is on the stack,
  // which puts the result slot at entry + 4.
  const uint32_t entry = vm::SP - 4;
  vm::Push32(GuestAddress(list));
  ASSERT_EQ(vm::SP, entry);
  Run(kGetListClickLoop);
  EXPECT_EQ(vm::SP, entry + 4) << "pops 4";
  EXPECT_EQ(vm::Read32(entry + 4), 0x00ABCDEFu);
  vm::SP += 4;
}

TEST_F(ListTraps, GetListActiveAnswersExactly0Or1) {
  ListHandle list = NewList(1, 0, 0, 1);
  // 0x00FF tells a normalised answer from a copied byte: it must come back as 1, not 255. 0x0100
  // has a lower byte of 0 and must give 0.
  for (uint16_t slot : {uint16_t(0x0100), uint16_t(0x00FF), uint16_t(0x0000), uint16_t(0x0001)}) {
    vm::Push16(slot);
    vm::Push32(GuestAddress(list));
    NoResult(kLActivate);
    Reserve(2);
    vm::Push32(GuestAddress(list));
    EXPECT_EQ(Result(kGetListActive, 2), (slot & 0xFF) ? 1u : 0u) << "slot 0x" << std::hex << slot;
  }
}

TEST_F(ListTraps, NoOpRowsLeaveTheStackAndTheWorkingLocationTrapPops16) {
  ListHandle list = NewList(1, 0, 0, 1);
  AddRows(2, 0, list);
  SetCell("xy", 1, list);
  // LDelColumn, LLastClick and LNextCell leave their arguments where they are and change nothing.
  for (int trap : {kLDelColumn, kLLastClick, kLNextCell, kLGetCellDataLocationNoOp}) {
    const uint32_t before = vm::SP;
    // The frame has LDelColumn's shape, count 1 at column 0, so a working row would delete the
    // only column and bring dataBounds.right to 0.
    vm::Push16(1);
    vm::Push16(0);
    vm::Push32(GuestAddress(list));
    const uint32_t entry = vm::SP;
    Run(trap);
    EXPECT_EQ(vm::SP, entry) << "trap " << trap << " pops nothing";
    // Nothing was popped, so the 8 bytes of arguments are dropped by hand before the next trap.
    vm::SP = before;
  }
  EXPECT_EQ((**list).dataBounds.right, 1) << "no column deleted";

  // Starting from -1 shows that both outputs are written, since an offset of 0 could otherwise be
  // left over.
  offsetCell = lengthCell = -1;
  vm::Push32(GuestAddress(&offsetCell));
  vm::Push32(GuestAddress(&lengthCell));
  vm::Push32(PointBits(1, 0));
  vm::Push32(GuestAddress(list));
  NoResult(kLGetCellDataLocation);
  // Row 0 holds no data, so the two bytes of row 1 begin at offset 0.
  EXPECT_EQ(offsetCell, 0);
  EXPECT_EQ(lengthCell, 2);
}

}  // namespace
