// The Control Manager stand-in: push buttons, check boxes, radio buttons and scroll bars in their
// windows' control lists, drawn into the owner's port in the stand-in's own simple look, hit-tested by
// part and tracked with the mouse.
//
// A control is a Memory Manager handle to a ControlRecord in the classic layout, which the object code
// may read and write itself: the next control of the owner's list at offset 0, the owner 4, the
// rectangle 8 (local to the owner), visibility 16, highlighting 17, value 18, minimum 20, maximum 22, the
// definition 24, private data 28, the action procedure 32, the reference constant 36 and the title 40.
// The owner's controlList (WindowRecord offset 140) is the first control; each control's nextControl
// the next, newest first.
//
// Values are 32 bits inside; the record's 16-bit value, minimum and maximum hold their low 16 bits. A
// 16-bit field the object code wrote itself is taken as the control's value from then on. Every setter
// keeps minimum <= value <= maximum: a maximum below the minimum becomes the minimum, a minimum above the
// maximum raises the maximum with it.
//
// Action procedures: TrackControl calls the action procedure while the mouse is down in a part other than
// the thumb. Only native procedures registered with RegisterControlActionProc are called (the bridge
// registers the trampoline through which the object code's procedures run); any other address is never
// called as native code, and tracking goes on without it.
//
// Every call takes only controls it made and has not disposed of: any other handle is ignored (a getter
// answers nil or 0), so a stale or foreign handle never reaches the screen.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

