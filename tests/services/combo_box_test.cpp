// Edge lines, the combo box and pop-up button frames (pixel checks on the port), and the combo box's
// pop-up under the scripted mouse and keys: its size, its scroll bar, the current item, hovering,
// choosing, the arrow keys, the event mode and its place below a moved window.
#include <gtest/gtest.h>

#include <string>

#include "macshim/events/Events.h"
#include "macshim/menus/Menus.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/session/Session.h"
#include "services/combo_box.h"
#include "services/system_information.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

constexpr UInt32 kWhite = 0xFFFFFF, kBlack = 0;

// Draws into a window port erased beforehand, so a pixel that differs from the white background
// comes from the routine under test.
class ComboFrames : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    MacSetPort(window);
    const Rect all{0, 0, 200, 300};
    EraseRect(&all);
  }
  // Takes h before v, the reverse of the field order in Rect and Point, and drops the top byte so
  // that pixels compare with plain RRGGBB values.
  UInt32 At(int h, int v) const { return macshim::PortPixel(window, int16_t(h), int16_t(v)) & 0xFFFFFF; }
  // The range is half open: column `to` is not counted.
  int CountRow(int v, int from, int to, UInt32 pixel) const {
    int n = 0;
    for (int h = from; h < to; ++h) n += At(h, v) == pixel;
    return n;
  }
};

TEST_F(ComboFrames, Border3DLinesAndTheirEnds) {
  // The rectangle's last column is 99 and its last row 19. The outer top line stops at 98, leaving
  // the corner pixel out, and the inner bottom line lies one row in, at 18.
  const Rect r{0, 0, 20, 100};
  Draw3DLines(&r, services::kBorder3D);
  EXPECT_EQ(CountRow(0, 0, 99, 0x7B7B7B), 99) << "the top line from (0, 0) to (98, 0) in grey 0x7B00";
  EXPECT_NE(At(99, 0), 0x7B7B7Bu);
  EXPECT_EQ(At(99, 1), 0xFFFFFFu) << "the right line, white, from (99, 1)";
  EXPECT_EQ(At(1, 1), kBlack) << "the inner top line, black";
  EXPECT_EQ(At(50, 18), 0xDEDEDEu) << "the inner bottom line";
  EXPECT_EQ(At(50, 10), kWhite) << "nothing inside";
}

TEST_F(ComboFrames, LineListsEndAtTheirSideByte255AndSkipOtherSides) {
  const Rect r{10, 10, 30, 110};
  const uint8_t nothing[] = {255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Entries are five bytes long and start with the side. Sides 7 and 4 draw nothing; side 2 is the
  // bottom, and its inset of 2 puts the line on row 30 - 1 - 2 = 27, 100 pixels wide. The closing
  // 255 stands alone.
  const uint8_t skipped[] = {7, 0, 0, 0, 0, 4, 0, 0, 0, 0, 2, 0, 2, 0, 0, 255};
  Draw3DLines(&r, nothing);
  int dark = DarkPixels(Rect{0, 0, 200, 300});
  EXPECT_EQ(dark, 0);
  Draw3DLines(&r, skipped);
  EXPECT_EQ(DarkPixels(Rect{0, 0, 200, 300}), 100) << "one bottom line, inset 2";
  EXPECT_EQ(CountRow(27, 10, 110, kBlack), 100);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.red, 0) << "the foreground colour is put back";
}

// The downward triangle: rows of 7, 5, 3 and 1 pixels, 4 pixels in, its top 2 above the middle.
TEST_F(ComboFrames, FramesAndTheirTriangles) {
  const Rect popUp{0, 0, 20, 40};
  DrawPopUpButtonFrame(&popUp);
  const int rows[] = {7, 5, 3, 1};
  // The middle of a 20-pixel frame is 10, so the first row is 8. Each row starts one column
  // further right and is two pixels shorter, which keeps the triangle symmetrical about column 7.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CountRow(8 + i, 1, 30, kBlack), rows[i]) << "triangle row " << i;
    EXPECT_EQ(At(4 + i, 8 + i), kBlack);
  }
  EXPECT_EQ(CountRow(12, 1, 30, kBlack), 0);
  EXPECT_EQ(At(20, 4), 0xBDBDBDu) << "the face";
  EXPECT_EQ(At(0, 5), 0xDEDEDEu) << "button3d's left edge";

  const Rect combo{50, 0, 70, 120};
  const char text[] = "Chosen";
  DrawComboBoxFrame(&combo, text, 6);
  // The button: (52, 102)-(68, 118); its triangle from (106, 50 + 16 / 2 - 2).
  EXPECT_EQ(At(110, 54), 0xBDBDBDu) << "the button's face";
  // The button's top 52 plus half its height of 16, less 2, puts the first row at 58. Columns 103
  // to 116 keep the count inside the button's edges.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CountRow(58 + i, 103, 117, kBlack), rows[i]) << "triangle row " << i;
  EXPECT_GT(DarkPixels(Rect{53, 4, 66, 100}), 10) << "the text";
  EXPECT_EQ(At(60, 60), kWhite) << "the box's background";
  RGBColor back;
  GetBackColor(&back);
  EXPECT_EQ(back.red, 0xFFFF);
}

