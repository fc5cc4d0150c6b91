#include "runtime/line_buffer.h"

#include "runtime/block_moves.h"
#include "runtime/data_lines.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

constexpr uint32_t kBeforeGapMoveHook = 14;
constexpr uint32_t kAfterGapMoveHook = 30;

uint32_t Get(uint32_t k) { return vm::GetShared32(k); }
void Set(uint32_t k, uint32_t value) { vm::SetShared32(k, value); }

// The byte after the current line: the gap's 0 byte.
uint32_t GapStart() {
  const uint32_t current = Get(vm::kCurrentLine);
  return current + LineLength(current);
}

void MoveBytes(uint32_t from, uint32_t to, uint32_t count) { CopyBlockTo(from, from + count, to, 0); }

// The lines from after the gap up to `end` go down behind the current line; the last of them becomes
// the current line.
void ShiftForward(uint32_t end) {
  const uint32_t afterGap = Get(vm::kAfterGapLine);
  uint32_t gap = GapStart();
  MoveBytes(afterGap, gap, end - afterGap);
  gap += end - afterGap;
  vm::Write8(gap, 0);
  Set(vm::kAfterGapLine, end);
  Set(vm::kCurrentLine, LineBefore(gap));
}

// The lines from `end` (the end of the new current line) up to the gap go up in front of the lines after
// the gap.
void ShiftBackward(uint32_t line, uint32_t end, uint32_t gap) {
  const uint32_t count = gap - end;
  Set(vm::kCurrentLine, line);
  const uint32_t afterGap = Get(vm::kAfterGapLine) - count;
  MoveBytes(end, afterGap, count);
  Set(vm::kAfterGapLine, afterGap);
  vm::Write8(end, 0);
}

}  // namespace

int32_t ShiftLineGap(int32_t n, bool skip) {
  CallVMHook(kBeforeGapMoveHook);
  Set(vm::kFoundLine, 0);
  if (n == 0) return 0;
  const uint32_t gap = GapStart();
  if (n < 0 && gap >= Get(vm::kAfterGapLine)) {
    // Only a buffer set up in a block with no free byte has no room for the gap's 0 byte; moving lines
    // up into it would overwrite the first of them.
    Trace(TraceChannel::runtime, "MoveCurrentLine at %s: the line buffer has no free byte for its gap; nothing moved",
          CallingSite());
    Set(vm::kLinesMoved, 0);
    return 0;
  }
  const LineStep step = StepLines(skip, n, Get(vm::kCurrentLine));
  Set(vm::kLinesMoved, uint32_t(step.moved));
  if (step.moved == 0) return 0;
  if (n > 0)
    ShiftForward(step.end);
  else
    ShiftBackward(step.line, step.end, gap);
  Set(vm::kLastMoveLine, Get(vm::kCurrentLine));
  CallVMHook(kAfterGapMoveHook);
  return step.moved;
}

void InitLineBuffer(uint32_t start, uint32_t first, uint32_t end) {
  Set(vm::kLineBufferStart, start);
  Set(vm::kCurrentLine, first);
  Set(vm::kLastMoveLine, first);
  const uint32_t dataEnd = end - 4;
  vm::Write32(dataEnd, 0);
  Set(vm::kDataEnd, dataEnd);
  Set(vm::kAfterGapLine, dataEnd);
  const uint32_t second = first + LineLength(first);
  uint32_t p = second;
  while (const uint32_t length = LineLength(p)) p += length;
  if (p == second) return;
  if (p >= dataEnd) {
    // The lines fill the block: the data end's 0 word ends the current line instead of a gap byte.
    Trace(TraceChannel::runtime, "InitLineBuffer at %s: the lines fill the block, which leaves no byte for the gap",
          CallingSite());
    const uint32_t last = LineBefore(p);
    Set(vm::kCurrentLine, last);
    Set(vm::kLastMoveLine, last);
    return;
  }
  const uint32_t count = p - second;
  MoveBytes(second, dataEnd - count, count);
  Set(vm::kAfterGapLine, dataEnd - count);
  vm::Write8(second, 0);
}

}  // namespace runtime

void lib::MoveCurrentLine() {
  auto [skip, n] = lib::frames::MoveCurrentLine::Arguments();
  lib::frames::MoveCurrentLine::Return(runtime::ShiftLineGap(int32_t(n), skip != 0));
}

void lib::InitLineBuffer() {
  auto [end, first, start] = lib::frames::InitLineBuffer::Arguments();
  runtime::InitLineBuffer(start, first, end);
  lib::frames::InitLineBuffer::Return();
}
