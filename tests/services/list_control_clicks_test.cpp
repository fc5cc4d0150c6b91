// The list control under the scripted mouse on the virtual clock: what clicks select in each mode,
// a click below the last row, dragging out of the view, the scroll bar's repeating parts and the option
// key, and the rows as they are drawn.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/textedit/TextEdit.h"
#include "services/list_control_fixture.h"
#include "services/system_information.h"
#include "support/event_input.h"

namespace {

const Rect kView{10, 10, 110, 210};  // 10 rows of 10 pixels; the scroll bar at h 194-210
constexpr int16_t kRows = 30;

// A list of 30 rows, "row 0" to "row 29", ten of them in view. Drawing is off in a new list and is
// turned on only once the rows are filled in.
class ListClicks : public test::ListControlTest {
 protected:
  ListClicks() : ListControlTest(kView) {}
  void SetUp() override {
    ListControlTest::SetUp();
    InsertListRows(kRows, 0, list);
    for (int row = 0; row < kRows; ++row) {
      const std::string text = "row " + std::to_string(row);
      SetListCell(text.data(), int16_t(text.size()), Point{int16_t(row), 0}, list);
    }
    SetListDrawing(1, list);
  }

  ControlHandle Bar() const { return reinterpret_cast<ControlHandle>(Record().scrollBar.get()); }
  // The middle of a row's line of the view as it scrolls now.
  Point RowPoint(int row) const {
    // With row 0 at the top, row 2 is at v 10 + 20 + 5 = 35. The point depends on the scroll
    // position, so it has to be worked out again after a scroll.
    return Point{int16_t(kView.top + 10 * (row - Record().firstVisibleRow) + 5), 60};
  }
  // The application took a mouse-down at `local`; the input script plays the rest.
  int16_t Click(Point local, uint16_t modifiers = 0, const std::string& script = "1 up\n") {
    macshim::MoveMouseTo(Global(local));
    macshim::PressButton();
    // The press queued a mouse-down that the application is supposed to have taken already, so it
    // is removed before the control starts to follow the mouse.
    FlushEvents(mDownMask, 0);
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(script, &error)) << error;
    const int16_t answer = ClickListControl(local, modifiers, list);
    macshim::AdvanceVirtualTicks(60);  // clicks well apart
    return answer;
  }
  // A script line holds the ticks to wait after the line before it, then the action. The point is
  // global and written h first, although a Point is built v first.
  std::string MoveTo(Point local, int ticks) const {
    const Point g = Global(local);
    return std::to_string(ticks) + " move " + std::to_string(g.h) + " " + std::to_string(g.v) + "\n";
  }
  std::set<int> Selected() const {
    std::set<int> rows;
    // With 1 as its first argument GetListSelection moves the cell to the next selected row,
    // starting with the cell itself; the step after each find keeps it from finding the same row
    // again.
    for (Point cell{0, 0}; GetListSelection(1, &cell, list); ++cell.v) rows.insert(cell.v);
    return rows;
  }

  // As a member, the virtual clock is there before SetUp runs and lasts until after TearDown.
  test::VirtualEventClock clock{500};
};

// Ranges are measured from the anchor, not from the old selection: with the anchor at 2, a
// shift-click on 5 gives 2 to 5, and one on 0 then gives 0 to 2 and drops the rest. Row 9,
// selected without a click, goes with the first plain click.
TEST_F(ListClicks, ShiftExtendsFromTheLastClickAndClearsTheRest) {
  SelectListRow(1, Point{9, 0}, list);
  EXPECT_EQ(Click(RowPoint(2)), 0);
  EXPECT_EQ(Selected(), (std::set<int>{2}));
  EXPECT_EQ(Click(RowPoint(5), shiftKey), 0);
  EXPECT_EQ(Selected(), (std::set<int>{2, 3, 4, 5}));
  EXPECT_EQ(Record().anchorRow, 2) << "a shift-click keeps the anchor";
  Click(RowPoint(0), shiftKey);
  EXPECT_EQ(Selected(), (std::set<int>{0, 1, 2}));
  // A double click answers 0 as well.
  macshim::MoveMouseTo(Global(RowPoint(7)));
  macshim::PressButton();
  std::string error;
  ASSERT_TRUE(macshim::SetInputScript("1 up\n2 down\n1 up\n", &error)) << error;
  EXPECT_EQ(ClickListControl(RowPoint(7), 0, list), 0);
  // The script's second press may still be queued; the next call stands for a press already taken.
  FlushEvents(mDownMask, 0);
  EXPECT_EQ(ClickListControl(RowPoint(7), 0, list), 0);
  EXPECT_EQ(Selected(), (std::set<int>{7}));
}

