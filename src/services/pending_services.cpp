// The first forms of the host services that are not built yet: each notes its call and answers the
// failure value of its contract (see each service's header), writing nothing into the caller's buffers.
// A service's own file replaces its first forms here when it is built.
#include "services/combo_box.h"
#include "services/list_control.h"
#include "services/pending_calls.h"

using services::NotePending;

// ---- Combo boxes and 3-D lines -------------------------------------------------------------------------------
uint16_t RunComboBoxPopup(MenuRef menu, const Rect* rect, uint16_t current) {
  NotePending("RunComboBoxPopup", menu, rect, current);
  return 0;
}
void DrawComboBoxFrame(const Rect* rect, const char* text, uint16_t length) {
  NotePending("DrawComboBoxFrame", rect, text, length);
}
void DrawPopUpButtonFrame(const Rect* rect) { NotePending("DrawPopUpButtonFrame", rect); }
void Draw3DLines(const Rect* rect, const uint8_t* lines) { NotePending("Draw3DLines", rect, lines); }

// ---- The list control ----------------------------------------------------------------------------------------
ListControlHandle NewListControl(const Rect* view, const Rect* bounds, Point cellSize, int16_t procId,
                                 WindowPtr window, uint8_t drawIt, uint8_t hasGrow, uint8_t scrollHoriz,
                                 uint8_t scrollVert) {
  NotePending("NewListControl", view, bounds, cellSize, procId, window, drawIt, hasGrow, scrollHoriz, scrollVert);
  return nullptr;
}
void DisposeListControl(ListControlHandle list) { NotePending("DisposeListControl", list); }
void SetListDrawing(uint8_t drawIt, ListControlHandle list) { NotePending("SetListDrawing", drawIt, list); }
int16_t InsertListRows(int16_t count, int16_t row, ListControlHandle list) {
  NotePending("InsertListRows", count, row, list);
  return 0;
}
void DeleteListRows(int16_t count, int16_t row, ListControlHandle list) { NotePending("DeleteListRows", count, row, list); }
void SetListCell(const void* data, int16_t length, Point cell, ListControlHandle list) {
  NotePending("SetListCell", data, length, cell, list);
}
void SelectListRow(uint8_t select, Point cell, ListControlHandle list) { NotePending("SelectListRow", select, cell, list); }
void SetListViewHeight(int16_t width, int16_t height, ListControlHandle list) {
  NotePending("SetListViewHeight", width, height, list);
}
void UpdateListControl(RgnHandle region, ListControlHandle list) { NotePending("UpdateListControl", region, list); }
void AutoScrollList(ListControlHandle list) { NotePending("AutoScrollList", list); }
int16_t ClickListControl(Point point, uint16_t modifiers, ListControlHandle list) {
  NotePending("ClickListControl", point, modifiers, list);
  return 0;
}
void GetListCellRect(Rect* rect, Point cell, ListControlHandle list) { NotePending("GetListCellRect", rect, cell, list); }
int16_t SearchListRows(const void* data, int16_t length, uint32_t searchProc, Point* cell, ListControlHandle list) {
  NotePending("SearchListRows", data, length, searchProc, cell, list);
  return 0;
}
int16_t GetListSelection(uint8_t next, Point* cell, ListControlHandle list) {
  NotePending("GetListSelection", next, cell, list);
  return 0;
}
const void* GetListCellData(ListControlHandle list, int16_t row, int16_t* length) {
  NotePending("GetListCellData", list, row, length);
  return nullptr;
}
void LockListData(ListControlHandle list) { NotePending("LockListData", list); }
void UnlockListData(ListControlHandle list) { NotePending("UnlockListData", list); }
void ScrollListPart(ListControlHandle list, int16_t part) { NotePending("ScrollListPart", list, part); }

