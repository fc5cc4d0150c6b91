// The window's own fields through the accessors: kind, reference constant, the zoom states, the class
// and attributes, the root control, and the window's port.
#include "macshim/windows/WindowsInternal.h"

using namespace macshim;
using namespace macshim::wm;

namespace {
// Finds the handle that holds both zoom states and makes it on first use, so the four state
// accessors below, the getters included, may allocate memory. The result is null for a pointer
// that is not in the window list and when the allocation fails.
GuestPtr<WStateData>* States(WindowRef window) {
  WindowState* state = Find(window);
  if (!state) return nullptr;
  auto* data = reinterpret_cast<GuestPtr<WStateData>*>(state->record->dataHandle.get());
  if (!data) {
    // A window made without a zoom box gets its states on first use, as both its current content.
    data = reinterpret_cast<GuestPtr<WStateData>*>(NewHandleClear(sizeof(WStateData)));
    if (!data) return nullptr;
    data->get()->userState = data->get()->stdState = ContentRect(*state);
    state->record->dataHandle = reinterpret_cast<Handle>(data);
  }
  // A handle whose master pointer is null counts as having no states, so callers may read through
  // the result without a further test.
  return data->get() ? data : nullptr;
}
}  // namespace

SInt16 GetWindowKind(WindowRef window) {
  WindowState* state = Find(window);
  return state ? state->record->windowKind : SInt16(0);
}

void SetWindowKind(WindowRef window, SInt16 kind) {
  if (WindowState* state = Find(window)) state->record->windowKind = kind;
}

void SetWRefCon(WindowPtr window, SInt32 data) {
  if (WindowState* state = Find(window)) state->record->refCon = data;
}

SInt32 GetWRefCon(WindowPtr window) {
  WindowState* state = Find(window);
  return state ? state->record->refCon : 0;
}

// Returns the caller's pointer whatever happens; for an unknown window the rectangle keeps its old
// contents.
Rect* GetWindowStandardState(WindowRef window, Rect* rect) {
  GuestPtr<WStateData>* states = States(window);
  if (rect && states) *rect = states->get()->stdState;
  return rect;
}

Rect* GetWindowUserState(WindowRef window, Rect* rect) {
  GuestPtr<WStateData>* states = States(window);
  if (rect && states) *rect = states->get()->userState;
  return rect;
}

// The rectangle is stored unchecked and must be global, because the zoom box test compares it with
// the global content rectangle.
void SetWindowStandardState(WindowRef window, const Rect* rect) {
  GuestPtr<WStateData>* states = States(window);
  if (rect && states) states->get()->stdState = *rect;
}

void SetWindowUserState(WindowRef window, const Rect* rect) {
  GuestPtr<WStateData>* states = States(window);
  if (rect && states) states->get()->userState = *rect;
}

// The window is checked before the out pointer, and nothing is written on either error.
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!outClass) return paramErr;
  *outClass = state->windowClass;
  return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  if (!outAttributes) return paramErr;
  *outAttributes = state->attributes;
  return noErr;
}

// The boxes follow the attributes in windows with a title bar; a change redraws the frame.
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes) {
  WindowState* state = Find(window);
  if (!state) return errInvalidWindowPtr;
  // A bit asked to be both set and cleared is refused before anything changes.
  if (setTheseAttributes & clearTheseAttributes) return paramErr;
  // With attributes 0101, set 0010 and clear 0001 the result is 0110.
  state->attributes = (state->attributes | setTheseAttributes) & ~clearTheseAttributes;
  Look& look = state->look;
  // Without a title bar the new attributes are stored and can be read back, but the look stays as
  // it was.
  if (look.titleBar) {
    look.closeBox = (state->attributes & kWindowCloseBoxAttribute) != 0;
    look.zoomBox = (state->attributes & kWindowFullZoomAttribute) != 0;
    look.growBox = (state->attributes & kWindowResizableAttribute) != 0;
    // The record repeats two of the boxes as flags, as Finish does for a new window, so both
    // copies must change together.
    state->record->goAwayFlag = look.closeBox;
    state->record->spareFlag = look.zoomBox;
  }
  RedrawFrame(*state);
  return noErr;
}

// A window and its port share one address, so a cast converts either way once Find has confirmed
// the window is listed.
CGrafPtr GetWindowPort(WindowRef window) { return Find(window) ? reinterpret_cast<CGrafPtr>(window) : nullptr; }

WindowRef GetWindowFromPort(CGrafPtr port) { return Find(port) ? reinterpret_cast<WindowRef>(port) : nullptr; }

// For an unknown window the current port stays as it is.
void SetPortWindowPort(WindowRef window) {
  if (Find(window)) MacSetPort(window);
}
