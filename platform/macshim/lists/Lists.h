// The List Manager stand-in: lists of cells in a window, with their data, their selection, the standard
// text definition and the definitions the host registers, scroll bars that are Control Manager
// controls, clicks tracked with the mouse (shift, command and double-click), searching and scrolling.
//
// A list is a Memory Manager handle to a ListRec in the classic layout, which the object code may read
// and write itself: the view 0, the port 8, the indent 12, the cell size 16, the visible cells 20, the
// vertical scroll bar 28, the horizontal one 32, the selection flags 36, active 37, the list flags 39,
// the click time 40, the click location 44, the mouse location 48, the click loop 52, the last click
// 56, the reference constant 60, the definition 64, the user handle 68, the data bounds 72, the cell
// data 80, maxIndex 84 and the cell offsets from 86. The record grows with its cells and is not locked:
// lock it before keeping its address.
//
// Cells: cell (h, v) is column h, row v; the data bounds give the columns [left, right) and the rows
// [top, bottom). The cells' bytes lie back to back in the `cells` handle, row after row; cellArray[i]
// is the offset of cell i's bytes (i = row * columns + column, counted from the bounds' top left), with
// 0x8000 set while the cell is selected, and cellArray[count] is the end of the data. maxIndex is the
// byte offset of that last entry (2 * count). Offsets have 15 bits: a change that would take the data
// past 32,767 bytes, or the list past 16,383 cells, is refused and the list stays as it was.
//
// Drawing: while drawing is on (the list flag lDrawingModeOff clear) every change is drawn at once in
// the list's port, clipped to the view; with drawing off nothing is drawn and the scroll bars are left
// as they are until drawing is turned on again. The definition draws each cell: 0 is the standard text
// definition (the cell's bytes at the indent, the selection inverted); a number the host registered with
// RegisterListDefinition calls its native procedure with the classic messages; any other number is
// traced and gets the standard definition.
//
// Procedures from the object code: the click loop (SetListClickLoop) and LSearch's match procedure are
// called only when they are native procedures registered here; any other address is kept where the
// object code can read it back, traced once, and treated as nil (no click loop, the default match).
//
// Every call takes only lists it made and has not disposed of: any other handle is ignored (a getter
// answers nil, 0 or false), so a stale or foreign handle never reaches memory or the screen. A list
// whose window is disposed of keeps its cells but draws nothing until SetListPort gives it a port.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/controls/Controls.h"
#include "macshim/events/Events.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

struct ListRec;
// A list: a Memory Manager handle to its record.
typedef GuestPtr<ListRec>* ListHandle;
typedef ListHandle ListRef;
// A list handle kept where the object code reads it.
typedef GuestPtr<GuestPtr<ListRec>> GuestListHandle;
typedef Point Cell;
typedef Rect ListBounds;
typedef Handle DataHandle;
typedef UInt32 OptionBits;

// The click loop: called on every turn of LClick's tracking; false stops the tracking.
typedef Boolean (*ListClickLoopProcPtr)();
typedef ListClickLoopProcPtr ListClickLoopUPP;
// A match procedure for LSearch: the cell's bytes (a), the searched-for bytes (b); 0 is a match.
typedef SInt16 (*ListSearchProcPtr)(Ptr aPtr, Ptr bPtr, SInt16 aLen, SInt16 bLen);
typedef ListSearchProcPtr ListSearchUPP;
// A list definition: (message, selected, cell rectangle, cell, offset of the cell's bytes in the locked
// cell data, their length, list). lInitMsg after LNew has set the record up, lDrawMsg draws the cell
// (and, when selected, its highlighting), lHiliteMsg inverts its highlighting, lCloseMsg before LDispose
// frees the list. The port is the list's, clipped to the cell within the view.
typedef void (*ListDefProcPtr)(SInt16 lMessage, Boolean lSelect, Rect* lRect, Cell lCell, SInt16 lDataOffset,
                               SInt16 lDataLen, ListHandle lHandle);
