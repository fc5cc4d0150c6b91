#include "win/window_manager.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "win/instance_channel.h"

namespace win {
namespace {

// Window class and property names compare without regard to case, as Windows' atoms do.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

struct WindowClass {
  WNDCLASSA wc{};
  std::string name;
  std::string menuName;
  bool builtIn = false;
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* cls = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // front to back
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};         // in the parent's client coordinates, or the screen's for a top-level window
  RECT restoreRect{};  // where SW_RESTORE puts a minimized or maximized window
  bool restoreToMaximized = false;
  HMENU menu = nullptr;  // top-level: the menu bar; child: its id
  HINSTANCE instance = nullptr;
  std::map<std::string, HANDLE, NoCase> props;
  std::vector<uint8_t> extra;
  LONG userData = 0;
  bool destroying = false;
  bool needsPaint = true;
  bool acceptsFiles = false;
  int lastShowCommand = -1;
  // The "mdiclient" class keeps its children's state here.
  UINT mdiFirstChild = 0;
  HWND mdiActive = nullptr;
  int remoteConnection = -1;
};

std::map<std::string, WindowClass, NoCase> classes;
std::map<uintptr_t, std::unique_ptr<Window>> windows;
std::vector<HWND> topLevel;  // front to back
uintptr_t nextHandle = 0x10010;
HWND foreground = nullptr;
HWND focus = nullptr;
std::vector<HWND> clipboardViewers;
std::map<std::string, UINT, NoCase> registeredMessages;

UINT nextRegisteredMessage = 0xC000;
HelpRequest lastHelp;
bool haveHelp = false;

// The stand-in's screen and frame metrics.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024, kTaskbarHeight = 40;
constexpr int kScrollBar = 17, kCaption = 23, kBorder = 1, kDialogFrame = 3, kSizingFrame = 4,
              kMenuBar = 20;

Window* Find(HWND hwnd) {
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == windows.end() || it->second->remoteConnection >= 0) return nullptr;
  return it->second.get();
}

Window* FindAny(HWND hwnd) {
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

std::vector<HWND>& Siblings(Window* w) {
  if (w->parent) {
    if (Window* p = Find(w->parent)) return p->children;
  }
  return topLevel;
}

void BringToFront(Window* w) {
  auto& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
  list.insert(list.begin(), w->handle);
}

// The thickness of the non-client frame on each side, from the style alone.
RECT FrameInsets(DWORD style, bool menu, DWORD exStyle) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, menu, exStyle);
  return RECT{-r.left, -r.top, r.right, r.bottom};
}

bool HasMenuBar(const Window* w) { return !(w->style & WS_CHILD) && w->menu != nullptr; }

