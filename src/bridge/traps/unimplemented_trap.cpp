// The unimplemented-trap report and the handlers of the traps that do nothing or are not built yet.
#include <cstdio>
#include <cstring>

#include "bridge/traps/trap_handlers_internal.h"
#include "bridge/traps/call_site.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/Dialogs.h"
#include "win/trace.h"
#include "vm/machine_state.h"

namespace bridge {

bool StopOnNoOpTraps = false;

namespace {

constexpr SInt16 kUnimplementedAlert = 500;
constexpr int32_t kStopAfterThisInstruction = 1000;

bool traced[kTrapCount + 1];

}  // namespace

void ReportUnimplementedTrap(const char* name) {
  // The alert's parameter texts hold at most 255 characters.
  unsigned char text[256];
  host::CToPascalString(name ? name : "", text, 255);
  ParamText(text, nullptr, nullptr, nullptr);
  Alert(kUnimplementedAlert, nullptr);
  vm::StopDepth = kStopAfterThisInstruction;
}

void ResetBridge() {
  std::memset(traced, 0, sizeof traced);
  StopOnNoOpTraps = false;
}

namespace detail {

// A no-op or a report is a call that the object code believes did something: say so once per trap in
// the debug output, so that a silent failure can be found.
void NoteNoOpTrap(int number) {
  if (!traced[number]) {
    traced[number] = true;
    Trace(TraceChannel::traps, "Trap %d %s does nothing (first call at %s)", number, TrapTable[number].name, NativeCallSite());
  }
  if (StopOnNoOpTraps) vm::StopDepth = kStopAfterThisInstruction;
}

void RunReportTrap(int number) {
  const TrapInfo& trap = TrapTable[number];
  if (!traced[number]) {
    traced[number] = true;
    Trace(TraceChannel::traps, "Trap %d %s is not implemented (first call at %s)", number, trap.name, NativeCallSite());
  }
  ReportUnimplementedTrap(trap.reportText);
  vm::SP += trap.frame.pop;
}

void RunPendingTrap(int number) {
  const TrapInfo& trap = TrapTable[number];
  if (!traced[number]) {
    traced[number] = true;
    Trace(TraceChannel::traps, "Trap %d %s is not built yet: reported as unimplemented (first call at %s)", number,
               trap.name, NativeCallSite());
  }
  ReportUnimplementedTrap(trap.name);
  vm::SP += trap.frame.pop;
}

}  // namespace detail
}  // namespace bridge
