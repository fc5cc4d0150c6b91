// The first forms of the host services that are not built yet: each notes its call and answers the
// failure value of its contract (see each service's header), writing nothing into the caller's buffers.
// A service's own file replaces its first forms here when it is built.
#include "services/combo_box.h"
#include "services/dns_sd.h"
#include "services/http_transfers.h"
#include "services/list_control.h"
#include "services/movies.h"
#include "services/pending_calls.h"
#include "services/quicktime_images.h"
#include "services/raster_images.h"
#include "services/smtp_mail.h"

using services::NotePending;

// ---- DNS-SD, HTTP and mail ---------------------------------------------------------------------------------
void BrowseDnsServices(const char* type, int32_t seconds) { NotePending("BrowseDnsServices", type, seconds); }
void ResolveDnsService(const char* type, const char* name, int32_t seconds) {
  NotePending("ResolveDnsService", type, name, seconds);
}
void SetCurlOption(int32_t option, uint32_t value) { NotePending("SetCurlOption", option, value); }
int32_t PerformCurlTransfer(uint8_t* buffer, int32_t capacity) {
  NotePending("PerformCurlTransfer", buffer, capacity);
  return 0;
}
int32_t SendSmtpMail(const char* server, const char* sender, uint32_t connectArgument, const char* user,
                     const char* password, int32_t authentication, int32_t port, const char* to, const char* cc,
                     const char* bcc, const char* subject, const char* message, uint32_t unused,
                     const char* attachments) {
  // The password's address is noted, never its text.
  NotePending("SendSmtpMail", server, sender, connectArgument, user, password, authentication, port, to, cc, bcc,
              subject, message, unused, attachments);
  return -1;
}
const unsigned char* GetSmtpErrorText() {
  static const unsigned char empty[1] = {0};  // static: the object code reads it
  NotePending("GetSmtpErrorText");
  return empty;
}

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

// ---- Movies and images ----------------------------------------------------------------------------------------
int32_t MovieCommand(int32_t kind, WindowPtr window, int32_t slot, uint32_t argument4, uint32_t argument5) {
  NotePending("MovieCommand", kind, window, slot, argument4, argument5);
  return 0;
}
RasterImageHandle RasterLoadImage(const char* path) {
  NotePending("RasterLoadImage", path);
  return 0;
}
void RasterImageInfo(RasterImageHandle image, int32_t* height, int32_t* width, int32_t* depth) {
  NotePending("RasterImageInfo", image, height, width, depth);
}
void RasterDisplayImage(RasterImageHandle image, uint32_t ignored, int16_t top, int16_t left, int16_t bottom,
                        int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2) {
  NotePending("RasterDisplayImage", image, ignored, top, left, bottom, right, gamma, lut1, lut2);
}
void RasterFreeImage(RasterImageHandle image) { NotePending("RasterFreeImage", image); }
int32_t RasterSaveImage(RasterImageHandle image, const char* path, int32_t format) {
  NotePending("RasterSaveImage", image, path, format);
  return -1;
}
int32_t RasterResizeImage(RasterImageHandle image, int32_t first, int32_t second) {
  NotePending("RasterResizeImage", image, first, second);
  return -1;
}
int32_t RasterSetSaveQuality(int32_t quality) {
  NotePending("RasterSetSaveQuality", quality);
  return -1;
}
QuickTimeImageRef QuickTimeLoadImage(const unsigned char* path) {
  NotePending("QuickTimeLoadImage", path);
  return 0;
}
void QuickTimeImageInfo(QuickTimeImageRef image, int32_t* height, int32_t* width, int32_t* depth) {
  NotePending("QuickTimeImageInfo", image, height, width, depth);
}
void QuickTimeDisplayImage(QuickTimeImageRef image, WindowPtr window, int16_t top, int16_t left, int16_t bottom,
                           int16_t right, uint32_t gamma, uint32_t lut1, uint32_t lut2) {
  NotePending("QuickTimeDisplayImage", image, window, top, left, bottom, right, gamma, lut1, lut2);
}
void QuickTimeFreeImage(QuickTimeImageRef image) { NotePending("QuickTimeFreeImage", image); }
int32_t QuickTimeSaveImage(QuickTimeImageRef image, const unsigned char* path, int32_t format) {
  NotePending("QuickTimeSaveImage", image, path, format);
  return 0;
}
int32_t QuickTimeResizeImage(QuickTimeImageRef image, int32_t width, int32_t height) {
  NotePending("QuickTimeResizeImage", image, width, height);
  return 0;
}
int32_t QuickTimeSetSaveQuality(int32_t quality) {
  NotePending("QuickTimeSetSaveQuality", quality);
  return 0;
}
