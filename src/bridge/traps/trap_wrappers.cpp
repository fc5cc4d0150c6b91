// Every wrapper handler, one per WRAPPER row of traps.def: the handler reads its row's frame, calls the
// function its row names with the arguments, writes the result and pops. This file sees the
// declarations of every family's functions; the hand-written handlers stay in traps_<family>.cpp.
//
// The wrappers check that every record pointer lies in memory the object code holds (trap_table.h); the
// stand-ins check the rest of what they are given (handles, references, values). A procedure the object
// code passes (a control's action, a dialog's user item, a list's match procedure or click loop) travels
// as its 32-bit value, and the stand-in calls it only when it is a registered native procedure, such as
// the trampoline that runs an object-code procedure; the alerts' filter procedures are passed on and
// never called.
#include "bridge/traps/trap_functions.h"
#include "bridge/traps/trap_table.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/controls/Controls.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/drag/Drag.h"
#include "macshim/events/Events.h"
#include "macshim/files/Files.h"  // keeps every name inside its volume: nothing reaches outside the mounted folders
#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/fonts/ScriptText.h"
#include "macshim/gestalt/Gestalt.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/osutils/Debugging.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/printing/Printing.h"  // refuses references it did not make
#include "macshim/processes/Processes.h"
#include "macshim/quickdraw/Icons.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/resources/Resources.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/session/Session.h"
#include "macshim/sound/Sound.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/textutils/TextUtils.h"
#include "macshim/windows/Appearance.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "services/numerics.h"  // works on the operands in place; the compares answer in the condition

// As NATIVE_WRAPPER_WHEN, with the row's number for the report of a record the object code does not hold.
#define TRAP_WRAPPER_BUILT(number, handler, function) \
  void traps::handler() { traps::WrapFunction<traps::frames::handler, &function>(#function, number); }
#define TRAP_WRAPPER_LATER(number, handler, function)
#define WRAPPER(number, name, handler, state, slots, result, function) TRAP_WRAPPER_##state(number, handler, function)
#include "bridge/traps/traps.def"