typedef ListDefProcPtr ListDefUPP;

#pragma pack(push, 2)
struct ListRec {
  Rect rView;                  // the view, local to the port; the scroll bars lie outside it
  GuestPtr<GrafPort> port;
  Point indent;                // where the text definition draws, from the cell's top left
  Point cellSize;
  ListBounds visible;          // the cells the view shows, partly shown ones included
  GuestControlHandle vScroll;  // nil: none
  GuestControlHandle hScroll;
  SInt8 selFlags;
  Boolean lActive;
  SInt8 lReserved;
  SInt8 listFlags;
  SInt32 clikTime;             // ticks at the end of the last click in the cells
  Point clikLoc;               // where it began
  Point mouseLoc;              // where the mouse was last seen while tracking
  GuestProc<Boolean()> lClickLoop;
  Cell lastClick;
  SInt32 refCon;
  GuestHandle listDefProc;     // a 2-byte handle holding the definition's number (no code)
  GuestHandle userHandle;
  ListBounds dataBounds;
  GuestHandle cells;
  SInt16 maxIndex;
  UInt16 cellArray[1];
};
#pragma pack(pop)
static_assert(sizeof(ListRec) == 88);
static_assert(offsetof(ListRec, port) == 8 && offsetof(ListRec, indent) == 12 && offsetof(ListRec, cellSize) == 16);
static_assert(offsetof(ListRec, visible) == 20 && offsetof(ListRec, vScroll) == 28 && offsetof(ListRec, hScroll) == 32);
static_assert(offsetof(ListRec, selFlags) == 36 && offsetof(ListRec, lActive) == 37 && offsetof(ListRec, listFlags) == 39);
static_assert(offsetof(ListRec, clikTime) == 40 && offsetof(ListRec, clikLoc) == 44 && offsetof(ListRec, mouseLoc) == 48);
static_assert(offsetof(ListRec, lClickLoop) == 52 && offsetof(ListRec, lastClick) == 56 && offsetof(ListRec, refCon) == 60);
static_assert(offsetof(ListRec, listDefProc) == 64 && offsetof(ListRec, userHandle) == 68);
static_assert(offsetof(ListRec, dataBounds) == 72 && offsetof(ListRec, cells) == 80);
static_assert(offsetof(ListRec, maxIndex) == 84 && offsetof(ListRec, cellArray) == 86);

// Definition messages.
enum : SInt16 { lInitMsg = 0, lDrawMsg = 1, lHiliteMsg = 2, lCloseMsg = 3 };

// Selection flags (selFlags).
enum : SInt8 {
  lOnlyOne = -128,   // one cell at most; modifiers change nothing
  lExtendDrag = 64,  // dragging without shift selects the rectangle from the clicked cell
  lNoDisjoint = 32,  // command-click acts as a plain click
  lNoExtend = 16,    // shift-click starts a new range at the clicked cell instead of extending
  lNoRect = 8,       // a shift-drag selects the cells the mouse passes over, not the rectangle
  lUseSense = 4,     // a shift-drag from a selected cell deselects
  lNoNilHilite = 2,  // cells without data are never selected
};
// List flags (listFlags).
enum : SInt8 { lDoHAutoscroll = 1, lDoVAutoscroll = 2, lDrawingModeOff = 8 };
enum { lDoHAutoscrollBit = 0, lDoVAutoscrollBit = 1, lDrawingModeOffBit = 3 };

// ---- Creation and disposal ----
// A new list in the window (a window the Window Manager made; nil otherwise, and for a nil view).
// `dataBounds` nil is empty; its rows and columns start as empty cells. A cell size component of 0 takes
// the default: the port font's line height, the view's width over the columns. theProc 0 is the text
// definition. Scroll bars (16 pixels, outside the view) as asked; with hasGrow and one bar, that bar
// leaves room for the grow box. The list starts active, its flags autoscrolling along each bar.
ListHandle LNew(const Rect* rView, const ListBounds* dataBounds, Point cSize, SInt16 theProc, WindowRef theWindow,
                Boolean drawIt, Boolean hasGrow, Boolean scrollHoriz, Boolean scrollVert);
