// The list callbacks: the host's one-column list control.
#include "bridge/callbacks/callback_table.h"
#include "services/list_control.h"

// Connects the object code's list callbacks to the host's list control, one handler per line with
// no logic or state of its own. Each handler name must match a row in callbacks.def, because that
// row supplies the frame from which arguments are read and through which a result goes back. A
// changed function signature therefore needs a matching row.
DEFINE_WRAPPER_CALLBACK(ListNew, ::NewListControl)
DEFINE_WRAPPER_CALLBACK(ListDispose, ::DisposeListControl)
DEFINE_WRAPPER_CALLBACK(ListDoDraw, ::SetListDrawing)
DEFINE_WRAPPER_CALLBACK(ListAddRow, ::InsertListRows)
DEFINE_WRAPPER_CALLBACK(ListDelRow, ::DeleteListRows)
DEFINE_WRAPPER_CALLBACK(ListSetCell, ::SetListCell)
DEFINE_WRAPPER_CALLBACK(ListSetSelect, ::SelectListRow)
DEFINE_WRAPPER_CALLBACK(ListSize, ::SetListViewHeight)
DEFINE_WRAPPER_CALLBACK(ListUpdate, ::UpdateListControl)
DEFINE_WRAPPER_CALLBACK(ListAutoScroll, ::AutoScrollList)
DEFINE_WRAPPER_CALLBACK(ListClick, ::ClickListControl)
DEFINE_WRAPPER_CALLBACK(ListRect, ::GetListCellRect)
DEFINE_WRAPPER_CALLBACK(ListSearch, ::SearchListRows)
DEFINE_WRAPPER_CALLBACK(ListGetSelect, ::GetListSelection)
DEFINE_WRAPPER_CALLBACK(ListDataGetCell, ::GetListCellData)
DEFINE_WRAPPER_CALLBACK(ListLockData, ::LockListData)
DEFINE_WRAPPER_CALLBACK(ListUnLockData, ::UnlockListData)
DEFINE_WRAPPER_CALLBACK(ListScrollClick, ::ScrollListPart)
