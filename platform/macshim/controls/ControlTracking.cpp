// Hit-testing and tracking: FindControl and TestControl by the definitions' parts, and TrackControl
// following the mouse of the Event Manager (a display back end, or the input script on the tick clock)
// with its action procedure.
//
// Action procedures are called only when they are registered native procedures: an address from the
// object code or from a file could be anything, and is never called as native code.
#include <algorithm>
#include <vector>

#include "macshim/controls/ControlsInternal.h"
#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"
#include "win/trace.h"

namespace macshim::controls {
namespace {

std::vector<uintptr_t> nativeActions;

constexpr int kThumbSlop = 24;  // how far from the bar a released thumb still counts

bool IsOwnAction(ControlActionUPP proc) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  return bits == UINTPTR_MAX || bits == 0xFFFFFFFFu;
}

// The procedure to call, or nil: the control's own for (ControlActionUPP)-1, and only a registered one.
ControlActionProcPtr ActionFor(ControlHandle control, ControlActionUPP proc) {
  uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  if (IsOwnAction(proc)) bits = RecordOf(control)->contrlAction.bits();
  if (bits == 0 || bits == 0xFFFFFFFFu) return nullptr;
  if (std::find(nativeActions.begin(), nativeActions.end(), bits) == nativeActions.end()) {
    Trace(TraceChannel::windows, "TrackControl: action procedure %08llX is not a native procedure; not called",
          static_cast<unsigned long long>(bits));
    return nullptr;
  }
  return reinterpret_cast<ControlActionProcPtr>(bits);
}

ControlPartCode TrackPart(ControlHandle control, ControlPartCode part, ControlActionProcPtr action) {
  WindowPtr owner = Find(control)->owner;
  bool inside = true;
  HiliteControl(control, part);
  while (StillTrackingMouse()) {
    ControlState* state = Find(control);
    if (!state) return kControlNoPart;  // the action procedure disposed of it
    inside = PartAt(control, *state, MouseInPort(owner)) == part;
    HiliteControl(control, inside ? part : 0);
    if (inside && action) action(control, part);
  }
  ControlState* state = Find(control);
  if (!state) return kControlNoPart;
  inside = PartAt(control, *state, MouseInPort(owner)) == part;
  HiliteControl(control, 0);
  return inside ? part : ControlPartCode(kControlNoPart);
}

// The thumb follows the mouse along the bar; where it is let go, within the slop, sets the value.
ControlPartCode TrackThumb(ControlHandle control, Point start, ControlActionProcPtr action) {
  ControlState* state = Find(control);
  const WindowPtr owner = state->owner;
  const Rect bounds = RecordOf(control)->contrlRect;
  const SInt32 startValue = state->value;
  const ScrollBarGeometry g = GeometryOf(bounds, state->value, state->minimum, state->maximum);
  const int startOffset = g.vertical ? g.thumb.top - g.track.top : g.thumb.left - g.track.left;
  Rect slop = bounds;
  MacInsetRect(&slop, -kThumbSlop, -kThumbSlop);
  auto offsetAt = [&](Point where) {
    const int moved = g.vertical ? where.v - start.v : where.h - start.h;
    return std::clamp(startOffset + moved, 0, int(g.travel));
  };
  HiliteControl(control, kControlIndicatorPart);
  int shown = startOffset;
  bool down = true;
  for (;;) {
    state = Find(control);
    if (!state) return kControlNoPart;
    const Point where = MouseInPort(owner);
    const int offset = MacPtInRect(where, &slop) ? offsetAt(where) : startOffset;
    if (offset != shown) {
      shown = offset;
      if (state->liveThumb) {
        SetControl32BitValue(control, ValueAtOffset(g, offset, state->minimum, state->maximum));
        if (action) action(control, kControlIndicatorPart);
      } else {
        Draw(control, *state, offset);
      }
    }
    if (!down) break;
    down = StillTrackingMouse();
  }
  const Point end = MouseInPort(owner);
  RecordOf(control)->contrlHilite = 0;
  if (!MacPtInRect(end, &slop)) {
    if (state->value == startValue)
      Draw(control, *state);  // back where it was
    else
      SetControl32BitValue(control, startValue);
    return kControlNoPart;
  }
  const SInt32 value = ValueAtOffset(g, offsetAt(end), state->minimum, state->maximum);
  if (value == state->value)
    Draw(control, *state);
  else
    SetControl32BitValue(control, value);
  return kControlIndicatorPart;
}

}  // namespace
}  // namespace macshim::controls

using namespace macshim;
using namespace macshim::controls;

ControlPartCode FindControl(Point testPoint, WindowPtr theWindow, GuestControlHandle* theControl) {
  if (theControl) *theControl = nullptr;
  if (!IsLiveWindow(theWindow)) return kControlNoPart;
  for (ControlHandle control : ControlsOf(theWindow)) {
    ControlState* state = Find(control);
    const ControlRecord& record = *RecordOf(control);
    if (!record.contrlVis || !MacPtInRect(testPoint, &record.contrlRect)) continue;
    if (!Active(record)) return kControlNoPart;
    const ControlPartCode part = PartAt(control, *state, testPoint);
    if (part && theControl) *theControl = control;
    return part;
  }
  return kControlNoPart;
}

ControlPartCode TestControl(ControlHandle theControl, Point testPoint) {
  ControlState* state = Find(theControl);
  if (!state) return kControlNoPart;
  const ControlRecord& record = *RecordOf(theControl);
  if (!record.contrlVis || !Active(record)) return kControlNoPart;
  return PartAt(theControl, *state, testPoint);
}

ControlPartCode TrackControl(ControlHandle theControl, Point startPoint, ControlActionUPP actionProc) {
  const ControlPartCode part = TestControl(theControl, startPoint);
  if (!part) return kControlNoPart;
  ControlActionProcPtr action = ActionFor(theControl, actionProc);
  if (part == kControlIndicatorPart) return TrackThumb(theControl, startPoint, action);
  return TrackPart(theControl, part, action);
}

namespace macshim {
void RegisterControlActionProc(ControlActionProcPtr proc) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  if (proc && std::find(controls::nativeActions.begin(), controls::nativeActions.end(), bits) ==
                  controls::nativeActions.end())
    controls::nativeActions.push_back(bits);
}
}  // namespace macshim
