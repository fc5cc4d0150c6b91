// The unimplemented-trap report and the handlers of the traps that do nothing or are not built yet.
#include <cstring>

#include "bridge/trap_handlers_internal.h"
#include "macshim/dialogs/Dialogs.h"
#include "services/host_utilities.h"
#include "vm/machine_state.h"

namespace bridge {

bool StopOnNoOpTraps = false;

namespace {

constexpr SInt16 kUnimplementedAlert = 500;
constexpr int32_t kStopAfterThisInstruction = 1000;

bool traced[kTrapCount + 1];

// Where the object code is, for the traces: its offset in the loaded image.
uint32_t CodeOffset() { return vm::PC - vm::ObjectCodeStart; }

}  // namespace

void ReportUnimplementedTrap(const char* name) {
  // A 256-byte length-prefixed copy: the alert's parameter texts hold at most 255 characters.
  unsigned char text[256];
  size_t length = name ? std::strlen(name) : 0;
  if (length > 255) length = 255;
  text[0] = uint8_t(length);
  if (length) std::memcpy(text + 1, name, length);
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
    DebugTrace("Trap %d %s does nothing (first call at code offset 0x%X)", number, TrapTable[number].name,
               CodeOffset());
  }
  if (StopOnNoOpTraps) vm::StopDepth = kStopAfterThisInstruction;
}

void RunReportTrap(int number) {
  const TrapInfo& trap = TrapTable[number];
  if (!traced[number]) {
    traced[number] = true;
    DebugTrace("Trap %d %s is not implemented (first call at code offset 0x%X)", number, trap.name,
               CodeOffset());
  }
  ReportUnimplementedTrap(trap.reportText);
  vm::SP += trap.frame.pop;
}

void RunPendingTrap(int number) {
  const TrapInfo& trap = TrapTable[number];
  if (!traced[number]) {
    traced[number] = true;
    DebugTrace("Trap %d %s is not built yet: reported as unimplemented (first call at code offset 0x%X)",
               number, trap.name, CodeOffset());
  }
  ReportUnimplementedTrap(trap.name);
  vm::SP += trap.frame.pop;
}

}  // namespace detail
}  // namespace bridge