RECT ClientArea(const Window* w) {  // in the window's own client coordinates
  if (w->style & WS_MINIMIZE) return RECT{0, 0, 0, 0};
  RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
  LONG width = (w->rect.right - w->rect.left) - in.left - in.right;
  LONG height = (w->rect.bottom - w->rect.top) - in.top - in.bottom;
  if (w->style & WS_VSCROLL) width -= kScrollBar;
  if (w->style & WS_HSCROLL) height -= kScrollBar;
  return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

POINT ClientOriginOnScreen(const Window* w) {
  RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
  POINT p{w->rect.left + in.left, w->rect.top + in.top};
  if (w->parent) {
    if (Window* parent = Find(w->parent)) {
      POINT q = ClientOriginOnScreen(parent);
      p.x += q.x;
      p.y += q.y;
    }
  }
  return p;
}

RECT WorkArea() { return RECT{0, 0, kScreenWidth, kScreenHeight - kTaskbarHeight}; }

// The rectangle a maximized window takes: its parent's client area (or the work area) with the
// window's own frame pushed outside it.
RECT MaximizedRect(const Window* w) {
  RECT area = WorkArea();
  if (w->parent) {
    if (Window* p = Find(w->parent)) area = ClientArea(p);
  }
  RECT in = FrameInsets(w->style & ~WS_MAXIMIZE, HasMenuBar(w), w->exStyle);
  return RECT{area.left - in.left, area.top - in.top, area.right + in.right, area.bottom + in.bottom};
}

WPARAM SizeKind(const Window* w) {
  if (w->style & WS_MINIMIZE) return SIZE_MINIMIZED;
  if (w->style & WS_MAXIMIZE) return SIZE_MAXIMIZED;
  return SIZE_RESTORED;
}

// Moves a window and tells it what changed, as Windows does after every placement.
void Place(Window* w, const RECT& r) {
  RECT oldClient = ClientArea(w);
  RECT oldRect = w->rect;
  w->rect = r;
  HWND h = w->handle;
  if (oldRect.left != r.left || oldRect.top != r.top) {
    RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
    SendMessageA(h, WM_MOVE, 0, MAKELPARAM(r.left + in.left, r.top + in.top));
  }
  w = Find(h);
  if (!w) return;
  RECT client = ClientArea(w);
  if (client.right != oldClient.right || client.bottom != oldClient.bottom) {
    w->needsPaint = true;
    SendMessageA(h, WM_SIZE, SizeKind(w), MAKELPARAM(client.right, client.bottom));
  }
}

void SendSize(Window* w) {
  RECT client = ClientArea(w);
  SendMessageA(w->handle, WM_SIZE, SizeKind(w), MAKELPARAM(client.right, client.bottom));
}

void Activate(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  BringToFront(w);
  if (!(w->style & WS_CHILD) && foreground != hwnd) {
    HWND old = foreground;
    foreground = hwnd;
    if (Find(old)) SendMessageA(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
    SendMessageA(hwnd, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
  }
}

// The built-in MDI client: it creates, activates and destroys its children on request.
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = Find(hwnd);
  if (!self) return 0;
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpCreateParams) {
        self->mdiFirstChild = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams)->idFirstChild;
      }
      return 0;
    }
    case WM_MDICREATE: {
      auto* mc = reinterpret_cast<MDICREATESTRUCTA*>(lParam);
      if (!mc) return 0;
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
      if (old == child) return 0;
      self->mdiActive = child;
      if (Find(old)) SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), wParam);
      SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), wParam);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      Window* active = Find(self->mdiActive);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && (active->style & WS_MAXIMIZE) ? TRUE : FALSE;
      return reinterpret_cast<LRESULT>(active ? active->handle : nullptr);
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void EnsureBuiltInClasses() {
  if (classes.count("mdiclient")) return;
  WindowClass c;
  c.name = "MDIClient";
  c.wc.lpfnWndProc = MdiClientProc;
  c.builtIn = true;
  classes["mdiclient"] = c;
  classes["mdiclient"].wc.lpszClassName = classes["mdiclient"].name.c_str();
}

bool IsMdiClient(const Window* w) { return w && w->cls && w->cls->builtIn; }

void ShowState(Window* w, int command) {
  HWND h = w->handle;
  bool wasVisible = w->style & WS_VISIBLE;
  bool visible = command != SW_HIDE;
  w->lastShowCommand = command;
  if (wasVisible != visible) {
    w->style = visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    SendMessageA(h, WM_SHOWWINDOW, visible, 0);
    if (!(w = Find(h))) return;
    if (visible) w->needsPaint = true;
  }
  switch (command) {
    case SW_SHOWMAXIMIZED:
      if (w->style & WS_MAXIMIZE) break;
      if (!(w->style & WS_MINIMIZE)) w->restoreRect = w->rect;
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      w->rect = MaximizedRect(w);
      w->needsPaint = true;
      SendSize(w);
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (w->style & WS_MINIMIZE) break;
      w->restoreToMaximized = w->style & WS_MAXIMIZE;
      if (!(w->style & WS_MAXIMIZE)) w->restoreRect = w->rect;
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      SendSize(w);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT:
      if (w->style & WS_MINIMIZE) {
        w->style &= ~WS_MINIMIZE;
        if (w->restoreToMaximized) {
          w->style |= WS_MAXIMIZE;
          w->rect = MaximizedRect(w);
        } else {
          w->rect = w->restoreRect;
        }
        w->needsPaint = true;
        SendSize(w);
      } else if (w->style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        Place(w, w->restoreRect);
      }
      break;
    default:
      break;
  }
  if (!(w = Find(h))) return;
  if (visible && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE) {
    if (w->style & WS_CHILD) {
      if (Window* p = Find(w->parent); IsMdiClient(p)) SendMessageA(w->parent, WM_MDIACTIVATE, WPARAM(h), 0);
    } else {
      Activate(h);
    }
  }
}

