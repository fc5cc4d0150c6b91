// The window procedures of the host's classes. The frame keeps its MDI client in step, asks the
// application to quit from its close button, runs the Help menu, receives the single-instance hand-over
// and keeps its place in the clipboard viewer chain; the Mac windows hand their messages to the movies'
// controllers first and then to the Toolbox stand-in's message calls (macshim/session/ShimMessages.h),
// which make Mac events of them. Both call the object code's hooks (a menu opens, a path is forwarded, a
// window asks for its size limits, a window was zoomed). A message without a row goes to
// Shim_KitchenSink, and to the default processing of the window's kind when that does not handle it.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/startup/dropped_files.h"
#include "host/startup/single_instance.h"
#include "host/startup/startup.h"
#include "host/startup/window_notifications.h"
#include "host/startup/winmain.h"
#include "macshim/drag/Drag.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/menus/Menus.h"
#include "macshim/session/Session.h"
#include "macshim/session/ShimMessages.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/ShimWindows.h"
#include "services/host_utilities.h"
#include "services/movies.h"
#include "vm/shared_variables.h"
#include "win/trace.h"
#include "win/winapi.h"

namespace host {

WNDPROC SavedWindowProc = nullptr;
int ModalDialogNesting = 0;

BOOL QueryChildrenEndSession() {
  for (HWND child = GetWindow(MdiClientWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindow(child, GW_OWNER)) continue;
    if (!SendMessageA(child, WM_QUERYENDSESSION, 0, 0)) return FALSE;
  }
  return TRUE;
}

namespace {

void ReceiveSingleInstanceMessage(const COPYDATASTRUCT* data) {
  char path[256];
  if (!ForwardedPath(static_cast<const char*>(data->lpData), data->cbData, path, sizeof path)) return;
  char longPath[256];
  // A path that does not exist has no long form: it goes on as it came.
  DWORD n = GetLongPathNameA(path, longPath, sizeof longPath);
  if (n == 0 || n >= sizeof longPath) std::strcpy(longPath, path);
  // The object code's own routine for it when it has one, else an open-documents event: never both.
  const bool hooked = NotifyOpenPath(longPath);
  if (!hooked) PostOpenDocument(longPath);
  Trace(TraceChannel::startup, "forwarded path handed to the application: %s (%s)", longPath,
        hooked ? "its routine" : "an open-documents event");
}

// The window's Mac-style zoom and unzoom: the Mac window fills the MDI client, or goes back to where it
// was. The rectangles are the Mac window's content in global coordinates, which MacMoveWindow and
// SizeWindow take.
constexpr const char* kZoomProperty = "Shim_MacStyleZoom";
constexpr const char* kRestoreProperties[4] = {"Shim_LeftRestore", "Shim_TopRestore", "Shim_RightRestore",
                                               "Shim_BottomRestore"};

void PlaceMacWindow(WindowPtr window, const Rect& r) {
  MacMoveWindow(window, r.left, r.top, true);
  SizeWindow(window, SInt16(r.right - r.left), SInt16(r.bottom - r.top), true);
}

void MacStyleZoom(HWND hwnd, WindowPtr window) {
  const intptr_t state = reinterpret_cast<intptr_t>(GetPropA(hwnd, kZoomProperty));
  if (state == 1) {
    Rect content, structure;
    GetWindowBounds(window, kWindowContentRgn, &content);
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    const SInt16 restore[4] = {content.left, content.top, content.right, content.bottom};
    for (int i = 0; i < 4; ++i) SetPropA(hwnd, kRestoreProperties[i], reinterpret_cast<HANDLE>(intptr_t(restore[i])));
    // The MDI client's area, from its coordinates (the main window's) to global ones, less the window's
    // frame on each side so that the frame fills it.
    RECT client{};
    GetClientRect(MdiClientWindow, &client);
    Rect zoomed{SInt16(client.top), SInt16(client.left), SInt16(client.bottom), SInt16(client.right)};
    Rect origin{0, 0, 0, 0};
    Shim_GlobalToMainWnd(&origin);
    MacOffsetRect(&zoomed, SInt16(-origin.left), SInt16(-origin.top));
    zoomed.left += content.left - structure.left;
    zoomed.top += content.top - structure.top;
    zoomed.right -= structure.right - content.right;
    zoomed.bottom -= structure.bottom - content.bottom;
    const LONG clientStyle = GetWindowLongA(MdiClientWindow, GWL_STYLE);
    if (!(clientStyle & WS_VSCROLL)) zoomed.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (!(clientStyle & WS_HSCROLL)) zoomed.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    PlaceMacWindow(window, zoomed);
    SetPropA(hwnd, kZoomProperty, reinterpret_cast<HANDLE>(2));
    NotifyWindowZoomed(window);
  } else if (state == 2) {
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) & ~LONG(WS_MAXIMIZE));
    SInt16 restore[4];
    for (int i = 0; i < 4; ++i) restore[i] = SInt16(reinterpret_cast<intptr_t>(RemovePropA(hwnd, kRestoreProperties[i])));
    PlaceMacWindow(window, Rect{restore[1], restore[0], restore[3], restore[2]});
    SetPropA(hwnd, kZoomProperty, reinterpret_cast<HANDLE>(1));
    NotifyWindowZoomed(window);
  }
}

