#include "runtime/lines/line_buffer.h"

#include <cstring>

#include "runtime/block_moves.h"
#include "runtime/lines/data_line_walks.h"
#include "runtime/lines/data_lines.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

constexpr uint32_t kBeforeGapMoveHook = 14;
constexpr uint32_t kAfterGapMoveHook = 30;
// Blocks carried during a walk: large enough that the copying runs at full speed, small enough to
// be carried while the walk's latest lines are still in the first-level cache.
constexpr size_t kCarryBlock = 16384;

uint32_t Get(uint32_t k) { return vm::GetShared32(k); }
void Set(uint32_t k, uint32_t value) { vm::SetShared32(k, value); }

// The byte after the current line: the gap's 0 byte.
uint32_t GapStart() {
  const uint32_t current = Get(vm::kCurrentLine);
  return current + LineLength(current);
}

void MoveBytes(uint32_t from, uint32_t to, uint32_t count) { CopyBlockTo(from, from + count, to, 0); }

// Lines a forward move has passed go down behind the current line while the walk goes on, once the move
// is certain (two lines counted: the walk's first is the current line itself), a block of at least
// kCarryBlock bytes at a time. Down means the bytes can go in walking order.
class CarryDown {
 public:
  CarryDown(uint32_t afterGap, uint32_t gap) : from_(vm::HostPtr(afterGap)), to_(vm::HostPtr(gap)) {}
  void Counted(int64_t count, uint32_t end) {
    const uint8_t* const until = vm::HostPtr(end);
    if (count < 2 || until < from_ + carried_ + kCarryBlock) return;
    const size_t bytes = size_t(until - (from_ + carried_));
    std::memmove(to_ + carried_, from_ + carried_, bytes);
    carried_ += bytes;
  }
  uint32_t carried() const { return uint32_t(carried_); }

 private:
  const uint8_t* from_;
  uint8_t* to_;
  size_t carried_ = 0;
};

// Lines a backward move has passed go up in front of the lines after the gap while the walk goes on:
// everything after the end of the line counted last (each counted line makes the move certain), top
// first, a block of at least kCarryBlock bytes at a time.
class CarryUp {
 public:
  CarryUp(uint32_t gap, uint32_t afterGap) : top_(vm::HostPtr(gap)), shift_(afterGap - gap) {}
  void Counted(int64_t, uint32_t line) {
    const uint8_t* const start = vm::HostPtr(line);
    const uint8_t* const bottom = top_ - carried_;
    if (start + kCarryBlock > bottom) return;
    const uint8_t* const end = start + walks::ReadFrontHeader(start).length;
    if (end >= bottom) return;
    const size_t bytes = size_t(bottom - end);
    std::memmove(const_cast<uint8_t*>(end) + shift_, end, bytes);
    carried_ += bytes;
  }
  uint32_t carried() const { return uint32_t(carried_); }

 private:
  const uint8_t* top_;
  uint32_t shift_;
  size_t carried_ = 0;
};

// The lines from after the gap up to `end` go down behind the current line; the last of them becomes
// the current line. The first `carried` bytes are there already.
void ShiftForward(uint32_t end, uint32_t gap, uint32_t carried) {
  const uint32_t afterGap = Get(vm::kAfterGapLine);
  MoveBytes(afterGap + carried, gap + carried, end - afterGap - carried);
  gap += end - afterGap;
  vm::Write8(gap, 0);
  Set(vm::kAfterGapLine, end);
  Set(vm::kCurrentLine, LineBefore(gap));
}

// The lines from `end` (the end of the new current line) up to the gap go up in front of the lines after
// the gap. The top `carried` bytes are there already.
void ShiftBackward(uint32_t line, uint32_t end, uint32_t gap, uint32_t carried) {
  const uint32_t count = gap - end;
  Set(vm::kCurrentLine, line);
  const uint32_t afterGap = Get(vm::kAfterGapLine) - count;
  MoveBytes(end, afterGap, count - carried);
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
  // StepLines' walk, with the passed lines carried along.
  const uint32_t current = Get(vm::kCurrentLine);
  LineStep step;
  uint32_t carried = 0;
  if (current == 0) {
    step = StepLines(skip, n, current);  // reports the null line
  } else {
    const uint8_t mask = skip ? vm::GetShared8(vm::kLineSkipMask) : 0;
    if (n > 0) {
      CarryDown carry(Get(vm::kAfterGapLine), gap);
      step = walks::StepForward(mask, n, current, carry);
      carried = carry.carried();
    } else {
      CarryUp carry(gap, Get(vm::kAfterGapLine));
      step = walks::StepBackward(mask, n, current, carry);
      carried = carry.carried();
    }
    vm::SetShared8(vm::kLineSkipMask, kStepSkipMask);
  }
  Set(vm::kLinesMoved, uint32_t(step.moved));
  if (step.moved == 0) return 0;
  if (n > 0)
    ShiftForward(step.end, gap, carried);
  else
    ShiftBackward(step.line, step.end, gap, carried);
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
