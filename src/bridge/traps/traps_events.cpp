// The event trap that does more than a wrapper: GetNextEvent, which fetches through the console's
// fetcher so that wheel movement reaches the object code as events of kind 9, and keeps every event in
// the console's event log.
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
  if (!bridge::TakeRecords<Frame>(traps::kGetNextEvent, {{record, sizeof(EventRecord)}})) return;
  EventRecord* event = HostPointer<EventRecord>(record);
  const bool fetched = host::FetchNextEvent(mask, event, vm::GetShared32(vm::kEventSleepTicks));
  host::RecordEventLog(event);
  vm::SetShared32(vm::kEventSleepTicks, 0);
  Frame::Return(fetched);
}
