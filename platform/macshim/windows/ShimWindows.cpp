// Each Toolbox window's window of the Windows stand-in, and the session's window calls.
#include "macshim/windows/ShimWindows.h"

#include <cstring>

#include "macshim/session/Session.h"
#include "macshim/windows/WindowsInternal.h"
#include "win/device_context.h"
#include "win/window_manager.h"

namespace macshim {
namespace {

constexpr const char* kOwnClass = "MacShimToolboxWindow";
Point mainWindowOffset{0, 0};
bool mirroring = false;  // the Windows window is being put where its Toolbox window is

// The window's structure in the main window's (the MDI client's) coordinates.
RECT HostRect(const wm::WindowState& state) {
  Rect r = wm::StructureRect(state.look, wm::ContentRect(state));
  Shim_GlobalToMainWnd(&r);
  return RECT{r.left, r.top, r.right, r.bottom};
}

void TitleText(const wm::WindowState& state, char (&text)[256]) {
  text[0] = 0;
  if (!state.record->titleHandle) return;
  const unsigned char* title = reinterpret_cast<const unsigned char*>(state.record->titleHandle->get());
  std::memcpy(text, title + 1, title[0]);
  text[title[0]] = 0;
}

}  // namespace

void SetMainWindowOffset(SInt16 dh, SInt16 dv) { mainWindowOffset = Point{dv, dh}; }

namespace wm {

// A child of the MDI client with the host's class for Mac windows while a session runs; otherwise a
// top-level window of a class of the stand-in's own.
void CreateHostWindow(WindowState& state) {
  char title[256];
  TitleText(state, title);
  const RECT r = HostRect(state);
  const DWORD visible = state.record->visible ? DWORD(WS_VISIBLE) : 0;
  const SessionParameters* session = CurrentSession();
  if (session && session->subClass && IsWindow(session->mdiClient)) {
    state.hwnd = CreateWindowExA(0, session->subClass.get(), title, WS_CHILD | visible, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, session->mdiClient, nullptr,
                                 session->instance, nullptr);
  }
  if (state.hwnd) return;
  auto create = [&] {
    return CreateWindowExA(0, kOwnClass, title, visible, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, nullptr, nullptr);
  };
  state.hwnd = create();
  if (state.hwnd) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kOwnClass;
  RegisterClassA(&wc);
  state.hwnd = create();
}

void MirrorHostWindow(const WindowState& state) {
  if (!state.hwnd || !IsWindow(state.hwnd)) return;
  char title[256];
  TitleText(state, title);
  SetWindowTextA(state.hwnd, title);
  const RECT r = HostRect(state);
  const bool wasMirroring = mirroring;
  mirroring = true;
  MoveWindow(state.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  const bool shown = IsWindowVisible(state.hwnd) != 0;
  if (shown != bool(state.record->visible)) ShowWindow(state.hwnd, state.record->visible ? SW_SHOWNA : SW_HIDE);
  mirroring = wasMirroring;
}

bool MirroringHostWindow() { return mirroring; }

void DestroyHostWindow(WindowState& state) {
  if (state.hwnd && IsWindow(state.hwnd)) DestroyWindow(state.hwnd);
  state.hwnd = nullptr;
}

}  // namespace wm
}  // namespace macshim

using namespace macshim;

HWND Shim_GethWnd(WindowPtr window) {
  wm::WindowState* state = wm::Find(window);
  return state ? state->hwnd : nullptr;
}

WindowPtr Shim_GetwPtr(HWND hwnd) {
  if (!hwnd) return nullptr;
  for (wm::WindowState* state : wm::List())
    if (state->hwnd == hwnd) return wm::AsWindow(state);
  return nullptr;
}

HDC Shim_GetCurrentDC() {
  GuestPtr<GrafPort> port;
  GetPort(&port);
  return GetDC(Shim_GethWnd(port.get()));
}

void Shim_GlobalToMainWnd(Rect* r) {
  if (r) MacOffsetRect(r, mainWindowOffset.h, mainWindowOffset.v);
}
