// The host's one-column list control: rows of text in a window with a vertical scroll bar, held in a
// handle the object code reads and writes itself. A cell is a Point whose vertical half is the row.
//
// The record is the object code's to write, so every call checks it before use: a handle of the
// Memory Manager at least as large as the record, a row count of 0 to 32,767, a row index large enough
// for that count whose first word is the live text handle and whose end offset lies within the text.
// An index that does not match is read as an empty list and never followed or changed (a debug trace
// says so); a row whose own offsets do not fit the text reads as empty.
//
// While `rowHeight` is 0 or less the view holds no rows: `lastVisibleRow` equals `firstVisibleRow`, and
// drawing and scrolling do nothing. A point below the last row, or right of `rowWidth`, is on no row.
#pragma once
#include <cstddef>
#include <cstdint>

#include "macshim/controls/Controls.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

typedef Handle ListControlHandle;

#pragma pack(push, 2)
struct ListControlRecord {
  Rect viewRect;              // local to the window
  GuestPtr<GrafPort> port;    // the window's port
  uint8_t unused12[4];
  int16_t rowHeight;          // not set by NewListControl
  int16_t rowWidth;           // not set by NewListControl
  int16_t firstVisibleRow;
  int16_t zero22;
  int16_t lastVisibleRow;     // firstVisibleRow + view height / rowHeight; may name a row past the last
  int16_t zero26;
  GuestControlHandle scrollBar;
  uint8_t unused32[4];
  int8_t selectionFlags;      // exactly 0x7C: dragging extends; else 0x80 one row only, 0x20 no command toggling
  uint8_t unused37;
  uint8_t drawingOn;          // 1 draws; anything else does not
  uint8_t unused39[13];
  uint32_t clickLoop;         // nonzero: a click in the rows is followed for one turn only
  int16_t anchorRow;
  int16_t zero58;
  uint8_t unused60[12];
  int16_t zero72;
  int16_t zero74;
  int16_t rowCount;
  int16_t zero78;
  GuestHandle cellData;       // the row index
  uint8_t unused84[8];
};
#pragma pack(pop)
static_assert(sizeof(ListControlRecord) == 92);
static_assert(offsetof(ListControlRecord, port) == 8 && offsetof(ListControlRecord, rowHeight) == 16);
static_assert(offsetof(ListControlRecord, rowWidth) == 18 && offsetof(ListControlRecord, firstVisibleRow) == 20);
static_assert(offsetof(ListControlRecord, zero22) == 22 && offsetof(ListControlRecord, lastVisibleRow) == 24);
static_assert(offsetof(ListControlRecord, zero26) == 26 && offsetof(ListControlRecord, scrollBar) == 28);
static_assert(offsetof(ListControlRecord, unused32) == 32 && offsetof(ListControlRecord, selectionFlags) == 36);
static_assert(offsetof(ListControlRecord, unused37) == 37 && offsetof(ListControlRecord, drawingOn) == 38);
static_assert(offsetof(ListControlRecord, unused39) == 39 && offsetof(ListControlRecord, clickLoop) == 52);
static_assert(offsetof(ListControlRecord, anchorRow) == 56 && offsetof(ListControlRecord, zero58) == 58);
static_assert(offsetof(ListControlRecord, unused60) == 60 && offsetof(ListControlRecord, zero72) == 72);
static_assert(offsetof(ListControlRecord, zero74) == 74 && offsetof(ListControlRecord, rowCount) == 76);
static_assert(offsetof(ListControlRecord, zero78) == 78 && offsetof(ListControlRecord, cellData) == 80);
static_assert(offsetof(ListControlRecord, unused84) == 84);

// The row index (the cellData handle) holds 32-bit words: the text handle, the start offset of each row
// in that text (kListRowSelected set when the row is selected), and the end offset of the last row.
constexpr uint32_t kListRowSelected = 0x80000000u;
constexpr int16_t kListMaxRows = 32767;

// Scroll-bar parts the list scrolls by.
enum : int16_t { kListUpArrow = 20, kListDownArrow = 21, kListPageUp = 22, kListPageDown = 23, kListThumb = 129 };

// Only the view and the window are read. Nil when the view is nil, the window is not a live window or
// memory ran out.
ListControlHandle NewListControl(const Rect* view, const Rect* bounds, Point cellSize, int16_t procId,
                                 WindowPtr window, uint8_t drawIt, uint8_t hasGrow, uint8_t scrollHoriz,
                                 uint8_t scrollVert);
// Disposes the scroll bar, the text and the index; the record's own handle stays the caller's.
void DisposeListControl(ListControlHandle list);
void SetListDrawing(uint8_t drawIt, ListControlHandle list);
// Inserts `count` empty rows, one at a time before `row` + i (at the end when that is negative or past
// the last row): the index of the last row inserted. Nothing past 32,767 rows; -1 for a count of 0 or
// less, or when no row could be inserted.
int16_t InsertListRows(int16_t count, int16_t row, ListControlHandle list);
// Deletes `count` rows from `row`; a count of 0 deletes them all and scrolls back to the top.
void DeleteListRows(int16_t count, int16_t row, ListControlHandle list);
void SetListCell(const void* data, int16_t length, Point cell, ListControlHandle list);
void SelectListRow(uint8_t select, Point cell, ListControlHandle list);
// The view's bottom becomes its top plus the height; the width is not read.
void SetListViewHeight(int16_t width, int16_t height, ListControlHandle list);
void UpdateListControl(RgnHandle region, ListControlHandle list);
// Scrolls the first selected row to the top of the view when it is out of view.
void AutoScrollList(ListControlHandle list);
// Handles a mouse-down at a point of the window, following the mouse while its button is held: the
// answer is always 0, also for a double click.
int16_t ClickListControl(Point point, uint16_t modifiers, ListControlHandle list);
// The row's rectangle when it is visible, else (0, 0, 0, 0).
void GetListCellRect(Rect* rect, Point cell, ListControlHandle list);
// Looks for the row whose text is the data (IdenticalText), from the row in *cell (0 when negative) up
// to the row past the last, which reads as empty: 1 and the row in *cell, or 0. The search procedure is
// not read.
int16_t SearchListRows(const void* data, int16_t length, uint32_t searchProc, Point* cell, ListControlHandle list);
// next non-zero: 1 and the next selected row from *cell on; else whether *cell's row is selected.
int16_t GetListSelection(uint8_t next, Point* cell, ListControlHandle list);
// The row's bytes and their count at *length; nil and 0 beyond the last row.
const void* GetListCellData(ListControlHandle list, int16_t row, int16_t* length);
void LockListData(ListControlHandle list);
void UnlockListData(ListControlHandle list);
// Scrolls by a row (part 20 up, 21 down) or a page (22, 23).
void ScrollListPart(ListControlHandle list, int16_t part);
// Start-up: registers the scroll bars' action procedure and reads the highlight colours.
void InitListControlGlobals();

namespace services {
// The scroll bars' action procedure: while the mouse is held in a part, scrolls the list being clicked
// 15 ticks after the press and then every 3 ticks, painting only the rows uncovered.
void ListScrollAction(ControlHandle control, ControlPartCode part);
// The row under a point of the list's window: -1 outside the rows, below the last row included.
int ListRowAt(ListControlHandle list, Point local);
// No list being clicked, no repeat pending.
void ResetListControls();
}  // namespace services
