// The built-in definitions in the stand-in's own simple look, and their parts:
//   push button   a rounded frame with the title centred; highlighted, filled black with a white title
//   check box     a 12-pixel square box, a cross when checked, a bar when mixed, the title to its right
//   radio button  a 12-pixel circle, a dot when on, the title to its right
//   scroll bar    a framed bar, vertical when it is at least as tall as it is wide: an arrow box at each
//                 end, a gray track between them and a white thumb (only when there is room and a range)
//   anything else a plain frame with the title, and no parts
// An inactive or disabled control draws its frame and title in gray and a scroll bar without arrows'
// triangles or thumb. Titles use the system font at 12 points, or the owner's font with useWFont.
#include <algorithm>

#include "macshim/controls/ControlsInternal.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"

namespace macshim::controls {
namespace {

constexpr SInt16 kBoxSize = 12;
constexpr SInt16 kTitleGap = 4;
constexpr SInt16 kSystemFontSize = 12;
const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kGray{0x8080, 0x8080, 0x8080};
const RGBColor kTrackGray{0xC0C0, 0xC0C0, 0xC0C0};

// The owner's port made current for drawing inside the control's rectangle; everything the drawing
// changes in the port (pen, text, colours, clip) and the current port are put back when it goes.
class OwnerPort {
 public:
  OwnerPort(WindowPtr owner, const Rect& bounds) {
    GetPort(&saved_);
    MacSetPort(owner);
    GetPenState(&pen_);
    font_ = owner->txFont;
    face_ = owner->txFace;
    mode_ = owner->txMode;
    size_ = owner->txSize;
    GetForeColor(&fore_);
    GetBackColor(&back_);
    clip_ = NewRgn();
    GetClip(clip_);
    RgnHandle inside = NewRgn();
    RectRgn(inside, &bounds);
    SectRgn(inside, clip_, inside);
    SetClip(inside);
    DisposeRgn(inside);
    PenNormal();
    TextMode(srcOr);
  }
  ~OwnerPort() {
    SetClip(clip_);
    DisposeRgn(clip_);
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    TextFont(font_);
    TextFace(face_);
    TextMode(mode_);
    TextSize(size_);
    SetPenState(&pen_);
    MacSetPort(saved_.get());
  }
  OwnerPort(const OwnerPort&) = delete;
  OwnerPort& operator=(const OwnerPort&) = delete;

  // The title's font: the system font, or the owner's as it was before drawing began.
  void UseTitleFont(bool windowFont) {
    TextFont(windowFont ? font_ : SInt16(systemFont));
    TextSize(windowFont ? size_ : kSystemFontSize);
    TextFace(windowFont ? face_ : 0);
  }

