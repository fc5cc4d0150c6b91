/*
 * Changes which lines are selected and keeps the counts that go with it. ApplySelection first
 * shifts the line's old selection state into its tag, then lets Select run the object code's test
 * and set the flag, and finally counts the line in its new state. That order matters, because the
 * shift and the count both read the flag that Select changes. The line test and the request for
 * the statistics table call back into object code over the VM stack.
 */
#include "runtime/lines/line_selection.h"

#include "runtime/lines/data_lines.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kStatisticsHook = 0;
constexpr uint32_t kStatisticsPrepareHook = 1;
constexpr uint32_t kStatisticsPrepareCode = 97;
constexpr uint32_t kStatisticsRequest = 54;

// Shifts the history of the line whose flag byte is at `flags` (its tag follows).
void ShiftHistory(uint32_t flags) {
  uint8_t* p = vm::HostPtr(flags);
  // The new low bit is 1 when the line was not selected, and older states move up one place. With
  // history kept, flags 0x80 and tag 0x8001 give 0x10002 + 1 = 0x10003: flag bit 0 becomes 1 and
  // the tag 0x0003. Without it, just the latest state remains.
  const uint32_t kept = vm::GetShared32(vm::kKeepSelectionHistory) != 0 ? uint32_t(p[1]) << 8 | p[2] : 0;
  const uint32_t history = (kept << 1) + (p[0] >> 7);
  p[0] = uint8_t((p[0] & ~kLineTagBit16) | ((history >> 16) & kLineTagBit16));
  p[1] = uint8_t(history >> 8);
  p[2] = uint8_t(history);
}

void SetSelected(uint32_t flags, bool selected) {
  const uint8_t old = vm::Read8(flags);
  vm::Write8(flags, selected ? old & ~kLineNotSelected : old | kLineNotSelected);
}

// The test passed and flag bit 1 lets the line be selected.
bool PassesAndMaySelect(uint32_t line, uint32_t flags, uint32_t data, uint32_t length) {
  // The test runs even for a line that may not be selected, and the flags are read after it, so a
  // change the test makes to them is seen.
  return RunLineTest(line, data, length) && (vm::Read8(flags) & kLineNeverSelected) == 0;
}

// Applies the mode to a line that is not excluded: sets its selection and answers whether it counts as
// matching.
bool Select(SelectionMode mode, uint32_t line, uint32_t flags, uint32_t data, uint32_t length) {
  const bool selected = (vm::Read8(flags) & kLineNotSelected) == 0;
  bool matches = false;
  switch (mode) {
    case SelectionMode::kSelectMatching:
      matches = PassesAndMaySelect(line, flags, data, length);
      break;
    case SelectionMode::kNarrow:
      // An unselected line stays as it is and its test is not run.
      if (!selected) return false;
      matches = RunLineTest(line, data, length);
      break;
    case SelectionMode::kExtend:
      // A line already selected counts as matching without a test, so the match count covers old
      // and new lines alike.
      if (selected) return true;
      matches = PassesAndMaySelect(line, flags, data, length);
      break;
  }
  SetSelected(flags, matches);
  return matches;
}

}  // namespace

uint8_t ShiftSelectionHistory(uint32_t line) {
  const uint32_t flags = LineFlagsAddress(line);
  if (flags == 0) return 0;
  ShiftHistory(flags);
  return vm::Read8(flags);
}

// Selects without a test: the excluded and never-selected bits are not looked at, and the match
// count stays as it is.
void SelectLine(uint32_t line) {
  const uint32_t flags = LineFlagsAddress(line);
  if (flags == 0) return;
  ShiftHistory(flags);
  SetSelected(flags, true);
  CountLine(line);
}

void ApplySelection(SelectionMode mode, uint32_t line, uint32_t data, uint32_t length) {
  const uint32_t flags = LineFlagsAddress(line);
  if (flags == 0) return;
  ShiftHistory(flags);
  // An excluded line keeps its selection flag and is not tested, yet its history has been shifted
  // and it is still counted below.
  if ((vm::Read8(flags) & kLineExcluded) == 0 && Select(mode, line, flags, data, length))
    vm::SetShared32(vm::kMatchCount, vm::GetShared32(vm::kMatchCount) + 1);
  CountLine(line);
}

bool RunLineTest(uint32_t line, uint32_t data, uint32_t length) {
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  // The test procedure sees the line under test as the current line. The old value must go back
  // afterwards, since the gap buffer finds its gap from this variable.
  vm::SetShared32(vm::kCurrentLine, line);
  // The result slot goes in below the arguments; the procedure pops data and length and leaves its
  // answer there.
  vm::Push32(0);
  vm::Push32(data);
  vm::Push32(length);
  CallVMCode(vm::GetShared32(vm::kLineTestProcedure));
  const bool passes = vm::Pop32() != 0;
  vm::SetShared32(vm::kCurrentLine, current);
  return passes;
}

