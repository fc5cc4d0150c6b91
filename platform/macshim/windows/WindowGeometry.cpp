// Window geometry of the built-in definition: what a definition number or a window class shows (title
// bar, boxes, border, shadow), the rectangles of the parts around a content rectangle, the structure and
// content regions, FindWindow's part codes and the window regions and bounds of the Carbon accessors.
//
// The title bar lies above the content: the frame's top line, 17 rows of bar, and a separator line just
// above the content. The close box sits at its left end, the zoom box at its right end; the grow box takes
// the content's bottom-right corner. Boxes answer only while the window is hilited.
#include "macshim/menus/Menus.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim::wm {

// The number is split into a family (the upper 12 bits) and a variation (the low 4 bits). For
// example, 1031 is 64 * 16 + 7, family 64 with variation 7, which gives a document with grow and
// zoom boxes.
Look LookOfProcID(SInt16 procID, bool goAway) {
  const SInt16 family = SInt16(procID >> 4);
  const SInt16 variation = SInt16(procID & 15);
  Look look;
  // Only looks built here take goAway into account, so a movable dialog box shows no close box
  // even when the caller asks for one.
  auto document = [&](bool grow, bool zoom) {
    look.titleBar = true;
    look.closeBox = goAway;
    look.growBox = grow;
    look.zoomBox = zoom;
  };
  switch (family) {
    case 0:
      switch (variation) {
        case dBoxProc: look.border = 3; break;
        case plainDBox: break;
        case altDBoxProc: look.shadow = 2; break;
        case movableDBoxProc: look.titleBar = true; break;
        // Bit 2 removes the grow box and bit 3 adds the zoom box: 0 gives grow only, 8 gives both,
        // and 12 gives zoom only.
        default: document((variation & 4) == 0, (variation & 8) != 0); break;
      }
      break;
    case 1:  // rounded document windows: no grow box
      document(false, false);
      break;
    case 64:  // Appearance documents: bit 0 grow, bits 1 and 2 zoom
      document((variation & 1) != 0, (variation & 6) != 0);
      break;
    case 65:  // Appearance dialogs and alerts
      switch (variation) {
        case 0: break;
        case 1: look.shadow = 2; break;
        case 2: case 4: look.border = 3; break;
        case 6: look.titleBar = true; look.growBox = true; break;
        default: look.titleBar = true; break;
      }
      break;
    case 66:  // floating windows
      document((variation & 2) != 0, (variation & 4) != 0);
      break;
    // An unknown family still gets a usable window, a document with a grow box and no zoom box.
    default:
      document(true, false);
      break;
  }
  look.closeBox = look.closeBox && look.titleBar;
  return look;
}

// Classes that return early ignore the box attributes. Every other class gets a title bar, with
// its boxes taken from the attributes alone.
Look LookOfClass(WindowClass windowClass, WindowAttributes attributes) {
  Look look;
  switch (windowClass) {
    case kPlainWindowClass: case kOverlayWindowClass: case kHelpWindowClass: case kSheetWindowClass:
    case kSheetAlertWindowClass: case kDrawerWindowClass: case kToolbarWindowClass:
      return look;
    case kAltPlainWindowClass:
      look.shadow = 2;
      return look;
    case kAlertWindowClass: case kModalWindowClass:
      look.border = 3;
      return look;
    default:
      break;
  }
  look.titleBar = true;
  look.closeBox = (attributes & kWindowCloseBoxAttribute) != 0;
  look.zoomBox = (attributes & kWindowFullZoomAttribute) != 0;
  look.growBox = (attributes & kWindowResizableAttribute) != 0;
  return look;
}

// The port rectangle is local and the port's offset leads from global to local, so it is
// subtracted to get back to the screen. The other geometry here starts from this result, not from
// a stored global rectangle.
Rect ContentRect(const WindowState& state) {
  Rect content = state.record->port.portRect;
  const Point offset = PortOffset(state);
  MacOffsetRect(&content, SInt16(-offset.h), SInt16(-offset.v));
  return content;
}

// The border grows all four sides, while the shadow is added at the right and bottom only. Content
// with top 60, left 100, bottom 260 and right 400 becomes 57, 97, 263, 403 with a border of 3, or
// 60, 100, 262, 402 with a shadow of 2.
Rect StructureRect(const Look& look, const Rect& content) {
  Rect r = content;
  MacInsetRect(&r, SInt16(-look.border), SInt16(-look.border));
  // Measured from the content and not from r, so a border would not add to the bar's height.
  if (look.titleBar) r.top = SInt16(content.top - kTitleBarHeight);
  r.right = SInt16(r.right + look.shadow);
  r.bottom = SInt16(r.bottom + look.shadow);
  return r;
}

