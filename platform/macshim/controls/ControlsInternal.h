// What the Control Manager's files share: the host-side state of each control, its definition's kind,
// the scroll bar's geometry, drawing and hit-testing by definition.
#pragma once
#include <vector>

#include "macshim/controls/Controls.h"

namespace macshim::controls {

enum class Kind { PushButton, CheckBox, RadioButton, ScrollBar, Plain };

struct ControlState {
  WindowPtr owner;
  SInt16 procID;
  Kind kind;
  bool windowFont;  // the title in the owner's font
  bool liveThumb;   // the value follows the thumb while it is dragged
  SInt32 value;
  SInt32 minimum;
  SInt32 maximum;
};

// The state of a control the Control Manager made, with the 16-bit fields the object code may have
// written taken in; nil for any other handle.
ControlState* Find(ControlHandle control);
inline ControlRecord* RecordOf(ControlHandle control) { return control->get(); }
// The window's controls, frontmost (newest) first.
const std::vector<ControlHandle>& ControlsOf(WindowPtr window);

Kind KindOf(SInt16 procID);
bool Active(const ControlRecord& record);  // not inactive (255) and not disabled (254)

// ---- Scroll bars ----
constexpr SInt16 kArrowLength = 16;
constexpr SInt16 kThumbLength = 16;

struct ScrollBarGeometry {
  bool vertical;
  Rect upArrow;    // top or left
  Rect downArrow;  // bottom or right
  Rect track;      // between the arrows
  bool hasThumb;   // room for it, and a range to move over
  Rect thumb;
  SInt16 travel;   // how far the thumb's leading edge can move along the track
};
// `thumbAt`: the thumb's leading edge as an offset into the track; negative: where the value puts it.
ScrollBarGeometry GeometryOf(const Rect& bounds, SInt32 value, SInt32 minimum, SInt32 maximum, int thumbAt = -1);
// The value whose thumb leading edge lies at `offset` into the track.
SInt32 ValueAtOffset(const ScrollBarGeometry& geometry, int offset, SInt32 minimum, SInt32 maximum);

// ---- Definitions ----
// The part under a local point by the control's geometry alone (visibility and highlighting aside).
ControlPartCode PartAt(ControlHandle control, const ControlState& state, Point where);
// Draws the control in its owner's port, clipped to its rectangle; `thumbAt` as for GeometryOf. Leaves
// the current port and the owner's pen, text, colours and clip as they were.
void Draw(ControlHandle control, const ControlState& state, int thumbAt = -1);
// Erases the control's rectangle in its owner's port and adds it to the owner's update region.
void Erase(ControlHandle control, const ControlState& state);

}  // namespace macshim::controls
