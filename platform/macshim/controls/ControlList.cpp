// The controls of each window, their records and their values.
#include "macshim/controls/Controls.h"

// No embedding hierarchy: a window the Window Manager made answers that it has no root control.
OSErr GetRootControl(WindowRef window, GuestControlHandle* outControl) {
  if (outControl) *outControl = nullptr;
  return macshim::IsLiveWindow(window) ? OSErr(errNoRootControl) : OSErr(errInvalidWindowPtr);
}
