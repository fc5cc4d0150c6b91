// Following a drag over the windows: the tracking and receive handlers, TrackDrag, the drop of files
// from the desktop, and the mouse-movement and zoom calls.
//
// While the mouse moves, the handlers of the window under it hear, in order: enter-handler (a handler
// the drag had not reached yet), enter-window, then in-window at each move; on leaving a window,
// leave-window, and leave-handler for the handlers the next window does not share. At the drop the
// receive handlers of the window are asked in turn until one takes the drag; then every handler still
// entered hears leave-window and leave-handler.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "macshim/appleevents/AppleEvents.h"
#include "macshim/drag/DragInternal.h"
#include "macshim/events/EventsInternal.h"
#include "win/trace.h"

using namespace macshim;
using namespace macshim::drag;

namespace {

constexpr SInt16 kDragHysteresis = 3;  // pixels the mouse moves before a press becomes a drag
constexpr SInt16 kMostZoomSteps = 25;

struct Handler {
  bool receive;
  void* proc;
  WindowPtr window;  // nil: every window
  void* refCon;
  bool operator==(const Handler& other) const {
    return receive == other.receive && proc == other.proc && window == other.window;
  }
};

std::vector<Handler> handlers;

// The handlers of a window: its own, then those for every window.
std::vector<Handler> HandlersFor(WindowPtr window, bool receive) {
  std::vector<Handler> out;
  if (!window) return out;
  for (bool own : {true, false})
    for (const Handler& h : handlers)
      if (h.receive == receive && (own ? h.window == window : h.window == nullptr)) out.push_back(h);
  return out;
}

void ForgetWindow(WindowPtr window) {
  std::erase_if(handlers, [&](const Handler& h) { return h.window && h.window == window; });
}

OSErr Install(bool receive, void* proc, WindowPtr window, void* refCon) {
  if (!proc) return paramErr;
  const Handler handler{receive, proc, window, refCon};
  if (std::find(handlers.begin(), handlers.end(), handler) != handlers.end()) return duplicateHandlerErr;
  AddWindowDisposalObserver(ForgetWindow);
  handlers.push_back(handler);
  return noErr;
}

OSErr Remove(bool receive, void* proc, WindowPtr window) {
  auto found = std::find(handlers.begin(), handlers.end(), Handler{receive, proc, window, nullptr});
  if (found == handlers.end()) return handlerNotFoundErr;
  handlers.erase(found);
  return noErr;
}

WindowPtr WindowAt(Point global) {
  GuestPtr<GrafPort> window = nullptr;
  MacFindWindow(global, &window);
  return window.get();
}

// A drag on its way over the windows.
struct Tracker {
  DragRef ref;
  WindowPtr window = nullptr;
  std::vector<Handler> entered;

  void Tell(const Handler& h, DragTrackingMessage message) {
    reinterpret_cast<DragTrackingHandlerUPP>(h.proc)(message, window, h.refCon, ref);
  }

  void Move(Point at) {
    DragState* drag = FindDrag(ref);
    if (!drag) return;
    drag->mouse = at;
    drag->modifiers = SInt16(events::CurrentModifiers());
    const WindowPtr now = WindowAt(at);
    if (!drag->fromOutside) {
      drag->attributes = kDragInsideSenderApplication | (drag->attributes & kDragHasLeftSenderWindow);
      if (now == drag->sourceWindow)
        drag->attributes |= kDragInsideSenderWindow;
      else
        drag->attributes |= kDragHasLeftSenderWindow;
    }
    if (now != window) {
      std::vector<Handler> next = HandlersFor(now, false);
      if (window)
        for (const Handler& h : entered) Tell(h, kDragTrackingLeaveWindow);
      for (const Handler& h : entered)
        if (std::find(next.begin(), next.end(), h) == next.end()) Tell(h, kDragTrackingLeaveHandler);
      const std::vector<Handler> before = entered;
      window = now;
      if (DragState* still = FindDrag(ref)) still->window = now;  // a handler may have disposed of the drag
      entered = next;
      for (const Handler& h : next)
        if (std::find(before.begin(), before.end(), h) == before.end()) Tell(h, kDragTrackingEnterHandler);
      for (const Handler& h : next) Tell(h, kDragTrackingEnterWindow);
    }
    for (const Handler& h : entered) Tell(h, kDragTrackingInWindow);
  }

