// Update regions and the Window Manager's events.
//
// A window's update region (global, inside its content) collects what must be redrawn: content the
// screen exposed and what the application invalidates. While it is not empty and the window is visible,
// the Event Manager hands out an update event for the window; BeginUpdate narrows the visible region to
// it and empties it, EndUpdate gives the visible region back.
//
// The frontmost visible window is the active one. When that changes, the old one is unhilited with a
// deactivate event and the new one hilited with an activate event; the events wait here, in order, until
// the application takes them.
#include <algorithm>
#include <deque>

#include "macshim/events/EventsInternal.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim::wm {
namespace {

struct PendingActivation {
  const WindowState* window;
  bool activate;
};
std::deque<PendingActivation> pendingActivations;
const WindowState* activeWindow = nullptr;

void FillWindowEvent(EventRecord* event, EventKind kind, const WindowState* state, EventModifiers modifiers) {
  event->what = kind;
  event->message = GuestAddress(state->record);
  event->when = TickCount();
  event->where = events::MouseLocation();
  event->modifiers = modifiers;
}

bool TakeWindowEvent(WindowEventKind kind, EventMask mask, EventRecord* event, bool remove) {
  if (kind == WindowEventKind::Activate) {
    if (!(mask & activMask) || pendingActivations.empty()) return false;
    const PendingActivation next = pendingActivations.front();
    const EventModifiers modifiers = events::CurrentModifiers();
    FillWindowEvent(event, activateEvt, next.window,
                    next.activate ? EventModifiers(modifiers | activeFlag) : EventModifiers(modifiers & ~activeFlag));
    if (remove) pendingActivations.pop_front();
    return true;
  }
  if (!(mask & updateMask)) return false;
  for (const WindowState* state : List()) {
    if (!state->record->visible || EmptyRgn(state->record->updateRgn.get())) continue;
    FillWindowEvent(event, updateEvt, state, events::CurrentModifiers());
    return true;
  }
  return false;
}

BandRegion ContentRegion(const WindowState& state) { return BandRegion::FromRect(ContentRect(state)); }

BandRegion LocalRect(const WindowState& state, const Rect& local) {
  if (EmptyRect(&local)) return BandRegion{};
  BandRegion region = BandRegion::FromRect(local);
  const Point offset = PortOffset(state);
  region.Offset(-offset.h, -offset.v);
  return region;
}

}  // namespace

void InstallWindowEvents() { SetWindowEventSource(TakeWindowEvent); }

void AddToUpdate(WindowState& state, const BandRegion& global) {
  RgnHandle update = state.record->updateRgn.get();
  const BandRegion inside = qd::Combine(global, ContentRegion(state), qd::SetOp::Sect);
  qd::WriteRegion(update, qd::Combine(qd::ReadRegion(update), inside, qd::SetOp::Union));
}

void RemoveFromUpdate(WindowState& state, const BandRegion& global) {
  RgnHandle update = state.record->updateRgn.get();
  qd::WriteRegion(update, qd::Combine(qd::ReadRegion(update), global, qd::SetOp::Diff));
}

void UpdateActivation() {
  const WindowState* front = nullptr;
  for (const WindowState* state : List())
    if (state->record->visible) {
      front = state;
      break;
    }
  if (front && (front->attributes & kWindowNoActivatesAttribute)) front = activeWindow;
  if (front == activeWindow) return;
  if (WindowState* old = const_cast<WindowState*>(activeWindow)) {
    HiliteWindow(AsWindow(old), false);
    pendingActivations.push_back({old, false});
  }
  activeWindow = front;
  if (front) {
    HiliteWindow(AsWindow(front), true);
    pendingActivations.push_back({front, true});
  }
}

void ForgetActivateEvents(const WindowState* state) {
  pendingActivations.erase(std::remove_if(pendingActivations.begin(), pendingActivations.end(),
                                [&](const PendingActivation& p) { return p.window == state; }),
                 pendingActivations.end());
  if (activeWindow == state) activeWindow = nullptr;
}

void ResetActivation() {
  pendingActivations.clear();
  activeWindow = nullptr;
}

}  // namespace macshim::wm

using namespace macshim;
using namespace macshim::wm;

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!bounds) return paramErr;
  AddToUpdate(*state, LocalRect(*state, *bounds));
  return noErr;
}

OSStatus InvalWindowRgn(WindowRef window, RgnHandle region) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!region) return paramErr;
  AddToUpdate(*state, LocalToGlobalRegion(*state, region));
  return noErr;
}

OSStatus ValidWindowRect(WindowRef window, const Rect* bounds) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!bounds) return paramErr;
  RemoveFromUpdate(*state, LocalRect(*state, *bounds));
  return noErr;
}

OSStatus ValidWindowRgn(WindowRef window, RgnHandle region) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!region) return paramErr;
  RemoveFromUpdate(*state, LocalToGlobalRegion(*state, region));
  return noErr;
}

// Answered from the update region, the same bookkeeping the update events use (a port that is not a
// window has none pending).
Boolean IsWindowUpdatePending(GrafPtr window) {
  const WindowState* state = Find(window);
  return state && !EmptyRgn(state->record->updateRgn.get());
}

void BeginUpdate(WindowPtr window) {
  WindowState* state = Find(window);
  if (!state || state->savedVisRgn) return;
  RgnHandle visRgn = state->record->port.visRgn.get();
  state->savedVisRgn = NewRgn();
  MacCopyRgn(visRgn, state->savedVisRgn);
  BandRegion update = qd::ReadRegion(state->record->updateRgn.get());
  const Point offset = PortOffset(*state);
  update.Offset(offset.h, offset.v);
  qd::WriteRegion(visRgn, qd::Combine(qd::ReadRegion(visRgn), update, qd::SetOp::Sect));
  SetEmptyRgn(state->record->updateRgn.get());
}

void EndUpdate(WindowPtr window) {
  WindowState* state = Find(window);
  if (!state || !state->savedVisRgn) return;
  MacCopyRgn(state->savedVisRgn, state->record->port.visRgn.get());
  DisposeRgn(state->savedVisRgn);
  state->savedVisRgn = nullptr;
}
