// The text traps on the VM stack: TextFont's number map over different font tables, the line break's
// code and pop, EqualString's flags in 4-byte slots, and drawing and measuring through the traps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/traps/trap_table.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/fonts/ScriptText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "vm/machine_state.h"

namespace {

// Runs the text traps against a 32-bit offscreen world that SetUp makes current, since they act on
// the current port: the font number and the pen position are read back from that port. Arguments
// are pushed by hand on a static stack, and texts are copied into memory from NewPtr so that their
// addresses fit a 4-byte slot. Fonts and QuickDraw are reset on both sides of each test, which
// matters because one test replaces the whole font table.
alignas(16) uint8_t stack[1024];

struct TextTraps : ::testing::Test {
  uint32_t top = 0;
  GuestPtr<CGrafPort> world = nullptr;

  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
    Rect bounds{0, 0, 32, 200};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetFonts();
    macshim::ResetQuickDraw();
  }
  void Run(int trap) { bridge::TrapHandlers[trap](); }
  // A text the object code would hand over: in the arena.
  uint32_t Text(const std::string& s) {
    Ptr p = NewPtr(Size(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return vm::HostAddress(p);
  }
  // Returns the number the port ended up with, not the one asked for. TextFont has no result slot,
  // so SP must be back at top and calls can follow one another.
  SInt16 FontAfterTextFont(SInt16 number) {
    vm::Push16(uint16_t(number));
    Run(48);
    EXPECT_EQ(vm::SP, top) << "TextFont pops 2";
    return world->txFont;
  }
};

}  // namespace

TEST_F(TextTraps, TextFontMapsTheClassicNumbersEachWithItsOwnFallbacks) {
  using Table = std::vector<macshim::FontEntry>;
  struct Case {
    const char* what;
    Table table;
    SInt16 asked, used;
  } cases[] = {
      {"0 is the system font", macshim::DefaultFontTable(), 0, 0},
      {"3 without Alpine is Arial", macshim::DefaultFontTable(), 3, 1},
      {"5 passes unchanged", macshim::DefaultFontTable(), 5, 5},
      {"0x3FFF without Chicago is the system font", macshim::DefaultFontTable(), 0x3FFF, 0},
      {"0 without the system font is Arial", Table{{1, "Arial", {}, ""}}, 0, 1},
      {"0x3FFF without Chicago or the system font is Arial", Table{{7, "Arial", {}, ""}}, 0x3FFF, 7},
      {"3 is Alpine where it is", Table{{1, "Arial", {}, ""}, {9, "Alpine", {}, ""}}, 3, 9},
      {"2 and 4 likewise", Table{{1, "Arial", {}, ""}, {11, "Yankee", {}, ""}}, 2, 11},
      {"4 without Block is Arial", Table{{1, "Arial", {}, ""}}, 4, 1},
      {"a Chicago numbered 3 stays Chicago", Table{{3, "Chicago", {}, ""}, {1, "Arial", {}, ""}}, 0x3FFF, 3},
      {"an Arial numbered 2 stays Arial", Table{{2, "Arial", {}, ""}}, 0, 2},
  };
  for (const Case& c : cases) {
    // The table is replaced before each call because the mapping depends on which fonts exist. The
    // last two rows show that a number found by name is not mapped again: 0x3FFF finds a Chicago
    // numbered 3 and stays 3, although 3 asked for directly would look for Alpine.
    macshim::SetFontTable(c.table);
    EXPECT_EQ(FontAfterTextFont(c.asked), c.used) << c.what;
  }
}

TEST_F(TextTraps, StyledLineBreakWritesItsCodeAtSp28AndPops28) {
  TextFont(macshim::kBitmapFontNumber);
  const uint32_t text = Text("one two three");
  Fixed* width = reinterpret_cast<Fixed*>(NewPtr(4));
  SInt32* offset = reinterpret_cast<SInt32*>(NewPtr(4));
  *width = Fixed(50) << 16;
  *offset = 1;
  vm::SP -= 2;  // the result slot, as the caller reserves it (0xCCCC)
  const uint32_t slot = vm::SP;
  for (uint32_t argument : {text, 13u, 0u, 13u, 0u, vm::HostAddress(width), vm::HostAddress(offset)}) vm::Push32(argument);
  ASSERT_EQ(slot - vm::SP, 28u);
  Run(541);
  EXPECT_EQ(vm::SP, slot);
  EXPECT_EQ(vm::Read16(slot), smBreakWord);
  // Offset 8 lies just after "one two ", so the line ends between words and not inside "three".
  EXPECT_EQ(*offset, 8);
}

TEST_F(TextTraps, EqualStringReadsItsFlagsFromTheLowestBytes) {
  const uint32_t lower = Text("\x03" "abc");
  const uint32_t upper = Text("\x03" "ABC");
  // Only the lowest byte of the 4-byte flag counts. 0x00000100 and 0xFFFFFF00 both have 0 there,
  // so case is ignored and abc equals ABC; 0x00000001 asks for case and gives 0.
  struct Case {
    uint32_t caseFlag;
    uint16_t equal;
  } cases[] = {{0x00000100, 1}, {0x00000001, 0}, {0xFFFFFF00, 1}};
  for (const Case& c : cases) {
    vm::SP = top - 2;
    for (uint32_t argument : {lower, upper, c.caseFlag, 0u}) vm::Push32(argument);
    Run(469);
    EXPECT_EQ(vm::SP, top - 2) << "pops 16";
    EXPECT_EQ(vm::Read16(vm::SP), c.equal) << std::hex << c.caseFlag;
  }
}

TEST_F(TextTraps, DrawStringMovesThePenByTextWidth) {
  const uint32_t pascal = Text("\x05Hello");
  vm::Push16(0);
  Run(48);
  vm::Push16(14);
  Run(51);
  MoveTo(3, 20);
  vm::Push32(pascal);
  Run(54);
  const int moved = world->pnLoc.h - 3;
  // Reserves the 2-byte result slot for TextWidth, whose arguments are the text, the first byte
  // and the count, 8 bytes in all. The text starts at pascal + 1 to step over the length byte.
  vm::SP = top - 2;
  vm::Push32(pascal + 1);
  vm::Push16(0);
  vm::Push16(5);
  Run(58);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(int(vm::Read16(vm::SP)), moved);
  // Without this bound the comparison above would also hold if both the pen movement and the width
  // were 0.
  EXPECT_GT(moved, 20);
  EXPECT_NE(macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), 4, 15), 0x00FFFFFFu) << "the H's stem";
}