LRESULT DefaultMacProcessing(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  return mdiChild ? DefMDIChildProcA(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The object code's size limits for a window's content (p, q, r, s: smallest height and width, largest
// height and width) become its tracking sizes in the stand-in; without them, the stand-in's own.
LRESULT MinMaxInfo(HWND hwnd, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  int16_t limits[4] = {0, 0, 0, 0};
  WindowPtr window = Shim_GetwPtr(hwnd);
  if (window && info && NotifyMinMaxInfo(window, limits)) {
    const auto [p, q, r, s] = limits;
    Shim_GetMinMaxInfo4(hwnd, info, q, p, s, r);
    return DefaultMacProcessing(hwnd, WM_GETMINMAXINFO, wParam, lParam, mdiChild);
  }
  if (Shim_GetMinMaxInfo(hwnd, info) == 0) return DefaultMacProcessing(hwnd, WM_GETMINMAXINFO, wParam, lParam, mdiChild);
  return 0;
}

// The Help menu's commands through WinHelpA with the help file; false for an id that is none of them.
bool RunHelpCommand(HWND hwnd, WORD id) {
  static const struct {
    WORD id;
    UINT command;
    const char* keyword;
  } kHelpCommands[] = {
      {129, HELP_CONTENTS, nullptr},  {130, HELP_KEY, "command"},    {131, HELP_KEY, "glossary"},
      {132, HELP_KEY, "keyboard"},    {133, HELP_KEY, "procedures"}, {134, HELP_KEY, "windows"},
      {136, HELP_HELPONHELP, nullptr},
  };
  for (const auto& help : kHelpCommands) {
    if (help.id != id) continue;
    WinHelpA(hwnd, HelpFilePath, help.command, reinterpret_cast<ULONG_PTR>(help.keyword));
    return true;
  }
  return false;
}

constexpr WORD kHelpMenuItem = 128;  // "&Help..." of the frame's menu
constexpr WORD kFirstSelectionItem = 138, kLastSelectionItem = 143;  // selections 1 to 6

LRESULT FrameCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const WORD id = LOWORD(wParam);
  const auto byDefault = [&] { return DefFrameProcA(hwnd, MdiClientWindow, WM_COMMAND, wParam, lParam); };
  if ((id & 0xF000) == 0xF000) return byDefault();  // the system's and the MDI client's own
  if (id >= 256) {
    Shim_EventMenuSel(id);
    return 0;
  }
  if (id == kHelpMenuItem) {
    Shim_EventMenuSel(0);
    return byDefault();
  }
  if (RunHelpCommand(hwnd, id)) return 0;
  if (id >= kFirstSelectionItem && id <= kLastSelectionItem) Shim_EventMenuSel(id - (kFirstSelectionItem - 1));
  return byDefault();
}
}  // namespace

void CollectDroppedFiles(HWND, HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) {
    DragFinish(drop);
    return;
  }
  Shim_TopMainWnd();
  if (!ObjectCodeHooksReady()) {
    std::vector<std::string> paths;
    char path[kHostPathMax];
    for (UINT i = 0; i < count; ++i)
      if (DragQueryFileA(drop, i, path, sizeof path) > 0) paths.emplace_back(path);
    DragFinish(drop);
    macshim::DeliverDroppedFiles(paths);
    return;
  }
  AddDroppedFileName(nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    char path[257];  // at most 255 characters, a CR and the NUL
    const UINT n = DragQueryFileA(drop, i, path, 256);
    if (n == 0) continue;
    StandardFileReply reply;
    if (Shim_DosFSpec2MacSFReply(path, &reply) != noErr || !reply.sfGood) continue;
    path[n] = '\r';
    path[n + 1] = 0;
    AddDroppedFileName(path, int32_t(n + 1));
  }
  DragFinish(drop);
}

