// The window procedures of the host's classes: what the frame and the MDI client need to live, the
// frame's close button (the application is asked to quit), the wheel of the Mac windows, the receiving
// end of the single-instance hand-over, dropped files, and the object code's notifications (a menu
// opens, a window asks for its size limits, a window was zoomed). Every other message gets the default
// processing of its window kind.
#include <cstring>
#include <string>
#include <vector>

#include "host/console/console.h"
#include "host/startup/desktop_display.h"
#include "host/startup/dropped_files.h"
#include "host/startup/single_instance.h"
#include "host/startup/startup.h"
#include "host/startup/window_notifications.h"
#include "host/startup/winmain.h"
#include "macshim/drag/Drag.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "services/host_utilities.h"
#include "vm/shared_variables.h"
#include "win/trace.h"
#include "win/winapi.h"

namespace host {

namespace {
// 1 when every MDI child without an owner agrees to end; stops at the first that refuses.
BOOL QueryChildrenEndSession() {
  for (HWND child = GetWindow(MdiClientWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindow(child, GW_OWNER)) continue;
    if (!SendMessageA(child, WM_QUERYENDSESSION, 0, 0)) return FALSE;
  }
  return TRUE;
}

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

// The object code's size limits for a window (p, q, r, s: smallest height and width, largest height
// and width of its content) as the Windows window's tracking sizes, its frame added.
bool ObjectCodeMinMaxInfo(HWND hwnd, MINMAXINFO* info) {
  WindowPtr window = Shim_GetwPtr(hwnd);
  int16_t limits[4] = {0, 0, 0, 0};
  if (!window || !info || !NotifyMinMaxInfo(window, limits)) return false;
  Rect content, structure;
  GetWindowBounds(window, kWindowContentRgn, &content);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  const LONG frameWidth = (structure.right - structure.left) - (content.right - content.left);
  const LONG frameHeight = (structure.bottom - structure.top) - (content.bottom - content.top);
  info->ptMinTrackSize = POINT{limits[1] + frameWidth, limits[0] + frameHeight};
  info->ptMaxTrackSize = POINT{limits[3] + frameWidth, limits[2] + frameHeight};
  return true;
}
}  // namespace

void CollectDroppedFiles(HWND, HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  if (count == 0) {
    DragFinish(drop);
    return;
  }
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
  bool isFrame = hwnd == FrameWindow;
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
    case WM_SIZE:
      if (isFrame && MdiClientWindow) {
        SetWindowPos(MdiClientWindow, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The frame does not close itself: it asks the application to quit.
      if (isFrame) {
        if (QueryChildrenEndSession()) {
          vm::SetShared8(vm::kFrameCloseRequested, 1);
          PostQuitRequest();
        }
        return 0;
      }
      break;
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (data && data->dwData == kSingleInstanceTag) {
        ReceiveSingleInstanceMessage(data);
        return 0;
      }
      break;
    }
    case WM_INITMENU:
      NotifyInitMenu();
      return 1;
    case WM_DROPFILES:
      CollectDroppedFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
  }
  return DefFrameProcA(hwnd, MdiClientWindow, msg, wParam, lParam);
}

LRESULT MacWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild) {
  switch (msg) {
    case WM_CREATE:
      DragAcceptFiles(hwnd, TRUE);
      if (mdiChild) SetPropA(hwnd, "Shim_MacStyleZoom", reinterpret_cast<HANDLE>(1));
      break;
    case WM_DESTROY:
      DragAcceptFiles(hwnd, FALSE);
      break;
    case WM_QUERYENDSESSION:
      return 1;
    case WM_MOUSEWHEEL:
      ForwardWheelMessage(hwnd, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      CollectDroppedFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_GETMINMAXINFO:
      ObjectCodeMinMaxInfo(hwnd, reinterpret_cast<MINMAXINFO*>(lParam));
      break;
    case WM_SYSCOMMAND:
      if (mdiChild && (wParam & 0xFFF0) == SC_MAXIMIZE) {
        if (WindowPtr window = Shim_GetwPtr(hwnd)) {
          MacStyleZoom(hwnd, window);
          return 0;
        }
      }
      break;
  }
  if (RegisteredWheelMessage && msg == RegisteredWheelMessage) {
    ForwardWheelMessage(hwnd, wParam, lParam);
    return 0;
  }
  return mdiChild ? DefMDIChildProcA(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace host
