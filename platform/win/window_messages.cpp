// Messages: sending, the default procedures of plain, frame and MDI-child windows, the built-in
// MDI client's procedure, and registered message numbers.
#include <cstring>

#include "win/instance_channel.h"
#include "win/window_manager_internal.h"

namespace win::wm {

// The built-in MDI client: it creates, activates and destroys its children on request.
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = Find(hwnd);
  if (!self) return 0;
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpCreateParams) {
        // Creation parameters are optional; without them the first child's id stays 0.
        self->mdiFirstChild = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams)->idFirstChild;
      }
      return 0;
    }
    case WM_MDICREATE: {
      auto* mc = reinterpret_cast<MDICREATESTRUCTA*>(lParam);
      if (!mc) return 0;
      // WS_CHILD and WS_VISIBLE are added whatever the caller asked for. The request itself goes
      // along as the creation parameter, so the child's procedure can reach its lParam field. The
      // new handle is the message's result.
      return reinterpret_cast<LRESULT>(CreateWindowExA(
          WS_EX_MDICHILD, mc->szClass, mc->szTitle, mc->style | WS_CHILD | WS_VISIBLE, mc->x, mc->y,
          mc->cx, mc->cy, hwnd, nullptr, static_cast<HINSTANCE>(mc->hOwner), mc));
    }
    case WM_MDIDESTROY:
      DestroyWindow(reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      Window* c = Find(child);
      if (!c || c->parent != hwnd) return 0;
      HWND old = self->mdiActive;
      BringToFront(c);
      // Tested only after the raise: activating the child that is already active still brings it
      // to the front, but sends no messages.
      if (old == child) return 0;
      // Set before the messages go out, so a child that asks WM_MDIGETACTIVE while handling one
      // already gets the new answer.
      self->mdiActive = child;
      // Both children get the same pair, the old handle in wParam and the new one in lParam, and
      // tell their part by comparing with their own. Going from A to B sends (A, B) first to A,
      // then to B. With no live old child, only the new one is told.
      if (Find(old)) SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), wParam);
      SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), wParam);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      // Looked up again because the remembered child may be gone; the answer is then 0 and the
      // maximized flag FALSE.
      Window* active = Find(self->mdiActive);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && (active->style & WS_MAXIMIZE) ? TRUE : FALSE;
      return reinterpret_cast<LRESULT>(active ? active->handle : nullptr);
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool recordingDefaults = false;
std::vector<DefaultCall> defaultCalls;
int defaultDepth = 0;

// Records the outermost default procedure's call for as long as it runs.
class DefaultScope {
 public:
  DefaultScope(const char* procedure, HWND hwnd, UINT msg) {
    if (recordingDefaults && defaultDepth == 0) defaultCalls.push_back({procedure, hwnd, msg});
    // Counted even while recording is off, so that a recording switched on in the middle of a
    // default call does not take a nested call for an outermost one.
    ++defaultDepth;
  }
  ~DefaultScope() { --defaultDepth; }
};

}  // namespace win::wm

using namespace win;
using namespace win::wm;

void win::RecordDefaultProcessing(bool on) { recordingDefaults = on; }
const std::vector<DefaultCall>& win::DefaultProcessingCalls() { return defaultCalls; }
void win::ClearDefaultProcessingCalls() { defaultCalls.clear(); }

// Runs the window's procedure directly and returns its result, so the handler may have destroyed
// windows by the time this returns. A result of 0 can also mean that there is no such window.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindAny(hwnd);
  if (!w) return 0;
  if (w->remoteConnection >= 0) {
    // WM_COPYDATA is the only message passed on to a window of another process; the rest are
    // answered with 0.
    return msg == WM_COPYDATA ? RemoteWindowCall(hwnd, kRemoteCopyData, wParam, lParam) : 0;
  }
  return w->proc ? w->proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DefaultScope scope("DefWindowProcA", hwnd, msg);
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      // The window's record may be gone after this call, so w must not be used past it.
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
    case WM_NCACTIVATE:
    case WM_ERASEBKGND:
      return TRUE;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_PAINT:
      w->needsPaint = false;
      return 0;
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      return TRUE;
    case WM_SYSKEYDOWN:
      // Alt+F4 takes the long way, WM_SYSCOMMAND and then WM_CLOSE, each sent to the window's own
      // procedure, which can therefore step in at either stage.
      if (wParam == VK_F4) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Drops the low four bits, which are not part of the command: 0xF032 is handled as
      // SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          break;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case SC_CLOSE:
          SendMessageA(hwnd, WM_CLOSE, 0, 0);
          break;
      }
      return 0;
  }
  return 0;
}

LRESULT DefFrameProcA(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
  DefaultScope scope("DefFrameProcA", hwnd, msg);
  switch (msg) {
    case WM_SIZE:
      // The lParam of WM_SIZE packs the new client width and height, and the MDI client is
      // stretched over all of it. A frame that wants room for a toolbar must handle WM_SIZE
      // itself.
      if (Find(mdiClient)) MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (Find(mdiClient)) SetFocus(mdiClient);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DefaultScope scope("DefMDIChildProcA", hwnd, msg);
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      // The child does not destroy itself but asks its parent, the MDI client, whose WM_MDIDESTROY
      // case calls DestroyWindow.
      SendMessageA(w->parent, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case WM_CHILDACTIVATE:
      SendMessageA(w->parent, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      Window* p = Find(w->parent);
      if (info && p) {
        RECT max = MaximizedRect(w);
        // MaximizedRect gives edges while this field wants a size: edges of -4 and 804 make a
        // width of 808.
        info->ptMaxSize = POINT{max.right - max.left, max.bottom - max.top};
        info->ptMaxPosition = POINT{max.left, max.top};
      }
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  // emplace leaves an existing entry untouched, so a name keeps its first number, whatever its
  // case. The counter moves only for a new name: the first gets 0xC000, the next 0xC001.
  auto [it, added] = registeredMessages.emplace(name, nextRegisteredMessage);
  if (added) ++nextRegisteredMessage;
  return it->second;
}

BOOL SetMessageQueue(int size) { return size > 0 ? TRUE : FALSE; }

namespace win::wm {
struct PostedMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<PostedMessage> posted;
void ClearPostedMessages() { posted.clear(); }
}  // namespace win::wm

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Find also rejects windows of another process, so messages can be posted to local windows only.
  if (!Find(hwnd)) return FALSE;
  posted.push_back({hwnd, msg, wParam, lParam});
  return TRUE;
}

void win::DeliverPostedMessages() {
  std::vector<wm::PostedMessage> due;
  // Taking the whole queue first lets handlers post freely: what they add lands in the emptied
  // queue and waits for the next delivery, and the loop never walks a vector that is growing.
  due.swap(wm::posted);
  for (const wm::PostedMessage& m : due)
    if (wm::Find(m.hwnd)) SendMessageA(m.hwnd, m.msg, m.wParam, m.lParam);
}
