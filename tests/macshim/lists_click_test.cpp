// LClick with the scripted mouse: the selection each kind of click makes under the selection flags and
// modifiers, double-clicks by time and cell, dragging out of the view, clicks in the scroll bars, and
// the click loop.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/events/Events.h"
#include "macshim/lists/Lists.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

constexpr SInt16 kRowHeight = 20, kColumnWidth = 50;
const Rect kView{10, 10, 110, 110};  // 5 rows of 2 columns

using Cells = std::set<std::pair<int, int>>;  // (row, column)

// Gives each test a fresh list of 8 rows by 2 columns with "cell" in every cell, so clicks land on
// cells that have data unless a test clears them.
class ListClick : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    list = MakeList(8, 2);
  }

  // Rect and Point put the vertical value first, so the cell size is 20 high by 50 wide. The last
  // two flags ask LNew for a vertical scroll bar and no horizontal one.
  ListHandle MakeList(SInt16 rows, SInt16 columns) {
    const ListBounds bounds{0, 0, rows, columns};
    ListHandle made = LNew(&kView, &bounds, Point{kRowHeight, kColumnWidth}, 0, window, true, false, false, true);
    for (SInt16 v = 0; v < rows; ++v)
      for (SInt16 h = 0; h < columns; ++h) LSetCell("cell", 4, Cell{v, h}, made);
    return made;
  }
  // The middle of a cell as it shows now.
  Point At(int row, int column) const {
    // LRect answers for the current scroll position, so call this just before the click and not
    // before a scroll. In an unscrolled list, row 2 of column 0 spans 50 to 70 down and 10 to 60
    // across, which gives the point (60, 35).
    Rect r;
    LRect(&r, Cell{SInt16(row), SInt16(column)}, list);
    return Point{SInt16((r.top + r.bottom) / 2), SInt16((r.left + r.right) / 2)};
  }
  // The application took a mouse-down at `local`; the input script plays the rest (by default the button
  // goes up a tick later).
  Boolean Click(Point local, EventModifiers modifiers = 0, const std::string& script = "1 up\n") {
    macshim::MoveMouseTo(Global(local));
    macshim::PressButton();
    // Pressing the button may leave a mouse-down in the queue. LClick expects the application to
    // have taken that event already, so it is removed before the script starts.
    FlushEvents(mDownMask, 0);
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(script, &error)) << error;
    return LClick(local, modifiers, list);
  }
  // A script that drags to `local` and lets go there after `ticks` more ticks.
  std::string DragTo(Point local, int ticks = 1) const {
    // The script wants global coordinates with the horizontal one first, the reverse of the field
    // order in Point. The two lines run one after the other, so `ticks` is how long the mouse
    // rests at the target before the button goes up.
    const Point g = Global(local);
    return "1 move " + std::to_string(g.h) + " " + std::to_string(g.v) + "\n" + std::to_string(ticks) + " up\n";
  }
  // LGetSelect searches from `c` onward and leaves the cell it found there. LNextCell then steps
  // past it; without that step the same cell would be found forever. The loop ends when there is
  // no next cell or no further selected one.
  Cells Selected() const {
    Cells out;
    Cell c{0, 0};
    while (LGetSelect(true, &c, list)) {
      out.insert({c.v, c.h});
      if (!LNextCell(true, true, &c, list)) break;
    }
    return out;
  }

  test::VirtualEventClock clock{500};
  // At, Click and Selected all work on this handle, so a test that makes another list must store
  // it here.
  ListHandle list = nullptr;
};

// ---- What each click selects ----------------------------------------------------------------------------------

struct Press {
  int row, column;
  EventModifiers modifiers;
  // A negative row means no drag, and the column is then ignored.
  int dragRow = -1, dragColumn = 0;  // where the mouse goes before the button is let go
};
struct SelectionCase {
  const char* what;
  SInt8 flags;
  // These cells are selected directly with LSetSelect, not by clicking.
  Cells before;
  std::vector<Press> presses;
  Cells after;
};