  void LeaveAll() {
    for (const Handler& h : entered) Tell(h, kDragTrackingLeaveWindow);
    for (const Handler& h : entered) Tell(h, kDragTrackingLeaveHandler);
    entered.clear();
    window = nullptr;
  }

  // The receive handlers of the window under the drop, until one takes the drag.
  OSErr Drop() {
    OSErr status = dragNotAcceptedErr;
    if (DragState* drag = FindDrag(ref)) drag->upModifiers = SInt16(events::CurrentModifiers());
    for (const Handler& h : HandlersFor(window, true)) {
      if (!FindDrag(ref)) break;
      if (reinterpret_cast<DragReceiveHandlerUPP>(h.proc)(window, h.refCon, ref) == noErr) {
        status = noErr;
        break;
      }
    }
    LeaveAll();
    return status;
  }
};

}  // namespace

OSErr InstallTrackingHandler(DragTrackingHandlerUPP trackingHandler, WindowPtr theWindow, void* handlerRefCon) {
  return Install(false, reinterpret_cast<void*>(trackingHandler), theWindow, handlerRefCon);
}
OSErr InstallReceiveHandler(DragReceiveHandlerUPP receiveHandler, WindowPtr theWindow, void* handlerRefCon) {
  return Install(true, reinterpret_cast<void*>(receiveHandler), theWindow, handlerRefCon);
}
OSErr RemoveTrackingHandler(DragTrackingHandlerUPP trackingHandler, WindowPtr theWindow) {
  return Remove(false, reinterpret_cast<void*>(trackingHandler), theWindow);
}
OSErr RemoveReceiveHandler(DragReceiveHandlerUPP receiveHandler, WindowPtr theWindow) {
  return Remove(true, reinterpret_cast<void*>(receiveHandler), theWindow);
}

OSErr TrackDrag(DragRef theDrag, const EventRecord* theEvent, RgnHandle) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  const Point start = theEvent ? theEvent->where : events::MouseLocation();
  drag->downModifiers = SInt16(theEvent ? theEvent->modifiers : events::CurrentModifiers());
  drag->sourceWindow = WindowAt(start);
  drag->attributes = 0;
  EventRecord up;
  if (!Button() && !EventAvail(mUpMask, &up)) return userCanceledErr;
  Tracker tracker{theDrag, nullptr, {}};
  tracker.Move(start);
  const Point end = FollowMouse(start, [&](Point now) { tracker.Move(now); });
  tracker.Move(end);
  return tracker.Drop();
}

Boolean WaitMouseMoved(Point initialMouse) {
  for (;;) {
    EventRecord up;
    if (EventAvail(mUpMask, &up) || !Button()) return false;
    const Point now = events::MouseLocation();
    if (std::abs(now.h - initialMouse.h) > kDragHysteresis || std::abs(now.v - initialMouse.v) > kDragHysteresis)
      return true;
  }
}

OSErr ZoomRects(const Rect* fromRect, const Rect* toRect, SInt16 zoomSteps, ZoomAcceleration) {
  if (!fromRect || !toRect || zoomSteps < 0 || zoomSteps > kMostZoomSteps) return paramErr;
  return noErr;
}

namespace macshim {

OSErr DeliverDroppedFiles(const std::vector<std::string>& paths, const Point* where) {
  const Point at = where ? *where : events::MouseLocation();
  const DragRef ref = NewDragState(true);
  DragItemRef count = 0;
  for (const std::string& path : paths) {
    struct stat info;
    HFSFlavor file{};
    if (stat(path.c_str(), &info) != 0 || PathToFSSpec(path, &file.fileSpec) != noErr) {
      Trace(TraceChannel::drag, "dropped file left out: %s", path.c_str());
      continue;
    }
    FInfo finder;
    if (FSpGetFInfo(&file.fileSpec, &finder) == noErr) {
      file.fileType = finder.fdType;
      file.fileCreator = finder.fdCreator;
      file.fdFlags = finder.fdFlags;
    }
    AddDragItemFlavor(ref, ++count, flavorTypeHFS, &file, sizeof file, 0);
  }
  if (count == 0) {
    DisposeDrag(ref);
    return fnfErr;
  }
  Tracker tracker{ref, nullptr, {}};
  tracker.Move(at);
  const OSErr status = tracker.Drop();
  DisposeDrag(ref);
  if (status == noErr) return noErr;
  return PostOpenDocumentsEvent(paths);
}

void ResetDrag() {
  ResetDrags();
  handlers.clear();
}

}  // namespace macshim