void DestroyTree(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return;
  w->destroying = true;
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  if (!(w = Find(hwnd))) return;
  std::vector<HWND> kids = w->children;
  for (HWND child : kids) DestroyTree(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  if (!(w = Find(hwnd))) return;
  if (IsSharedWindowClass(w->className.c_str()) && !(w->style & WS_CHILD)) SharedWindowDestroyed(hwnd);
  auto& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  if (Window* p = Find(w->parent); p && p->mdiActive == hwnd) {
    p->mdiActive = p->children.empty() ? nullptr : p->children.front();
  }
  if (foreground == hwnd) foreground = nullptr;
  if (focus == hwnd) focus = nullptr;
  clipboardViewers.erase(std::remove(clipboardViewers.begin(), clipboardViewers.end(), hwnd),
                         clipboardViewers.end());
  windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace

bool AcceptsDroppedFiles(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->acceptsFiles;
}

int LastShowCommand(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->lastShowCommand : -1;
}

const HelpRequest* LastHelpRequest() { return haveHelp ? &lastHelp : nullptr; }

// GWL_WNDPROC travels as a 32-bit value, too narrow for a native procedure pointer: it is a token,
// the procedure's place in this table plus a base that keeps it from looking like a small number.
namespace {
constexpr LONG kProcedureTokenBase = 0x50000000;
std::vector<WNDPROC> procedureTokens;
}  // namespace

LONG ProcedureToken(WNDPROC proc) {
  if (!proc) return 0;
  for (size_t i = 0; i < procedureTokens.size(); ++i)
    if (procedureTokens[i] == proc) return kProcedureTokenBase + LONG(i);
  procedureTokens.push_back(proc);
  return kProcedureTokenBase + LONG(procedureTokens.size() - 1);
}

// The procedure a token stands for; nullptr for a value that is no token.
WNDPROC ProcedureOfToken(LONG token) {
  size_t i = size_t(ULONG(token) - ULONG(kProcedureTokenBase));
  return i < procedureTokens.size() ? procedureTokens[i] : nullptr;
}

int WindowCount() {
  int n = 0;
  for (auto& [id, w] : windows) n += w->remoteConnection < 0;
  return n;
}

void ResetWindowManager() {
  std::vector<HWND> tops = topLevel;
  for (HWND h : tops) DestroyTree(h);
  windows.clear();
  topLevel.clear();
  classes.clear();
  foreground = focus = nullptr;
  clipboardViewers.clear();
  registeredMessages.clear();
  procedureTokens.clear();
  nextRegisteredMessage = 0xC000;
  haveHelp = false;
}

HWND NewRemoteWindow(int connection) {
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 4;
  w->remoteConnection = connection;
  HWND h = w->handle;
  windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
  return h;
}

int RemoteWindowConnection(HWND hwnd) {
  Window* w = FindAny(hwnd);
  return w ? w->remoteConnection : -1;
}

HWND FindLocalWindow(LPCSTR className) {
  for (HWND h : topLevel) {
    Window* w = Find(h);
    if (w && !w->destroying && (!className || strcasecmp(w->className.c_str(), className) == 0)) return h;
  }
  return nullptr;
}

}  // namespace win

using namespace win;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  EnsureBuiltInClasses();
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  if (classes.count(wc->lpszClassName)) return 0;  // already registered
  if (wc->cbWndExtra < 0 || wc->cbWndExtra > 40 || wc->cbClsExtra < 0) return 0;
  WindowClass& c = classes[wc->lpszClassName];
  c.wc = *wc;
  c.name = wc->lpszClassName;
  c.wc.lpszClassName = c.name.c_str();
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c.menuName = wc->lpszMenuName;
    c.wc.lpszMenuName = c.menuName.c_str();
  }
  return ATOM(0xC000 + classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  auto it = classes.find(className);
  if (it == classes.end() || it->second.builtIn) return FALSE;
  for (auto& [id, w] : windows) {
    if (w->cls == &it->second) return FALSE;  // still in use
  }
  classes.erase(it);
  return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  EnsureBuiltInClasses();
  if (!className) return nullptr;
  auto it = classes.find(className);
  if (it == classes.end()) return nullptr;
  Window* parentWindow = nullptr;
  if (parent) {
    parentWindow = Find(parent);
    if (!parentWindow) return nullptr;
  }
  if ((style & WS_CHILD) && !parentWindow) return nullptr;

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  w->handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 4;
  w->cls = &it->second;
  w->className = it->second.name;
  w->proc = it->second.wc.lpfnWndProc;
  w->title = windowName ? windowName : "";
  w->exStyle = exStyle;
  w->instance = instance;
  w->extra.assign(size_t(it->second.wc.cbWndExtra), 0);
  bool mdiChild = IsMdiClient(parentWindow);
  if (mdiChild) style |= WS_CHILD;
  if (style & WS_CHILD) {
    w->parent = parent;
  } else {
    w->owner = parent;
    w->parent = nullptr;
    if (!menu && it->second.wc.lpszMenuName) menu = reinterpret_cast<HMENU>(uintptr_t(0x7F00));
  }
  w->menu = menu;
  w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);

  RECT area = WorkArea();
  if (w->parent) area = ClientArea(parentWindow);
  if (x == CW_USEDEFAULT) {
    x = area.left + 22 * int(w->parent ? parentWindow->children.size() % 8 : topLevel.size() % 8);
    y = area.top + (x - area.left);
  }
  if (width == CW_USEDEFAULT) {
    width = (area.right - area.left) * 3 / 4;
    height = (area.bottom - area.top) * 3 / 4;
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  w->restoreRect = w->rect;

  HWND h = w->handle;
  windows[reinterpret_cast<uintptr_t>(h)] = std::move(owned);
  if (w->parent) {
    parentWindow->children.insert(parentWindow->children.begin(), h);
  } else {
    topLevel.insert(topLevel.begin(), h);
  }

  CREATESTRUCTA cs{param, instance, menu, parent, w->rect.bottom - w->rect.top, w->rect.right - w->rect.left,
                   int(w->rect.top), int(w->rect.left), LONG(style), windowName, className, exStyle};
  if (SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
      SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyTree(h);
    return nullptr;
  }
  if (!(w = Find(h))) return nullptr;
  // A window made maximized (the MDI client among them) covers its parent's client area.
  if (style & WS_MAXIMIZE) {
    w->style |= WS_MAXIMIZE;
    w->rect = MaximizedRect(w);
  }
  SendSize(w);
  if (!(w = Find(h))) return nullptr;
  RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
  SendMessageA(h, WM_MOVE, 0, MAKELPARAM(w->rect.left + in.left, w->rect.top + in.top));
  if (!(w = Find(h))) return nullptr;
  if (!w->parent && IsSharedWindowClass(w->className.c_str())) SharedWindowCreated(h, w->className.c_str());
  if (style & WS_VISIBLE) ShowWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
  if (mdiChild && Find(h)) SendMessageA(parent, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(h), 0);
  return Find(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->destroying) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindAny(hwnd) != nullptr; }

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (HWND h : topLevel) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (className && strcasecmp(w->className.c_str(), className) != 0) continue;
    if (windowName && w->title != windowName) continue;
    return h;
  }
  if (className && !windowName && IsSharedWindowClass(className)) return FindSharedWindow(className);
  return nullptr;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FindAny(hwnd);
  if (!w) return 0;
  if (w->remoteConnection >= 0) {
    return msg == WM_COPYDATA ? RemoteWindowCall(hwnd, kRemoteCopyData, wParam, lParam) : 0;
  }
  return w->proc ? w->proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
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
      if (wParam == VK_F4) SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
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
  switch (msg) {
    case WM_SIZE:
      if (Find(mdiClient)) MoveWindow(mdiClient, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (Find(mdiClient)) SetFocus(mdiClient);
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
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
        info->ptMaxSize = POINT{max.right - max.left, max.bottom - max.top};
        info->ptMaxPosition = POINT{max.left, max.top};
      }
      return 0;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

BOOL ShowWindow(HWND hwnd, int showCommand) {
  Window* w = FindAny(hwnd);
  if (!w) return FALSE;
  if (w->remoteConnection >= 0) return BOOL(RemoteWindowCall(hwnd, kRemoteShowWindow, WPARAM(showCommand), 0));
  BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  ShowState(w, showCommand);
  return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  if ((w->style & WS_VISIBLE) && w->needsPaint) SendMessageA(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  Window* w = FindAny(hwnd);
  if (!w) return FALSE;
  if (w->remoteConnection >= 0) return BOOL(RemoteWindowCall(hwnd, kRemoteIsIconic, 0, 0));
  return (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  Window* w = FindAny(hwnd);
  if (!w) return FALSE;
  if (w->remoteConnection >= 0) return BOOL(RemoteWindowCall(hwnd, kRemoteIsVisible, 0, 0));
  for (; w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
  }
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = FindAny(hwnd);
  if (!w) return FALSE;
  if (w->remoteConnection >= 0) return BOOL(RemoteWindowCall(hwnd, kRemoteSetForeground, 0, 0));
  while (w->parent && Find(w->parent)) w = Find(w->parent);
  Activate(w->handle);
  return TRUE;
}

HWND GetForegroundWindow() { return foreground; }

HWND SetFocus(HWND hwnd) {
  HWND old = focus;
  if (hwnd && !Find(hwnd)) return nullptr;
  if (old == hwnd) return old;
  focus = hwnd;
  if (Find(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (Find(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return focus; }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  if (!(flags & SWP_NOZORDER) && insertAfter == HWND_TOP) BringToFront(w);
  Place(w, r);
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = w->rect;
  if (Window* p = Find(w->parent)) {
    POINT o = ClientOriginOnScreen(p);
    rect->left += o.x;
    rect->right += o.x;
    rect->top += o.y;
    rect->bottom += o.y;
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Find(hwnd);
  if (!w || !rect) return FALSE;
  *rect = ClientArea(w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  Window* w = Find(hwnd);
  if (!w || !point) return FALSE;
  POINT o = ClientOriginOnScreen(w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizingFrame;
  } else if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_DLGFRAME)) {
    frame = kDialogFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  rect->left -= frame;
  rect->top -= frame;
  rect->right += frame;
  rect->bottom += frame;
  if ((style & WS_CAPTION) == WS_CAPTION) rect->top -= kCaption;
  if (menu) rect->top -= kMenuBar;
  return TRUE;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT command) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  const auto& list = Siblings(w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  switch (command) {
    case GW_HWNDFIRST:
      return list.empty() ? nullptr : list.front();
    case GW_HWNDLAST:
      return list.empty() ? nullptr : list.back();
    case GW_HWNDNEXT:
      return (it == list.end() || it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return (it == list.end() || it == list.begin()) ? nullptr : *(it - 1);
  }
  return nullptr;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent)) {
    if (w->parent == parent) return TRUE;
  }
  return FALSE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!Find(hwnd)) return FALSE;
  return BOOL(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

static int CopyOut(const std::string& s, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min<int>(int(s.size()), size - 1);
  std::memcpy(buffer, s.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  return w ? CopyOut(w->title, buffer, size) : CopyOut("", buffer, size);
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  return w ? CopyOut(w->className, buffer, size) : 0;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return LONG(w->style);
    case GWL_EXSTYLE:
      return LONG(w->exStyle);
    case GWL_WNDPROC:
      return ProcedureToken(w->proc);
    case GWL_HINSTANCE:
      return LONG(reinterpret_cast<uintptr_t>(w->instance));
    case GWL_ID:
      return (w->style & WS_CHILD) ? LONG(reinterpret_cast<uintptr_t>(w->menu)) : 0;
    case GWL_USERDATA:
      return w->userData;
  }
  if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
  LONG v;
  std::memcpy(&v, w->extra.data() + index, 4);
  return v;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  LONG old = GetWindowLongA(hwnd, index);
  switch (index) {
    case GWL_STYLE:
      w->style = DWORD(value);
      return old;
    case GWL_EXSTYLE:
      w->exStyle = DWORD(value);
      return old;
    case GWL_WNDPROC:
      if (WNDPROC proc = ProcedureOfToken(value)) w->proc = proc;  // anything else is refused
      return old;
    case GWL_ID:
      if (w->style & WS_CHILD) w->menu = reinterpret_cast<HMENU>(uintptr_t(ULONG(value)));
      return old;
    case GWL_USERDATA:
      w->userData = value;
      return old;
  }
  if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
  std::memcpy(w->extra.data() + index, &value, 4);
  return old;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return kScreenWidth;
    case SM_CYSCREEN:
      return kScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return kScrollBar;
    case SM_CYCAPTION:
      return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return kDialogFrame;
    case SM_CYMENU:
      return kMenuBar;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
  }
  return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID out, UINT) {
  if (!out) return FALSE;
  switch (action) {
    case SPI_GETWORKAREA:
      *static_cast<RECT*>(out) = WorkArea();
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<UINT*>(out) = 3;
      return TRUE;
  }
  return FALSE;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  auto [it, added] = registeredMessages.emplace(name, nextRegisteredMessage);
  if (added) ++nextRegisteredMessage;
  return it->second;
}

BOOL SetMessageQueue(int size) { return size > 0 ? TRUE : FALSE; }

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (Window* w = Find(hwnd)) w->acceptsFiles = accept != FALSE;
}

BOOL WinHelpA(HWND, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  lastHelp = HelpRequest{helpFile ? helpFile : "", command, data};
  haveHelp = true;
  return TRUE;
}

HWND SetClipboardViewer(HWND hwnd) {
  if (!Find(hwnd)) return nullptr;
  HWND next = clipboardViewers.empty() ? nullptr : clipboardViewers.front();
  clipboardViewers.insert(clipboardViewers.begin(), hwnd);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND) {
  auto it = std::find(clipboardViewers.begin(), clipboardViewers.end(), remove);
  if (it == clipboardViewers.end()) return FALSE;
  clipboardViewers.erase(it);
  return TRUE;
}
