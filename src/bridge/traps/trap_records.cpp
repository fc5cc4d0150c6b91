// The check of the records a trap takes from the object code, and its report.
#include <cstdio>

#include "bridge/traps/call_site.h"
#include "bridge/traps/trap_table.h"
#include "macshim/memory/Arena.h"
#include "vm/run_guard.h"
#include "win/trace.h"

namespace bridge {

bool RecordsLive(int number, const char* function, const RecordArgument* records, size_t count) {
  // The first bad record ends the loop, so one call reports at most one fault.
  for (size_t i = 0; i < count; ++i) {
    const RecordArgument& record = records[i];
    if (record.length == 0 || record.address == 0 || record.address == 0xFFFFFFFFu) continue;
    if (macshim::GuestRangeIsLive(record.address, record.length)) [[likely]] continue;
    // Number 0 would pick the table's empty entry, so the caller's function text stands in;
    // TakeRecords passes none, hence the "?" below.
    const char* name = number > 0 && number <= kTrapCount ? TrapTable[number].name : function;
    // Wrapper rows pass their function as spelled, so "::TextWidth" is reported as "TextWidth".
    if (name && name[0] == ':' && name[1] == ':') name += 2;
    Trace(TraceChannel::traps, "Trap %d %s was given 0x%08X for a record of %u bytes: not memory the object code holds "
          "(freed, unused or outside its window) (at %s)", number, name ? name : "?", unsigned(record.address),
          unsigned(record.length), NativeCallSite());
    // The trace comes first because this call does not come back in a guarded run.
    vm::NativeCallFault(record.address, name);
    return false;
  }
  return true;
}

}  // namespace bridge
