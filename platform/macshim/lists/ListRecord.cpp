// Lists as records: LNew and LDispose, the registry of live lists and of native procedures, the view's
// geometry (visible cells, scroll limits, the scroll bars' places and ranges), and the accessors.
#include <algorithm>
#include <vector>

#include "macshim/events/Events.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/lists/ListsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "win/trace.h"

namespace macshim::lists {
namespace {

// Find returns pointers into this vector, so a ListState pointer is good only until LNew adds an
// entry or LDispose erases one; code that calls a definition in between has to look the list up
// again.
std::vector<ListState> liveLists;
struct Definition {
  SInt16 id;
  ListDefProcPtr proc;
};
std::vector<Definition> definitions;
std::vector<uintptr_t> clickLoops;
std::vector<uintptr_t> searchProcs;
// Addresses already reported by TraceForeignProcedure. The match is by address alone, so one that
// was traced as a click loop is not traced again under another description until ResetListManager
// clears the vector.
std::vector<uintptr_t> tracedProcedures;
// Set once the window observer has been added, so that later calls of LNew don't add it again.
// ResetListManager leaves it set.
bool observing = false;

// A null result is no failure for the caller: a list whose state has no definition is drawn by
// TextDefinition.
ListDefProcPtr DefinitionFor(SInt16 id) {
  for (const Definition& d : definitions)
    if (d.id == id) return d.proc;
  return nullptr;
}

// A window going takes its controls with it: its lists keep their cells but lose their port and bars.
void WindowGoing(WindowPtr window) {
  for (ListState& state : liveLists) {
    ListRec& r = RecordOf(state.handle);
    if (r.port.get() != window) continue;
    // The port field keeps its old value, so this flag is what tells CanDraw and SendDefinition to
    // stay out of the port. From here on the definition hears nothing but the close message.
    state.portGone = true;
    // With the bars cleared, a later LDispose doesn't try to dispose of controls that went with
    // the window.
    r.vScroll = nullptr;
    r.hScroll = nullptr;
  }
}

// The bar lies just outside the view's right edge and overlaps it by a pixel above and below, so
// their frames meet: a view from 0 to 100 gives a bar from -1 to 101. A grow box needs room at the
// bottom only when there is no horizontal bar, because with both bars the corner between them is
// free already.
Rect VerticalBarRect(const ListRec& r, bool hasGrow, bool otherBar) {
  Rect bar{SInt16(r.rView.top - 1), r.rView.right, SInt16(r.rView.bottom + 1), SInt16(r.rView.right + kScrollBarWidth)};
  if (hasGrow && !otherBar) bar.bottom -= kScrollBarWidth - 1;
  return bar;
}
// The same layout turned on its side: the bar lies under the view, and gives up its right end to
// the grow box when there is no vertical bar.
Rect HorizontalBarRect(const ListRec& r, bool hasGrow, bool otherBar) {
  Rect bar{r.rView.bottom, SInt16(r.rView.left - 1), SInt16(r.rView.bottom + kScrollBarWidth), SInt16(r.rView.right + 1)};
  if (hasGrow && !otherBar) bar.right -= kScrollBarWidth - 1;
  return bar;
}

}  // namespace

// Looks a list up and, on the way, restores the fields the other code indexes cells by. The handle
// is compared before its record is read, so one that isn't in the registry gives null without
// being followed. Calling this again after a definition, a click loop or mouse tracking has run is
// how the callers notice that the list was disposed of meanwhile.
ListState* Find(ListHandle list) {
  if (!list) return nullptr;
  for (ListState& state : liveLists) {
    if (state.handle != list) continue;
    ListRec& r = RecordOf(list);
    // The state holds the authoritative bounds and cells handle, and the record has copies a
    // program can write over. maxIndex is twice the cell count: 4 rows of 3 columns give 24.
    const int cells = (state.bounds.bottom - state.bounds.top) * (state.bounds.right - state.bounds.left);
    if (!MacEqualRect(&r.dataBounds, &state.bounds) || r.cells.get() != reinterpret_cast<GuestPtr<char>*>(state.cells) ||
        r.maxIndex != 2 * cells) {
      Trace(TraceChannel::windows, "List Manager: list %08X had its data bounds, cells or maxIndex written over; "
            "put back", GuestAddress(list));
      r.dataBounds = state.bounds;
      r.cells = reinterpret_cast<GuestPtr<char>*>(state.cells);
      r.maxIndex = SInt16(2 * cells);
    }
    return &state;
  }
  return nullptr;
}

// The one way to change the bounds of a live list: state and record have to change together, or
// the next Find would take the new bounds for damage and put the old ones back. maxIndex comes
// last because it is counted from the record's new bounds. The list must be live, as the result of
// Find is used unchecked.
void SetBounds(ListHandle list, const ListBounds& bounds) {
  ListState* state = Find(list);
  state->bounds = bounds;
  RecordOf(list).dataBounds = bounds;
  RecordOf(list).maxIndex = SInt16(2 * CellCount(RecordOf(list)));
}

bool CanDraw(ListHandle list) {
  const ListState* state = Find(list);
  const ListRec& r = RecordOf(list);
  return state && !state->portGone && r.port && DrawingOn(r);
}

// Rows that fit whole, rounded down: a view 100 high with cells of 16 has 6. The minimum of 1 lets
// a view lower than one cell still scroll to the last row.
int FullRows(const ListRec& r) {
  const int height = r.rView.bottom - r.rView.top;
  return r.cellSize.v > 0 ? std::max(1, height / r.cellSize.v) : 1;
}
int FullColumns(const ListRec& r) {
  const int width = r.rView.right - r.rView.left;
  return r.cellSize.h > 0 ? std::max(1, width / r.cellSize.h) : 1;
}

// The furthest top left cell that still fills the view with whole cells. With rows 0 to 20 and 6
// full rows the limit is row 14; when all rows fit, it is the first row, which leaves nothing to
// scroll. It is never below the bounds' start, as the clamps in FixVisible and ScrollTo require.
Cell ScrollLimit(const ListRec& r) {
  return Cell{SInt16(std::max<int>(r.dataBounds.top, r.dataBounds.bottom - FullRows(r))),
              SInt16(std::max<int>(r.dataBounds.left, r.dataBounds.right - FullColumns(r)))};
}

// Recomputes the visible cells after a change of the view, the cell size, the bounds or the scroll
// position. The top left is pinned first, since the bottom right is counted from it.
void FixVisible(ListRec& r) {
  const Cell limit = ScrollLimit(r);
  r.visible.top = SInt16(std::clamp<int>(r.visible.top, r.dataBounds.top, limit.v));
  r.visible.left = SInt16(std::clamp<int>(r.visible.left, r.dataBounds.left, limit.h));
  const int height = std::max(0, r.rView.bottom - r.rView.top), width = std::max(0, r.rView.right - r.rView.left);
  const int cellHeight = std::max<int>(1, r.cellSize.v), cellWidth = std::max<int>(1, r.cellSize.h);
  // Partly shown rows count too, so this rounds up where FullRows rounds down: 100 high with cells
  // of 16 gives 7. Scrolled to row 14 of 20 the bottom becomes 21, past the data, so the drawing
  // loops also stop at dataBounds.
  r.visible.bottom = SInt16(std::min(32767, r.visible.top + (height + cellHeight - 1) / cellHeight));
  r.visible.right = SInt16(std::min(32767, r.visible.left + (width + cellWidth - 1) / cellWidth));
}

// The field is checked against the live controls, so a bar that has been disposed of counts as no
// bar.
ControlHandle VerticalBar(const ListRec& r) {
  ControlHandle bar = reinterpret_cast<ControlHandle>(r.vScroll.get());
  return IsLiveControl(bar) ? bar : nullptr;
}
ControlHandle HorizontalBar(const ListRec& r) {
  ControlHandle bar = reinterpret_cast<ControlHandle>(r.hScroll.get());
  return IsLiveControl(bar) ? bar : nullptr;
}

// Brings range, value and highlighting of the bars in line with the record. While drawing is off
// it does nothing, and LSetDrawingMode and SetListFlags call it when drawing comes back on, which
// makes up for all the changes in between.
void AdjustScrollBars(ListHandle list) {
  ListState* state = Find(list);
  if (!state || !DrawingOn(RecordOf(list))) return;
  const ListRec& r = RecordOf(list);
  const Cell limit = ScrollLimit(r);
  struct Axis {
    ControlHandle bar;
    SInt32 minimum, maximum, value;
  };
  // A bar's value is the first visible row or column itself, not an offset from the bounds' start,
  // so TrackScrollBar can pass it to ScrollTo as it is.
  const Axis axes[] = {{VerticalBar(r), r.dataBounds.top, limit.v, r.visible.top},
                       {HorizontalBar(r), r.dataBounds.left, limit.h, r.visible.left}};
  const UInt16 hilite = r.lActive ? 0 : kControlInactivePart;
  for (const Axis& axis : axes) {
    if (!axis.bar) continue;
    // The range goes in before the value, because the Control Manager pins a value to the range in
    // force: moving to row 14 while the maximum is still 0 would leave the bar at 0. Settings that
    // already match are left alone.
    if (GetControl32BitMinimum(axis.bar) != axis.minimum) SetControl32BitMinimum(axis.bar, axis.minimum);
    if (GetControl32BitMaximum(axis.bar) != axis.maximum) SetControl32BitMaximum(axis.bar, axis.maximum);
    if (GetControl32BitValue(axis.bar) != axis.value) SetControl32BitValue(axis.bar, axis.value);
    if (GetControlHilite(axis.bar) != hilite) HiliteControl(axis.bar, ControlPartCode(hilite));
    // The bars of a list made with drawing off start hidden. They are shown on the first pass with
    // drawing on, after their range and value are right.
    if (state->barsWaiting) ShowControl(axis.bar);
  }
  state->barsWaiting = false;
}

// Moves the bars to the edges of the current view, so rView must be set before the call. The list
// must be live. A bar already in place is neither moved nor sized.
void PlaceScrollBars(ListHandle list) {
  const ListRec& r = RecordOf(list);
  ControlHandle vertical = VerticalBar(r), horizontal = HorizontalBar(r);
  const bool grow = Find(list)->hasGrow;
  const struct {
    ControlHandle bar;
    Rect place;
  } bars[] = {{vertical, VerticalBarRect(r, grow, horizontal != nullptr)},
              {horizontal, HorizontalBarRect(r, grow, vertical != nullptr)}};
  for (const auto& b : bars) {
    if (!b.bar) continue;
    Rect now;
    GetControlBounds(b.bar, &now);
    if (MacEqualRect(&now, &b.place)) continue;
    MoveControl(b.bar, b.place.left, b.place.top);
    SizeControl(b.bar, SInt16(b.place.right - b.place.left), SInt16(b.place.bottom - b.place.top));
  }
}

// Gives the whole cell, which may lie partly or wholly outside the view; callers intersect it with
// rView. With the view's top at 50, cells 16 high and row 3 first, row 5 runs from 82 to 98 and
// row 1 starts at 18. A cell outside the data bounds gets an empty rectangle.
Rect CellRect(const ListRec& r, Cell c) {
  if (!InBounds(r, c)) return Rect{0, 0, 0, 0};
  const int top = r.rView.top + (c.v - r.visible.top) * r.cellSize.v;
  const int left = r.rView.left + (c.h - r.visible.left) * r.cellSize.h;
  // The products are computed as int and pinned to 16 bits, so a cell scrolled very far away stays
  // on its own side of the view instead of wrapping round into it.
  auto clip16 = [](int x) { return SInt16(std::clamp(x, -32768, 32767)); };
  return Rect{clip16(top), clip16(left), clip16(top + r.cellSize.v), clip16(left + r.cellSize.h)};
}

// Fills in the axes that were asked for as zero or less, each on its own. The record's port, view
// and data bounds must be set already, since the defaults come from them.
Point DefaultCellSize(ListHandle list, Point asked) {
  const ListRec& r = RecordOf(list);
  Point size = asked;
  if (size.v <= 0) {
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    // GetFontInfo measures the current port's font, so the list's port is made current for the
    // call and the caller's is put back after it.
    if (r.port) MacSetPort(r.port.get());
    FontInfo info{};
    GetFontInfo(&info);
    MacSetPort(saved.get());
    size.v = SInt16(std::max(1, info.ascent + info.descent + info.leading));
  }
  if (size.h <= 0) {
    const int width = r.rView.right - r.rView.left;
    // The columns share the view's width, rounded down: 200 across 3 columns gives 66. With no
    // columns a cell is as wide as the view.
    size.h = SInt16(std::max(1, Columns(r) > 0 ? width / Columns(r) : width));
  }
  return size;
}

// The record can hold any address as its click loop, so LClick calls one only if it was registered
// here.
bool IsNativeClickLoop(uintptr_t proc) {
  return std::find(clickLoops.begin(), clickLoops.end(), proc) != clickLoops.end();
}
bool IsNativeSearchProc(uintptr_t proc) {
  return std::find(searchProcs.begin(), searchProcs.end(), proc) != searchProcs.end();
}
void TraceForeignProcedure(const char* what, uintptr_t proc) {
  if (std::find(tracedProcedures.begin(), tracedProcedures.end(), proc) != tracedProcedures.end()) return;
  tracedProcedures.push_back(proc);
  Trace(TraceChannel::windows, "List Manager: %s %08llX is not a native procedure; not called", what,
        static_cast<unsigned long long>(proc));
}

namespace {

int scrollActions = 0;  // calls of ScrollAction, so a click too short for any still scrolls once

// The scroll bars' action while the mouse holds an arrow or a page part: one cell, or a page less one.
void ScrollAction(ControlHandle bar, ControlPartCode part) {
  // Counted before the part is looked at, so a call that scrolls nothing still tells
  // TrackScrollBar that the action ran.
  ++scrollActions;
  // The Control Manager passes the bar alone, so its list is found by comparing the bars of the
  // live lists.
  for (ListState& state : liveLists) {
    const ListRec& r = RecordOf(state.handle);
    const bool vertical = VerticalBar(r) == bar;
    if (!vertical && HorizontalBar(r) != bar) continue;
    // A page keeps one row or column of the old view in sight: with 6 full rows it moves 5. It is
    // at least 1, so a view with a single full row still moves.
    const int page = std::max(1, (vertical ? FullRows(r) : FullColumns(r)) - 1);
    int delta = 0;
    switch (part) {
      case kControlUpButtonPart: delta = -1; break;
      case kControlDownButtonPart: delta = 1; break;
      case kControlPageUpPart: delta = -page; break;
      case kControlPageDownPart: delta = page; break;
      default: return;
    }
    if (vertical) LScroll(0, SInt16(delta), state.handle);
    else LScroll(SInt16(delta), 0, state.handle);
    // Leaving at once matters: scrolling draws through the definition, which may dispose of a list
    // and so change the vector being walked.
    return;
  }
}

}  // namespace

// The indicator is dragged without an action, and the list follows once on release, from the value
// the bar ended with. Arrows and page parts scroll through ScrollAction while the button is held.
void TrackScrollBar(ListHandle list, ControlHandle bar, Point where) {
  const ControlPartCode part = TestControl(bar, where);
  if (part == kControlIndicatorPart) {
    // Released away from the indicator the drag doesn't count, and the list stays where it was.
    if (TrackControl(bar, where, nullptr) != kControlIndicatorPart || !Find(list)) return;
    const SInt32 value = GetControl32BitValue(bar);
    const ListRec& r = RecordOf(list);
    if (VerticalBar(r) == bar) ScrollTo(list, r.visible.left, SInt16(value));
    else ScrollTo(list, SInt16(value), r.visible.top);
    return;
  }
  scrollActions = 0;
  const ControlPartCode released = TrackControl(bar, where, ScrollAction);
  // A quick click on the down arrow may end before the action has run; the part returned by
  // TrackControl then scrolls one row here. Zero means the mouse was released outside the part,
  // and nothing scrolls.
  if (released && scrollActions == 0 && IsLiveControl(bar)) ScrollAction(bar, released);
}

}  // namespace macshim::lists

