// The controls of each window: making and disposing of their records, the window's control list, values
// kept in range, titles, reference constants, action procedures, visibility and geometry.
//
// The host keeps each window's controls in its own list and writes the records' chain (the window's
// controlList and each nextControl) from it after every change, so a chain the object code damaged is
// never followed.
#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "macshim/controls/ControlsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"

namespace macshim::controls {
namespace {

// The host's side of each control, and the test of whether a handle is a control at all. Adding or
// removing other controls does not move an entry, so a pointer from Find holds until its own
// control is forgotten.
std::unordered_map<ControlHandle, ControlState> states;
// Newest control first, the same order as the chain in the records.
std::map<WindowPtr, std::vector<ControlHandle>> lists;
const std::vector<ControlHandle> kNoControls;
// Stays true through ResetControlManager, because the observer remains registered and must not be
// added a second time.
bool observing = false;

WindowRecord* WindowOf(WindowPtr window) { return reinterpret_cast<WindowRecord*>(window); }

// Rewrites the whole chain from the list: the window points to the front, each record to its
// successor, the last to nil. It writes into every listed record, so a control must leave the list
// before this runs if its record has been freed.
void WriteChain(WindowPtr window) {
  const std::vector<ControlHandle>& list = ControlsOf(window);
  WindowOf(window)->controlList = GuestHandle::FromBits(list.empty() ? 0 : GuestAddress(list.front()));
  for (size_t i = 0; i < list.size(); ++i)
    RecordOf(list[i])->nextControl = i + 1 < list.size() ? GuestControlHandle(list[i + 1]) : nullptr;
}

// The record has room for 16 bits only, so a value of 70000 is written as 4464. The full value
// stays in the state, and Find allows for the difference.
void WriteValues(ControlRecord& record, const ControlState& state) {
  record.contrlValue = SInt16(state.value);
  record.contrlMin = SInt16(state.minimum);
  record.contrlMax = SInt16(state.maximum);
}

// Frees the record and forgets the control, drawing nothing.
void Forget(ControlHandle control) {
  // The lists are left alone, which lets callers loop over one while forgetting its controls; they
  // must drop the entries themselves. The handle is checked because the object code may already
  // have disposed of it.
  states.erase(control);
  Handle handle = reinterpret_cast<Handle>(control);
  if (IsValidHandle(handle)) DisposeHandle(handle);
}

// Runs when the Window Manager disposes of a window. Nothing is erased, since the window is going
// too, and controlList is cleared so that it does not point to freed records.
void WindowGoing(WindowPtr window) {
  auto found = lists.find(window);
  if (found == lists.end()) return;
  for (ControlHandle control : found->second) Forget(control);
  lists.erase(found);
  WindowOf(window)->controlList = nullptr;
}

// Sets the three values, keeping minimum <= value <= maximum, and redraws a visible control that changed.
void SetValues(ControlHandle control, ControlState& state, SInt32 value, SInt32 minimum, SInt32 maximum) {
  // The maximum is raised first because clamp needs ordered bounds. Value 7 with minimum 10 and
  // maximum 5 gives a maximum of 10 and then a value of 10.
  maximum = std::max(maximum, minimum);
  value = std::clamp(value, minimum, maximum);
  const bool changed = value != state.value || minimum != state.minimum || maximum != state.maximum;
  state.value = value;
  state.minimum = minimum;
  state.maximum = maximum;
  ControlRecord& record = *RecordOf(control);
  // The record must be written before drawing: check boxes and radio buttons are drawn from its
  // value, scroll bars from the state.
  WriteValues(record, state);
  if (changed && record.contrlVis) Draw(control, state);
}

// Copies a Pascal string, the length byte and then that many characters; nil gives an empty title.
// The destination needs room for 256 bytes and must not overlap the source.
void CopyTitle(unsigned char* to, ConstStr255Param title) {
  const UInt8 length = title ? title[0] : 0;
  to[0] = length;
  if (length) std::memcpy(to + 1, title + 1, length);
}

// Moves or resizes: erased where it was, drawn where it is.
void Reshape(ControlHandle control, ControlState& state, const Rect& bounds) {
  ControlRecord& record = *RecordOf(control);
  if (std::memcmp(&record.contrlRect, &bounds, sizeof bounds) == 0) return;
  // Erase works from the rectangle still in the record, so it has to come before the new bounds
  // are stored. It also invalidates the old area, so that whatever lay beneath is redrawn.
  if (record.contrlVis) Erase(control, state);
  record.contrlRect = bounds;
  if (record.contrlVis) Draw(control, state);
}

}  // namespace

// Looks the control up and takes in values the object code wrote straight into the record. The
// handle is not followed until it is found in the table, so an unknown one just gives nullptr.
ControlState* Find(ControlHandle control) {
  if (!control) return nullptr;
  auto found = states.find(control);
  if (found == states.end()) return nullptr;
  ControlState& state = found->second;
  const ControlRecord& record = *RecordOf(control);
  // Compared in 16 bits, so that a large value is not lost: a state of 70000 matches a record of
  // 4464 and stays, while a 5 written by the object code replaces it. Values taken in here are not
  // clamped; that waits for the next SetValues.
  if (record.contrlValue != SInt16(state.value)) state.value = record.contrlValue;
  if (record.contrlMin != SInt16(state.minimum)) state.minimum = record.contrlMin;
  if (record.contrlMax != SInt16(state.maximum)) state.maximum = record.contrlMax;
  return &state;
}

// Returns the live list, not a copy, so a caller that disposes of controls while looping must copy
// it first. Asking about a window without controls adds no entry for it.
const std::vector<ControlHandle>& ControlsOf(WindowPtr window) {
  auto found = lists.find(window);
  return found == lists.end() ? kNoControls : found->second;
}

// A procID is the definition's resource number times 16 plus a variation: 16 is resource 1, a
// scroll bar, and 370 is resource 23 with variation 2, a radio button. The mask with 7 ignores the
// bit worth 8, so 9 is a check box just as 1 is.
Kind KindOf(SInt16 procID) {
  const int resource = procID >> 4, variation = procID & 15;
  if (resource == 0 || resource == 23) {
    switch (variation & 7) {
      case 0: return Kind::PushButton;
      case 1: return Kind::CheckBox;
      case 2: return Kind::RadioButton;
      default: return Kind::Plain;
    }
  }
  if (resource == 1 || resource == 24) return Kind::ScrollBar;
  return Kind::Plain;
}

// Highlight values below kControlDisabledPart are zero or a pressed part, and both count as
// active.
bool Active(const ControlRecord& record) { return record.contrlHilite < kControlDisabledPart; }

}  // namespace macshim::controls

