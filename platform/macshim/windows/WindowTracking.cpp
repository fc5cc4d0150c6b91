// Moving, sizing and zooming windows, and the calls that follow the mouse while its button is down:
// dragging a window or a gray outline, growing a window, and the close and zoom boxes.
//
// The mouse comes from the Event Manager (FollowMouse): a display back end or the input script moves it
// and lets the button go.
#include <algorithm>

#include "macshim/events/EventsInternal.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim::wm {

namespace {

constexpr UInt32 kOutsideSlop = 0x80008000u;

// The content rectangle for a new size, keeping the top-left.
void Resize(WindowState& state, SInt16 width, SInt16 height, bool update) {
  GrafPort& port = state.record->port;
  port.portRect.right = SInt16(port.portRect.left + width);
  port.portRect.bottom = SInt16(port.portRect.top + height);
  ComputeShape(state);
  MirrorHostWindow(state);
  Rearrange({}, update ? nullptr : &state);
}

GuestPtr<WStateData>* States(const WindowState& state) {
  auto* data = reinterpret_cast<GuestPtr<WStateData>*>(state.record->dataHandle.get());
  return data && data->get() ? data : nullptr;
}

// Follows the mouse with the box hilited while it is inside; true when the button goes up inside.
bool TrackBoxRect(WindowState& state, const Rect& box, Point start) {
  if (EmptyRect(&box)) return false;
  bool inside = MacPtInRect(start, &box);
  auto show = [&](bool in) {
    Rect inner = box;
    MacInsetRect(&inner, 1, 1);
    ToggleOutline(BandRegion::FromRect(inner));
    (void)in;
  };
  if (inside) show(true);
  const Point end = FollowMouse(start, [&](Point now) {
    const bool nowInside = MacPtInRect(now, &box);
    if (nowInside != inside) show(nowInside);
    inside = nowInside;
  });
  if (inside) show(false);
  return MacPtInRect(end, &box);
}

}  // namespace
}  // namespace macshim::wm

using namespace macshim;
using namespace macshim::wm;

void MacMoveWindow(WindowPtr window, SInt16 hGlobal, SInt16 vGlobal, Boolean front) {
  WindowState* state = Find(window);
  if (!state) return;
  const Rect content = ContentRect(*state);
  const SInt16 dh = SInt16(hGlobal - content.left), dv = SInt16(vGlobal - content.top);
  if (dh || dv) {
    if (Rect* bounds = qd::PortBoundsCell(window)) MacOffsetRect(bounds, SInt16(-dh), SInt16(-dv));
    ComputeShape(*state);
    MirrorHostWindow(*state);
    Rearrange(Shift{state, dh, dv});
  }
  if (front) SelectWindow(window);
}

void SizeWindow(WindowPtr window, SInt16 w, SInt16 h, Boolean fUpdate) {
  WindowState* state = Find(window);
  if (!state || w <= 0 || h <= 0) return;
  Resize(*state, w, h, fUpdate != 0);
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!globalBounds || EmptyRect(globalBounds)) return paramErr;
  const Rect content = ContentRect(*state);
  Rect target = *globalBounds;
  if (regionCode == kWindowStructureRgn) {
    // The frame keeps its widths: the content lies as far inside the new structure as in the old.
    const Rect structure = StructureRect(state->look, content);
    target.top = SInt16(target.top + content.top - structure.top);
    target.left = SInt16(target.left + content.left - structure.left);
    target.bottom = SInt16(target.bottom - (structure.bottom - content.bottom));
    target.right = SInt16(target.right - (structure.right - content.right));
    if (EmptyRect(&target)) return paramErr;
  } else if (regionCode != kWindowContentRgn && regionCode != kWindowGlobalPortRgn) {
    return errWindowRegionCodeInvalid;
  }
  MacMoveWindow(window, target.left, target.top, false);
  SizeWindow(window, SInt16(target.right - target.left), SInt16(target.bottom - target.top), true);
  return noErr;
}

void ZoomWindow(WindowPtr window, SInt16 partCode, Boolean front) {
  WindowState* state = Find(window);
  if (!state || (partCode != inZoomIn && partCode != inZoomOut)) return;
  GuestPtr<WStateData>* states = States(*state);
  if (!states) return;
  if (partCode == inZoomOut) states->get()->userState = ContentRect(*state);
  const Rect target = partCode == inZoomOut ? states->get()->stdState : states->get()->userState;
  if (EmptyRect(&target)) return;
  MacMoveWindow(window, target.left, target.top, false);
  // The whole content is redrawn at its new size, as after a zoom on the Macintosh.
  Resize(*state, SInt16(target.right - target.left), SInt16(target.bottom - target.top), true);
  AddToUpdate(*state, BandRegion::FromRect(ContentRect(*state)));
  if (front) SelectWindow(window);
}

