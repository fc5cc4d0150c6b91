// The TextEdit traps on the VM stack: a record made, typed into and clicked in through its frames,
// the flags read from their lower bytes, TEScroll's signed distances, the scrap traps' results, the
// no-op TEGetText and the report of TEInit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/traps/trap_table.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/textedit/TextEdit.h"
#include "vm/machine_state.h"
#include "win/clipboard.h"

namespace {

// Drives one edit record through the TextEdit traps: SetUp makes it with TENew's own frame, small
// helpers push the frames for typing, clicking and selecting, and the tests read the outcome
// straight from the record. Run checks the pop of each call made through it, relative to SP at
// entry. SetUp picks the bitmap font at size 9 before the record is made, so that a character is 6
// pixels wide and line breaks and click positions can be worked out by hand. The clipboard, the
// scrap and TextEdit's own scrap start out reset.
constexpr int kTEInit = 350, kTENew = 351, kTESetText = 352, kTEGetText = 353, kTEKey = 355, kTECut = 356,
              kTEPaste = 358, kTESetSelect = 361, kTEClick = 363, kTEScroll = 369, kTECalText = 372,
              kTEFromScrap = 775, kTEToScrap = 776, kTEScrapHandle = 777, kTEGetScrapLength = 778;

alignas(16) uint8_t stack[1024];
Rect dest{10, 10, 70, 70};  // ten characters of the bitmap font a line
// SetText copies into this buffer before the call, so a test's text may have at most 64
// characters.
char text[64];

struct TextEditTraps : ::testing::Test {
  uint32_t top = 0;
  GuestPtr<CGrafPort> world = nullptr;
  TEHandle te = nullptr;

  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
    win::ResetClipboard();
    macshim::ResetScrapManager();
    macshim::ResetTextEdit();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
    Rect bounds{0, 0, 100, 100};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    TextFont(macshim::kBitmapFontNumber);
    TextSize(9);

    // TENew takes its font from the current port, so the port and font must be set by now. The 4
    // bytes reserved here receive the handle; the trap pops the two rectangle addresses, and Pop32
    // then takes the handle and brings SP back to top.
    vm::SP -= 4;
    vm::Push32(vm::HostAddress(&dest));
    vm::Push32(vm::HostAddress(&dest));
    Run(kTENew, 8);
    te = reinterpret_cast<TEHandle>(static_cast<uintptr_t>(Pop32()));
    ASSERT_NE(te, nullptr);
  }
  void TearDown() override {
    // The record goes first, while the port it was made in still exists.
    TEDispose(te);
    DisposeGWorld(world);
    macshim::ResetTextEdit();
    macshim::ResetDialogs();
    macshim::ResetFonts();
    macshim::ResetQuickDraw();
  }

  // Calls the trap and checks its pop.
  void Run(int trap, uint32_t pop) {
    const uint32_t entry = vm::SP;
    bridge::TrapHandlers[trap]();
    EXPECT_EQ(vm::SP, entry + pop) << "trap " << trap;
  }
  uint32_t Pop32() {
    const uint32_t value = vm::Read32(vm::SP);
    vm::SP += 4;
    return value;
  }
  uint32_t RecordAddress() const { return vm::HostAddress(te); }
  const TERec& R() const { return *te->get(); }
  std::string Text() const { return std::string(*R().hText.get(), size_t(R().teLength)); }

  void SetText(const std::string& s) {
    std::memcpy(text, s.data(), s.size());
    vm::Push32(vm::HostAddress(text));
    vm::Push32(uint32_t(s.size()));
    vm::Push32(RecordAddress());
    Run(kTESetText, 12);
  }
  void Key(uint16_t slot) {
    vm::Push16(slot);
    vm::Push32(RecordAddress());
    Run(kTEKey, 6);
  }
  void Click(Point pt, uint16_t extendSlot) {
    uint32_t bits;
    // A Point is passed by value in a single 4-byte slot, so its two 16-bit halves are copied as
    // they lie in memory. With the flag's 2 bytes and the record's 4 the pop is 10.
    std::memcpy(&bits, &pt, 4);
    vm::Push32(bits);
    vm::Push16(extendSlot);
    vm::Push32(RecordAddress());
    Run(kTEClick, 10);
  }
  void Select(int32_t from, int32_t to) {
    vm::Push32(uint32_t(from));
    vm::Push32(uint32_t(to));
    vm::Push32(RecordAddress());
    Run(kTESetSelect, 12);
  }
  void OnRecord(int trap) {
    vm::Push32(RecordAddress());
    Run(trap, 4);
  }
  // A ()->W or ()->L trap: nothing popped, the result in the reserved slot.
  uint32_t Result(int trap, uint32_t size) {
    // For size 2 only a 16-bit slot is reserved and read, so a negative status comes back as a
    // value such as 0xFFD5; callers cast it to int16_t before comparing.
    vm::SP -= size;
    Run(trap, 0);
    const uint32_t value = size == 2 ? vm::Read16(vm::SP) : vm::Read32(vm::SP);
    vm::SP += size;
    return value;
  }
};