using namespace macshim;
using namespace macshim::controls;

ControlHandle NewControl(WindowPtr owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
                         Boolean initiallyVisible, SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue,
                         SInt16 procID, SInt32 controlReference) {
  if (!IsLiveWindow(owningWindow) || !boundsRect) return nullptr;
  // Registered with the first control, so that disposing of a window later also frees its
  // controls.
  if (!observing) {
    AddWindowDisposalObserver(WindowGoing);
    observing = true;
  }
  // Cleared memory gives the new control no highlight, no action procedure and no successor.
  Handle handle = NewHandleClear(sizeof(ControlRecord));
  if (!handle) return nullptr;
  HLock(handle);  // the object code may keep the record's address
  ControlHandle control = reinterpret_cast<ControlHandle>(handle);
  ControlRecord& record = *RecordOf(control);
  record.contrlOwner = owningWindow;
  record.contrlRect = *boundsRect;
  record.contrlVis = initiallyVisible ? 255 : 0;
  record.contrlRfCon = controlReference;
  CopyTitle(record.contrlTitle, controlTitle);

  ControlState state{};
  state.owner = owningWindow;
  state.procID = procID;
  state.kind = KindOf(procID);
  state.windowFont = state.kind != Kind::ScrollBar && (procID & useWFont) != 0;
  // Compares the whole procID, so other scroll bar variants do not get a live thumb.
  state.liveThumb = procID == kControlScrollBarLiveProc;
  state.minimum = minimumValue;
  state.maximum = std::max(maximumValue, minimumValue);
  state.value = std::clamp<SInt32>(initialValue, state.minimum, state.maximum);
  WriteValues(record, state);
  ControlState& kept = states[control] = state;

  std::vector<ControlHandle>& list = lists[owningWindow];
  // The newest goes in front, and UpdateControls walks the list backwards to draw it last, on top.
  list.insert(list.begin(), control);
  WriteChain(owningWindow);
  if (record.contrlVis) Draw(control, kept);
  return control;
}

