// The shared bodies behind the generated no-op, report and not-yet-built handlers. Each generated
// handler is a one-line instance that passes its trap number, so that a backtrace names the trap.
#pragma once
#include "bridge/traps/trap_table.h"

namespace bridge::detail {

void NoteNoOpTrap(int number);
void RunReportTrap(int number);
void RunPendingTrap(int number);

template <int N>
void NoOpTrap() { NoteNoOpTrap(N); }
template <int N, int16_t Status>
void NoOpStatusTrap() {
  NoteNoOpTrap(N);
  slots::ToR0::Write(0, uint16_t(Status));
}
template <int N>
void ReportTrap() { RunReportTrap(N); }
template <int N>
void PendingTrap() { RunPendingTrap(N); }

}  // namespace bridge::detail