TEST_F(ListClicks, FlagsAndModifiersChooseTheMode) {
  struct Press {
    int row;
    uint16_t modifiers;
    // -1 is a click in place; another value is the row the mouse is dragged to before the release.
    int dragTo = -1;
  };
  // Each case starts with no row selected. The first goes {1}, {1, 3}, {1, 3, 4} and, with row 1
  // flipped off, {3, 4}. In the last, the press flips row 2 and the drag rows 3 and 4, while row 0
  // keeps its bit.
  struct Case {
    const char* what;
    uint8_t flags;
    std::vector<Press> presses;
    std::set<int> selected;
  } cases[] = {
      {"command toggles", 0, {{1, 0}, {3, cmdKey}, {4, cmdKey}, {1, cmdKey}}, {3, 4}},
      {"0x20: command is a plain click", 0x20, {{1, 0}, {3, cmdKey}}, {3}},
      {"0x80: shift is a plain click", 0x80, {{1, 0}, {3, shiftKey}}, {3}},
      {"0x80 over command", 0x80, {{1, 0}, {3, cmdKey}}, {3}},
      {"a plain drag moves the one row", 0, {{2, 0, 5}}, {5}},
      {"0x7C: a plain drag extends from the clicked row", 0x7C, {{8, 0}, {2, 0, 5}}, {2, 3, 4, 5}},
      {"a command drag flips each row it enters", 0, {{0, 0}, {2, cmdKey, 4}}, {0, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int row = 0; row < kRows; ++row) SelectListRow(0, Point{int16_t(row), 0}, list);
    Record().selectionFlags = int8_t(c.flags);
    for (const Press& p : c.presses) {
      std::string script = "1 up\n";
      if (p.dragTo >= 0) {
        script.clear();
        // Moves one row at a time so that each row on the way is entered: a drag from 2 to 5
        // visits 3, 4 and 5. dragTo must differ from row, or the loop would step away from it and
        // not meet its end.
        for (int row = p.row + (p.dragTo > p.row ? 1 : -1);; row += p.dragTo > p.row ? 1 : -1) {
          script += MoveTo(RowPoint(row), 2);
          if (row == p.dragTo) break;
        }
        script += "1 up\n";
      }
      Click(RowPoint(p.row), p.modifiers, script);
    }
    EXPECT_EQ(Selected(), c.selected);
  }
}

TEST_F(ListClicks, AClickLoopFollowsOneTurnAndRowsOfNoHeightTakeNoClick) {
  Record().clickLoop = 1;
  Click(RowPoint(2), 0, MoveTo(RowPoint(5), 2) + "1 up\n");
  EXPECT_EQ(Selected(), (std::set<int>{2}));
  Record().clickLoop = 0;
  // Row 2 is still selected from the click before, so the empty selection below shows that this
  // click cleared it without choosing another row.
  Record().rowHeight = 0;
  EXPECT_EQ(Click(RowPoint(4), 0, MoveTo(Point{-20, 60}, 2) + "5 up\n"), 0);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Record().firstVisibleRow, 0);
}