using namespace macshim;
using namespace macshim::lists;

// ---- Creation and disposal ----

ListHandle LNew(const Rect* rView, const ListBounds* dataBounds, Point cSize, SInt16 theProc, WindowRef theWindow,
                Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert) {
  if (!rView || !IsLiveWindow(theWindow)) return nullptr;
  if (!observing) {
    AddWindowDisposalObserver(WindowGoing);
    observing = true;
  }
  RegisterControlActionProc(ScrollAction);
  // No bounds make an empty list, and inverted ones collapse at their start (top 5, bottom 2
  // becomes bottom 5), so the cell count can't be negative.
  ListBounds bounds = dataBounds ? *dataBounds : ListBounds{0, 0, 0, 0};
  bounds.bottom = std::max(bounds.bottom, bounds.top);
  bounds.right = std::max(bounds.right, bounds.left);
  const int cells = (bounds.bottom - bounds.top) * (bounds.right - bounds.left);
  if (cells > kMaxCells) {
    Trace(TraceChannel::windows, "LNew: %d cells are more than a list holds (%d)", cells, kMaxCells);
    return nullptr;
  }
  // Three blocks make up a list: the record sized for its cells, the cells' bytes, empty at first,
  // and two bytes holding the definition's ID. If one can't be had, the others are given back and
  // LNew returns nil.
  Handle record = NewHandleClear(RecordSize(cells));
  Handle data = NewHandle(0);
  Handle definition = NewHandleClear(2);
  if (!record || !data || !definition) {
    if (record) DisposeHandle(record);
    if (data) DisposeHandle(data);
    if (definition) DisposeHandle(definition);
    return nullptr;
  }
  ListHandle list = reinterpret_cast<ListHandle>(record);
  ListDefProcPtr proc = theProc ? DefinitionFor(theProc) : nullptr;
  if (theProc && !proc)
    Trace(TraceChannel::windows, "LNew: no list definition %d is registered; the text definition draws", theProc);
  *reinterpret_cast<SInt16*>(definition->get()) = theProc;

  ListRec& r = RecordOf(list);
  r.rView = *rView;
  r.port = theWindow;
  r.dataBounds = bounds;
  // Just the top left corner counts here; FixVisible works out the rest once the cell size is
  // known.
  r.visible = Rect{bounds.top, bounds.left, bounds.top, bounds.left};
  r.lActive = true;
  r.listFlags = SInt8((scrollVert ? lDoVAutoscroll : 0) | (scrollHoriz ? lDoHAutoscroll : 0) |
                      (drawIt ? 0 : lDrawingModeOff));
  r.lastClick = Cell{-1, -1};
  r.listDefProc = reinterpret_cast<GuestPtr<char>*>(definition);
  r.cells = reinterpret_cast<GuestPtr<char>*>(data);
  r.maxIndex = SInt16(2 * cells);
  // The list has to be registered before the calls further down, because AdjustScrollBars and
  // SendDefinition go through Find and would do nothing for an unknown handle.
  liveLists.push_back(ListState{list, theProc, proc, hasGrow != 0, false, !drawIt, bounds, data, Cell{-1, -1}});
  RecordOf(list).cellSize = DefaultCellSize(list, cSize);

  static const unsigned char kNoTitle[] = {0};
  // Neither bar is in the record yet when the first is placed, so the rectangles are told directly
  // whether there will be two.
  const bool both = scrollVert && scrollHoriz;
  if (scrollVert) {
    const Rect place = VerticalBarRect(RecordOf(list), hasGrow, both);
    ControlHandle bar = NewControl(theWindow, &place, kNoTitle, drawIt, 0, 0, 0, scrollBarProc, 0);
    RecordOf(list).vScroll = reinterpret_cast<GuestPtr<ControlRecord>*>(bar);
  }
  if (scrollHoriz) {
    const Rect place = HorizontalBarRect(RecordOf(list), hasGrow, both);
    ControlHandle bar = NewControl(theWindow, &place, kNoTitle, drawIt, 0, 0, 0, scrollBarProc, 0);
    RecordOf(list).hScroll = reinterpret_cast<GuestPtr<ControlRecord>*>(bar);
  }
  FixVisible(RecordOf(list));
  AdjustScrollBars(list);
  // Comes last, so the definition sees a complete record with its port, cell size and bars. The
  // text definition sets the indent here; a value stored earlier would be overwritten.
  SendDefinition(list, lInitMsg);
  return list;
}