ControlHandle GetNewControl(SInt16 resourceID, WindowPtr owningWindow) {
  Handle resource = GetResource(FourCharCode("CNTL"), resourceID);
  if (!resource || !*resource) return nullptr;
  const UInt8* bytes = reinterpret_cast<const UInt8*>(resource->get());
  const Size size = GetHandleSize(resource);
  constexpr Size kTitleAt = 22;
  // The title's length byte sits at offset 22, after the fixed fields, so it is read only once 23
  // bytes are known to exist. A title of 5 characters then needs at least 28 bytes.
  if (size < kTitleAt + 1 || kTitleAt + 1 + bytes[kTitleAt] > size) return nullptr;
  Rect bounds;
  SInt16 value, visible, maximum, minimum, procID;
  SInt32 refCon;
  // Copied bytewise because the resource is packed and the reference at offset 18 is not aligned
  // for 32 bits. No bytes are swapped, so the fields must already be in host order.
  std::memcpy(&bounds, bytes, 8);
  std::memcpy(&value, bytes + 8, 2);
  std::memcpy(&visible, bytes + 10, 2);
  // The resource holds the maximum before the minimum, the reverse of NewControl's parameters.
  std::memcpy(&maximum, bytes + 12, 2);
  std::memcpy(&minimum, bytes + 14, 2);
  std::memcpy(&procID, bytes + 16, 2);
  std::memcpy(&refCon, bytes + 18, 4);
  Str255 title;
  // A local copy, so that NewControl gets no pointer into the resource while it allocates memory.
  CopyTitle(title, bytes + kTitleAt);
  return NewControl(owningWindow, &bounds, title, visible != 0, value, minimum, maximum, procID, refCon);
}

void DisposeControl(ControlHandle theControl) {
  ControlState* state = Find(theControl);
  if (!state) return;
  // Saved now because Forget destroys the state. The order below matters: Erase needs the record,
  // and the control must be off the list before WriteChain visits the remaining ones.
  const WindowPtr owner = state->owner;
  if (RecordOf(theControl)->contrlVis) Erase(theControl, *state);
  std::vector<ControlHandle>& list = lists[owner];
  list.erase(std::remove(list.begin(), list.end(), theControl), list.end());
  Forget(theControl);
  WriteChain(owner);
}

void KillControls(WindowPtr theWindow) {
  // A copy, because DisposeControl removes each control from the live list.
  const std::vector<ControlHandle> list = ControlsOf(theWindow);
  for (ControlHandle control : list) DisposeControl(control);
}

void ShowControl(ControlHandle theControl) { SetControlVisibility(theControl, true, true); }

void HideControl(ControlHandle theControl) { SetControlVisibility(theControl, false, true); }

Boolean IsControlVisible(ControlHandle inControl) {
  return Find(inControl) && RecordOf(inControl)->contrlVis != 0;
}

