/*
 * Steps through the line buffer one line at a time and lets object code act on each line. The
 * walks look up the following line only after the procedure has returned, so the address they hold
 * must still be a line then. The find and NoteVisibleLine share one counter, MatchDistance: noting
 * a visible line before the current one lowers it, each step of the find raises it, and at a match
 * it is the shift handed to the gap. The lib functions unpack the arguments and pass the answers
 * back.
 */
#include "runtime/lines/line_walks.h"

#include "macshim/sound/Sound.h"
#include "runtime/lines/data_lines.h"
#include "runtime/library_table.h"
#include "runtime/lines/line_buffer.h"
#include "runtime/lines/line_selection.h"
#include "runtime/object_code_calls.h"
#include "runtime/lists/packed_items.h"
#include "runtime/windows/progress_cursor.h"
#include "runtime/windows/window_records.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr int32_t kToTheLastLine = 0x7FFFFFFF;
constexpr uint32_t kFullFrame = 100;
constexpr uint32_t kMatchReport = 7;
constexpr uint32_t kMenuBarNoTags = 7;
constexpr uint32_t kFoundTag = 1;
constexpr uint32_t kCurrentTag = 2;
constexpr uint8_t kFindFailedFlag = 255;
constexpr int16_t kBeepTicks = 3;

// Runs a procedure with the LineFieldProcedure frame: line+0 data+4 length+8 type+12 item+16 -> stop+20.
uint32_t RunLineFieldProcedure(uint32_t procedure, uint32_t line, const LineField& field) {
  // The 0 is the slot for the answer, pushed before the arguments; these go on in reverse, which
  // leaves `line` at offset 0. One pop then fetches the answer, so the procedure must have taken
  // its 20 argument bytes off the stack.
  vm::Push32(0);
  vm::Push32(field.item), vm::Push32(field.header.type), vm::Push32(field.header.length);
  vm::Push32(field.header.data), vm::Push32(line);
  CallVMCode(procedure);
  return vm::Pop32();
}

// Runs a procedure with the LineProcedure frame: line+0 -> stop+4.
uint32_t RunLineProcedure(uint32_t procedure, uint32_t line) {
  vm::Push32(0);
  vm::Push32(line);
  CallVMCode(procedure);
  return vm::Pop32();
}

// The line after `line` going forward, or 0 when none follows.
uint32_t LineAfter(uint32_t line) {
  const LineStep step = StepLines(false, 1, line);
  // Without the check on `moved`, a step that goes nowhere could hand the same line back and the
  // walk would not end.
  return step.reached && step.moved != 0 ? step.line : 0;
}

// The line before `line` in the backward walk, or 0 at the first line. The first line after the gap
// goes back to the line the gap last moved to.
uint32_t WalkBack(uint32_t line) {
  if (line == vm::GetShared32(vm::kAfterGapLine)) return vm::GetShared32(vm::kLastMoveLine);
  const LineStep step = StepLines(false, -1, line);
  return step.moved != 0 ? step.line : 0;
}

// Runs also after a walk that a procedure stopped early. Clearing the flag makes it last for one
// walk.
void EndWalkProgress() {
  if (vm::GetShared8(vm::kLineProgressOn) == 0) return;
  ShowProgressCursor(kFullFrame, kFullFrame);
  vm::SetShared8(vm::kLineProgressOn, 0);
}

}  // namespace

bool MenuBarStopsTags() {
  const uint32_t record = vm::RegisterFile[5];
  return record != 0 && vm::Read32(record + kWindowMenuBar) == kMenuBarNoTags;
}

void ForEachLineField(uint32_t procedure, uint32_t field, uint32_t line) {
  const bool backward = vm::GetShared8(vm::kWalkBackward) != 0;
  if (backward) {
    // The step count is larger than any buffer holds, so the step ends at the last line; if none
    // is reached the walk starts at the given line.
    const LineStep last = StepLines(false, kToTheLastLine, line);
    if (last.reached) line = last.line;
  }
  while (line != 0) {
    ShowLineProgress(line, vm::GetShared32(vm::kLastMoveLine));
    if (RunLineFieldProcedure(procedure, line, DecodeLineField(line, int32_t(field))) != 0) break;
    line = backward ? WalkBack(line) : LineAfter(line);
  }
  EndWalkProgress();
}

