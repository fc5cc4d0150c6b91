// Windows and their positions: creation and destruction, show states, activation and focus, frames,
// client areas and coordinates, the family tree, and the stand-in's screen metrics.
#include <algorithm>
#include <cstring>

#include "win/instance_channel.h"
#include "win/window_manager_internal.h"

namespace win::wm {

// Keeps each window's rectangle, style bits and place in the family tree, and sends the messages
// that follow a change. A rectangle is relative to the parent's client area, or to the screen for
// a top-level window; client areas and screen origins are worked out from it and the style on
// demand. Creation registers a window before its first message, show commands and moves update the
// record before reporting it, and destruction takes the tree apart. A message handler may destroy
// the window, so code that still needs the record after SendMessageA looks the handle up again.
bool HasMenuBar(const Window* w) { return !(w->style & WS_CHILD) && w->menu != nullptr; }

// The thickness of the non-client frame on each side, from the style alone.
RECT FrameInsets(DWORD style, bool menu, DWORD exStyle) {
  // Adjusting an empty rectangle at the origin leaves the bare frame: left and top come out
  // negative and are negated below, while right and bottom already are thicknesses. For WS_CAPTION
  // with no menu or other style, top is kDialogFrame + kCaption and the other sides are
  // kDialogFrame.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, style, menu, exStyle);
  return RECT{-r.left, -r.top, r.right, r.bottom};
}

RECT ClientArea(const Window* w) {  // in the window's own client coordinates
  // SendSize relies on this to report 0 by 0 along with SIZE_MINIMIZED.
  if (w->style & WS_MINIMIZE) return RECT{0, 0, 0, 0};
  RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
  LONG width = (w->rect.right - w->rect.left) - in.left - in.right;
  LONG height = (w->rect.bottom - w->rect.top) - in.top - in.bottom;
  if (w->style & WS_VSCROLL) width -= kScrollBar;
  if (w->style & WS_HSCROLL) height -= kScrollBar;
  // A window smaller than its frame gets an empty client area, not a negative one.
  return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

RECT WorkArea() { return RECT{0, 0, kScreenWidth, kScreenHeight - kTaskbarHeight}; }

// Any class marked builtIn counts as an MDI client, and CreateWindowExA turns the children of such
// a window into MDI children. Null is accepted because callers pass on the result of Find
// directly.
bool IsMdiClient(const Window* w) { return w && w->cls && w->cls->builtIn; }

POINT ClientOriginOnScreen(const Window* w) {
  // Each level adds its own position and frame to its parent's client origin. A child at 10 with a
  // frame of 1, in a parent whose client area starts at 104 on the screen, has its client area at
  // 115.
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

// The rectangle a maximized window takes: its parent's client area (or the work area) with the
// window's own frame pushed outside it.
RECT MaximizedRect(const Window* w) {
  RECT area = WorkArea();
  if (w->parent) {
    if (Window* p = Find(w->parent)) area = ClientArea(p);
  }
  // With insets of 4 and an area from 0 to 800, the rectangle runs from -4 to 804; ClientArea then
  // takes 8 off the width of 808 and gets 800 again, so the client area fills the parent's.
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
  // Measured before the rectangle changes, for the comparison further down. A caller that also
  // changes the style does so before calling, as ShowState does, so that both measurements use the
  // same frame.
  RECT oldClient = ClientArea(w);
  RECT oldRect = w->rect;
  w->rect = r;
  HWND h = w->handle;
  if (oldRect.left != r.left || oldRect.top != r.top) {
    RECT in = FrameInsets(w->style, HasMenuBar(w), w->exStyle);
    // WM_MOVE carries the corner of the client area, not of the window, hence the added insets.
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

// Sends WM_SIZE without comparing sizes, unlike Place, so a window hears of a new show state even
// when its client size stays the same.
void SendSize(Window* w) {
  RECT client = ClientArea(w);
  SendMessageA(w->handle, WM_SIZE, SizeKind(w), MAKELPARAM(client.right, client.bottom));
}

void Activate(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  BringToFront(w);
  // A child, or the window already in the foreground, is only raised and gets no WM_ACTIVATE.
  if (!(w->style & WS_CHILD) && foreground != hwnd) {
    HWND old = foreground;
    // Set before the messages, so a handler that asks for the foreground window sees the new one.
    // The old window is told first, and each message names the other window.
    foreground = hwnd;
    if (Find(old)) SendMessageA(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
    SendMessageA(hwnd, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
  }
}

void ShowState(Window* w, int command) {
  HWND h = w->handle;
  bool wasVisible = w->style & WS_VISIBLE;
  bool visible = command != SW_HIDE;
  w->lastShowCommand = command;
  // WM_SHOWWINDOW goes out only when visibility flips; showing a visible window again sends none.
  if (wasVisible != visible) {
    w->style = visible ? (w->style | WS_VISIBLE) : (w->style & ~WS_VISIBLE);
    SendMessageA(h, WM_SHOWWINDOW, visible, 0);
    if (!(w = Find(h))) return;
    if (visible) w->needsPaint = true;
  }
  // SW_SHOW, SW_SHOWNA and SW_HIDE take the default branch: they affect visibility and leave a
  // minimized or maximized window in that state.
  switch (command) {
    case SW_SHOWMAXIMIZED:
      if (w->style & WS_MAXIMIZE) break;
      // restoreRect holds the normal placement. A minimized window has it saved already, and its
      // present rectangle may be the maximized one, so it is not saved again.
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
      // Remembered so that a maximized window goes back to maximized. Maximize, minimize, restore
      // gives the maximized window again, and only a second restore brings back restoreRect.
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
          // Worked out afresh, since the parent's client area may have changed while the window
          // was minimized.
          w->rect = MaximizedRect(w);
        } else {
          w->rect = w->restoreRect;
        }
        w->needsPaint = true;
        SendSize(w);
      } else if (w->style & WS_MAXIMIZE) {
        // Cleared before Place, which reads the style for the insets and for SizeKind, so WM_SIZE
        // says SIZE_RESTORED.
        w->style &= ~WS_MAXIMIZE;
        Place(w, w->restoreRect);
      }
      break;
    default:
      break;
  }
  if (!(w = Find(h))) return;
  // These three commands show a window without activating it. For the others, a child of an MDI
  // client is activated through its parent by message, any other child is left alone, and a
  // top-level window goes to Activate.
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
  // Stops a second pass when a handler of WM_DESTROY calls DestroyWindow on the same window.
  w->destroying = true;
  SendMessageA(hwnd, WM_DESTROY, 0, 0);
  if (!(w = Find(hwnd))) return;
  // Copied because each child takes itself out of this list while it is destroyed. Parents thus
  // get WM_DESTROY before their children, and WM_NCDESTROY after them.
  std::vector<HWND> kids = w->children;
  for (HWND child : kids) DestroyTree(child);
  SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
  if (!(w = Find(hwnd))) return;
  if (IsSharedWindowClass(w->className.c_str()) && !(w->style & WS_CHILD)) SharedWindowDestroyed(hwnd);
  auto& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  // The window has left the list by now, so the front child is the next one in order and never the
  // window being destroyed.
  if (Window* p = Find(w->parent); p && p->mdiActive == hwnd) {
    p->mdiActive = p->children.empty() ? nullptr : p->children.front();
  }
  if (foreground == hwnd) foreground = nullptr;
  if (focus == hwnd) focus = nullptr;
  clipboardViewers.erase(std::remove(clipboardViewers.begin(), clipboardViewers.end(), hwnd),
                         clipboardViewers.end());
  // Comes last: the map owns the record, and w dangles from here on.
  windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

}  // namespace win::wm

using namespace win;
using namespace win::wm;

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
  // A child needs a parent for its coordinates; a top-level window may go without, and a parent
  // given for it becomes its owner.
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
  // Done before the choice between parent and owner below, so an MDI child is placed inside the
  // client even if the caller left out WS_CHILD.
  if (mdiChild) style |= WS_CHILD;
  if (style & WS_CHILD) {
    w->parent = parent;
  } else {
    w->owner = parent;
    w->parent = nullptr;
    // HasMenuBar only asks whether a menu is present, so a class menu must leave a non-null handle
    // here for the frame to include the menu bar.
    if (!menu && it->second.wc.lpszMenuName) menu = reinterpret_cast<HMENU>(uintptr_t(0x7F00));
  }
  w->menu = menu;
  // The show bits are held back so that ShowWindow at the end sees a hidden window turn visible
  // and sends WM_SHOWWINDOW. The local style keeps them for that step.
  w->style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);

  RECT area = WorkArea();
  if (w->parent) area = ClientArea(parentWindow);
  if (x == CW_USEDEFAULT) {
    // Cascades new windows by 22 pixels and starts over after eight: with 9 siblings, 9 % 8 is 1
    // and the window lands at 22, 22 from the area's corner. The window is not in the list yet, so
    // it does not count itself.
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
  // Registered before WM_NCCREATE, since the procedure may already use the handle in calls that
  // look it up.
  windows[reinterpret_cast<uintptr_t>(h)] = std::move(owned);
  if (w->parent) {
    parentWindow->children.insert(parentWindow->children.begin(), h);
  } else {
    topLevel.insert(topLevel.begin(), h);
  }

  CREATESTRUCTA cs{param, instance, menu, parent, w->rect.bottom - w->rect.top, w->rect.right - w->rect.left,
                   int(w->rect.top), int(w->rect.left), LONG(style), windowName, className, exStyle};
  // Either message can refuse the window, and a refused WM_NCCREATE means WM_CREATE is never sent.
  // DestroyTree does nothing if the handler has already destroyed it.
  if (SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
      SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyTree(h);
    return nullptr;
  }
  if (!(w = Find(h))) return nullptr;
  // A window made maximized (the MDI client among them) covers its parent's client area.
  if (style & WS_MAXIMIZE) {
    w->style |= WS_MAXIMIZE;
    // restoreRect still holds the rectangle asked for, so a later restore finds it. ShowState then
    // sees WS_MAXIMIZE set and does not save over it.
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
  // A null class or title matches everything; class names compare without case, titles exactly.
  // The shared windows are asked only for a search by class alone.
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

BOOL ShowWindow(HWND hwnd, int showCommand) {
  Window* w = FindAny(hwnd);
  if (!w) return FALSE;
  // A record with a connection of 0 or more stands for a window elsewhere, so the call is
  // forwarded and its answer returned.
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
  // A window counts as visible only if its whole chain of parents is; owners are not looked at.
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
  // A child has been traced up to its top-level window by now, because Activate makes only such
  // windows the foreground.
  Activate(w->handle);
  return TRUE;
}

HWND GetForegroundWindow() { return foreground; }
// The foreground window may belong to a remote connection, and then this side has no active
// window.
HWND GetActiveWindow() { return RemoteWindowConnection(foreground) < 0 ? foreground : nullptr; }

HWND SetFocus(HWND hwnd) {
  HWND old = focus;
  if (hwnd && !Find(hwnd)) return nullptr;
  if (old == hwnd) return old;
  // Changed before the messages, so handlers that call GetFocus see the new window. The new window
  // is looked up again afterwards, as the WM_KILLFOCUS handler may have destroyed it.
  focus = hwnd;
  if (Find(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (Find(hwnd)) SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return focus; }

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // HWND_TOP is null, so without SWP_NOZORDER the null passed here would raise the window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // The far edges move first, while r.left and r.top still hold the old corner. Moving 10..110
    // to 30 adds 20 to the right edge, giving 30..130.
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
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so it is compared whole; a plain mask test
    // would take a thin border for a caption.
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
  // Only children have a parent in the record, so a top-level window answers with its owner, or
  // null.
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
  // Starts from the window's parent, so a window is not its own child, while grandchildren do
  // count.
  for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent)) {
    if (w->parent == parent) return TRUE;
  }
  return FALSE;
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
