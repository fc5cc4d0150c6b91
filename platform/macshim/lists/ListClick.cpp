// LClick: a mouse-down in a list, followed until the button goes up.
//
// A click in a scroll bar is the Control Manager's to track, with the List Manager's action procedure
// scrolling the list. A click in the view works in one of three ways, chosen once at the mouse-down
// from the selection flags and the modifiers:
//   one cell  (a plain click, or any click with lOnlyOne): the cell under the mouse is the selection;
//   a range   (shift, or a plain click with lExtendDrag): the cells between the anchor and the cell under
//             the mouse take the range's sense (selected, or with lUseSense the opposite of the clicked
//             cell's state), every other cell keeps what it had at the mouse-down (nothing, with
//             lNoExtend or lExtendDrag); with lNoRect, only the cells the mouse passed over;
//   toggling  (command, unless lNoDisjoint): each cell the mouse enters takes the opposite of the
//             clicked cell's state.
// The anchor is the cell of the last click that was not a shift-click (or SetListLastClick's).
#include <algorithm>
#include <vector>

#include "macshim/lists/ListsInternal.h"
#include "macshim/osutils/OSUtils.h"

namespace macshim::lists {
namespace {

enum class Mode { OneCell, Range, Toggle };

struct Click {
  ListHandle list;
  Mode mode;
  Cell anchor;
  bool sense;
  bool passedOnly;
  std::vector<bool> before;  // the selection at the mouse-down, for a range
  std::vector<bool> passed;  // the cells the mouse passed over, for lNoRect
};

bool SameCell(Cell a, Cell b) { return a.v == b.v && a.h == b.h; }

// The cell under a point of the view; a point outside counts where it is pinned to the view's edge.
Cell CellUnder(const ListRec& r, Point p) {
  const int v = std::clamp<int>(p.v, r.rView.top, std::max<int>(r.rView.top, r.rView.bottom - 1));
  const int h = std::clamp<int>(p.h, r.rView.left, std::max<int>(r.rView.left, r.rView.right - 1));
  return Cell{SInt16(r.visible.top + (v - r.rView.top) / std::max<int>(1, r.cellSize.v)),
              SInt16(r.visible.left + (h - r.rView.left) / std::max<int>(1, r.cellSize.h))};
}

void Select(ListHandle list, int index, bool on) {
  const ListRec& r = RecordOf(list);
  if (on && (r.selFlags & lNoNilHilite) && LengthOf(r, index) == 0) on = false;
  if (SetSelectedBit(list, index, on)) HiliteCell(list, CellAt(RecordOf(list), index));
}

// The selection with the mouse over `cell`.
void Apply(Click& click, Cell cell) {
  const int count = CellCount(RecordOf(click.list));
  const int target = IndexOf(RecordOf(click.list), cell);
  switch (click.mode) {
    case Mode::OneCell:
      for (int i = 0; i < count && Find(click.list); ++i) Select(click.list, i, i == target);
      return;
    case Mode::Toggle:
      if (target >= 0) Select(click.list, target, click.sense);
      return;
    case Mode::Range: {
      const ListRec& r = RecordOf(click.list);
      const bool ranged = InBounds(r, click.anchor) && target >= 0;
      if (click.passedOnly && target >= 0) click.passed[target] = true;
      const SInt16 top = std::min(click.anchor.v, cell.v), bottom = std::max(click.anchor.v, cell.v);
      const SInt16 left = std::min(click.anchor.h, cell.h), right = std::max(click.anchor.h, cell.h);
      for (int i = 0; i < count && Find(click.list); ++i) {
        const Cell c = CellAt(RecordOf(click.list), i);
        const bool inside = click.passedOnly ? bool(click.passed[i])
                                             : ranged && c.v >= top && c.v <= bottom && c.h >= left && c.h <= right;
        Select(click.list, i, inside ? click.sense : bool(click.before[i]));
      }
      return;
    }
  }
}

// Dragging out of the view scrolls along the axes the list flags name, a cell a turn.
void AutoScroll(ListHandle list, Point mouse) {
  const ListRec& r = RecordOf(list);
  int dh = 0, dv = 0;
  if (r.listFlags & lDoVAutoscroll) dv = mouse.v < r.rView.top ? -1 : mouse.v >= r.rView.bottom ? 1 : 0;
  if (r.listFlags & lDoHAutoscroll) dh = mouse.h < r.rView.left ? -1 : mouse.h >= r.rView.right ? 1 : 0;
  if (dh || dv) LScroll(SInt16(dh), SInt16(dv), list);
}

// Runs the click loop when it is a native one: false when it asks to stop.
bool ClickLoopGoesOn(ListHandle list) {
  const uintptr_t loop = RecordOf(list).lClickLoop.bits();
  if (!loop) return true;
  if (!IsNativeClickLoop(loop)) {
    TraceForeignProcedure("the click loop", loop);
    return true;
  }
  return reinterpret_cast<ListClickLoopProcPtr>(loop)() != 0;
}

Click Begin(ListHandle list, ListState& state, Cell clicked, EventModifiers modifiers) {
  const ListRec& r = RecordOf(list);
  const SInt8 flags = r.selFlags;
  const int count = CellCount(r);
  const int index = IndexOf(r, clicked);
  const bool wasSelected = index >= 0 && IsSelected(r, index);
  Click click{list, Mode::OneCell, clicked, true, false, {}, {}};
  const bool shift = (modifiers & shiftKey) && !(flags & lOnlyOne);
  if (shift) {
    click.mode = Mode::Range;
    const bool extend = !(flags & lNoExtend) && InBounds(r, state.anchor);
    click.anchor = extend ? state.anchor : clicked;
    click.before.assign(size_t(count), false);
    if (!(flags & lNoExtend))
      for (int i = 0; i < count; ++i) click.before[size_t(i)] = IsSelected(r, i);
    click.sense = (flags & lUseSense) && index >= 0 ? !wasSelected : true;
    click.passedOnly = (flags & lNoRect) != 0;
    click.passed.assign(size_t(count), false);
  } else if ((modifiers & cmdKey) && !(flags & (lOnlyOne | lNoDisjoint))) {
    click.mode = Mode::Toggle;
    click.sense = !wasSelected;
  } else if ((flags & lExtendDrag) && !(flags & lOnlyOne)) {
    click.mode = Mode::Range;
    click.before.assign(size_t(count), false);
    click.passed.assign(size_t(count), false);
  }
  if (!shift) state.anchor = clicked;
  return click;
}

}  // namespace
}  // namespace macshim::lists