TEST_F(TextEditTraps, KeysThroughTheirFramesGiveTheTextAndLength) {
  EXPECT_EQ(vm::SP, top);
  // After "hello" the backspace leaves "hell" with the caret at 4, the left arrow moves it to 3,
  // and X goes in there: "helXl" with the caret at 4.
  for (char c : std::string("hello")) Key(uint8_t(c));
  Key(0x08);  // backspace
  Key(0x1C);  // left
  Key('X');
  EXPECT_EQ(Text(), "helXl");
  EXPECT_EQ(R().teLength, 5);
  EXPECT_EQ(R().selStart, 4);
  EXPECT_EQ(vm::SP, top);
}

TEST_F(TextEditTraps, ClickReadsItsExtendFlagFromTheLowerByte) {
  SetText("hello big world");
  Select(6, 9);
  const Point nearStart{15, 10 + 1 * 6 + 2};  // in the middle of "e"
  Click(nearStart, 0x0100);  // only the upper byte set: no extend
  EXPECT_EQ(R().selStart, 1);
  EXPECT_EQ(R().selEnd, 1);
  // The plain click collapsed the selection to a caret, so 6 to 9 must be selected again before
  // extending. The click falls ahead of it, so the start moves to 1 and the end stays at 9.
  Select(6, 9);
  Click(nearStart, 0x0001);
  EXPECT_EQ(R().selStart, 1);
  EXPECT_EQ(R().selEnd, 9) << "shift-click extends";
}

TEST_F(TextEditTraps, ScrollTakesSignedDistancesAndCalTextWrapsAtTheWidth) {
  // The horizontal distance is pushed first. From a rectangle at left 10 and top 10, distances 3
  // and -10 give left 13 and top 0.
  vm::Push16(uint16_t(int16_t(3)));
  vm::Push16(uint16_t(int16_t(-10)));
  vm::Push32(RecordAddress());
  Run(kTEScroll, 8);
  EXPECT_EQ(R().destRect.top, 0);
  EXPECT_EQ(R().destRect.left, 13);

  SetText("the quick brown fox");
  // A width of 50 pixels holds 8 characters of 6 pixels. "the quick" needs 54, so the first line
  // ends at 4, and the rest breaks at 10 and 16. The fifth line start is the text length, 19.
  te->get()->destRect.right = SInt16(R().destRect.left + 50);
  OnRecord(kTECalText);
  EXPECT_EQ(R().nLines, 4);
  EXPECT_EQ((std::vector<int>(R().lineStarts, R().lineStarts + 5)), (std::vector<int>{0, 4, 10, 16, 19}));
}

TEST_F(TextEditTraps, CutPasteAndTheScrapTrapsRoundTrip) {
  SetText("cut me");
  Select(0, 4);
  OnRecord(kTECut);
  EXPECT_EQ(Text(), "me");
  EXPECT_EQ(Result(kTEGetScrapLength, 4), 4u);
  const uint32_t scrap = Result(kTEScrapHandle, 4);
  EXPECT_EQ(scrap, vm::HostAddress(TEScrapHandle()));
  EXPECT_EQ(std::string(*TEScrapHandle(), 4), "cut ");

  ClearCurrentScrap();
  EXPECT_EQ(Result(kTEToScrap, 2), 0u);
  ASSERT_EQ(ShimTest_ScrapFlavors().size(), 1u);
  EXPECT_EQ(ShimTest_ScrapFlavors()[0].second, "cut ");
  // The scrap still has the text flavor from the call before, so a second TEToScrap without
  // clearing is refused.
  EXPECT_EQ(int16_t(Result(kTEToScrap, 2)), duplicateScrapFlavorErr);

  // With no text on the scrap TEFromScrap fails and also empties TextEdit's own scrap, so the old
  // "cut " cannot be pasted below.
  ClearCurrentScrap();
  EXPECT_EQ(int16_t(Result(kTEFromScrap, 2)), noTypeErr);
  EXPECT_EQ(Result(kTEGetScrapLength, 4), 0u);
  ScrapRef current;
  GetCurrentScrap(&current);
  PutScrapFlavor(current, kScrapFlavorTypeText, kScrapFlavorMaskNone, 3, "new");
  EXPECT_EQ(Result(kTEFromScrap, 2), 0u);
  Select(2, 2);
  OnRecord(kTEPaste);
  EXPECT_EQ(Text(), "menew");
}

TEST_F(TextEditTraps, GetTextLeavesTheStackAndInitReports) {
  vm::SP -= 4;
  vm::Write32(vm::SP, 0xA5A5A5A5);
  vm::Push32(RecordAddress());
  const uint32_t entry = vm::SP;
  bridge::TrapHandlers[kTEGetText]();
  EXPECT_EQ(vm::SP, entry) << "no-op: the handle stays on the stack";
  EXPECT_EQ(vm::Read32(vm::SP + 4), 0xA5A5A5A5u) << "no result written";
  EXPECT_TRUE(macshim::RecordedAlerts().empty());
  // The no-op left the argument and the result slot on the stack; both are dropped here by hand.
  vm::SP = top;

  Run(kTEInit, 0);
  ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].alertID, 500);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "TEInit");
}

}  // namespace