// The definition is told first, while the cells and the record still exist. The registry entry
// goes before the record's own handle is freed, so Find never meets an entry whose record is gone.
void LDispose(ListHandle lHandle) {
  if (!Find(lHandle)) return;
  SendDefinition(lHandle, lCloseMsg);
  ListState* state = Find(lHandle);  // the definition may have disposed of it itself
  if (!state) return;
  ListRec& r = RecordOf(lHandle);
  if (ControlHandle bar = VerticalBar(r)) DisposeControl(bar);
  if (ControlHandle bar = HorizontalBar(RecordOf(lHandle))) DisposeControl(bar);
  DisposeHandle(state->cells);
  Handle definition = reinterpret_cast<Handle>(RecordOf(lHandle).listDefProc.get());
  // This handle is read from the record, which a program can write to, so it is checked first; the
  // cells' handle comes from the state.
  if (IsValidHandle(definition)) DisposeHandle(definition);
  liveLists.erase(liveLists.begin() + (state - liveLists.data()));
  DisposeHandle(reinterpret_cast<Handle>(lHandle));
}

// ---- Accessors ----

namespace {
// The record of a live list, or nil.
ListRec* Live(ListHandle list) { return Find(list) ? &RecordOf(list) : nullptr; }
}  // namespace

// Like the other getters that fill in a caller's variable, this returns the pointer it was given
// and leaves the variable untouched when the list isn't live.
Rect* GetListViewBounds(ListHandle list, Rect* view) {
  if (ListRec* r = Live(list); r && view) *view = r->rView;
  return view;
}
CGrafPtr GetListPort(ListHandle list) {
  ListRec* r = Live(list);
  return r ? reinterpret_cast<CGrafPtr>(r->port.get()) : nullptr;
}
Point* GetListCellIndent(ListHandle list, Point* indent) {
  if (ListRec* r = Live(list); r && indent) *indent = r->indent;
  return indent;
}
Point* GetListCellSize(ListHandle list, Point* size) {
  if (ListRec* r = Live(list); r && size) *size = r->cellSize;
  return size;
}
ListBounds* GetListVisibleCells(ListHandle list, ListBounds* visible) {
  if (ListRec* r = Live(list); r && visible) *visible = r->visible;
  return visible;
}
ControlRef GetListVerticalScrollBar(ListHandle list) {
  ListRec* r = Live(list);
  return r ? VerticalBar(*r) : nullptr;
}
ControlRef GetListHorizontalScrollBar(ListHandle list) {
  ListRec* r = Live(list);
  return r ? HorizontalBar(*r) : nullptr;
}
Boolean GetListActive(ListHandle list) {
  ListRec* r = Live(list);
  return r && r->lActive;
}
SInt32 GetListClickTime(ListHandle list) {
  ListRec* r = Live(list);
  return r ? r->clikTime : 0;
}
Point* GetListClickLocation(ListHandle list, Point* click) {
  if (ListRec* r = Live(list); r && click) *click = r->clikLoc;
  return click;
}
Point* GetListMouseLocation(ListHandle list, Point* mouse) {
  if (ListRec* r = Live(list); r && mouse) *mouse = r->mouseLoc;
  return mouse;
}
ListClickLoopUPP GetListClickLoop(ListHandle list) {
  ListRec* r = Live(list);
  return r ? reinterpret_cast<ListClickLoopUPP>(static_cast<uintptr_t>(r->lClickLoop.bits())) : nullptr;
}
SInt32 GetListRefCon(ListHandle list) {
  ListRec* r = Live(list);
  return r ? r->refCon : 0;
}
Handle GetListUserHandle(ListHandle list) {
  ListRec* r = Live(list);
  return r ? reinterpret_cast<Handle>(r->userHandle.get()) : nullptr;
}
ListBounds* GetListDataBounds(ListHandle list, ListBounds* bounds) {
  if (ListRec* r = Live(list); r && bounds) *bounds = r->dataBounds;
  return bounds;
}
DataHandle GetListDataHandle(ListHandle list) {
  ListRec* r = Live(list);
  return r ? reinterpret_cast<Handle>(r->cells.get()) : nullptr;
}
OptionBits GetListFlags(ListHandle list) {
  ListRec* r = Live(list);
  // The flags are stored as a signed byte. Without the cast a byte of 0x80 would be sign-extended
  // and come back with all the higher bits set.
  return r ? UInt8(r->listFlags) : 0;
}
OptionBits GetListSelectionFlags(ListHandle list) {
  ListRec* r = Live(list);
  return r ? UInt8(r->selFlags) : 0;
}