OSErr SetControlVisibility(ControlHandle inControl, Boolean inIsVisible, Boolean inDoDraw) {
  ControlState* state = Find(inControl);
  if (!state) return errUnknownControl;
  ControlRecord& record = *RecordOf(inControl);
  // Compared as truth values, since the record holds 255 for visible and the caller may pass 1. An
  // unchanged state draws nothing.
  if ((record.contrlVis != 0) == (inIsVisible != 0)) return noErr;
  // Set before drawing because Draw skips a control marked invisible; Erase does not look at the
  // flag, so it can still clear one just hidden. Without inDoDraw the screen stays as it was.
  record.contrlVis = inIsVisible ? 255 : 0;
  if (inDoDraw) {
    if (inIsVisible)
      Draw(inControl, *state);
    else
      Erase(inControl, *state);
  }
  return noErr;
}

void HiliteControl(ControlHandle theControl, ControlPartCode hiliteState) {
  ControlState* state = Find(theControl);
  if (!state) return;
  ControlRecord& record = *RecordOf(theControl);
  // Narrowed to the record's 8 bits before the comparison, so that -1 matches a stored 255 and
  // causes no needless redraw.
  const UInt8 hilite = UInt8(hiliteState);
  if (record.contrlHilite == hilite) return;
  record.contrlHilite = hilite;
  if (record.contrlVis) Draw(theControl, *state);
}

UInt16 GetControlHilite(ControlHandle inControl) { return Find(inControl) ? RecordOf(inControl)->contrlHilite : 0; }

// An unknown control gives 0, which a caller cannot tell from a real value of 0; the minimum and
// maximum behave alike.
SInt32 GetControl32BitValue(ControlHandle theControl) {
  const ControlState* state = Find(theControl);
  return state ? state->value : 0;
}

SInt32 GetControl32BitMinimum(ControlHandle theControl) {
  const ControlState* state = Find(theControl);
  return state ? state->minimum : 0;
}

SInt32 GetControl32BitMaximum(ControlHandle theControl) {
  const ControlState* state = Find(theControl);
  return state ? state->maximum : 0;
}

void SetControl32BitValue(ControlHandle theControl, SInt32 newValue) {
  if (ControlState* state = Find(theControl)) SetValues(theControl, *state, newValue, state->minimum, state->maximum);
}

// A minimum above the maximum raises the maximum with it.
void SetControl32BitMinimum(ControlHandle theControl, SInt32 newMinimum) {
  // With value 3 in the range 0 to 10, a new minimum of 20 makes all three 20.
  if (ControlState* state = Find(theControl))
    SetValues(theControl, *state, state->value, newMinimum, std::max(state->maximum, newMinimum));
}

// A maximum below the minimum becomes the minimum.
void SetControl32BitMaximum(ControlHandle theControl, SInt32 newMaximum) {
  // With value 8 in the range 5 to 10, a new maximum of 2 gives a maximum and a value of 5.
  if (ControlState* state = Find(theControl)) SetValues(theControl, *state, state->value, state->minimum, newMaximum);
}

// The 16-bit calls go through the 32-bit ones and keep the low half on reading, so 70000 reads as
// 4464.
SInt16 GetControlValue(ControlHandle theControl) { return SInt16(GetControl32BitValue(theControl)); }
SInt16 GetControlMinimum(ControlHandle theControl) { return SInt16(GetControl32BitMinimum(theControl)); }
SInt16 GetControlMaximum(ControlHandle theControl) { return SInt16(GetControl32BitMaximum(theControl)); }
void SetControlValue(ControlHandle theControl, SInt16 newValue) { SetControl32BitValue(theControl, newValue); }
void SetControlMinimum(ControlHandle theControl, SInt16 newMinimum) { SetControl32BitMinimum(theControl, newMinimum); }
void SetControlMaximum(ControlHandle theControl, SInt16 newMaximum) { SetControl32BitMaximum(theControl, newMaximum); }

