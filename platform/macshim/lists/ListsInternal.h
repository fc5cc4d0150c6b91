// What the List Manager's files share: the host-side state of each list, the record's cell arithmetic,
// the geometry of the view and the scroll bars, and drawing through the list's definition.
//
// The record is the truth: the object code may write its fields, so every call reads them afresh.
// Only SetHandleSize on the list handle moves the record; nothing keeps a ListRec* across one.
#pragma once
#include "macshim/lists/Lists.h"

namespace macshim::lists {

constexpr int kMaxCells = 16383;       // maxIndex, in bytes, keeps 15 bits
constexpr int kMaxDataBytes = 0x7FFF;  // cell offsets keep 15 bits
constexpr UInt16 kSelectedBit = 0x8000;
constexpr SInt16 kScrollBarWidth = 16;

struct ListState {
  ListHandle handle;
  SInt16 definitionID;
  ListDefProcPtr definition;  // nil: the text definition
  bool hasGrow;
  bool portGone;              // its window was disposed of; nothing is drawn until SetListPort
  bool barsWaiting;           // scroll bars made hidden while drawing was off, shown when it turns on
  ListBounds bounds;          // what the record's dataBounds must say, and
  Handle cells;               // its cells: the cell offsets are sized by them
  Cell anchor;                // where a shift-click extends from
};

// The state of a list the List Manager made; nil for any other handle. The record's data bounds, cells
// and maxIndex, which size its memory, are put back (and traced) when the object code wrote over them.
ListState* Find(ListHandle list);
// Changes the data bounds of the record and of the state together.
void SetBounds(ListHandle list, const ListBounds& bounds);
inline ListRec& RecordOf(ListHandle list) { return *list->get(); }

// ---- Cells ----
inline int Columns(const ListRec& r) { return r.dataBounds.right > r.dataBounds.left ? r.dataBounds.right - r.dataBounds.left : 0; }
inline int Rows(const ListRec& r) { return r.dataBounds.bottom > r.dataBounds.top ? r.dataBounds.bottom - r.dataBounds.top : 0; }
inline int CellCount(const ListRec& r) { return Columns(r) * Rows(r); }
inline bool InBounds(const ListRec& r, Cell c) {
  return c.h >= r.dataBounds.left && c.h < r.dataBounds.right && c.v >= r.dataBounds.top && c.v < r.dataBounds.bottom;
}
// The cell's index in cellArray; -1 outside the bounds.
inline int IndexOf(const ListRec& r, Cell c) {
  return InBounds(r, c) ? (c.v - r.dataBounds.top) * Columns(r) + (c.h - r.dataBounds.left) : -1;
}
inline Cell CellAt(const ListRec& r, int index) {
  const int columns = Columns(r);
  return Cell{SInt16(r.dataBounds.top + index / columns), SInt16(r.dataBounds.left + index % columns)};
}
inline int OffsetOf(const ListRec& r, int index) { return r.cellArray[index] & ~kSelectedBit; }
inline int LengthOf(const ListRec& r, int index) { return OffsetOf(r, index + 1) - OffsetOf(r, index); }
inline bool IsSelected(const ListRec& r, int index) { return (r.cellArray[index] & kSelectedBit) != 0; }
// The record's size for `cells` cells.
inline Size RecordSize(int cells) { return Size(offsetof(ListRec, cellArray) + 2 * (cells + 1)); }

// Where a cell's bytes lie in the cell data, kept inside the data whatever the offsets say.
struct Span {
  int offset;
  int length;
};
Span CellSpan(ListHandle list, int index);
// Sets the cell's selection bit; whether it changed.
bool SetSelectedBit(ListHandle list, int index, bool selected);

// ---- Geometry ----
inline bool DrawingOn(const ListRec& r) { return (r.listFlags & lDrawingModeOff) == 0; }
// Whether drawing is on and the list has a port to draw in.
bool CanDraw(ListHandle list);
// The rows and columns the view shows whole (at least 1 each).
int FullRows(const ListRec& r);
int FullColumns(const ListRec& r);
// The farthest the visible cells' top left may go.
Cell ScrollLimit(const ListRec& r);
// Recomputes visible's bottom and right from its top left, the view and the cell size; keeps the top
// left within the scroll limits.
void FixVisible(ListRec& r);
// The scroll bars' ranges and values from the list, while drawing is on.
void AdjustScrollBars(ListHandle list);
// Places the scroll bars along the view.
void PlaceScrollBars(ListHandle list);
Rect CellRect(const ListRec& r, Cell c);
// The default cell size for the list's port and bounds, where the given one has 0.
Point DefaultCellSize(ListHandle list, Point asked);
// The scroll bars' parts, live ones only.
ControlHandle VerticalBar(const ListRec& r);
ControlHandle HorizontalBar(const ListRec& r);

// ---- Drawing (only while CanDraw) ----
// Draws the cells and the empty view that meet the region (nil: the whole view).
void DrawCells(ListHandle list, RgnHandle area);
void DrawCell(ListHandle list, Cell cell);
// Shows a selection change of a visible cell through the definition.
void HiliteCell(ListHandle list, Cell cell);
// Moves the visible cells' top left, scrolling the view's bits and drawing what it uncovers.
void ScrollTo(ListHandle list, SInt16 left, SInt16 top);
// Sends the definition a message outside drawing (init and close).
void SendDefinition(ListHandle list, SInt16 message);

// ---- Scroll bars and the mouse ----
// Tracks a click in one of the list's scroll bars, scrolling as it goes.
void TrackScrollBar(ListHandle list, ControlHandle bar, Point where);

// ---- Procedures from the object code ----
bool IsNativeClickLoop(uintptr_t proc);
bool IsNativeSearchProc(uintptr_t proc);
// Traces once per address that a procedure is not native and will not be called.
void TraceForeignProcedure(const char* what, uintptr_t proc);

}  // namespace macshim::lists
