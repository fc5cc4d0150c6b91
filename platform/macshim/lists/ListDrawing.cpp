// Drawing: the cells through the list's definition (the standard text definition or a registered native
// one), clipped to the cell within the view; scrolling the view's bits; updates, activation, the
// drawing mode, and the view's and cells' sizes.
//
// Every drawing call sets the list's port and clip and gives back the caller's port and clip, whatever
// the definition does in between. A selected cell shows its highlighting only while the list is active.
#include <algorithm>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/lists/ListsInternal.h"
#include "macshim/memory/Memory.h"

namespace macshim::lists {
namespace {

// The list's port, current while it lives, with the caller's port and clip given back at the end.
class InListPort {
 public:
  explicit InListPort(const ListRec& r) {
    GetPort(&savedPort);
    MacSetPort(r.port.get());
    savedClip = NewRgn();
    GetClip(savedClip);
  }
  ~InListPort() {
    SetClip(savedClip);
    DisposeRgn(savedClip);
    MacSetPort(savedPort.get());
  }
  InListPort(const InListPort&) = delete;
  InListPort& operator=(const InListPort&) = delete;

  // Clips to the rectangle within the caller's clip.
  void ClipTo(const Rect& area) {
    RgnHandle clip = NewRgn();
    RectRgn(clip, &area);
    SectRgn(clip, savedClip, clip);
    SetClip(clip);
    DisposeRgn(clip);
  }

