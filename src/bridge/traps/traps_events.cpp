// The event traps: wrappers of the Event Manager and the clocks, and GetNextEvent, which fetches through
// the console's fetcher so that wheel movement reaches the object code as events of kind 9, and keeps
// every event in the console's event log.
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/console/console.h"
#include "host/debugger/debug_log.h"
#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"
#include "vm/shared_variables.h"

// (W L)->B: the event mask at SP+4, the record at SP+0; one byte written at SP+6, the caller's other byte
// kept. The sleep the object code left in shared variable 217 counts for this one call.
//
// The debug window's own activate and update events would be swallowed here, and a click in it would arm
// the debugger's click break; the debug window is never created, so every event goes to the object code.
void traps::GetNextEvent() {
  using Frame = traps::frames::GetNextEvent;
  auto [mask, record] = Frame::Arguments();
  EventRecord* event = HostPointer<EventRecord>(record);
  const bool fetched = host::FetchNextEvent(mask, event, vm::GetShared32(vm::kEventSleepTicks));
  host::RecordEventLog(event);
  vm::SetShared32(vm::kEventSleepTicks, 0);
  Frame::Return(fetched);
}

DEFINE_WRAPPER_TRAP(EventAvail, ::EventAvail)
DEFINE_WRAPPER_TRAP(FlushEvents, ::FlushEvents)
DEFINE_WRAPPER_TRAP(GetMouse, ::GetMouse)
DEFINE_WRAPPER_TRAP(Button, ::Button)
DEFINE_WRAPPER_TRAP(StillDown, ::StillDown)
DEFINE_WRAPPER_TRAP(GetKeys, ::GetKeys)
DEFINE_WRAPPER_TRAP(TickCount, ::TickCount)
DEFINE_WRAPPER_TRAP(GetDblTime, ::GetDblTime)
DEFINE_WRAPPER_TRAP(GetDateTime, ::GetDateTime)
DEFINE_WRAPPER_TRAP(LMGetKeyThresh, ::LMGetKeyThresh)
DEFINE_WRAPPER_TRAP(LMGetKeyRepThresh, ::LMGetKeyRepThresh)