// Frees the list, its cell data and its scroll bars (which are erased).
void LDispose(ListHandle lHandle);

// ---- Rows and columns ----
// Inserts `count` empty rows (columns) before `rowNum` (`colNum`); a number outside the bounds
// appends. The number of the first one inserted (where it would go when count <= 0).
SInt16 LAddRow(SInt16 count, SInt16 rowNum, ListHandle lHandle);
SInt16 LAddColumn(SInt16 count, SInt16 colNum, ListHandle lHandle);
// Deletes `count` rows (columns) from `rowNum` on, at most to the last; count 0 deletes them all. A
// number outside the bounds deletes nothing.
void LDelRow(SInt16 count, SInt16 rowNum, ListHandle lHandle);
void LDelColumn(SInt16 count, SInt16 colNum, ListHandle lHandle);

// ---- Cells ----
// Replace, append to and empty a cell's bytes; a cell outside the bounds is left alone. A negative
// length counts as 0.
void LSetCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle);
void LAddToCell(const void* dataPtr, SInt16 dataLen, Cell theCell, ListHandle lHandle);
void LClrCell(Cell theCell, ListHandle lHandle);
// Copies at most *dataLen bytes of the cell to dataPtr and sets *dataLen to the number copied (0 for a
// cell outside the bounds).
void LGetCell(void* dataPtr, SInt16* dataLen, Cell theCell, ListHandle lHandle);
// The offset of the cell's bytes in the cell data and their length; both 0 for a cell outside.
void LGetCellDataLocation(SInt16* offset, SInt16* len, Cell theCell, ListHandle lHandle);

// ---- Selection ----
// Selects or deselects the cell, drawing the change.
void LSetSelect(Boolean setIt, Cell theCell, ListHandle lHandle);
// next false: whether *theCell is selected. next true: the first selected cell from *theCell on (row by
// row, each row left to right) into *theCell; false, *theCell unchanged, when there is none.
Boolean LGetSelect(Boolean next, Cell* theCell, ListHandle lHandle);
// The next cell after *theCell across the columns (hNext) and down the rows (vNext), both: left to right
// then down. False at the end.
Boolean LNextCell(Boolean hNext, Boolean vNext, Cell* theCell, ListHandle lHandle);
Cell LLastClick(ListHandle lHandle);
// Looks from *theCell on (in LGetSelect's order) for a cell that matches the bytes: the registered native
// searchProc's answer 0, or with none, a cell whose bytes begin with them, case-insensitively (Mac
// Roman). True and the cell in *theCell on a match.
Boolean LSearch(const void* dataPtr, SInt16 dataLen, ListSearchUPP searchProc, Cell* theCell, ListHandle lHandle);

// ---- The mouse ----
// The application took the mouse-down at the local point `pt`. In a scroll bar: tracks it, scrolling
// the list as it goes, and answers false. In the view: selects by the selection flags and the modifiers
// (shift extends a rectangle from the last click, command toggles; a plain click selects the one cell),
// follows the mouse while the button is down, scrolling when it leaves the view along an autoscrolling
// axis, and answers true when this was the second click in the same cell within the double-click time
// (GetDblTime) of the end of the last one. The registered native click loop runs each turn; its false
// ends the tracking and the answer is false. Without anything left that could release the button (no
// input script pending and no display back end), tracking ends where the mouse is.
Boolean LClick(Point pt, EventModifiers modifiers, ListHandle lHandle);