// The shadow is taken off again at the right, and the bar ends where the content begins, so no
// point belongs to both. A look without a bar gives an empty rectangle, which contains no point.
Rect TitleBarRect(const Look& look, const Rect& content) {
  if (!look.titleBar) return Rect{0, 0, 0, 0};
  const Rect s = StructureRect(look, content);
  return Rect{s.top, s.left, content.top, SInt16(s.right - look.shadow)};
}

Rect CloseBoxRect(const Look& look, const Rect& content) {
  if (!look.closeBox) return Rect{0, 0, 0, 0};
  const SInt16 top = SInt16(content.top - kTitleBarHeight + 4);
  const SInt16 left = SInt16(content.left + kBoxInset);
  return Rect{top, left, SInt16(top + kBoxSize), SInt16(left + kBoxSize)};
}

// Placed from the right edge inwards, the mirror image of the close box and on the same rows.
Rect ZoomBoxRect(const Look& look, const Rect& content) {
  if (!look.zoomBox) return Rect{0, 0, 0, 0};
  const SInt16 top = SInt16(content.top - kTitleBarHeight + 4);
  const SInt16 right = SInt16(content.right - kBoxInset);
  return Rect{top, SInt16(right - kBoxSize), SInt16(top + kBoxSize), right};
}

// Unlike the other two boxes this one lies inside the content, so a hit test has to look for it
// among content points.
Rect GrowBoxRect(const Look& look, const Rect& content) {
  if (!look.growBox) return Rect{0, 0, 0, 0};
  return Rect{SInt16(content.bottom - kGrowBoxSize), SInt16(content.right - kGrowBoxSize), content.bottom,
              content.right};
}

BandRegion StructureOf(const WindowState& state) {
  return BandRegion::FromRect(StructureRect(state.look, ContentRect(state)));
}

// Stores the shape in the record's regions, which go stale when the content or the look changes
// until this runs again. Hit testing and the part regions below compute their rectangles afresh
// and do not depend on it.
void ComputeShape(WindowState& state) {
  const Rect content = ContentRect(state);
  const Rect structure = StructureRect(state.look, content);
  RectRgn(state.record->strucRgn.get(), &structure);
  RectRgn(state.record->contRgn.get(), &content);
}

BandRegion DeskRegion() { return BandRegion::FromRect(DeskRect()); }

// The offset is applied to a copy, so the caller's region stays local.
BandRegion LocalToGlobalRegion(const WindowState& state, RgnHandle local) {
  BandRegion region = qd::ReadRegion(local);
  const Point offset = PortOffset(state);
  region.Offset(-offset.h, -offset.v);
  return region;
}