 private:
  GuestPtr<GrafPort> savedPort;
  RgnHandle savedClip;
};

// Where a definition finds its cell rectangle: static, so it lies in the object code's window.
Rect definitionRect;

// The standard definition: the cell's bytes drawn at the indent, the highlighting by inversion.
void TextDefinition(SInt16 message, Boolean selected, Rect* cellRect, Cell, SInt16 offset, SInt16 length,
                    ListHandle list) {
  ListRec& r = RecordOf(list);
  switch (message) {
    case lInitMsg: {
      FontInfo info{};
      GetFontInfo(&info);
      r.indent = Point{info.ascent, 5};
      break;
    }
    case lDrawMsg:
      EraseRect(cellRect);
      MoveTo(SInt16(cellRect->left + r.indent.h), SInt16(cellRect->top + r.indent.v));
      if (length > 0) MacDrawText(reinterpret_cast<Handle>(r.cells.get())->get(), offset, length);
      if (selected) MacInvertRect(cellRect);
      break;
    case lHiliteMsg:
      MacInvertRect(cellRect);
      break;
    default:
      break;
  }
}

bool Visible(const ListRec& r, Cell c) {
  return c.v >= r.visible.top && c.v < r.visible.bottom && c.h >= r.visible.left && c.h < r.visible.right;
}

// Whether the cell shows as selected now.
bool ShowsSelected(const ListRec& r, int index) {
  if (!r.lActive || !IsSelected(r, index)) return false;
  return !(r.selFlags & lNoNilHilite) || LengthOf(r, index) > 0;
}

// Sends a message about one cell, its bytes locked where the definition reads them.
void Send(ListHandle list, SInt16 message, Cell cell, const Rect& cellRect) {
  const ListState* state = Find(list);
  const int index = IndexOf(RecordOf(list), cell);
  if (!state || index < 0) return;
  const Span span = CellSpan(list, index);
  const bool selected = ShowsSelected(RecordOf(list), index);
  const ListDefProcPtr definition = state->definition ? state->definition : TextDefinition;
  Handle cells = state->cells;
  const SInt8 saved = HGetState(cells);
  HLock(cells);
  definitionRect = cellRect;
  definition(message, selected, &definitionRect, cell, SInt16(span.offset), SInt16(span.length), list);
  if (IsValidHandle(cells)) HSetState(cells, saved);
}

// The part of the cell's rectangle inside the view.
bool CellInView(const ListRec& r, Cell c, Rect* area) {
  const Rect cellRect = CellRect(r, c);
  return SectRect(&cellRect, &r.rView, area);
}

}  // namespace

void SendDefinition(ListHandle list, SInt16 message) {
  const ListState* state = Find(list);
  if (!state) return;
  const ListDefProcPtr definition = state->definition ? state->definition : TextDefinition;
  definitionRect = Rect{0, 0, 0, 0};
  const ListRec& r = RecordOf(list);
  if (state->portGone || !r.port) {  // a list without a port is only told it is closing
    if (message == lCloseMsg) definition(message, false, &definitionRect, Cell{0, 0}, 0, 0, list);
    return;
  }
  InListPort scope(r);
  scope.ClipTo(r.rView);
  definition(message, false, &definitionRect, Cell{0, 0}, 0, 0, list);
}

void DrawCells(ListHandle list, RgnHandle area) {
  if (!CanDraw(list)) return;
  FixVisible(RecordOf(list));
  InListPort scope(RecordOf(list));
  const ListRec& start = RecordOf(list);
  const ListBounds visible = start.visible;
  const Rect view = start.rView;
  const Point size = start.cellSize;
  // Only the cells inside the data bounds are drawn one by one; the rest of the view is erased whole.
  const int lastRow = std::max<int>(visible.top, std::min(visible.bottom, start.dataBounds.bottom));
  const int lastColumn = std::max<int>(visible.left, std::min(visible.right, start.dataBounds.right));
  for (int v = visible.top; v < lastRow; ++v)
    for (int h = visible.left; h < lastColumn; ++h) {
      if (!Find(list)) return;  // a definition disposed of it
      const Cell cell{SInt16(v), SInt16(h)};
      const Rect slot = CellRect(RecordOf(list), cell);
      Rect shown;
      if (!SectRect(&slot, &view, &shown) || (area && !RectInRgn(&shown, area))) continue;
      scope.ClipTo(shown);
      Send(list, lDrawMsg, cell, slot);
    }
  auto edge = [](int x) { return SInt16(std::clamp(x, -32768, 32767)); };
  const SInt16 usedBottom = edge(std::min<int>(view.bottom, view.top + (lastRow - visible.top) * size.v));
  const SInt16 usedRight = edge(std::min<int>(view.right, view.left + (lastColumn - visible.left) * size.h));
  const Rect beyond[] = {{usedBottom, view.left, view.bottom, view.right}, {view.top, usedRight, usedBottom, view.right}};
  for (const Rect& empty : beyond) {
    if (EmptyRect(&empty) || (area && !RectInRgn(&empty, area))) continue;
    scope.ClipTo(empty);
    EraseRect(&empty);
  }
}

void DrawCell(ListHandle list, Cell cell) {
  if (!CanDraw(list)) return;
  const ListRec& r = RecordOf(list);
  Rect shown;
  if (!Visible(r, cell) || !CellInView(r, cell, &shown)) return;
  InListPort scope(r);
  scope.ClipTo(shown);
  Send(list, lDrawMsg, cell, CellRect(r, cell));
}

void HiliteCell(ListHandle list, Cell cell) {
  if (!CanDraw(list)) return;
  const ListRec& r = RecordOf(list);
  Rect shown;
  if (!r.lActive || !Visible(r, cell) || !CellInView(r, cell, &shown)) return;
  const int index = IndexOf(r, cell);
  if ((r.selFlags & lNoNilHilite) && LengthOf(r, index) == 0) return;  // never shown highlighted
  InListPort scope(r);
  scope.ClipTo(shown);
  Send(list, lHiliteMsg, cell, CellRect(r, cell));
}

void ScrollTo(ListHandle list, SInt16 left, SInt16 top) {
  if (!Find(list)) return;
  ListRec& r = RecordOf(list);
  const Cell limit = ScrollLimit(r);
  left = SInt16(std::clamp<int>(left, r.dataBounds.left, limit.h));
  top = SInt16(std::clamp<int>(top, r.dataBounds.top, limit.v));
  const int dh = (left - r.visible.left) * r.cellSize.h, dv = (top - r.visible.top) * r.cellSize.v;
  if (dh == 0 && dv == 0) return;
  r.visible.left = left;
  r.visible.top = top;
  FixVisible(r);
  if (CanDraw(list)) {
    const int width = r.rView.right - r.rView.left, height = r.rView.bottom - r.rView.top;
    if (std::abs(dh) < width && std::abs(dv) < height) {
      RgnHandle uncovered = NewRgn();
      {
        InListPort scope(r);
        scope.ClipTo(r.rView);
        ScrollRect(&r.rView, SInt16(-dh), SInt16(-dv), uncovered);
      }
      DrawCells(list, uncovered);
      DisposeRgn(uncovered);
    } else {
      DrawCells(list, nullptr);
    }
  }
  AdjustScrollBars(list);
}

}  // namespace macshim::lists

using namespace macshim;
using namespace macshim::lists;

void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle) {
  if (!cellRect) return;
  *cellRect = Find(lHandle) ? CellRect(RecordOf(lHandle), theCell) : Rect{0, 0, 0, 0};
}

void LDraw(Cell theCell, ListHandle lHandle) { DrawCell(lHandle, theCell); }

