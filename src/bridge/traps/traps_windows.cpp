// The window traps that do more than a wrapper. NewWindow and NewCWindow check the storage the record
// is written into as well as the bounds and title (a wrapper checks no untyped pointer); NewCWindow
// places the new window relative to the application window; SelectWindow and SetPortWindowPort ignore
// a nil window; InvalWindowRgn notes a nil window in the debug output and still passes it on. Every
// record is checked as a wrapper's are (trap_table.h).
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/debugger/symbol_map.h"
#include "macshim/session/Session.h"
#include "macshim/windows/Appearance.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"
#include "win/trace.h"

namespace {

// The records of NewWindow's and NewCWindow's frames: the window record's storage, the bounds, the
// title's length byte and the window it goes behind.
template <class Frame>
bool WindowRecordsLive(int number) {
  auto [storage, bounds, title, visible, procID, behind, goAway, refCon] = Frame::Arguments();
  return bridge::TakeRecords<Frame>(number, {{storage, sizeof(WindowRecord)}, {bounds, sizeof(Rect)},
                                             {title, 1}, {behind, sizeof(GrafPort)}});
}

}  // namespace

// (L L L B W L B L)->L: storage, bounds, title, visible, definition, behind, close box, reference constant.
void traps::NewWindow() {
  using Frame = traps::frames::NewWindow;
  if (!WindowRecordsLive<Frame>(traps::kNewWindow)) return;
  auto [storage, bounds, title, visible, procID, behind, goAway, refCon] = Frame::Arguments();
  Frame::Return(::NewWindow(HostPointer<void>(storage), HostPointer<Rect>(bounds),
                            HostPointer<const unsigned char>(title), visible, SInt16(procID),
                            HostPointer<GrafPort>(behind), goAway, SInt32(refCon)));
}

// The bounds are copied and moved by minus the top-left of the application window's rectangle, as the
// main window sees it; the caller's rectangle stays as it was.
void traps::NewCWindow() {
  using Frame = traps::frames::NewCWindow;
  if (!WindowRecordsLive<Frame>(traps::kNewCWindow)) return;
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
  if (!bridge::TakeRecords<Frame>(traps::kSelectWindow, {{window, sizeof(GrafPort)}})) return;
  if (window) ::SelectWindow(HostPointer<GrafPort>(window));
  Frame::Return();
}

void traps::SetPortWindowPort() {
  using Frame = traps::frames::SetPortWindowPort;
  auto [window] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kSetPortWindowPort, {{window, sizeof(GrafPort)}})) return;
  if (window) ::SetPortWindowPort(HostPointer<GrafPort>(window));
  Frame::Return();
}

// PC addresses the instruction after the trap here.
void traps::InvalWindowRgn() {
  using Frame = traps::frames::InvalWindowRgn;
  auto [window, region] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kInvalWindowRgn, {{window, sizeof(GrafPort)}, {region, sizeof(GuestPtr<Region>)}}))
    return;
  if (!window) {
    if (host::FindNearestSymbol(vm::PC))
      DebugTrace("InvalWindowRgn to Zero at %s+%d", host::SymbolName, int(host::SymbolOffset));
    else
      DebugTrace("InvalWindowRgn to Zero at unknown address");
  }
  Frame::Return(::InvalWindowRgn(HostPointer<GrafPort>(window), HostPointer<GuestPtr<Region>>(region)));
}