// ---- The pop-up ------------------------------------------------------------------------------------------

// What the pop-up looks like while its loop runs, as the Event Manager's idle task sees it.
struct PopUpView {
  // Tells the pop-up from the test's own window: another front window is taken to be the pop-up.
  WindowPtr under = nullptr;  // the test's window
  int lineHeight = 0;
  UInt32 highlight = 0;
  bool seen = false;
  Rect bounds{};
  bool barShown = false;
  int selectedLine = -1;  // the first line drawn in the highlight colour
  SInt32 eventMode = 0;   // system value 6
} view;

// Runs as the idle task while RunComboBoxPopup is looping and overwrites the view at each look, so
// after the call a test reads the state last seen before the pop-up closed. With no pop-up in
// front the view stays as it was.
void LookAtPopUp() {
  WindowPtr front = FrontWindow();
  if (!front || front == view.under) return;
  view.seen = true;
  GetWindowBounds(front, kWindowContentRgn, &view.bounds);
  // The first control in the window's list is taken as the scroll bar; an empty list counts as no
  // bar shown.
  ControlHandle bar = reinterpret_cast<ControlHandle>(reinterpret_cast<WindowPeek>(front)->controlList.get());
  view.barShown = bar && IsControlVisible(bar);
  view.selectedLine = -1;
  // Samples column 2 at the middle height of each line. If no line has the highlight colour,
  // selectedLine keeps the -1 set just above, which is how a selection scrolled out of view shows
  // up.
  for (int line = 0; line * view.lineHeight < view.bounds.bottom - view.bounds.top; ++line)
    if ((macshim::PortPixel(front, 2, int16_t(line * view.lineHeight + view.lineHeight / 2)) & 0xFFFFFF) == view.highlight) {
      view.selectedLine = line;
      break;
    }
  view.eventMode = Shim_SystemValue(0, 6, 0);
}

class ComboPopUp : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    InitListControlGlobals();
    MacSetPort(window);
    FontInfo info;
    GetFontInfo(&info);
    RGBColor highlight, text;
    services::GetHighlightColors(&highlight, &text);
    // Reduces each 16-bit colour component to its high byte, giving the RRGGBB form that the
    // masked pixels have. The view must be filled before the idle task is installed, since
    // LookAtPopUp steps by its line height.
    view = PopUpView{window, info.ascent + info.descent + info.leading,
                     UInt32(highlight.red >> 8) << 16 | UInt32(highlight.green >> 8) << 8 | (highlight.blue >> 8)};
    macshim::SetIdleTask(macshim::IdleTask{LookAtPopUp, nullptr});
  }
  void TearDown() override {
    // The idle task goes first, so that it cannot look at windows while the fixture is being taken
    // down.
    macshim::SetIdleTask(macshim::IdleTask{});
    if (menu) DisposeMenu(menu);
    ToolboxWindowTest::TearDown();
  }
  // Overwrites the menu handle without disposing of an earlier menu; a test that makes several
  // must dispose of each before the next.
  void MakeMenu(int items) {
    menu = NewMenu(300, reinterpret_cast<const unsigned char*>("\x05" "Combo"));
    for (int i = 1; i <= items; ++i) {
      // Builds a Pascal string: the length byte is 6 for "Item 1" to "Item 9" and 7 from "Item
      // 10", which holds up to 99 items.
      const std::string item = std::string(1, char(6 + (i >= 10))) + "Item " + std::to_string(i);
      MacAppendMenu(menu, reinterpret_cast<const unsigned char*>(item.c_str()));
    }
  }
  // The pop-up opens below the box at global (121, 141); a point of its line `line` in global coordinates.
  Point Line(int line) const { return Point{int16_t(141 + line * view.lineHeight + view.lineHeight / 2), 160}; }
  // Makes one script line, such as "3 down 5 5", with h written before v although Point stores v
  // first.
  static std::string At(const char* what, int ticks, Point p) {
    return std::to_string(ticks) + " " + what + " " + std::to_string(p.h) + " " + std::to_string(p.v) + "\n";
  }
  // From the mouse up outside the pop-up, with no event waiting.
  uint16_t Run(uint16_t current, const std::string& script) {
    // Clears what an earlier run in the same test left behind, since a held button or a waiting
    // click could end the new pop-up at once.
    macshim::ReleaseButton();
    macshim::MoveMouseTo(Point{5, 5});
    FlushEvents(everyEvent, 0);
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(script, &error)) << error;
    return RunComboBoxPopup(menu, &box, current);
  }

  test::VirtualEventClock clock{1000};
  MenuRef menu = nullptr;
  // Globally the box spans 120 to 240 across and ends at 140 below. The pop-up's content starts
  // one pixel lower, at 141, and is one pixel narrower on both sides, 121 to 239.
  const Rect box{20, 20, 40, 140};  // local to the window at global (100, 100)
};