SInt32 DragGrayRgn(RgnHandle theRgn, Point startPt, const Rect* limitRect, const Rect* slopRect, SInt16 axis,
                   void*) {
  const BandRegion shape = qd::ReadRegion(theRgn);
  if (shape.Empty()) return 0;
  const Rect limit = limitRect ? *limitRect : ScreenRect();
  const Rect slop = slopRect ? *slopRect : limit;
  auto offsetFor = [&](Point now) {
    Point pinned = now;
    const SInt32 p = PinRect(&limit, now);
    pinned.v = SInt16(p >> 16);
    pinned.h = SInt16(p & 0xFFFF);
    Point d{SInt16(axis == 1 ? 0 : pinned.v - startPt.v), SInt16(axis == 2 ? 0 : pinned.h - startPt.h)};
    return d;
  };
  BandRegion outline = shape;
  ToggleOutline(outline);
  const Point end = FollowMouse(startPt, [&](Point now) {
    ToggleOutline(outline);
    outline = shape;
    const Point d = MacPtInRect(now, &slop) ? offsetFor(now) : Point{0, 0};
    outline.Offset(d.h, d.v);
    ToggleOutline(outline);
  });
  ToggleOutline(outline);
  if (!MacPtInRect(end, &slop)) return SInt32(kOutsideSlop);
  const Point d = offsetFor(end);
  return SInt32(UInt32(UInt16(d.v)) << 16 | UInt16(d.h));
}

// The window's outline follows the mouse; where the button goes up the window moves, unless that lies
// outside the bounds. Without the command key held the window comes to the front.
void DragWindow(WindowPtr window, Point startPt, const Rect* boundsRect) {
  WindowState* state = Find(window);
  if (!state) return;
  const bool commandDown = (events::CurrentModifiers() & cmdKey) != 0;
  const Rect bounds = boundsRect ? *boundsRect : DeskRect();
  RgnHandle outline = NewRgn();
  const Rect structure = StructureRect(state->look, ContentRect(*state));
  RectRgn(outline, &structure);
  const SInt32 moved = DragGrayRgn(outline, startPt, &bounds, &bounds, 0, nullptr);
  DisposeRgn(outline);
  if (moved != SInt32(0x80008000u) && moved != 0) {
    const Rect content = ContentRect(*state);
    MacMoveWindow(window, SInt16(content.left + SInt16(moved & 0xFFFF)), SInt16(content.top + SInt16(moved >> 16)),
                  false);
  }
  if (!commandDown) SelectWindow(window);
}

SInt32 GrowWindow(WindowPtr window, Point startPt, const Rect* sizeRect) {
  WindowState* state = Find(window);
  if (!state) return 0;
  const Rect content = ContentRect(*state);
  const Rect limits = sizeRect ? *sizeRect : Rect{1, 1, 32767, 32767};
  auto sizeAt = [&](Point now) {
    const SInt32 width = std::clamp<SInt32>(content.right - content.left + now.h - startPt.h, limits.left, limits.right);
    const SInt32 height = std::clamp<SInt32>(content.bottom - content.top + now.v - startPt.v, limits.top, limits.bottom);
    return Rect{content.top, content.left, SInt16(content.top + height), SInt16(content.left + width)};
  };
  BandRegion outline = BandRegion::FromRect(StructureRect(state->look, content));
  ToggleOutline(outline);
  const Point end = FollowMouse(startPt, [&](Point now) {
    ToggleOutline(outline);
    outline = BandRegion::FromRect(StructureRect(state->look, sizeAt(now)));
    ToggleOutline(outline);
  });
  ToggleOutline(outline);
  const Rect grown = sizeAt(end);
  if (MacEqualRect(&grown, &content)) return 0;
  return SInt32(UInt32(UInt16(grown.bottom - grown.top)) << 16 | UInt16(grown.right - grown.left));
}

Boolean TrackGoAway(WindowPtr window, Point thePt) {
  WindowState* state = Find(window);
  if (!state) return false;
  return TrackBoxRect(*state, CloseBoxRect(state->look, ContentRect(*state)), thePt);
}

Boolean TrackBox(WindowPtr window, Point thePt, SInt16 partCode) {
  WindowState* state = Find(window);
  if (!state || (partCode != inZoomIn && partCode != inZoomOut)) return false;
  return TrackBoxRect(*state, ZoomBoxRect(state->look, ContentRect(*state)), thePt);
}