void ForEachLine(uint32_t procedure, uint32_t line) {
  while (line != 0) {
    ShowLineProgress(line, vm::GetShared32(vm::kCurrentLine));
    if (RunLineProcedure(procedure, line) != 0) break;
    line = LineAfter(line);
  }
  EndWalkProgress();
}

void FindNextMatchingLine(uint32_t line) {
  vm::SetShared32(vm::kLinesMoved, 0);
  for (;;) {
    const LineField field = DecodeLineField(line, int32_t(vm::GetShared32(vm::kFindField)));
    const bool passes = RunLineTest(line, field.header.data, field.header.length);
    // How far `line` lies from the current line, negative before it. If the count began at 0 and
    // NoteVisibleLine saw two visible lines before the current one, it is -2 at the first of them;
    // failing there and at the next brings it to 0 on the current line, which counts only with
    // MoveToMatch.
    const int32_t distance = int32_t(vm::GetShared32(vm::kMatchDistance));
    if (passes && (vm::GetShared8(vm::kMoveToMatch) != 0 || distance != 0)) {
      const int32_t moved = ShiftLineGap(distance, true);
      // Nothing is popped here after the hook, so both words must be off the stack when the call
      // returns.
      vm::Push32(kMatchReport);
      vm::Push32(uint32_t(moved));
      CallVMHook(1);
      if (!MenuBarStopsTags()) SetLineTag(vm::GetShared32(vm::kCurrentLine), kFoundTag);
      return;
    }
    // Unlike the walks above, the find steps with the skip mask, so skipped lines are neither
    // tested nor counted in MatchDistance.
    const LineStep next = StepLines(true, 1, line);
    if (!next.reached || next.moved == 0) {
      vm::SetShared8(vm::kFindFailed, kFindFailedFlag);
      if (vm::GetShared32(vm::kFindQuiet) == 0) SysBeep(kBeepTicks);
      return;
    }
    vm::SetShared32(vm::kMatchDistance, uint32_t(distance + 1));
    line = next.line;
  }
}

uint32_t NoteVisibleLine(uint32_t line) {
  const bool writeTags = !MenuBarStopsTags() && vm::GetShared8(vm::kKeepCurrentTag) == 0;
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  // Cleared whichever line is noted, even one skipped below; tag 2 comes back only when the
  // current line itself is noted as visible.
  if (writeTags) SetLineTag(current, 0);
  const uint32_t flagsAt = LineFlagsAddress(line);
  if (flagsAt == 0 || (vm::Read8(flagsAt) & (kLineExcluded | kLineNotSelected)) != 0) return 0;
  if (vm::GetShared32(vm::kFirstVisibleLine) == 0) vm::SetShared32(vm::kFirstVisibleLine, line);
  // A lower address means an earlier line. Going down from 0 wraps to 0xFFFFFFFF, which the find
  // reads back as -1.
  if (line < current) vm::SetShared32(vm::kMatchDistance, vm::GetShared32(vm::kMatchDistance) - 1);
  if (line == current) {
    if (writeTags) SetLineTag(line, kCurrentTag);
    if (vm::GetShared8(vm::kKeepCurrentTag) != 0) return 1;
  }
  return 0;
}

}  // namespace runtime

void lib::ForEachLineField() {
  auto [procedure, field, line] = lib::frames::ForEachLineField::Arguments();
  runtime::ForEachLineField(procedure, field, line);
  lib::frames::ForEachLineField::Return();
}

void lib::ForEachLine() {
  auto [procedure, line] = lib::frames::ForEachLine::Arguments();
  runtime::ForEachLine(procedure, line);
  lib::frames::ForEachLine::Return();
}

void lib::FindNextMatchingLine() {
  auto [line] = lib::frames::FindNextMatchingLine::Arguments();
  runtime::FindNextMatchingLine(line);
  lib::frames::FindNextMatchingLine::Return();
}

void lib::NoteVisibleLine() {
  auto [line] = lib::frames::NoteVisibleLine::Arguments();
  lib::frames::NoteVisibleLine::Return(runtime::NoteVisibleLine(line));
}
