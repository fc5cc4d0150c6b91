// Calls from the host's window procedures into the object code's hook routines: a menu is about to
// open (hook 36), a second start forwards a path (38), a window asks for its size limits (39), a window
// was zoomed or unzoomed (40).
//
// The window procedures run whenever a message arrives, also during the console phase, before the
// object code has set its stack pointer or stored its hook table (shared variable 33). Until both are
// there a notification does nothing: it pushes nothing and runs nothing.
#pragma once
#include <cstdint>

#include "macshim/windows/Windows.h"

namespace host {

// Hook slots the host calls.
enum : uint32_t {
  kPrintPageHook = 27,
  kInitMenuHook = 36,
  kOpenPathHook = 38,
  kMinMaxInfoHook = 39,
  kWindowZoomedHook = 40,
};

// True once the object code can take a hook call: its stack pointer and its hook table are set.
bool ObjectCodeHooksReady();

// Hook 36, with no arguments.
void NotifyInitMenu();
// Hook 38 with the address of a copy of the path (at most 255 characters) that the object code can
// read; nothing while the object code has not filled slot 38 either. True when the hook took the path
// (otherwise the caller hands it over another way).
bool NotifyOpenPath(const char* path);
// Hook 39 with the window and the address of a record of four 16-bit values (p, q, r, s) for the
// routine to fill, which is copied in from `record` and back out afterwards. False when the hook could
// not be called (the window procedure then keeps the stand-in's limits).
bool NotifyMinMaxInfo(WindowPtr window, int16_t record[4]);
// Hook 40 with the window.
void NotifyWindowZoomed(WindowPtr window);

}  // namespace host