TEST_F(ComboPopUp, SizeAndScrollBarFollowTheItems) {
  struct Case {
    int items, lines;
    // Eight items still fit without a bar; with 20 the height stays at eight lines and the bar
    // appears.
    bool bar;
  } cases[] = {{5, 5, false}, {8, 8, false}, {20, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items");
    if (menu) DisposeMenu(menu);
    MakeMenu(c.items);
    // Cleared so that the assertion below proves this run's pop-up was seen, not the previous
    // case's.
    view.seen = false;
    EXPECT_EQ(Run(1, At("down", 3, Point{5, 5})), 0) << "a click outside chooses nothing";
    ASSERT_TRUE(view.seen);
    EXPECT_EQ(view.bounds.top, 141) << "just below the box";
    EXPECT_EQ(view.bounds.left, 121);
    EXPECT_EQ(view.bounds.right, 239);
    EXPECT_EQ(view.bounds.bottom - view.bounds.top, c.lines * view.lineHeight);
    EXPECT_EQ(view.barShown, c.bar);
    EXPECT_EQ(view.eventMode, 1) << "the fast event mode in the loop";
    EXPECT_EQ(Shim_SystemValue(0, 6, 0), 64) << "the normal event mode after it";
    EXPECT_EQ(Shim_SystemValue(0, 87, 0), 16);
    EXPECT_EQ(macshim::WindowCount(), 1) << "the pop-up is gone";
  }
  EXPECT_EQ(RunComboBoxPopup(nullptr, &box, 1), 0) << "no menu";
}

TEST_F(ComboPopUp, TheCurrentItemIsSelectedAndInView) {
  MakeMenu(20);
  Run(3, At("down", 3, Point{5, 5}));
  EXPECT_EQ(view.selectedLine, 2);
  Run(15, At("down", 3, Point{5, 5}));
  EXPECT_EQ(view.selectedLine, 2) << "items 13-20 show: the last page";
}

TEST_F(ComboPopUp, HoveringSelectsAndAClickChoosesTheHoveredItem) {
  MakeMenu(6);
  EXPECT_EQ(Run(1, At("move", 3, Line(3)) + "4 move 5 5\n"), 0) << "the script ends: nothing chosen";
  EXPECT_EQ(view.selectedLine, 3) << "hovering selected line 3";
  EXPECT_EQ(Run(1, At("move", 3, Line(4)) + At("down", 3, Line(4))), 5);
  EXPECT_EQ(Run(6, At("down", 3, Line(1))), 2) << "a click without hovering chooses where it is";
  EXPECT_EQ(Shim_SystemValue(0, 6, 0), 64);
}

TEST_F(ComboPopUp, ArrowKeysScrollWithoutChangingTheSelection) {
  MakeMenu(20);
  const uint16_t chosen = Run(1, "2 key down\n2 key down\n2 key down\n2 key up\n" + At("move", 30, Point{5, 5}) +
                                     At("down", 2, Line(0)));
  EXPECT_EQ(chosen, 3) << "two rows down, the click on the first line shown";
  EXPECT_EQ(view.selectedLine, -1) << "item 1, selected, scrolled out of view";
}

TEST_F(ComboPopUp, ThePopUpFollowsTheWindowAndPutsTheSystemValueBack) {
  MakeMenu(3);
  // A first argument of 1 stores a system value and 0 reads it; the 5 stored here must still be
  // there after the pop-up has run.
  Shim_SystemValue(1, 31, 5);
  Run(1, At("down", 3, Point{5, 5}));
  EXPECT_EQ(view.bounds.top, 141);
  EXPECT_EQ(Shim_SystemValue(0, 31, 0), 5);
  // The new place gives 120 + 40 + 1 = 161 for the top and 150 + 20 + 1 = 171 for the left.
  MacMoveWindow(window, 150, 120, false);
  Run(1, At("down", 3, Point{5, 5}));
  EXPECT_EQ(view.bounds.top, 161);
  EXPECT_EQ(view.bounds.left, 171);
}

}  // namespace