uint32_t LevelEntry(uint32_t table, uint8_t flags) {
  return table + kStatisticsEntrySize * ((flags & kLineLevelBits) >> kLineLevelShift);
}

uint32_t LineStatisticsTable() {
  // A table already set is used directly. Otherwise the prepare hook runs first, then the
  // statistics hook, whose answer comes back in the slot pushed as 0. The address is not stored
  // here, so the hooks run again on the next call while the variable is still 0.
  const uint32_t table = vm::GetShared32(vm::kLineStatistics);
  if (table != 0) return table;
  vm::Push32(kStatisticsPrepareCode);
  vm::Push32(uint32_t(-1));
  CallVMHook(kStatisticsPrepareHook);
  vm::Push32(0);
  vm::Push32(kStatisticsRequest);
  CallVMHook(kStatisticsHook);
  return vm::Pop32();
}

void CountLine(uint32_t line) {
  const uint32_t table = LineStatisticsTable();
  const uint32_t flagsAt = LineFlagsAddress(line);
  if (table == 0 || flagsAt == 0) return;
  const uint8_t flags = vm::Read8(flagsAt);
  const uint32_t level = LevelEntry(table, flags);
  // The totals entry has the same layout as a level entry: all lines at +0, selected lines that
  // are not excluded at +4. It also counts selected lines at +8, excluded or not. Flags 0x58
  // (excluded, selected, level 3) raise both +0 counters and the totals' +8, but neither +4.
  const uint32_t totals = table + kStatisticsEntrySize * kStatisticsTotals;
  auto bump = [](uint32_t counter) { vm::Write32(counter, vm::Read32(counter) + 1); };
  bump(totals);
  bump(level);
  if ((flags & (kLineExcluded | kLineNotSelected)) == 0) {
    bump(totals + 4);
    bump(level + 4);
  }
  if ((flags & kLineNotSelected) == 0) bump(totals + 8);
}

}  // namespace runtime

void lib::ShiftSelectionHistory() {
  auto [line] = lib::frames::ShiftSelectionHistory::Arguments();
  const uint8_t flags = runtime::ShiftSelectionHistory(line);
  lib::frames::ShiftSelectionHistory::Return(flags & runtime::kLineNotSelected, flags & runtime::kLineExcluded);
}

void lib::SelectLine() {
  auto [line] = lib::frames::SelectLine::Arguments();
  runtime::SelectLine(line);
  lib::frames::SelectLine::Return(0);
}

void lib::CountLine() {
  auto [line] = lib::frames::CountLine::Arguments();
  runtime::CountLine(line);
  lib::frames::CountLine::Return();
}

// R0 = the line -> R4 = the statistics table (0 without one), R2 = the line's level entry in it (0
// without a table), R1 = the line's flags AND 0xC0.
void lib::PrepareLevelCounters() {
  const uint32_t line = vm::RegisterFile[0];
  const uint32_t table = runtime::LineStatisticsTable();
  const uint32_t flagsAt = runtime::LineFlagsAddress(line);
  // A null line counts as flags 0, so with a table R2 points at the entry for level 0.
  const uint8_t flags = flagsAt != 0 ? vm::Read8(flagsAt) : 0;
  vm::RegisterFile[4] = table;
  vm::RegisterFile[2] = table != 0 ? runtime::LevelEntry(table, flags) : 0;
  vm::RegisterFile[1] = flags & (runtime::kLineExcluded | runtime::kLineNotSelected);
}

namespace {
// One body for the three modes; the frame type supplies the argument positions. The answer is 0
// whether or not the line matched, so the outcome shows only in the flags and counters.
template <runtime::SelectionMode Mode, class Frame>
void SelectionRoutine() {
  const uint32_t line = Frame::template Argument<0>();
  const uint32_t data = Frame::template Argument<1>();
  const uint32_t length = Frame::template Argument<2>();
  runtime::ApplySelection(Mode, line, data, length);
  Frame::Return(0);
}
}  // namespace

void lib::SelectMatchingLine() {
  SelectionRoutine<runtime::SelectionMode::kSelectMatching, lib::frames::SelectMatchingLine>();
}
void lib::NarrowSelectionLine() {
  SelectionRoutine<runtime::SelectionMode::kNarrow, lib::frames::NarrowSelectionLine>();
}
void lib::ExtendSelectionLine() {
  SelectionRoutine<runtime::SelectionMode::kExtend, lib::frames::ExtendSelectionLine>();
}
