// The callback bodies over the object code's records: the card-number check, the plain union of
// rectangles, the stack-crawl switch, the QuickDraw and low-memory globals, the menu of a text's marks,
// submenu items and the text box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/callbacks/callback_bodies.h"
#include "host/debugger/debugger.h"
#include "host/startup/winmain.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "support/guest_memory.h"
#include "support/layers.h"
#include "support/offscreen_world.h"

namespace {

// Base of the tests that need no drawing port. The layers are reset on both sides of each test
// because the bodies under test work on process-wide state, such as the host's stack-crawl depth,
// the clock and the menu list.
class CallbackRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
  }
  void TearDown() override {
    test::ResetLayers();
  }
};

// The result is 0 for a number that passes and 1 for one that fails. From the right, every second
// digit is doubled and 9 is taken off a result above 9; the sum must be a multiple of 10.
// 79927398713 gives 3+2+7+7+9+6+7+4+9+9+7 = 70 and passes. "18" gives 8+2 = 10, while "81" gives
// 1+7 = 8, so the side the doubling starts from matters. Empty text, a space or a letter fails.
TEST_F(CallbackRoutines, CardNumbersPassTheLuhnCheck) {
  const struct {
    const char* digits;
    uint16_t result;
  } cases[] = {
      {"79927398713", 0}, {"0", 0},   {"79927398710", 1}, {"", 1},     {"4111111111111111", 0},
      {"4111111111111112", 1}, {"18", 0}, {"81", 1},      {"7992 7398 713", 1}, {"7992739871x", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(bridge::ValidateCardNumber(c.digits), c.result) << '"' << c.digits << '"';
}

// Each side is taken on its own, in the order top, left, bottom, right: the smaller top and left,
// the larger bottom and right. The first case gives min(10,5), min(20,25), max(30,35), max(40,38)
// = 5, 20, 35, 40. No rectangle is tested for emptiness, so {0,0,0,0} pulls the top and left to 0.
TEST_F(CallbackRoutines, UnionRectsPlainKeepsTheOuterSidesWithNoRuleForEmptyRectangles) {
  const struct {
    Rect a, b, expected;
  } cases[] = {
      {{10, 20, 30, 40}, {5, 25, 35, 38}, {5, 20, 35, 40}},
      {{0, 0, 0, 0}, {10, 10, 20, 20}, {0, 0, 20, 20}},  // the empty one still counts
      {{-300, -5, -100, 7}, {40, -32768, 50, -1}, {-300, -32768, 50, 7}},
      {{30, 30, 10, 10}, {20, 20, 25, 25}, {20, 20, 25, 25}},  // an upside-down one too
  };
  for (const auto& c : cases) {
    // Records in the object code's memory may lie at odd addresses.
    auto* bytes = static_cast<uint8_t*>(macshim::ArenaAllocClear(40));
    // Offsets 1, 11 and 21 put all three 8-byte rectangles at odd addresses, with two spare bytes
    // between them.
    Rect* a = reinterpret_cast<Rect*>(bytes + 1);
    Rect* b = reinterpret_cast<Rect*>(bytes + 11);
    Rect* out = reinterpret_cast<Rect*>(bytes + 21);
    std::memcpy(a, &c.a, sizeof(Rect));
    std::memcpy(b, &c.b, sizeof(Rect));
    bridge::UnionRectsPlain(a, b, out);
    EXPECT_EQ(std::memcmp(out, &c.expected, sizeof(Rect)), 0) << c.expected.top << "," << c.expected.left;
    // Here a is still the input, since the first call wrote to a separate record. A body that
    // cleared out before reading both rectangles would fail here.
    bridge::UnionRectsPlain(a, b, a);  // out may be one of the two
    EXPECT_EQ(std::memcmp(a, &c.expected, sizeof(Rect)), 0);
  }
}

// Suspending copies the depth 7 aside; the 12 set in between is dropped when restoring copies the
// 7 back. The saved copy keeps its value afterwards.
TEST_F(CallbackRoutines, StackCrawlDepthIsKeptAsideAndPutBack) {
  host::StackCrawlDepth = 7;
  bridge::SuspendStackCrawl();
  host::StackCrawlDepth = 12;
  bridge::RestoreStackCrawl();
  EXPECT_EQ(host::StackCrawlDepth, 7);
  EXPECT_EQ(host::SavedStackCrawlDepth, 7);
}

TEST_F(CallbackRoutines, LowMemoryGlobalsAreHostVariablesAndTicksAreFreshAtEachCall) {
  // With the virtual clock on, time moves only when the test moves it, so exact tick counts can be
  // expected: 100 + 61 = 161.
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(100);
  void* ticks = bridge::LowMemoryGlobalAddress(362);
  ASSERT_NE(ticks, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(ticks), 100u);
  macshim::AdvanceVirtualTicks(61);
  // The address must stay the same from call to call, because the object code may hold on to it;
  // the value behind it is brought up to date by the call.
  EXPECT_EQ(bridge::LowMemoryGlobalAddress(362), ticks);
  EXPECT_EQ(*static_cast<uint32_t*>(ticks), 161u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(ticks), uintptr_t(kGuestWindowEnd)) << "the object code reads it";

  // A value above 2^31 shows that the seconds are kept as an unsigned 32-bit number.
  macshim::SetVirtualDateTime(3'000'000'000u);
  void* time = bridge::LowMemoryGlobalAddress(524);
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(time), 3'000'000'000u);
  EXPECT_EQ(*static_cast<int16_t*>(bridge::LowMemoryGlobalAddress(398)), 30);
  EXPECT_EQ(*static_cast<int16_t*>(bridge::LowMemoryGlobalAddress(400)), 15);
  macshim::SetVirtualClock(false);

  for (uint32_t address : {324u, 752u, 2360u, 2518u, 2526u, 2588u, 2596u, 2654u, 2656u, 2736u, 2740u, 3060u}) {
    EXPECT_NE(bridge::LowMemoryGlobalAddress(address), nullptr) << address;
    EXPECT_EQ(bridge::LowMemoryGlobalAddress(address), host::ToolboxGlobalVariable(address)) << address;
  }
  // Addresses outside the known set answer nil. 0x16A is 362, so the shifted value checks that the
  // tick address is not recognized when it sits in the wrong bytes.
  for (uint32_t address : {0u, 1u, 361u, 2400u, 0x16Au << 8, 0xFFFFFFFFu})
    EXPECT_EQ(bridge::LowMemoryGlobalAddress(address), nullptr) << address;
}

struct QuickDrawGlobals : test::OffscreenWorldTest {};

TEST_F(QuickDrawGlobals, FillQDGlobalsCopiesEveryFieldToItsOffset) {
  Random();  // a seed that is not the initial one
  auto* bytes = static_cast<uint8_t*>(macshim::ArenaAllocClear(256));
  uint8_t* record = bytes + 3;  // at any byte
  // The 0xAB fill covers exactly the record's 206 bytes in a zeroed block, so bytes left alone
  // stay 0xAB and a write past the end shows up as a nonzero byte.
  std::memset(record, 0xAB, 206);
  bridge::FillQDGlobals(record);

  QDGlobals expected;
  // The same fill makes the fields that are not set below compare equal only if the body left them
  // untouched.
  std::memset(&expected, 0xAB, sizeof expected);
  expected.randSeed = GetQDGlobalsRandomSeed();
  GetQDGlobalsScreenBits(&expected.screenBits);
  GetQDGlobalsArrow(&expected.arrow);
  GetQDGlobalsDarkGray(&expected.dkGray);
  GetQDGlobalsLightGray(&expected.ltGray);
  GetQDGlobalsGray(&expected.gray);
  GetQDGlobalsBlack(&expected.black);
  GetQDGlobalsWhite(&expected.white);
  // The comparison stops before thePort, which is checked separately as a 4-byte guest address at
  // offset 202.
  EXPECT_EQ(std::memcmp(record, &expected, offsetof(QDGlobals, thePort)), 0) << "the privates stay as they were";
  uint32_t thePort;
  std::memcpy(&thePort, record + 202, 4);
  EXPECT_EQ(thePort, GuestAddress(port));
  EXPECT_EQ(bytes[3 + 206], 0) << "nothing written past the record";
  // The patterns are the classic ones.
  const uint8_t gray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
  EXPECT_EQ(std::memcmp(record + 178, gray, 8), 0);
  EXPECT_EQ(std::memcmp(record + 186, std::string(8, '\xFF').data(), 8), 0);
}

TEST_F(QuickDrawGlobals, DrawTextBoxDrawsOnlyInANonEmptyRectangle) {
  // Counts the black pixels; the mask drops the top byte, which is not part of the color.
  auto inked = [this] {
    int count = 0;
    for (int v = 0; v < kSide; ++v)
      for (int h = 0; h < kSide; ++h) count += (Pixel(h, v) & 0xFFFFFF) == 0;
    return count;
  };
  EraseRect(&port->portRect);
  const char* text = "Hello";
  // In the order top, left, bottom, right these have no height, no width, and a bottom above the
  // top.
  for (Rect empty : {Rect{10, 0, 10, 60}, Rect{0, 30, 20, 30}, Rect{20, 0, 0, 60}}) {
    bridge::DrawTextBox(&empty, text, 5, 0xDEAD, 0xBEEF);
    EXPECT_EQ(inked(), 0);
  }
  Rect box{0, 0, 20, 60};
  bridge::DrawTextBox(&box, text, 5, 0, 0);
  EXPECT_GT(inked(), 0);
}

// ---- Menus ----------------------------------------------------------------------------------------------------

class MarkMenus : public CallbackRoutines {
 protected:
  static constexpr MenuID kMenu = 200;

  void SetUp() override {
    // The base must run first: its reset would otherwise come after the menu had been made.
    CallbackRoutines::SetUp();
    const unsigned char title[] = "\x05Marks";
    menu = NewMenu(kMenu, title);
    // Top and Bottom are the fixed items; Old and Older stand for marks left by an earlier scan.
    // "\x06" is split from "Bottom" because B is a hex digit and would be read as part of the
    // escape.
    for (const char* item : {"\x03Top", "\x06" "Bottom", "\x03Old", "\x05Older"})
      AppendMenuItemText(menu, reinterpret_cast<const unsigned char*>(item));
    MacInsertMenu(menu, 0);
    offsets = static_cast<int16_t*>(macshim::ArenaAllocClear(16));
    // -1 is no possible offset, so an entry that a scan did not fill can be told from one set to
    // 0.
    for (int i = 0; i < 8; ++i) offsets[i] = -1;
  }

  // A TextEdit record in the arena whose text is `text`, of which the first `length` bytes are its own.
  TEHandle Record(const std::string& text, int length) {
    auto* record = test::GuestNew<TERec>();
    Handle bytes = NewHandle(Size(text.size()));
    std::memcpy(*bytes, text.data(), text.size());
    record->hText = bytes;
    // The length is set apart from the handle's size, so a test can let the record's text end
    // before the bytes do.
    record->teLength = SInt16(length);
    // A TEHandle points to a cell that holds the record's address, so that cell is also allocated
    // in guest memory.
    auto* master = test::GuestNew<GuestPtr<TERec>>();
    *master = record;
    return master;
  }
  TEHandle Record(const std::string& text) { return Record(text, int(text.size())); }

  std::string Item(int index) {
    Str255 text;
    GetMenuItemText(menu, MenuItemIndex(index), text);
    return std::string(reinterpret_cast<char*>(text + 1), text[0]);
  }

  MenuRef menu = nullptr;
  int16_t* offsets = nullptr;
};

TEST_F(MarkMenus, MarksBecomeItemsAfterTheSecondAndTheirOffsetsAreFilled) {
  const std::string text = "ab//[--First--] x //[--A name longer than thirty characters--]\r//[--Third--]";
  // Room for two offsets also limits the items to two, so Third is left out. Each offset is that
  // of the mark's first slash, and the long name is cut to 30 characters.
  bridge::ScanMarksIntoMenu(Record(text), kMenu, offsets, 2);
  ASSERT_EQ(CountMenuItems(menu), 4);
  EXPECT_EQ(Item(1), "Top");
  EXPECT_EQ(Item(2), "Bottom");
  EXPECT_EQ(Item(3), "First");
  EXPECT_EQ(Item(4), "A name longer than thirty char");
  EXPECT_EQ(offsets[0], 2);
  EXPECT_EQ(offsets[1], int16_t(text.find("//[--A")));
  EXPECT_EQ(offsets[2], -1) << "only count offsets are filled";

  // A later scan replaces the marks' items; with room for more, all three come.
  bridge::ScanMarksIntoMenu(Record(text), kMenu, offsets, 8);
  ASSERT_EQ(CountMenuItems(menu), 5);
  EXPECT_EQ(Item(5), "Third");
  EXPECT_EQ(offsets[2], int16_t(text.find("//[--Third")));
  EXPECT_EQ(offsets[3], -1);
}

// The opening is five bytes and the end is searched for after it, so in "//[--]--]" the opening's
// own dashes do not close the mark and the name is "]". With length 18 the second mark, which
// covers bytes 11 to 21, is cut short and adds nothing.
TEST_F(MarkMenus, TheScanStopsAtTheFirstMarkThatIsNotWhole) {
  const struct {
    std::string text;
    int length;  // the record's own text, -1 for all of it
    std::vector<std::string> items;
  } cases[] = {
      {"//[--One--]//[--Two", -1, {"One"}},
      {"//[--One--] --] //[--Two--]", -1, {"One", "Two"}},
      {"//[--One--]", -1, {"One"}},
      {"//[----]x", -1, {" "}},  // an empty name (the Menu Manager makes it a blank)
      {"//[--One--]//[--Two--]", 18, {"One"}},  // the second ends past the record's text
      {"//[--One--]", 0, {}},
      {"no marks at all", -1, {}},
      {"", -1, {}},
      {"//[--]--]", -1, {"]"}},  // the end is looked for after the start
  };
  for (const auto& c : cases) {
    bridge::ScanMarksIntoMenu(Record(c.text, c.length < 0 ? int(c.text.size()) : c.length), kMenu, offsets, 5);
    // The cases share one menu, so the count also shows that each scan removed the items of the
    // one before.
    ASSERT_EQ(CountMenuItems(menu), 2 + c.items.size()) << c.text;
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(Item(int(i) + 3), c.items[i]) << c.text;
  }
}

// The menu is looked up before anything is changed, so an unknown ID leaves the items alone, while
// a count of 0 still clears those after the second.
TEST_F(MarkMenus, AnUnknownMenuOrACountOfZeroAddsNothing) {
  bridge::ScanMarksIntoMenu(Record("//[--One--]"), kMenu + 1, offsets, 5);
  EXPECT_EQ(CountMenuItems(menu), 4) << "another menu's items stay";
  EXPECT_EQ(offsets[0], -1);
  bridge::ScanMarksIntoMenu(Record("//[--One--]"), kMenu, offsets, 0);
  EXPECT_EQ(CountMenuItems(menu), 2) << "the old marks go all the same";
  EXPECT_EQ(offsets[0], -1);
}

TEST_F(MarkMenus, SetItemSubMenuIDMakesTheItemAParent) {
  bridge::SetItemSubMenuID(menu, 2, 201);
  MenuID id = 0;
  ASSERT_EQ(GetMenuItemHierarchicalID(menu, 2, &id), noErr);
  EXPECT_EQ(id, 201);
  // id still holds 201 here, so reading 0 shows that item 1 was really asked and has no submenu.
  ASSERT_EQ(GetMenuItemHierarchicalID(menu, 1, &id), noErr);
  EXPECT_EQ(id, 0);
}

}  // namespace