namespace {

// Whether the window stands at its standard state, so that its zoom box zooms in.
bool AtStandardState(const WindowState& state) {
  auto* data = reinterpret_cast<GuestPtr<WStateData>*>(state.record->dataHandle.get());
  // A window without stored states is never at its standard state, so its zoom box reports zooming
  // out.
  if (!data || !data->get()) return false;
  const Rect content = ContentRect(state);
  // All four edges must match exactly; a window moved by one pixel no longer counts.
  return MacEqualRect(&content, &data->get()->stdState);
}

// Expects a point already known to lie inside the structure rectangle. Boxes of a window that is
// not hilited are passed over: its grow box answers as content, its close and zoom boxes as the
// drag area.
SInt16 PartAt(const WindowState& state, Point pt) {
  const Rect content = ContentRect(state);
  const Look& look = state.look;
  const bool active = state.record->hilited;
  if (MacPtInRect(pt, &content)) {
    const Rect grow = GrowBoxRect(look, content);
    return active && MacPtInRect(pt, &grow) ? inGrow : inContent;
  }
  const Rect title = TitleBarRect(look, content);
  if (!MacPtInRect(pt, &title)) return inContent;  // the border of a box without a title bar
  const Rect close = CloseBoxRect(look, content);
  if (active && MacPtInRect(pt, &close)) return inGoAway;
  const Rect zoom = ZoomBoxRect(look, content);
  if (active && MacPtInRect(pt, &zoom)) return AtStandardState(state) ? inZoomIn : inZoomOut;
  return inDrag;
}

// The region of one part, global; false for a code the window has no region for.
bool PartRegion(const WindowState& state, WindowRegionCode code, BandRegion* out) {
  const Rect content = ContentRect(state);
  const Look& look = state.look;
  // A part the window lacks still succeeds, with an empty region, so callers can tell it from an
  // invalid code.
  auto rect = [&](const Rect& r) {
    *out = EmptyRect(&r) ? BandRegion{} : BandRegion::FromRect(r);
    return true;
  };
  switch (code) {
    case kWindowTitleBarRgn: return rect(TitleBarRect(look, content));
    case kWindowTitleTextRgn: {
      Rect bar = TitleBarRect(look, content);
      if (EmptyRect(&bar)) return rect(bar);
      const SInt16 width = state.record->titleWidth;
      const SInt16 middle = SInt16((content.left + content.right) / 2);
      // The full width is added to the left edge so that an odd width survives the halving: with
      // middle 250 and width 81 the text runs from 210 to 291. One row is left out at the bar's
      // top and bottom.
      return rect(Rect{SInt16(bar.top + 1), SInt16(middle - width / 2), SInt16(bar.bottom - 1),
                       SInt16(middle - width / 2 + width)});
    }
    case kWindowCloseBoxRgn: return rect(CloseBoxRect(look, content));
    case kWindowZoomBoxRgn: return rect(ZoomBoxRect(look, content));
    // The boxes are not cut out of the drag region, although PartAt gives them precedence in an
    // active window.
    case kWindowDragRgn: return rect(TitleBarRect(look, content));
    case kWindowGrowRgn: return rect(GrowBoxRect(look, content));
    case kWindowCollapseBoxRgn:
    case kWindowTitleProxyIconRgn: *out = BandRegion{}; return true;
    case kWindowStructureRgn:
    case kWindowOpaqueRgn: return rect(StructureRect(look, content));
    case kWindowContentRgn:
    case kWindowGlobalPortRgn: return rect(content);
    // This is the one part read from the record; the others follow from the content rectangle and
    // the look.
    case kWindowUpdateRgn: *out = qd::ReadRegion(state.record->updateRgn.get()); return true;
    default: return false;
  }
}

}  // namespace
}  // namespace macshim::wm

using namespace macshim;
using namespace macshim::wm;

SInt16 MacFindWindow(Point thePoint, GuestPtr<GrafPort>* window) {
  if (window) *window = nullptr;
  const Rect bar = MenuBarRect();
  // The menu bar is tested first and so wins over a window that reaches beneath it.
  if (MacPtInRect(thePoint, &bar)) return inMenuBar;
  // The list runs front to back, so the first visible window whose structure holds the point is
  // the one on top.
  for (WindowState* state : List()) {
    if (!state->record->visible) continue;
    const Rect structure = StructureRect(state->look, ContentRect(*state));
    if (!MacPtInRect(thePoint, &structure)) continue;
    if (window) *window = AsWindow(state);
    return PartAt(*state, thePoint);
  }
  return inDesk;
}

OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle ioWinRgn) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!ioWinRgn) return paramErr;
  BandRegion region;
  // An invalid code returns before the write, leaving the caller's region as it was.
  if (!PartRegion(*state, regionCode, &region)) return errWindowRegionCodeInvalid;
  qd::WriteRegion(ioWinRgn, region);
  return noErr;
}

// Gives the bounding box of the part, which for an update region of several pieces also covers the
// gaps between them.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!globalBounds) return paramErr;
  BandRegion region;
  if (!PartRegion(*state, regionCode, &region)) return errWindowRegionCodeInvalid;
  *globalBounds = region.Box();
  return noErr;
}

// These bounds are in the port's local coordinates, unlike the global ones of GetWindowBounds.
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
  WindowState* state = Find(window);
  if (bounds && state) *bounds = state->record->port.portRect;
  return bounds;
}

SInt32 PinRect(const Rect* theRect, Point thePt) {
  if (!theRect) return (SInt32(thePt.v) << 16) | UInt16(thePt.h);
  SInt16 h = thePt.h, v = thePt.v;
  // The right and bottom edges lie outside the rectangle, so the last allowed coordinate is one
  // less. The low limit is applied second and wins in an empty rectangle: with left and right both
  // 10, h = 15 becomes 9 and then 10.
  if (h >= theRect->right) h = SInt16(theRect->right - 1);
  if (h < theRect->left) h = theRect->left;
  if (v >= theRect->bottom) v = SInt16(theRect->bottom - 1);
  if (v < theRect->top) v = theRect->top;
  // v goes in the high word and h in the low word. The cast to UInt16 keeps a negative h from
  // spilling into v: v = 5 and h = -1 give 0x0005FFFF.
  return SInt32(UInt32(UInt16(v)) << 16 | UInt16(h));
}