void LUpdate(RgnHandle theRgn, ListHandle lHandle) {
  if (!CanDraw(lHandle)) return;
  DrawCells(lHandle, theRgn);
  if (!Find(lHandle)) return;
  const ListRec& r = RecordOf(lHandle);
  for (ControlHandle bar : {VerticalBar(r), HorizontalBar(r)}) {
    if (!bar || !IsControlVisible(bar)) continue;
    Rect place;
    GetControlBounds(bar, &place);
    if (!theRgn || RectInRgn(&place, theRgn)) Draw1Control(bar);
  }
}

void LScroll(SInt16 dCols, SInt16 dRows, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  const ListRec& r = RecordOf(lHandle);
  ScrollTo(lHandle, SInt16(std::clamp(r.visible.left + dCols, -32768, 32767)),
           SInt16(std::clamp(r.visible.top + dRows, -32768, 32767)));
}

void LAutoScroll(ListHandle lHandle) {
  if (!Find(lHandle)) return;
  Cell first{RecordOf(lHandle).dataBounds.top, RecordOf(lHandle).dataBounds.left};
  if (!LGetSelect(true, &first, lHandle)) return;
  const ListRec& r = RecordOf(lHandle);
  const bool shownWhole = first.v >= r.visible.top && first.v < r.visible.top + FullRows(r) &&
                          first.h >= r.visible.left && first.h < r.visible.left + FullColumns(r);
  if (!shownWhole) ScrollTo(lHandle, first.h, first.v);
}

void LSetDrawingMode(Boolean drawIt, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  ListRec& r = RecordOf(lHandle);
  const bool wasOn = DrawingOn(r);
  r.listFlags = SInt8(drawIt ? (r.listFlags & ~lDrawingModeOff) : (r.listFlags | lDrawingModeOff));
  if (drawIt && !wasOn) AdjustScrollBars(lHandle);
}

void LActivate(Boolean act, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  ListRec& r = RecordOf(lHandle);
  if (bool(r.lActive) == bool(act)) return;
  // The highlighting goes while still active, and comes once active again.
  auto showSelection = [lHandle] {
    FixVisible(RecordOf(lHandle));
    const ListRec& now = RecordOf(lHandle);
    const ListBounds visible = now.visible;
    const SInt16 lastRow = std::min(visible.bottom, now.dataBounds.bottom);
    const SInt16 lastColumn = std::min(visible.right, now.dataBounds.right);
    for (SInt16 v = visible.top; v < lastRow; ++v)
      for (SInt16 h = visible.left; h < lastColumn; ++h) {
        if (!Find(lHandle)) return;
        const int index = IndexOf(RecordOf(lHandle), Cell{v, h});
        if (index >= 0 && IsSelected(RecordOf(lHandle), index)) HiliteCell(lHandle, Cell{v, h});
      }
  };
  if (!act) showSelection();
  if (!Find(lHandle)) return;
  RecordOf(lHandle).lActive = act ? 1 : 0;
  if (act) showSelection();
  AdjustScrollBars(lHandle);
}

void LSize(SInt16 listWidth, SInt16 listHeight, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  auto withBars = [](const ListRec& r) {
    Rect area = r.rView;
    MacInsetRect(&area, -1, -1);
    area.bottom = SInt16(area.bottom + kScrollBarWidth);
    area.right = SInt16(area.right + kScrollBarWidth);
    return area;
  };
  const Rect before = withBars(RecordOf(lHandle));
  ListRec& r = RecordOf(lHandle);
  r.rView.right = SInt16(r.rView.left + std::max<int>(0, listWidth));
  r.rView.bottom = SInt16(r.rView.top + std::max<int>(0, listHeight));
  PlaceScrollBars(lHandle);
  FixVisible(RecordOf(lHandle));
  AdjustScrollBars(lHandle);
  const ListRec& now = RecordOf(lHandle);
  if (Find(lHandle)->portGone || !IsLiveWindow(now.port.get())) return;
  const Rect after = withBars(now);
  Rect changed;
  MacUnionRect(&before, &after, &changed);
  InvalWindowRect(now.port.get(), &changed);
}

void LCellSize(Point cSize, ListHandle lHandle) {
  if (!Find(lHandle)) return;
  const Point size = DefaultCellSize(lHandle, cSize);
  RecordOf(lHandle).cellSize = size;
  FixVisible(RecordOf(lHandle));
  AdjustScrollBars(lHandle);
  const ListRec& r = RecordOf(lHandle);
  if (!Find(lHandle)->portGone && IsLiveWindow(r.port.get())) InvalWindowRect(r.port.get(), &r.rView);
}
