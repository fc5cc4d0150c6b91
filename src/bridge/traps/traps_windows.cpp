// The window traps: wrappers of the Window Manager and the Appearance calls, and four handlers that do
// more. NewCWindow places the new window relative to the application window; SelectWindow and
// SetPortWindowPort ignore a nil window; InvalWindowRgn notes a nil window in the debug output and still
// passes it on. CloseWindow disposes of the window (trap 241, DisposeWindow, does nothing).
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/debugger/symbol_map.h"
#include "macshim/session/Session.h"
#include "macshim/windows/Appearance.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"
#include "win/trace.h"

// (L L L B W L B L)->L: storage, bounds, title, visible, definition, behind, close box, reference constant.
// The bounds are copied and moved by minus the top-left of the application window's rectangle, as the
// main window sees it; the caller's rectangle stays as it was.
void traps::NewCWindow() {
  using Frame = traps::frames::NewCWindow;
  auto [storage, bounds, title, visible, procID, behind, goAway, refCon] = Frame::Arguments();
  Rect origin = ::Shim_GetAppWinRect();
  ::Shim_GlobalToMainWnd(&origin);
  Rect local{};
  if (bounds) {  // nil goes on as nil, which makes no window, rather than being read
    local = *HostPointer<Rect>(bounds);
    local.top = SInt16(local.top - origin.top);
    local.bottom = SInt16(local.bottom - origin.top);
    local.left = SInt16(local.left - origin.left);
    local.right = SInt16(local.right - origin.left);
  }
  WindowPtr window = ::NewCWindow(HostPointer<void>(storage), bounds ? &local : nullptr,
                                  HostPointer<const unsigned char>(title), visible,
                                  SInt16(procID), HostPointer<GrafPort>(behind), goAway, SInt32(refCon));
  Frame::Return(window);
}

void traps::SelectWindow() {
  using Frame = traps::frames::SelectWindow;
  auto [window] = Frame::Arguments();
  if (window) ::SelectWindow(HostPointer<GrafPort>(window));
  Frame::Return();
}

void traps::SetPortWindowPort() {
  using Frame = traps::frames::SetPortWindowPort;
  auto [window] = Frame::Arguments();
  if (window) ::SetPortWindowPort(HostPointer<GrafPort>(window));
  Frame::Return();
}

// PC addresses the instruction after the trap here.
void traps::InvalWindowRgn() {
  using Frame = traps::frames::InvalWindowRgn;
  auto [window, region] = Frame::Arguments();
  if (!window) {
    if (host::FindNearestSymbol(vm::PC))
      DebugTrace("InvalWindowRgn to Zero at %s+%d", host::SymbolName, int(host::SymbolOffset));
    else
      DebugTrace("InvalWindowRgn to Zero at unknown address");
  }
  Frame::Return(::InvalWindowRgn(HostPointer<GrafPort>(window), HostPointer<GuestPtr<Region>>(region)));
}

// Creation, order and visibility
DEFINE_WRAPPER_TRAP(NewWindow, ::NewWindow)
DEFINE_WRAPPER_TRAP(CloseWindow, ::DisposeWindow)
DEFINE_WRAPPER_TRAP(CreateNewWindow, ::CreateNewWindow)
DEFINE_WRAPPER_TRAP(HideWindow, ::HideWindow)
DEFINE_WRAPPER_TRAP(ShowWindow, ::MacShowWindow)
DEFINE_WRAPPER_TRAP(ShowHide, ::ShowHide)
DEFINE_WRAPPER_TRAP(HiliteWindow, ::HiliteWindow)
DEFINE_WRAPPER_TRAP(BringToFront, ::BringToFront)
DEFINE_WRAPPER_TRAP(SendBehind, ::SendBehind)
DEFINE_WRAPPER_TRAP(FrontWindow, ::FrontWindow)
DEFINE_WRAPPER_TRAP(GetNextWindow, ::MacGetNextWindow)
DEFINE_WRAPPER_TRAP(GetWindowList, ::GetWindowList)
DEFINE_WRAPPER_TRAP(MacIsWindowVisible, ::MacIsWindowVisible)

// Geometry, moving and sizing
DEFINE_WRAPPER_TRAP(FindWindow, ::MacFindWindow)
DEFINE_WRAPPER_TRAP(MoveWindow, ::MacMoveWindow)
DEFINE_WRAPPER_TRAP(SizeWindow, ::SizeWindow)
DEFINE_WRAPPER_TRAP(ZoomWindow, ::ZoomWindow)
DEFINE_WRAPPER_TRAP(CalcVisBehind, ::CalcVisBehind)
DEFINE_WRAPPER_TRAP(DrawGrowIcon, ::DrawGrowIcon)
DEFINE_WRAPPER_TRAP(GetWindowRegion, ::GetWindowRegion)
DEFINE_WRAPPER_TRAP(GetWindowBounds, ::GetWindowBounds)
DEFINE_WRAPPER_TRAP(GetWindowPortBounds, ::GetWindowPortBounds)
DEFINE_WRAPPER_TRAP(PinRect, ::PinRect)

// Tracking
DEFINE_WRAPPER_TRAP(DragWindow, ::DragWindow)
DEFINE_WRAPPER_TRAP(GrowWindow, ::GrowWindow)
DEFINE_WRAPPER_TRAP(TrackGoAway, ::TrackGoAway)
DEFINE_WRAPPER_TRAP(TrackBox, ::TrackBox)
DEFINE_WRAPPER_TRAP(DragGrayRgn, ::DragGrayRgn)

// Updates
DEFINE_WRAPPER_TRAP(BeginUpdate, ::BeginUpdate)
DEFINE_WRAPPER_TRAP(EndUpdate, ::EndUpdate)
DEFINE_WRAPPER_TRAP(InvalWindowRect, ::InvalWindowRect)
DEFINE_WRAPPER_TRAP(ValidWindowRgn, ::ValidWindowRgn)
DEFINE_WRAPPER_TRAP(ValidWindowRect, ::ValidWindowRect)

// Fields and accessors
DEFINE_WRAPPER_TRAP(SetWTitle, ::SetWTitle)
DEFINE_WRAPPER_TRAP(GetWTitle, ::GetWTitle)
DEFINE_WRAPPER_TRAP(GetWindowKind, ::GetWindowKind)
DEFINE_WRAPPER_TRAP(SetWindowKind, ::SetWindowKind)
DEFINE_WRAPPER_TRAP(GetWindowStandardState, ::GetWindowStandardState)
DEFINE_WRAPPER_TRAP(GetWindowUserState, ::GetWindowUserState)
DEFINE_WRAPPER_TRAP(SetWindowStandardState, ::SetWindowStandardState)
DEFINE_WRAPPER_TRAP(SetWindowUserState, ::SetWindowUserState)
DEFINE_WRAPPER_TRAP(GetRootControl, ::GetRootControl)
DEFINE_WRAPPER_TRAP(GetWindowPort, ::GetWindowPort)
DEFINE_WRAPPER_TRAP(GetWindowFromPort, ::GetWindowFromPort)
DEFINE_WRAPPER_TRAP(GetWindowClass, ::GetWindowClass)
DEFINE_WRAPPER_TRAP(GetWindowAttributes, ::GetWindowAttributes)
DEFINE_WRAPPER_TRAP(ChangeWindowAttributes, ::ChangeWindowAttributes)

// Appearance
DEFINE_WRAPPER_TRAP(SetThemeBackground, ::SetThemeBackground)
DEFINE_WRAPPER_TRAP(SetThemeWindowBackground, ::SetThemeWindowBackground)