// Unlike LSize, which marks the area for an update, this redraws the cells at once. The bars are
// placed from the new view before the visible cells and ranges are worked out again.
void SetListViewBounds(ListHandle list, const Rect* view) {
  if (!Live(list) || !view) return;
  RecordOf(list).rView = *view;
  PlaceScrollBars(list);
  FixVisible(RecordOf(list));
  AdjustScrollBars(list);
  if (CanDraw(list)) DrawCells(list, nullptr);
}
// Giving a list a port lets it draw again after its window has gone. Its bars were dropped in
// WindowGoing and are not made anew here.
void SetListPort(ListHandle list, CGrafPtr port) {
  ListState* state = Find(list);
  if (!state) return;
  RecordOf(list).port = reinterpret_cast<GrafPtr>(port);
  state->portGone = false;
}
void SetListCellIndent(ListHandle list, Point* indent) {
  if (ListRec* r = Live(list); r && indent) r->indent = *indent;
}
void SetListClickTime(ListHandle list, SInt32 time) {
  if (ListRec* r = Live(list)) r->clikTime = time;
}
void SetListClickLoop(ListHandle list, ListClickLoopUPP clickLoop) {
  if (ListRec* r = Live(list))
    r->lClickLoop = clickLoop;
}
// Sets both memories of a click: lastClick, which LClick compares for a double click, and the
// anchor, from which a shift-click extends. They differ after a shift-click, which moves lastClick
// but not the anchor.
void SetListLastClick(ListHandle list, Cell* lastClick) {
  ListState* state = Find(list);
  if (!state || !lastClick) return;
  RecordOf(list).lastClick = *lastClick;
  state->anchor = *lastClick;
}
void SetListRefCon(ListHandle list, SInt32 refCon) {
  if (ListRec* r = Live(list)) r->refCon = refCon;
}
void SetListUserHandle(ListHandle list, Handle userHandle) {
  if (ListRec* r = Live(list)) r->userHandle = reinterpret_cast<GuestPtr<char>*>(userHandle);
}
void SetListFlags(ListHandle list, OptionBits listFlags) {
  if (!Live(list)) return;
  const bool wasOn = DrawingOn(RecordOf(list));
  RecordOf(list).listFlags = SInt8(listFlags);
  // Turning drawing on this way has to catch up the bars just as LSetDrawingMode does.
  if (!wasOn && DrawingOn(RecordOf(list))) AdjustScrollBars(list);
}
void SetListSelectionFlags(ListHandle list, OptionBits selectionFlags) {
  if (ListRec* r = Live(list)) r->selFlags = SInt8(selectionFlags);
}