BOOL ForwardWheelMessage(HWND, WPARAM wParam, LPARAM lParam) {
  AddWheelDelta(int16_t(HIWORD(wParam)), int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam)), int32_t(WheelScrollLines),
                LOWORD(wParam));
  return TRUE;
}

LRESULT FrameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool isFrame = hwnd == FrameWindow;
  switch (msg) {
    case WM_CREATE:
      DragAcceptFiles(hwnd, TRUE);
      return 0;
    case WM_DESTROY:
      DragAcceptFiles(hwnd, FALSE);
      if (isFrame) {
        WinHelpA(hwnd, HelpFilePath, HELP_QUIT, 0);
        EndHostSession();
        FrameWindow = nullptr;
      }
      return 0;
    case WM_MOVE:
      Shim_EventMouse(hwnd, msg, wParam, lParam);
      break;
    case WM_SIZE:
      if (!isFrame) break;
      if (MdiClientWindow) {
        SetWindowPos(MdiClientWindow, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (!IsIconic(hwnd)) {
        if (RgnHandle gray = GetGrayRgn()) SetRectRgn(gray, 0, 0, SInt16(LOWORD(lParam)), SInt16(HIWORD(lParam)));
      }
      return 0;
    case WM_ACTIVATE:
    case WM_MOUSEACTIVATE:
      return Shim_EventActivate(hwnd, msg, wParam, lParam);
    case WM_CLOSE:
      // The frame does not close itself: it asks the application to quit, which then ends the program.
      if (!QueryChildrenEndSession()) return 0;
      if (!isFrame) break;
      vm::SetShared8(vm::kFrameCloseRequested, 1);
      Shim_EventMenuSel(macshim::kQuitSelection);
      return 0;
    case WM_QUERYENDSESSION: {
      Shim_EndSession(1);
      SetFocus(hwnd);
      const BOOL agreed = QueryChildrenEndSession();
      Shim_EndSession(0);
      MacDrawMenuBar();
      return agreed;
    }
    case WM_SYSCOLORCHANGE:
      Shim_InitColors();
      return 0;
    case WM_SETTINGCHANGE:
      Shim_WinIniChange(lParam);
      return 0;
    case WM_ACTIVATEAPP:
      Shim_ActivateApp(wParam != 0);
      return 0;
    case WM_SETCURSOR:
    case WM_NCHITTEST:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return Shim_EventMouse(hwnd, msg, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return Shim_MenuUserItem(hwnd, msg, wParam, lParam);
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!data || data->dwData != kSingleInstanceTag) break;
      ReceiveSingleInstanceMessage(data);
      return 0;
    }
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return Shim_NCMessage(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
      Shim_EventKey(hwnd, msg, wParam, lParam);
      return 0;
    case WM_COMMAND:
      return FrameCommand(hwnd, wParam, lParam);
    case WM_SYSCOMMAND:
      if (Shim_SysCommand(1, hwnd, wParam & 0xFFF0) == 0) break;
      return 0;
    case WM_INITMENU:
      NotifyInitMenu();
      return 1;
    case WM_INITMENUPOPUP:
      Shim_InitMenuMsg(wParam);
      return 1;
    case WM_MENUSELECT:
      return Shim_MenuSelect(hwnd, msg, wParam, lParam);
    case WM_ENTERIDLE:
      Shim_EnterIdle(hwnd, msg, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      CollectDroppedFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_DRAWCLIPBOARD:
      if (NextClipboardViewer) SendMessageA(NextClipboardViewer, msg, wParam, lParam);
      Shim_DrawClipboard();
      return 0;
    case WM_CHANGECBCHAIN:
      // A viewer leaves the chain: the one after the frame is replaced by its successor, any other hears
      // of it down the chain, so the frame never passes messages to a viewer that is gone.
      if (reinterpret_cast<HWND>(wParam) == NextClipboardViewer) {
        NextClipboardViewer = reinterpret_cast<HWND>(lParam);
      } else if (NextClipboardViewer) {
        SendMessageA(NextClipboardViewer, msg, wParam, lParam);
      }
      return 0;
    case WM_QUERYNEWPALETTE:
      return Shim_QueryNewPalette(hwnd);
    case WM_PALETTECHANGED:
      Shim_PaletteChanged(hwnd, wParam);
      return 0;
    case WM_USER + 1:
    case WM_USER + 2:
      return 0;
    default: {
      LRESULT result = 0;
      if (Shim_KitchenSink(hwnd, msg, wParam, lParam, &result) == 0) return result;
      break;
    }
  }
  return DefFrameProcA(hwnd, MdiClientWindow, msg, wParam, lParam);
}

LRESULT MacWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  RouteMovieEvent(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      DragAcceptFiles(hwnd, TRUE);
      if (mdiChild) SetPropA(hwnd, kZoomProperty, reinterpret_cast<HANDLE>(1));
      break;
    case WM_DESTROY:
      DragAcceptFiles(hwnd, FALSE);
      break;
    case WM_MOVE:
    case WM_SIZE:
      return Shim_WindChange(hwnd, msg, wParam, lParam) != 0 ? 1 : 0;
    case WM_ERASEBKGND:
    case WM_HSCROLL:
    case WM_VSCROLL:
      return Shim_WindChange(hwnd, msg, wParam, lParam);
    case WM_ACTIVATE:
    case WM_CHILDACTIVATE:
    case WM_MDIACTIVATE:
      Shim_EventActivate(hwnd, msg, wParam, lParam);
      break;
    case WM_MOUSEACTIVATE:
      return Shim_EventActivate(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      if (Shim_EventUpdate(hwnd) == 0) break;
      return 0;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_SETCURSOR:
    case WM_NCHITTEST:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONUP:
      vm::SetShared32(vm::kTitleBarPressed, 0);
      return Shim_EventMouse(hwnd, msg, wParam, lParam);
    case WM_NCLBUTTONDOWN:
      if (LRESULT(wParam) == HTCAPTION) vm::SetShared32(vm::kTitleBarPressed, 1);
      return Shim_EventMouse(hwnd, msg, wParam, lParam);
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
    case WM_NCACTIVATE:
      return Shim_NCMessage(hwnd, msg, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      return Shim_UserItem(hwnd, msg, wParam, lParam);
    case WM_GETMINMAXINFO:
      return MinMaxInfo(hwnd, wParam, lParam, mdiChild);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
      Shim_EventKey(hwnd, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) break;  // Alt+F4 stays the system's
      Shim_EventKey(hwnd, msg, wParam, lParam);
      return 0;
    case WM_COMMAND:
      Shim_EventCommand(hwnd, msg, wParam, lParam);
      break;
    case WM_SYSCOMMAND: {
      const WPARAM command = wParam & 0xFFF0;
      if (mdiChild && command == SC_MAXIMIZE) {
        if (WindowPtr window = Shim_GetwPtr(hwnd)) {
          MacStyleZoom(hwnd, window);
          return 0;
        }
      }
      if (Shim_SysCommand(0, hwnd, command) == 0) break;
      return 0;
    }
    case WM_MENUSELECT:
      return Shim_MenuSelect(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
      ForwardWheelMessage(hwnd, wParam, lParam);
      return 0;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      UpdateWindow(hwnd);
      return 0;
    case WM_DROPFILES:
      CollectDroppedFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    default: {
      if (RegisteredWheelMessage && msg == RegisteredWheelMessage) {
        ForwardWheelMessage(hwnd, wParam, lParam);
        return 0;
      }
      LRESULT result = 0;
      if (Shim_KitchenSink(hwnd, msg, wParam, lParam, &result) == 0) return result;
      break;
    }
  }
  return DefaultMacProcessing(hwnd, msg, wParam, lParam, mdiChild);
}

HWND FirstScrollBarChild(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char name[16];
    if (GetClassNameA(child, name, sizeof name) > 0 && strcasecmp(name, "scrollbar") == 0 &&
        GetWindowLongA(child, GWL_STYLE) != 0) {
      return child;
    }
  }
  return nullptr;
}

LRESULT CallSavedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SavedWindowProc ? CallWindowProcA(SavedWindowProc, hwnd, msg, wParam, lParam) : 0;
}

void NestedModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit) {
  ++ModalDialogNesting;
  ModalDialog(filter, itemHit);
  --ModalDialogNesting;
}

}  // namespace host