using namespace macshim;
using namespace macshim::lists;

Boolean LClick(Point pt, EventModifiers modifiers, ListHandle lHandle) {
  ListState* state = Find(lHandle);
  if (!state) return false;
  {
    const ListRec& r = RecordOf(lHandle);
    for (ControlHandle bar : {VerticalBar(r), HorizontalBar(r)})
      if (bar && TestControl(bar, pt)) {
        TrackScrollBar(lHandle, bar, pt);
        return false;
      }
    if (!MacPtInRect(pt, &r.rView)) return false;
  }
  ListRec& r = RecordOf(lHandle);
  const Cell clicked = CellUnder(r, pt);
  const bool doubleClick = InBounds(r, clicked) && SameCell(clicked, r.lastClick) &&
                           TickCount() - UInt32(r.clikTime) <= GetDblTime();
  r.clikLoc = pt;
  Click click = Begin(lHandle, *state, clicked, modifiers);
  Apply(click, clicked);

  Cell last = clicked;
  bool down = true, stopped = false;
  for (;;) {
    if (!Find(lHandle)) return false;
    if (!ClickLoopGoesOn(lHandle)) {
      stopped = true;
      break;
    }
    if (!Find(lHandle)) return false;
    const Point mouse = MouseInPort(RecordOf(lHandle).port.get());
    RecordOf(lHandle).mouseLoc = mouse;
    if (down) AutoScroll(lHandle, mouse);
    const Cell cell = CellUnder(RecordOf(lHandle), mouse);
    if (!SameCell(cell, last)) {
      Apply(click, cell);
      last = cell;
    }
    if (!down) break;
    down = StillTrackingMouse();
  }
  if (!Find(lHandle)) return false;
  RecordOf(lHandle).lastClick = last;
  RecordOf(lHandle).clikTime = SInt32(TickCount());
  return doubleClick && !stopped;
}