TEST_F(ListClick, EachKindOfClickMakesItsSelection) {
  // In the anchor case the click at (1,0) is the anchor. Shift at (3,0) adds rows 1 to 3 of column
  // 0, and shift at (0,1) adds rows 0 and 1 of both columns. Had the anchor moved to (3,0), cells
  // (2,1) and (3,1) would be selected too. In the lUseSense case, two command-clicks turn (0,0)
  // off and on again, making it the anchor while it stays selected.
  const SelectionCase cases[] = {
      {"a plain click selects the one cell", 0, {{0, 0}, {2, 1}}, {{1, 0, 0}}, {{1, 0}}},
      {"shift extends a rectangle from the last click", 0, {}, {{0, 0, 0}, {2, 1, shiftKey}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"the anchor stays through shift-clicks, which add", 0, {}, {{1, 0, 0}, {3, 0, shiftKey}, {0, 1, shiftKey}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {3, 0}}},
      {"shift keeps cells outside the range", 0, {{4, 1}}, {{1, 0, cmdKey}, {2, 0, shiftKey}},
       {{1, 0}, {2, 0}, {4, 1}}},
      {"command toggles", 0, {{1, 1}}, {{1, 1, cmdKey}, {3, 0, cmdKey}}, {{3, 0}}},
      {"lNoDisjoint: command is a plain click", lNoDisjoint, {{1, 1}}, {{3, 0, cmdKey}}, {{3, 0}}},
      {"lOnlyOne: shift is a plain click", lOnlyOne, {}, {{0, 0, 0}, {3, 0, shiftKey}}, {{3, 0}}},
      {"lNoExtend: shift starts anew", lNoExtend, {{4, 0}}, {{1, 0, 0}, {3, 0, shiftKey}}, {{3, 0}}},
      {"lUseSense: shift from a selected cell deselects", lUseSense, {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
       {{0, 0, cmdKey}, {0, 0, cmdKey}, {2, 0, shiftKey}}, {{3, 0}}},
      {"a plain drag moves the one cell", 0, {}, {{0, 0, 0, 2, 0}}, {{2, 0}}},
      {"lExtendDrag: a plain drag selects the rectangle", lExtendDrag, {{4, 1}}, {{0, 0, 0, 2, 1}},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}},
      {"lNoRect: a shift-drag takes only the cells passed over", lNoRect, {}, {{0, 0, 0}, {0, 1, shiftKey, 2, 1}},
       {{0, 0}, {0, 1}, {2, 1}}},
  };
  for (const SelectionCase& k : cases) {
    SCOPED_TRACE(k.what);
    // A new list per case keeps the anchor, selection and flags of one case out of the next.
    LDispose(list);
    list = MakeList(8, 2);
    SetListSelectionFlags(list, UInt8(k.flags));
    for (auto [row, column] : k.before) LSetSelect(true, Cell{SInt16(row), SInt16(column)}, list);
    for (const Press& p : k.presses) {
      macshim::AdvanceVirtualTicks(100);  // well apart: no double-clicks here
      Click(At(p.row, p.column), p.modifiers, p.dragRow < 0 ? "1 up\n" : DragTo(At(p.dragRow, p.dragColumn)));
    }
    EXPECT_EQ(Selected(), k.after);
  }
}

TEST_F(ListClick, EmptyCellsAndEmptySpace) {
  LClrCell(Cell{1, 0}, list);
  SetListSelectionFlags(list, UInt8(lNoNilHilite));
  Click(At(1, 0));
  EXPECT_TRUE(Selected().empty()) << "lNoNilHilite: a cell without data is never selected";

  LDelRow(5, 3, list);  // three rows left; the view shows space below them
  // Something has to be selected first, or the check after the click would pass even if the click
  // did nothing.
  LSetSelect(true, Cell{0, 0}, list);
  // The point is at 95 down, in the fifth row's place, while the last remaining row ends at 70.
  Click(Point{SInt16(kView.top + 4 * kRowHeight + 5), SInt16(kView.left + 5)});
  EXPECT_TRUE(Selected().empty()) << "a click below the last row deselects";
  EXPECT_FALSE(Click(Point{SInt16(kView.top - 5), SInt16(kView.left + 5)})) << "outside the view";
}

// ---- Double-clicks ----------------------------------------------------------------------------------------------

TEST_F(ListClick, DoubleClickIsTheSecondClickInTheSameCellInTime) {
  // The rows at 30 and 31 ticks pin the limit from both sides: 30 still counts as a double-click
  // and 31 does not.
  struct Case {
    const char* what;
    int firstRow, secondRow;
    UInt32 gap;  // ticks between the first click's end and the second
    bool doubleClick;
  } cases[] = {
      {"same cell, soon", 2, 2, 5, true},
      {"same cell, at the limit", 2, 2, 30, true},
      {"same cell, too late", 2, 2, 31, false},
      {"another cell", 2, 3, 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_FALSE(Click(At(k.firstRow, 0))) << "a first click is single";
    macshim::AdvanceVirtualTicks(k.gap);
    EXPECT_EQ(bool(Click(At(k.secondRow, 0))), k.doubleClick);
    // Waits past the 30-tick limit, so the next case's first click cannot pair with this case's
    // second.
    macshim::AdvanceVirtualTicks(100);
  }
  // No time is added between these two clicks and both start in row 1, so what rules out a
  // double-click is that the first one ended in row 3.
  Click(At(1, 0), 0, DragTo(At(3, 0)));
  EXPECT_FALSE(Click(At(1, 0))) << "the first click ended in another cell";
}

// ---- Dragging out of the view, the scroll bars ------------------------------------------------------------------

TEST_F(ListClick, DraggingBelowTheViewScrollsWhenTheFlagsSaySo) {
  const Point below{SInt16(kView.bottom + 30), SInt16(kView.left + 5)};
  Click(At(0, 0), 0, DragTo(below, 2));
  const int top = (**list).visible.top;
  EXPECT_GT(top, 0) << "a row a turn while the mouse is out";
  // Five rows show, so the last one in view is the top row plus 4.
  EXPECT_EQ(Selected(), (Cells{{top + 4, 0}})) << "the cell at the view's edge";
  EXPECT_EQ(GetControlValue(GetListVerticalScrollBar(list)), top);

  // Scrolling stops at the first row, so -10 returns to the top however far the drag went.
  LScroll(0, -10, list);
  SetListFlags(list, 0);
  Click(At(0, 0), 0, DragTo(below, 2));
  EXPECT_EQ((**list).visible.top, 0) << "no autoscrolling";
  EXPECT_EQ(Selected(), (Cells{{4, 0}}));
}

TEST_F(ListClick, ScrollBarClicksScrollTheListAndAnswerFalse) {
  ControlHandle bar = GetListVerticalScrollBar(list);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetControlMaximum(bar), 3) << "8 rows, 5 shown";
  Rect place;
  GetControlBounds(bar, &place);
  const SInt16 h = SInt16(place.left + 8);
  const Point downArrow{SInt16(place.bottom - 8), h}, upArrow{SInt16(place.top + 8), h};
  EXPECT_FALSE(Click(downArrow));
  EXPECT_EQ((**list).visible.top, 1) << "a short click scrolls once";
  EXPECT_EQ(GetControlValue(bar), 1);
  Click(downArrow, 0, "10 up\n");
  EXPECT_EQ((**list).visible.top, 3) << "held: as far as the last page";
  Click(upArrow);
  EXPECT_EQ((**list).visible.top, 2);
  // Twenty pixels down is past the up arrow, in the page area. A page less one row is 4, and 2 - 4
  // is held at 0.
  const Point pageUp{SInt16(place.top + 20), h};
  Click(pageUp);
  EXPECT_EQ((**list).visible.top, 0) << "a page less one row, no farther than the top";
  EXPECT_TRUE(Selected().empty()) << "scrolling selects nothing";
}

// ---- The click loop -----------------------------------------------------------------------------------------------

int loopCalls = 0;
// Returning false ends the click, so the first two calls let it go on and the third stops it.
Boolean StopOnThirdTurn() { return ++loopCalls < 3; }
Boolean Unregistered() {
  ADD_FAILURE() << "an unregistered click loop was called";
  return false;
}

TEST_F(ListClick, ANativeClickLoopRunsEachTurnAndCanStopTheClick) {
  // Setting a loop on a list stores the pointer; registration is what allows it to be called, as
  // the second half of the test shows.
  macshim::RegisterListClickLoop(StopOnThirdTurn);
  SetListClickLoop(list, StopOnThirdTurn);
  Click(At(0, 0));
  macshim::AdvanceVirtualTicks(2);
  // The click above may have run the loop too, so the count starts again here. That click also
  // makes the next one a double-click candidate, so a false answer can be put down to the loop.
  loopCalls = 0;
  EXPECT_FALSE(Click(At(0, 0), 0, "10 up\n")) << "stopped: no double-click";
  EXPECT_EQ(loopCalls, 3);

  SetListClickLoop(list, Unregistered);
  EXPECT_EQ(GetListClickLoop(list), Unregistered) << "kept for the object code to read";
  Click(At(1, 0));
  EXPECT_EQ(Selected(), (Cells{{1, 0}}));
}

}  // namespace