namespace macshim {

bool IsLiveList(ListHandle list) { return lists::Find(list) != nullptr; }

// The ID given to LNew, even when nothing was registered for it and the text definition draws.
SInt16 ListDefinitionID(ListHandle list) {
  const ListState* state = lists::Find(list);
  return state ? state->definitionID : 0;
}

// Replaces an earlier registration of the same ID; a null procedure just removes it. Lists keep
// the procedure LNew found for them, so a change affects only lists made afterwards.
void RegisterListDefinition(SInt16 resID, ListDefProcPtr proc) {
  auto& all = lists::definitions;
  all.erase(std::remove_if(all.begin(), all.end(), [resID](const Definition& d) { return d.id == resID; }),
            all.end());
  if (proc) all.push_back(Definition{resID, proc});
}

void RegisterListClickLoop(ListClickLoopProcPtr proc) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  if (proc && !lists::IsNativeClickLoop(bits)) lists::clickLoops.push_back(bits);
}

void RegisterListSearchProc(ListSearchProcPtr proc) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  if (proc && !lists::IsNativeSearchProc(bits)) lists::searchProcs.push_back(bits);
}

int CountLists() { return int(lists::liveLists.size()); }

// Each LDispose erases its entry, which is what ends the loop. Registered definitions, click loops
// and search procedures stay in force.
void ResetListManager() {
  while (!lists::liveLists.empty()) LDispose(lists::liveLists.back().handle);
  lists::tracedProcedures.clear();
}

}  // namespace macshim
