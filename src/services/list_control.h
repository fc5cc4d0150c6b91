// The host's one-column list control: rows of text in a window with a vertical scroll bar, held in a
// handle the object code reads. A cell is a Point whose vertical half is the row.
//
// Not built yet: no list is made (NewListControl answers nil), the calls on a list change nothing, and
// every answer is the one for an empty list (no row, no selection, nil data with length 0).
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

typedef Handle ListControlHandle;

// Only the view and the window are read.
ListControlHandle NewListControl(const Rect* view, const Rect* bounds, Point cellSize, int16_t procId,
                                 WindowPtr window, uint8_t drawIt, uint8_t hasGrow, uint8_t scrollHoriz,
                                 uint8_t scrollVert);
void DisposeListControl(ListControlHandle list);
void SetListDrawing(uint8_t drawIt, ListControlHandle list);
// Inserts `count` empty rows at `row`: the index of the last row inserted.
int16_t InsertListRows(int16_t count, int16_t row, ListControlHandle list);
// Deletes `count` rows at `row`; a count of 0 deletes them all.
void DeleteListRows(int16_t count, int16_t row, ListControlHandle list);
void SetListCell(const void* data, int16_t length, Point cell, ListControlHandle list);
void SelectListRow(uint8_t select, Point cell, ListControlHandle list);
// The view's bottom becomes its top plus the height; the width is not read.
void SetListViewHeight(int16_t width, int16_t height, ListControlHandle list);
void UpdateListControl(RgnHandle region, ListControlHandle list);
void AutoScrollList(ListControlHandle list);
// Handles a click at a point of the window; the answer is 0.
int16_t ClickListControl(Point point, uint16_t modifiers, ListControlHandle list);
void GetListCellRect(Rect* rect, Point cell, ListControlHandle list);
// Looks for the row whose text begins with the data, from the row in *cell on: 1 and the row in *cell,
// or 0. The search procedure is not read.
int16_t SearchListRows(const void* data, int16_t length, uint32_t searchProc, Point* cell, ListControlHandle list);
// next non-zero: 1 and the next selected row from *cell on; else whether *cell's row is selected.
int16_t GetListSelection(uint8_t next, Point* cell, ListControlHandle list);
// The row's bytes and their count at *length; nil and 0 beyond the last row.
const void* GetListCellData(ListControlHandle list, int16_t row, int16_t* length);
void LockListData(ListControlHandle list);
void UnlockListData(ListControlHandle list);
// Scrolls by a row (part 20 up, 21 down) or a page (22, 23).
void ScrollListPart(ListControlHandle list, int16_t part);
