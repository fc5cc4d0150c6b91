// The window procedures of the host's classes in their first form: what the frame and the MDI
// client need to live, the frame's close button (the application is asked to quit), the wheel of the
// Mac windows, and the receiving end of the single-instance hand-over. Every other message gets the
// default processing of its window kind.
#include <cstring>

#include "host/console.h"
#include "host/desktop_display.h"
#include "host/single_instance.h"
#include "host/startup.h"
#include "host/winmain.h"
#include "services/host_utilities.h"
#include "vm/shared_variables.h"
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
  KeepForwardedPath(longPath);
  PostOpenDocument(longPath);
}
}  // namespace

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
  }
  if (RegisteredWheelMessage && msg == RegisteredWheelMessage) {
    ForwardWheelMessage(hwnd, wParam, lParam);
    return 0;
  }
  return mdiChild ? DefMDIChildProcA(hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace host
