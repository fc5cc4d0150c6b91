// The list traps: wrappers of the List Manager stand-in, its lists, rectangles, cells and cell pointers
// passed through unchanged (it checks them). LSearch's match procedure and the click loop travel as
// their 32-bit values; the List Manager calls them only when they are registered native procedures, and
// GetListClickLoop gives back whatever value was set.
#include "bridge/traps/trap_table.h"
#include "macshim/lists/Lists.h"

namespace {
// The click loop as the 32 bits its result slot takes: the record's own field, whatever value the
// object code stored there (nil for a list the List Manager does not know).
uint32_t ClickLoopBits(ListHandle list) { return ::GetListClickLoop(list) ? (**list).lClickLoop.bits() : 0; }
}  // namespace

DEFINE_WRAPPER_TRAP(LActivate, ::LActivate)
DEFINE_WRAPPER_TRAP(LAddColumn, ::LAddColumn)
DEFINE_WRAPPER_TRAP(LAddRow, ::LAddRow)
DEFINE_WRAPPER_TRAP(LAddToCell, ::LAddToCell)
DEFINE_WRAPPER_TRAP(LAutoScroll, ::LAutoScroll)
DEFINE_WRAPPER_TRAP(LCellSize, ::LCellSize)
DEFINE_WRAPPER_TRAP(LClick, ::LClick)
DEFINE_WRAPPER_TRAP(LClrCell, ::LClrCell)
DEFINE_WRAPPER_TRAP(LDelRow, ::LDelRow)
DEFINE_WRAPPER_TRAP(LDispose, ::LDispose)
DEFINE_WRAPPER_TRAP(LSetDrawingMode, ::LSetDrawingMode)
DEFINE_WRAPPER_TRAP(LDraw, ::LDraw)
DEFINE_WRAPPER_TRAP(LGetCell, ::LGetCell)
DEFINE_WRAPPER_TRAP(LGetSelect, ::LGetSelect)
DEFINE_WRAPPER_TRAP(LNew, ::LNew)
DEFINE_WRAPPER_TRAP(LRect, ::LRect)
DEFINE_WRAPPER_TRAP(LScroll, ::LScroll)
DEFINE_WRAPPER_TRAP(LSearch, ::LSearch)
DEFINE_WRAPPER_TRAP(LSetCell, ::LSetCell)
DEFINE_WRAPPER_TRAP(LSetSelect, ::LSetSelect)
DEFINE_WRAPPER_TRAP(LSize, ::LSize)
DEFINE_WRAPPER_TRAP(LUpdate, ::LUpdate)
DEFINE_WRAPPER_TRAP(LGetCellDataLocation, ::LGetCellDataLocation)

DEFINE_WRAPPER_TRAP(GetListViewBounds, ::GetListViewBounds)
DEFINE_WRAPPER_TRAP(GetListPort, ::GetListPort)
DEFINE_WRAPPER_TRAP(GetListCellIndent, ::GetListCellIndent)
DEFINE_WRAPPER_TRAP(GetListCellSize, ::GetListCellSize)
DEFINE_WRAPPER_TRAP(GetListVisibleCells, ::GetListVisibleCells)
DEFINE_WRAPPER_TRAP(GetListVerticalScrollBar, ::GetListVerticalScrollBar)
DEFINE_WRAPPER_TRAP(GetListHorizontalScrollBar, ::GetListHorizontalScrollBar)
DEFINE_WRAPPER_TRAP(GetListActive, ::GetListActive)
DEFINE_WRAPPER_TRAP(GetListClickTime, ::GetListClickTime)
DEFINE_WRAPPER_TRAP(GetListClickLocation, ::GetListClickLocation)
DEFINE_WRAPPER_TRAP(GetListMouseLocation, ::GetListMouseLocation)
DEFINE_WRAPPER_TRAP(GetListClickLoop, ClickLoopBits)
DEFINE_WRAPPER_TRAP(GetListRefCon, ::GetListRefCon)
DEFINE_WRAPPER_TRAP(GetListUserHandle, ::GetListUserHandle)
DEFINE_WRAPPER_TRAP(GetListDataBounds, ::GetListDataBounds)
DEFINE_WRAPPER_TRAP(GetListDataHandle, ::GetListDataHandle)
DEFINE_WRAPPER_TRAP(GetListFlags, ::GetListFlags)
DEFINE_WRAPPER_TRAP(GetListSelectionFlags, ::GetListSelectionFlags)
DEFINE_WRAPPER_TRAP(SetListViewBounds, ::SetListViewBounds)
DEFINE_WRAPPER_TRAP(SetListPort, ::SetListPort)
DEFINE_WRAPPER_TRAP(SetListCellIndent, ::SetListCellIndent)
DEFINE_WRAPPER_TRAP(SetListClickTime, ::SetListClickTime)
DEFINE_WRAPPER_TRAP(SetListClickLoop, ::SetListClickLoop)
DEFINE_WRAPPER_TRAP(SetListLastClick, ::SetListLastClick)
DEFINE_WRAPPER_TRAP(SetListRefCon, ::SetListRefCon)
DEFINE_WRAPPER_TRAP(SetListUserHandle, ::SetListUserHandle)
DEFINE_WRAPPER_TRAP(SetListFlags, ::SetListFlags)
DEFINE_WRAPPER_TRAP(SetListSelectionFlags, ::SetListSelectionFlags)