void SetControlTitle(ControlHandle theControl, ConstStr255Param title) {
  ControlState* state = Find(theControl);
  if (!state) return;
  ControlRecord& record = *RecordOf(theControl);
  Str255 copy;  // the title may lie in the record itself
  CopyTitle(copy, title);
  CopyTitle(record.contrlTitle, copy);
  if (record.contrlVis) Draw(theControl, *state);
}

void GetControlTitle(ControlHandle theControl, Str255 title) {
  if (!title) return;
  if (Find(theControl))
    CopyTitle(title, RecordOf(theControl)->contrlTitle);
  else
    title[0] = 0;
}

// The reference is kept in the record alone, so a change the object code makes there directly is
// what GetControlReference returns.
void SetControlReference(ControlHandle theControl, SInt32 data) {
  if (Find(theControl)) RecordOf(theControl)->contrlRfCon = data;
}

SInt32 GetControlReference(ControlHandle theControl) { return Find(theControl) ? RecordOf(theControl)->contrlRfCon : 0; }

void SetControlAction(ControlHandle theControl, ControlActionUPP actionProc) {
  if (!Find(theControl)) return;
  // Kept as the object code sees it: 32 bits ((ControlActionUPP)-1 included).
  RecordOf(theControl)->contrlAction =
      GuestProc<void(ControlHandle, ControlPartCode)>::FromBits(UInt32(reinterpret_cast<uintptr_t>(actionProc)));
}

ControlActionUPP GetControlAction(ControlHandle theControl) {
  return Find(theControl) ? RecordOf(theControl)->contrlAction.get() : nullptr;
}

void MoveControl(ControlHandle theControl, SInt16 h, SInt16 v) {
  ControlState* state = Find(theControl);
  if (!state) return;
  Rect bounds = RecordOf(theControl)->contrlRect;
  // Shifts by the distance from the present corner, which keeps the size: a left edge at 10 moved
  // to 50 shifts both sides by 40.
  MacOffsetRect(&bounds, SInt16(h - bounds.left), SInt16(v - bounds.top));
  Reshape(theControl, *state, bounds);
}

void SizeControl(ControlHandle theControl, SInt16 w, SInt16 h) {
  ControlState* state = Find(theControl);
  if (!state) return;
  Rect bounds = RecordOf(theControl)->contrlRect;
  bounds.right = SInt16(bounds.left + w);
  bounds.bottom = SInt16(bounds.top + h);
  Reshape(theControl, *state, bounds);
}

Rect* GetControlBounds(ControlHandle control, Rect* bounds) {
  // For an unknown control the caller's rectangle keeps its old contents, and the returned pointer
  // does not reveal that.
  if (bounds && Find(control)) *bounds = RecordOf(control)->contrlRect;
  return bounds;
}

void SetControlBounds(ControlHandle control, const Rect* bounds) {
  ControlState* state = Find(control);
  if (state && bounds) Reshape(control, *state, *bounds);
}

// No embedding hierarchy: a window the Window Manager made answers that it has no root control.
OSErr GetRootControl(WindowRef window, GuestControlHandle* outControl) {
  // Cleared before the window is checked, so the caller has nil with either error.
  if (outControl) *outControl = nullptr;
  return IsLiveWindow(window) ? OSErr(errNoRootControl) : OSErr(errInvalidWindowPtr);
}

namespace macshim {

bool IsLiveControl(ControlHandle control) { return controls::Find(control) != nullptr; }

SInt16 ControlProcID(ControlHandle control) {
  const ControlState* state = controls::Find(control);
  return state ? state->procID : 0;
}

int CountControls(WindowPtr window) { return int(ControlsOf(window).size()); }

// Frees the records without drawing. A listed window may be gone by now, so its controlList is
// touched only while it is live.
void ResetControlManager() {
  for (auto& [window, list] : controls::lists) {
    for (ControlHandle control : list) controls::Forget(control);
    if (IsLiveWindow(window)) controls::WindowOf(window)->controlList = nullptr;
  }
  controls::lists.clear();
  controls::states.clear();
}

}  // namespace macshim