 private:
  GuestPtr<GrafPort> saved_;
  PenState pen_;
  SInt16 font_, mode_, size_;
  UInt8 face_;
  RGBColor fore_, back_;
  RgnHandle clip_;
};

// The title with its left edge at `left` (or centred between left and right when `centred`), centred
// vertically in the rectangle.
void DrawTitle(ConstStr255Param title, const Rect& bounds, SInt16 left, bool centred) {
  if (!title[0]) return;
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = StringWidth(title);
  const SInt16 h = centred ? SInt16(std::max<int>(bounds.left + 1, (bounds.left + bounds.right - width) / 2)) : left;
  const int rows = bounds.bottom - bounds.top;
  MoveTo(h, SInt16(bounds.top + (rows - info.ascent - info.descent) / 2 + info.ascent));
  DrawString(title);
}

void DrawPushButton(const ControlRecord& record, bool active) {
  const Rect& r = record.contrlRect;
  const SInt16 corner = SInt16(std::min(16, std::max(0, r.bottom - r.top)));
  const bool pressed = active && record.contrlHilite != 0;
  EraseRoundRect(&r, corner, corner);
  RGBForeColor(active ? &kBlack : &kGray);
  if (pressed) PaintRoundRect(&r, corner, corner);
  FrameRoundRect(&r, corner, corner);
  if (pressed) RGBForeColor(&kWhite);
  DrawTitle(record.contrlTitle, r, r.left, true);
}

// The box (or circle) of a check box or radio button, centred vertically at the left.
Rect MarkBox(const Rect& r) {
  const SInt16 top = SInt16((r.top + r.bottom - kBoxSize) / 2);
  return Rect{top, SInt16(r.left + 2), SInt16(top + kBoxSize), SInt16(r.left + 2 + kBoxSize)};
}

void DrawMarkControl(const ControlRecord& record, bool radio, bool active) {
  const Rect& r = record.contrlRect;
  EraseRect(&r);
  const Rect box = MarkBox(r);
  RGBForeColor(active ? &kBlack : &kGray);
  // Highlighted while the mouse is down in it: a doubled outline.
  if (active && record.contrlHilite != 0) PenSize(2, 2);
  if (radio)
    FrameOval(&box);
  else
    MacFrameRect(&box);
  PenSize(1, 1);
  if (radio && record.contrlValue != 0) {
    Rect dot = box;
    MacInsetRect(&dot, 3, 3);
    PaintOval(&dot);
  } else if (!radio && record.contrlValue == kControlCheckBoxCheckedValue) {
    MoveTo(box.left, box.top);
    MacLineTo(SInt16(box.right - 1), SInt16(box.bottom - 1));
    MoveTo(box.left, SInt16(box.bottom - 1));
    MacLineTo(SInt16(box.right - 1), box.top);
  } else if (!radio && record.contrlValue == kControlCheckBoxMixedValue) {
    Rect bar{SInt16(box.top + kBoxSize / 2 - 1), SInt16(box.left + 3), SInt16(box.top + kBoxSize / 2 + 1),
             SInt16(box.right - 3)};
    PaintRect(&bar);
  }
  DrawTitle(record.contrlTitle, r, SInt16(box.right + kTitleGap), false);
}

// A solid triangle pointing away from the track, in the middle of the arrow box.
void DrawArrow(const Rect& box, bool vertical, bool up) {
  const int ch = (box.left + box.right) / 2, cv = (box.top + box.bottom) / 2;
  constexpr int kRows = 5;
  for (int i = 0; i < kRows; ++i) {
    const int along = up ? -2 + i : 2 - i;  // from the tip back
    if (vertical) {
      MoveTo(SInt16(ch - i), SInt16(cv + along));
      MacLineTo(SInt16(ch + i), SInt16(cv + along));
    } else {
      MoveTo(SInt16(ch + along), SInt16(cv - i));
      MacLineTo(SInt16(ch + along), SInt16(cv + i));
    }
  }
}

void DrawScrollBar(const ControlRecord& record, const ControlState& state, bool active, int thumbAt) {
  const Rect& r = record.contrlRect;
  const ScrollBarGeometry g = GeometryOf(r, state.value, state.minimum, state.maximum, thumbAt);
  EraseRect(&r);
  RGBForeColor(&kBlack);
  MacFrameRect(&r);
  if (!EmptyRect(&g.track)) {
    Rect inner = g.track;
    if (g.vertical)
      MacInsetRect(&inner, 1, 0);
    else
      MacInsetRect(&inner, 0, 1);
    if (active && g.hasThumb) {
      RGBForeColor(&kTrackGray);
      PaintRect(&inner);
      RGBForeColor(&kBlack);
    }
  }
  for (int end = 0; end < 2; ++end) {
    const Rect& box = end == 0 ? g.upArrow : g.downArrow;
    if (EmptyRect(&box)) continue;
    MacFrameRect(&box);
    if (!active) continue;
    const ControlPartCode part = end == 0 ? kControlUpButtonPart : kControlDownButtonPart;
    if (record.contrlHilite == part) {
      Rect inner = box;
      MacInsetRect(&inner, 1, 1);
      PaintRect(&inner);
      RGBForeColor(&kWhite);
    }
    DrawArrow(box, g.vertical, end == 0);
    RGBForeColor(&kBlack);
  }
  if (active && g.hasThumb) {
    EraseRect(&g.thumb);
    MacFrameRect(&g.thumb);
    if (record.contrlHilite == kControlIndicatorPart) {
      Rect inner = g.thumb;
      MacInsetRect(&inner, 2, 2);
      RGBForeColor(&kGray);
      PaintRect(&inner);
    }
  }
}

}  // namespace

ScrollBarGeometry GeometryOf(const Rect& bounds, SInt32 value, SInt32 minimum, SInt32 maximum, int thumbAt) {
  ScrollBarGeometry g{};
  g.vertical = bounds.bottom - bounds.top >= bounds.right - bounds.left;
  const int start = g.vertical ? bounds.top : bounds.left, end = g.vertical ? bounds.bottom : bounds.right;
  const int length = std::max(0, end - start);
  const int arrow = std::min<int>(kArrowLength, length / 2);
  auto span = [&](int from, int to) {
    return g.vertical ? Rect{SInt16(from), bounds.left, SInt16(to), bounds.right}
                      : Rect{bounds.top, SInt16(from), bounds.bottom, SInt16(to)};
  };
  g.upArrow = span(start, start + arrow);
  g.downArrow = span(end - arrow, end);
  // The arrows share their edge lines with the track.
  const int trackFrom = start + arrow - (arrow ? 1 : 0), trackTo = end - arrow + (arrow ? 1 : 0);
  g.track = trackTo > trackFrom ? span(trackFrom, trackTo) : Rect{};
  const int trackLength = trackTo - trackFrom;
  g.hasThumb = maximum > minimum && trackLength >= kThumbLength;
  if (!g.hasThumb) return g;
  g.travel = SInt16(trackLength - kThumbLength);
  int offset = thumbAt;
  if (offset < 0) {
    const int64_t range = int64_t(maximum) - minimum;
    offset = int((int64_t(value) - minimum) * g.travel / range);
  }
  offset = std::clamp<int>(offset, 0, g.travel);
  g.thumb = span(trackFrom + offset, trackFrom + offset + kThumbLength);
  return g;
}

SInt32 ValueAtOffset(const ScrollBarGeometry& g, int offset, SInt32 minimum, SInt32 maximum) {
  if (!g.hasThumb || g.travel <= 0) return minimum;
  offset = std::clamp<int>(offset, 0, g.travel);
  const int64_t range = int64_t(maximum) - minimum;
  return SInt32(minimum + (int64_t(offset) * range + g.travel / 2) / g.travel);
}

ControlPartCode PartAt(ControlHandle control, const ControlState& state, Point where) {
  const ControlRecord& record = *RecordOf(control);
  const Rect& r = record.contrlRect;
  if (!MacPtInRect(where, &r)) return kControlNoPart;
  switch (state.kind) {
    case Kind::PushButton: return kControlButtonPart;
    case Kind::CheckBox: return kControlCheckBoxPart;
    case Kind::RadioButton: return kControlRadioButtonPart;
    case Kind::Plain: return kControlNoPart;
    case Kind::ScrollBar: break;
  }
  const ScrollBarGeometry g = GeometryOf(r, state.value, state.minimum, state.maximum);
  if (MacPtInRect(where, &g.upArrow)) return kControlUpButtonPart;
  if (MacPtInRect(where, &g.downArrow)) return kControlDownButtonPart;
  if (!g.hasThumb) return kControlNoPart;
  if (MacPtInRect(where, &g.thumb)) return kControlIndicatorPart;
  const int at = g.vertical ? where.v : where.h;
  const int thumbStart = g.vertical ? g.thumb.top : g.thumb.left;
  return at < thumbStart ? kControlPageUpPart : kControlPageDownPart;
}

void Draw(ControlHandle control, const ControlState& state, int thumbAt) {
  const ControlRecord& record = *RecordOf(control);
  if (!record.contrlVis || !IsLiveWindow(state.owner)) return;
  OwnerPort port(state.owner, record.contrlRect);
  port.UseTitleFont(state.windowFont);
  const bool active = Active(record);
  switch (state.kind) {
    case Kind::PushButton: DrawPushButton(record, active); break;
    case Kind::CheckBox: DrawMarkControl(record, false, active); break;
    case Kind::RadioButton: DrawMarkControl(record, true, active); break;
    case Kind::ScrollBar: DrawScrollBar(record, state, active, thumbAt); break;
    case Kind::Plain:
      EraseRect(&record.contrlRect);
      RGBForeColor(active ? &kBlack : &kGray);
      MacFrameRect(&record.contrlRect);
      DrawTitle(record.contrlTitle, record.contrlRect, record.contrlRect.left, true);
      break;
  }
}

void Erase(ControlHandle control, const ControlState& state) {
  if (!IsLiveWindow(state.owner)) return;
  const Rect bounds = RecordOf(control)->contrlRect;
  {
    OwnerPort port(state.owner, bounds);
    EraseRect(&bounds);
  }
  InvalWindowRect(state.owner, &bounds);
}

}  // namespace macshim::controls

using namespace macshim;
using namespace macshim::controls;

void Draw1Control(ControlHandle theControl) {
  if (const ControlState* state = Find(theControl)) Draw(theControl, *state);
}

// Oldest first, so that a newer control overlapping an older one ends on top, as FindControl sees them.
void DrawControls(WindowPtr theWindow) { UpdateControls(theWindow, nullptr); }

void UpdateControls(WindowPtr theWindow, RgnHandle updateRegion) {
  if (!IsLiveWindow(theWindow)) return;
  const std::vector<ControlHandle> list = ControlsOf(theWindow);  // a copy: drawing could change the list
  for (auto control = list.rbegin(); control != list.rend(); ++control) {
    const ControlState* state = Find(*control);
    if (!state) continue;
    if (updateRegion && !RectInRgn(&RecordOf(*control)->contrlRect, updateRegion)) continue;
    Draw(*control, *state);
  }
}