// ---- Drawing, scrolling and size ----
// The cell's rectangle in the view (it may lie outside the view); empty (0, 0, 0, 0) for a cell outside
// the bounds.
void LRect(Rect* cellRect, Cell theCell, ListHandle lHandle);
// Draws the cell when it is visible.
void LDraw(Cell theCell, ListHandle lHandle);
// Draws the cells and scroll bars that meet the region (local; nil: all), and erases the view beyond the
// last row and column.
void LUpdate(RgnHandle theRgn, ListHandle lHandle);
// Scrolls by columns and rows (positive: toward the later cells), no farther than the first cell and
// the last full page.
void LScroll(SInt16 dCols, SInt16 dRows, ListHandle lHandle);
// Scrolls the first selected cell to the top left when it is out of view.
void LAutoScroll(ListHandle lHandle);
// Turns drawing on or off; on again, the scroll bars catch up (the cells are drawn by the next update).
void LSetDrawingMode(Boolean drawIt, ListHandle lHandle);
// Shows the selection and the scroll bars as active or inactive.
void LActivate(Boolean act, ListHandle lHandle);
// A new view size (its top left stays), scroll bars moved with it; the old and new areas are
// invalidated in the window.
void LSize(SInt16 listWidth, SInt16 listHeight, ListHandle lHandle);
// A new cell size (components of 0 take the defaults, as in LNew); the view is invalidated.
void LCellSize(Point cSize, ListHandle lHandle);

// ---- Accessors ----
// The getters that fill a record return its pointer.
Rect* GetListViewBounds(ListHandle list, Rect* view);
CGrafPtr GetListPort(ListHandle list);
Point* GetListCellIndent(ListHandle list, Point* indent);
Point* GetListCellSize(ListHandle list, Point* size);
ListBounds* GetListVisibleCells(ListHandle list, ListBounds* visible);
ControlRef GetListVerticalScrollBar(ListHandle list);
ControlRef GetListHorizontalScrollBar(ListHandle list);
Boolean GetListActive(ListHandle list);
SInt32 GetListClickTime(ListHandle list);
Point* GetListClickLocation(ListHandle list, Point* click);
Point* GetListMouseLocation(ListHandle list, Point* mouse);
ListClickLoopUPP GetListClickLoop(ListHandle list);
SInt32 GetListRefCon(ListHandle list);
Handle GetListUserHandle(ListHandle list);
ListBounds* GetListDataBounds(ListHandle list, ListBounds* bounds);
DataHandle GetListDataHandle(ListHandle list);
OptionBits GetListFlags(ListHandle list);
OptionBits GetListSelectionFlags(ListHandle list);
// A new view: the scroll bars follow, the list is redrawn when drawing is on.
void SetListViewBounds(ListHandle list, const Rect* view);
void SetListPort(ListHandle list, CGrafPtr port);
void SetListCellIndent(ListHandle list, Point* indent);
void SetListClickTime(ListHandle list, SInt32 time);
void SetListClickLoop(ListHandle list, ListClickLoopUPP clickLoop);
void SetListLastClick(ListHandle list, Cell* lastClick);
void SetListRefCon(ListHandle list, SInt32 refCon);
void SetListUserHandle(ListHandle list, Handle userHandle);
void SetListFlags(ListHandle list, OptionBits listFlags);  // the low byte
void SetListSelectionFlags(ListHandle list, OptionBits selectionFlags);

namespace macshim {
// Whether the List Manager made this list and has not disposed of it.
bool IsLiveList(ListHandle list);
// The definition number the list was made with.
SInt16 ListDefinitionID(ListHandle list);
// Makes `proc` the definition of number `resID` for lists made from now on (nil takes the number back).
// Registrations last for the whole run.
void RegisterListDefinition(SInt16 resID, ListDefProcPtr proc);
// Makes native click loops and match procedures callable (for the whole run).
void RegisterListClickLoop(ListClickLoopProcPtr proc);
void RegisterListSearchProc(ListSearchProcPtr proc);
// The number of live lists.
int CountLists();
// Every list disposed of. Registrations stay.
void ResetListManager();
}  // namespace macshim