struct ControlRecord;
// A control: a Memory Manager handle to its record.
typedef GuestPtr<ControlRecord>* ControlHandle;
typedef ControlHandle ControlRef;
// A control handle kept where the object code reads it (a record field, an out parameter).
typedef GuestPtr<GuestPtr<ControlRecord>> GuestControlHandle;
typedef SInt16 ControlPartCode;
// An action procedure: the control and the part the mouse is in.
typedef void (*ControlActionProcPtr)(ControlHandle theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;

#pragma pack(push, 2)
struct ControlRecord {
  GuestControlHandle nextControl;
  GuestPtr<GrafPort> contrlOwner;
  Rect contrlRect;
  UInt8 contrlVis;     // 255 visible, 0 hidden
  UInt8 contrlHilite;  // 0 active, a part code highlighted, 254 disabled, 255 inactive
  SInt16 contrlValue;
  SInt16 contrlMin;
  SInt16 contrlMax;
  GuestHandle contrlDefProc;  // nil: the definitions are built in (macshim::ControlProcID gives the procID)
  GuestHandle contrlData;
  GuestProc<void(ControlHandle, ControlPartCode)> contrlAction;
  SInt32 contrlRfCon;
  Str255 contrlTitle;
};
#pragma pack(pop)
static_assert(sizeof(ControlRecord) == 296);
static_assert(offsetof(ControlRecord, contrlOwner) == 4 && offsetof(ControlRecord, contrlRect) == 8);
static_assert(offsetof(ControlRecord, contrlVis) == 16 && offsetof(ControlRecord, contrlHilite) == 17);
static_assert(offsetof(ControlRecord, contrlValue) == 18 && offsetof(ControlRecord, contrlMin) == 20);
static_assert(offsetof(ControlRecord, contrlMax) == 22 && offsetof(ControlRecord, contrlDefProc) == 24);
static_assert(offsetof(ControlRecord, contrlData) == 28 && offsetof(ControlRecord, contrlAction) == 32);
static_assert(offsetof(ControlRecord, contrlRfCon) == 36 && offsetof(ControlRecord, contrlTitle) == 40);

// Definitions (procIDs): resource id * 16 + variation, and their Appearance numbers.
enum : SInt16 {
  pushButProc = 0,
  checkBoxProc = 1,
  radioButProc = 2,
  useWFont = 8,  // a variation: the title in the window's font
  scrollBarProc = 16,
  kControlPushButtonProc = 368,
  kControlCheckBoxProc = 369,
  kControlRadioButtonProc = 370,
  kControlScrollBarProc = 384,
  kControlScrollBarLiveProc = 386,
};

// Part codes.
enum : ControlPartCode {
  kControlNoPart = 0,
  kControlLabelPart = 1,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 11,
  kControlUpButtonPart = 20,
  kControlDownButtonPart = 21,
  kControlPageUpPart = 22,
  kControlPageDownPart = 23,
  kControlIndicatorPart = 129,
  kControlDisabledPart = 254,
  kControlInactivePart = 255,
  // The classic names.
  inButton = 10,
  inCheckBox = 11,
  inUpButton = 20,
  inDownButton = 21,
  inPageUp = 22,
  inPageDown = 23,
  inThumb = 129,
};

// Check box and radio button values.
enum : SInt16 { kControlCheckBoxUncheckedValue = 0, kControlCheckBoxCheckedValue = 1, kControlCheckBoxMixedValue = 2 };

enum : OSErr { errUnknownControl = -30584 };

// ---- Creation and disposal ----
// A new control at the front of the window's list, drawn at once when it and its window are visible.
// Nil for a window the Window Manager did not make. `max` below `min` becomes `min`; `value` is
// clamped to [min, max].
ControlHandle NewControl(WindowPtr owningWindow, const Rect* boundsRect, ConstStr255Param controlTitle,
                         Boolean initiallyVisible, SInt16 initialValue, SInt16 minimumValue, SInt16 maximumValue,
                         SInt16 procID, SInt32 controlReference);
// A new control from 'CNTL' resource `resourceID`: the rectangle (8 bytes), value, visible, maximum,
// minimum, procID (2 bytes each), reference constant (4) and the title as a length-prefixed string,
// numbers in host byte order. Nil when the resource is missing or damaged.
ControlHandle GetNewControl(SInt16 resourceID, WindowPtr owningWindow);
// Erases a visible control, takes it out of its window's list and frees it.
void DisposeControl(ControlHandle theControl);
// Every control of the window.
void KillControls(WindowPtr theWindow);

// ---- Showing and drawing ----
void ShowControl(ControlHandle theControl);
void HideControl(ControlHandle theControl);  // erases it and invalidates its rectangle
Boolean IsControlVisible(ControlHandle inControl);
// Changes visibility, drawing or erasing only when inDoDraw.
OSErr SetControlVisibility(ControlHandle inControl, Boolean inIsVisible, Boolean inDoDraw);  // errUnknownControl
// Draws one visible control in its owner's port.
void Draw1Control(ControlHandle theControl);
// Every visible control of the window, oldest first.
void DrawControls(WindowPtr theWindow);
// The visible controls that meet the region (local to the window); nil: all of them.
void UpdateControls(WindowPtr theWindow, RgnHandle updateRegion);
// 0 active, a part code highlights that part, 254 disabled, 255 inactive. Redraws the control.
void HiliteControl(ControlHandle theControl, ControlPartCode hiliteState);
UInt16 GetControlHilite(ControlHandle inControl);

// ---- Values ----
SInt16 GetControlValue(ControlHandle theControl);  // the low 16 bits of the value
void SetControlValue(ControlHandle theControl, SInt16 newValue);
SInt16 GetControlMinimum(ControlHandle theControl);
void SetControlMinimum(ControlHandle theControl, SInt16 newMinimum);
SInt16 GetControlMaximum(ControlHandle theControl);
void SetControlMaximum(ControlHandle theControl, SInt16 newMaximum);
SInt32 GetControl32BitValue(ControlHandle theControl);
void SetControl32BitValue(ControlHandle theControl, SInt32 newValue);
SInt32 GetControl32BitMinimum(ControlHandle theControl);
void SetControl32BitMinimum(ControlHandle theControl, SInt32 newMinimum);
SInt32 GetControl32BitMaximum(ControlHandle theControl);
void SetControl32BitMaximum(ControlHandle theControl, SInt32 newMaximum);

// ---- Titles, reference constants, action procedures ----
void SetControlTitle(ControlHandle theControl, ConstStr255Param title);
void GetControlTitle(ControlHandle theControl, Str255 title);
void SetControlReference(ControlHandle theControl, SInt32 data);
SInt32 GetControlReference(ControlHandle theControl);
void SetControlAction(ControlHandle theControl, ControlActionUPP actionProc);
ControlActionUPP GetControlAction(ControlHandle theControl);

// ---- Geometry ----
// Moves the control's top left to (h, v), local to the owner.
void MoveControl(ControlHandle theControl, SInt16 h, SInt16 v);
void SizeControl(ControlHandle theControl, SInt16 w, SInt16 h);
Rect* GetControlBounds(ControlHandle control, Rect* bounds);  // returns `bounds`
void SetControlBounds(ControlHandle control, const Rect* bounds);

// ---- Hit-testing and tracking ----
// The part of the frontmost visible control of the window under the local point, and that control;
// kControlNoPart and nil when there is none or when that control is inactive or disabled.
ControlPartCode FindControl(Point testPoint, WindowPtr theWindow, GuestControlHandle* theControl);
// The part of the control under the local point; 0 when it is hidden or inactive.
ControlPartCode TestControl(ControlHandle theControl, Point testPoint);
// Follows the mouse from startPoint while the button is down, highlighting the part while the mouse is
// in it, and calls the action procedure (nil: none; (ControlActionUPP)-1: the control's own) with the
// part on every tick the button stays down with the mouse in the part. The thumb follows the mouse and
// sets the value where it is released (a live scroll bar: as it moves, calling the action procedure with
// kControlIndicatorPart). Arrows and page parts leave the value to the action procedure; check boxes
// and radio buttons do not change their own values. The part the mouse was released in, or 0. Without
// anything left that could release the button (no input script pending) tracking ends where the mouse is.
ControlPartCode TrackControl(ControlHandle theControl, Point startPoint, ControlActionUPP actionProc);

// Appearance: the Control Manager keeps no embedding hierarchy, so no window has a root control.
OSErr GetRootControl(WindowRef window, GuestControlHandle* outControl);

namespace macshim {
// Whether the Control Manager made this control and has not disposed of it.
bool IsLiveControl(ControlHandle control);
// The procID the control was made with.
SInt16 ControlProcID(ControlHandle control);
// The number of controls in the window's list.
int CountControls(WindowPtr window);
// Makes a native action procedure callable by TrackControl (for the whole run).
void RegisterControlActionProc(ControlActionProcPtr proc);
// Every control disposed of. Registered action procedures stay.
void ResetControlManager();
}  // namespace macshim