// A point below the last row is on no row: nothing is selected or flipped, and the index is as it was.
TEST_F(ListClicks, AClickBelowTheLastRowChangesNothing) {
  DeleteListRows(int16_t(kRows - 3), 3, list);
  ASSERT_EQ(Record().rowCount, 3);
  const Point below = RowPoint(6);
  ASSERT_EQ(services::ListRowAt(list, below), -1);
  const std::vector<uint32_t> before = Words();
  EXPECT_EQ(Click(below), 0);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Words(), before);
  SelectListRow(1, Point{1, 0}, list);
  for (uint16_t modifiers : {uint16_t(cmdKey), uint16_t(shiftKey)}) {
    // The anchor is set anew for each modifier. Command flips nothing and row 1 stays; shift then
    // extends from 1 to 2.
    Record().anchorRow = 1;
    Click(below, modifiers);
  }
  EXPECT_EQ(Selected(), (std::set<int>{1, 2})) << "shift below the rows extends to the last row";
  // Five words of 4 bytes: the text handle, three row offsets and the end offset.
  EXPECT_EQ(GetHandleSize(Record().cellData.get()), 4 * 5);
  EXPECT_EQ(Words()[4], before[4]) << "the end offset";
}

// Dragging above the view extends the range to the first visible row and scrolls up a row when the
// mouse leaves the view (tick 15 here) and every 3 ticks after, while it stays out.
TEST_F(ListClicks, DraggingAboveTheViewScrollsEveryThreeTicks) {
  ScrollListPart(list, kListPageDown);
  ASSERT_EQ(Record().firstVisibleRow, 10);
  Record().selectionFlags = 0x7C;
  const Point above{int16_t(kView.top - 5), 60};
  struct Case {
    int releaseTick;
    // The scroll at tick 15 takes the first row from 10 to 9, and those at 18, 21 and 24 take it
    // to 8, 7 and 6. A release at 17 therefore still finds 9, and one at 20 finds 8.
    int first;
  } cases[] = {{16, 9}, {17, 9}, {18, 8}, {20, 8}, {21, 7}, {24, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("released at tick " + std::to_string(c.releaseTick));
    Record().firstVisibleRow = 10;
    SetListViewHeight(0, 100, list);
    Click(RowPoint(14), 0, MoveTo(above, 15) + std::to_string(c.releaseTick - 15) + " up\n");
    EXPECT_EQ(Record().firstVisibleRow, c.first);
    std::set<int> range;
    for (int row = c.first; row <= 14; ++row) range.insert(row);
    EXPECT_EQ(Selected(), range);
  }
}

// Holding an arrow scrolls at the press's tick 15, then every 3 ticks; one more scroll follows the release.
TEST_F(ListClicks, HoldingAnArrowRepeatsAfterFifteenTicks) {
  const Point downArrow{int16_t(kView.bottom - 5), 202};
  ASSERT_EQ(TestControl(Bar(), downArrow), kListDownArrow);
  struct Case {
    int heldTicks;
    // Released at tick 1 or 14, only the scroll after the release happens. Held 19 ticks, the
    // scrolls at 15 and 18 and the one after the release make 3.
    int first;
  } cases[] = {{1, 1}, {14, 1}, {16, 2}, {19, 3}, {22, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("held " + std::to_string(c.heldTicks) + " ticks");
    ScrollListPart(list, kListPageUp);
    ScrollListPart(list, kListPageUp);
    ASSERT_EQ(Record().firstVisibleRow, 0);
    Click(downArrow, 0, std::to_string(c.heldTicks) + " up\n");
    EXPECT_EQ(Record().firstVisibleRow, c.first);
    EXPECT_EQ(GetControlValue(Bar()), c.first);
  }
}

TEST_F(ListClicks, OptionTurnsPagesIntoTheThumbAndArrowsIntoPages) {
  const Point lowInTrack{int16_t(kView.bottom - 20), 202};
  ASSERT_EQ(TestControl(Bar(), lowInTrack), kListPageDown);
  Click(lowInTrack);
  EXPECT_EQ(Record().firstVisibleRow, 10) << "a page";
  ScrollListPart(list, kListPageUp);
  Click(lowInTrack, optionKey);
  // The mouse is at v 90 of a bar from 10 to 110, so the jump must go well beyond one page. The
  // exact row is left open, but it has to match the bar's value.
  EXPECT_GT(Record().firstVisibleRow, 15) << "the thumb went to the mouse";
  EXPECT_EQ(Record().firstVisibleRow, GetControlValue(Bar()));
  // Three pages of 10 rows are enough to return to row 0 from wherever the thumb went.
  ScrollListPart(list, kListPageUp);
  ScrollListPart(list, kListPageUp);
  ScrollListPart(list, kListPageUp);
  Click(Point{int16_t(kView.bottom - 5), 202}, optionKey);
  EXPECT_EQ(Record().firstVisibleRow, 10) << "the down arrow pages";
}

// Keeps the high byte of each 16-bit component: red 0xFFFF, green 0x8000 and blue 0 give 0xFF8000.
UInt32 PixelOf(const RGBColor& c) { return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8); }

TEST_F(ListClicks, RowsAreDrawnInTheHighlightColours) {
  RGBColor highlight, highlightText;
  services::GetHighlightColors(&highlight, &highlightText);
  DeleteListRows(int16_t(kRows - 6), 6, list);
  SelectListRow(1, Point{3, 0}, list);
  MacSetPort(window);
  ForeColor(blackColor);
  // The view is blackened first, so that the white pixels checked below must come from the update.
  PaintRect(&kView);
  UpdateListControl(nullptr, list);
  const auto at = [&](int h, int v) { return macshim::PortPixel(window, int16_t(h), int16_t(v)) & 0xFFFFFF; };
  EXPECT_EQ(at(180, 45), PixelOf(highlight)) << "row 3, selected";
  EXPECT_EQ(at(180, 55), 0xFFFFFFu) << "row 4";
  EXPECT_EQ(at(180, 95), 0xFFFFFFu) << "row 8 is past the last: an empty row";
  EXPECT_EQ(at(11, 55), 0xFFFFFFu) << "the text is inset";
  EXPECT_GT(DarkPixels(Rect{50, 12, 60, 100}), 5) << "row 4's text";
  int textPixels = 0;
  for (int v = 40; v < 50; ++v)
    for (int h = 12; h < 100; ++h) textPixels += at(h, v) == PixelOf(highlightText);
  EXPECT_GT(textPixels, 5) << "row 3's text in the highlight-text colour";
  // Each row's text is what a text box draws there: a short one, and one that wraps.
  const std::string wide = "row 5 holds a text far wider than the row it is drawn in";
  SetListCell(wide.data(), int16_t(wide.size()), Point{5, 0}, list);
  UpdateListControl(nullptr, list);
  for (const auto& [row, text] : {std::pair<int, std::string>{4, "row 4"}, {5, wide}}) {
    SCOPED_TRACE(text);
    // The text box is inset by 2 pixels: from the view's left edge at 10 to 12, and from the
    // scroll bar at 194 to 192.
    const Rect box{int16_t(10 + 10 * row), 12, int16_t(20 + 10 * row), 192};
    std::vector<UInt32> drawn;
    for (int v = box.top; v < box.bottom; ++v)
      for (int h = box.left; h < box.right; ++h) drawn.push_back(at(h, v));
    // The control's pixels are saved by now; blackening the box keeps them from passing as the
    // text box's own drawing.
    ForeColor(blackColor);
    PaintRect(&box);
    TETextBox(text.data(), SInt32(text.size()), &box, teJustLeft);
    size_t i = 0;
    for (int v = box.top; v < box.bottom; ++v)
      for (int h = box.left; h < box.right; ++h) ASSERT_EQ(at(h, v), drawn[i++]) << h << ", " << v;
  }
  // Selecting draws the row at once; with drawing off nothing is drawn.
  SelectListRow(1, Point{4, 0}, list);
  EXPECT_EQ(at(180, 55), PixelOf(highlight));
  SetListDrawing(0, list);
  SelectListRow(0, Point{4, 0}, list);
  UpdateListControl(nullptr, list);
  // Row 4 is no longer selected, but its old highlight stays on the screen because drawing is off.
  EXPECT_EQ(at(180, 55), PixelOf(highlight));
}

}  // namespace
