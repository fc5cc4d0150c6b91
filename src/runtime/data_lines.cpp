/*
 * Walks and edits lines that lie one after another in memory, each carrying its length at both
 * ends so that it can be crossed either way. LineLength reads the front length and also leaves the
 * first item's address in firstItem, which the flag and tag routines build on. StepLines picks a
 * forward or backward walk, which jumps the gap with the help of shared variables and can skip
 * lines by a flag mask. The lib routines take their arguments from a stack frame and pass the work
 * on.
 */
#include "runtime/data_lines.h"

#include "runtime/library_table.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

uint32_t firstItem = 0;

// A walk's next address waits on the header before it, so left alone it pays the memory's full latency
// on every line. It asks for the memory ahead instead: each time it enters a new 4 KB page, every cache
// line of the page kAhead bytes further on (below, for a backward walk), all at once.
class FetchAhead {
 public:
  static constexpr uintptr_t kPage = 4096;
  static constexpr uintptr_t kAhead = 4096;
  static constexpr uintptr_t kCacheLine = 64;

  void Forward(const uint8_t* at) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~(kPage - 1);
    if (page == page_) return;
    page_ = page;
    Fetch(page + kAhead);
  }
  void Backward(const uint8_t* at) {
    const uintptr_t page = reinterpret_cast<uintptr_t>(at) & ~(kPage - 1);
    if (page == page_) return;
    page_ = page;
    Fetch(page - kAhead);
  }

 private:
  static void Fetch(uintptr_t page) {
    // A prefetch of an unmapped address does not fault, so the page ahead may lie outside the
    // lines.
    for (uintptr_t line = 0; line < kPage; line += kCacheLine)
      __builtin_prefetch(reinterpret_cast<const void*>(page + line));
  }
  // No page address is odd, so the first line of a walk fetches too.
  uintptr_t page_ = 1;
};

struct FrontHeader {
  uint32_t length;  // L, 0 at a 0 byte
  uint32_t size;    // bytes of the header
};

// A first byte below 254 is the length itself; 254 and 255 announce two or three length bytes,
// high byte first. 254, 1, 44 gives length 300 and header size 3. The length counts from the
// header to the next line.
inline FrontHeader ReadFrontHeader(const uint8_t* p) {
  const uint8_t b = p[0];
  if (b < 254) return {b, 1};
  if (b == 254) return {uint32_t(p[1]) << 8 | p[2], 3};
  return {uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3], 4};
}

inline uint8_t FlagsOf(const uint8_t* line) { return line[ReadFrontHeader(line).size]; }

void ReportNullLine() { Trace(TraceChannel::runtime, "linelength(@0) at %s", CallingSite()); }

uint8_t SkipMask(bool skip) { return skip ? vm::GetShared8(vm::kLineSkipMask) : 0; }

// Counting runs in 64 bits: callers step "all the lines" with n = 0x7FFFFFFF, which n + 1 would overflow.
LineStep StepForward(uint8_t mask, int64_t n, uint32_t line) {
  const uint32_t lastMove = vm::GetShared32(vm::kLastMoveLine);
  const uint32_t afterGap = vm::GetShared32(vm::kAfterGapLine);
  // The starting line is counted as well, hence the extra one: n = 1 counts the start and the next
  // line, and moved comes out as 1.
  int64_t remaining = n + 1;
  int64_t count = 0;
  uint32_t p = line;
  uint32_t last = 0;
  FetchAhead ahead;
  for (;;) {
    const uint8_t* at = vm::HostPtr(p);
    ahead.Forward(at);
    const FrontHeader header = ReadFrontHeader(at);
    if (header.length == 0) {
      // A 0 byte beyond the line of the last gap move and short of the lines after the gap is the gap.
      if (p > lastMove && p < afterGap) {
        p = afterGap;
        continue;
      }
      if (last == 0) return {};
      // Goes back to the end of the last counted line, dropping any skipped ones after it.
      p = last;
      break;
    }
    const bool skipped = (at[header.size] & mask) != 0;
    p += header.length;
    if (skipped) continue;
    last = p;
    ++count;
    if (--remaining <= 0) break;
  }
  return {true, LineBefore(p), p, int32_t(count - 1)};
}

LineStep StepBackward(uint8_t mask, int64_t n, uint32_t line) {
  const uint32_t afterGap = vm::GetShared32(vm::kAfterGapLine);
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  // n = 0 never counts down to 0, so the walk goes on to the first line.
  int64_t remaining = -n;
  int64_t count = 0;
  uint32_t p = line;
  uint32_t last = line;
  FetchAhead ahead;
  for (;;) {
    if (p == afterGap) {
      p = current;  // counted whatever its flags
    } else {
      // LineBefore answers the first line with itself, so without this test a walk with n = 0
      // would never end.
      if (vm::Read8(p - 1) == 0) {
        p = last;
        break;
      }
      p = LineBefore(p);
      ahead.Backward(vm::HostPtr(p));
      if ((FlagsOf(vm::HostPtr(p)) & mask) != 0) continue;
    }
    last = p;
    ++count;
    if (--remaining == 0) break;
  }
  return {true, p, p + LineLength(p), int32_t(-count)};
}

}  // namespace

uint32_t LineLength(uint32_t line) {
  if (line == 0) {
    ReportNullLine();
    firstItem = 0;
    return 0;
  }
  const FrontHeader header = ReadFrontHeader(vm::HostPtr(line));
  firstItem = line + header.size + kLineFlagsAndTag;
  return header.length;
}

uint32_t FirstItemPointer() { return firstItem; }

// Reads the length stored at the end of the line before, in mirrored order: 44, 1, 254 just below
// the address means 300 bytes back. A 0 there marks the first line, which is returned unchanged.
uint32_t LineBefore(uint32_t line) {
  if (line == 0) {
    ReportNullLine();
    return 0;
  }
  const uint8_t* p = vm::HostPtr(line);
  uint32_t length;
  switch (p[-1]) {
    case 0: return line;
    case 254: length = uint32_t(p[-2]) << 8 | p[-3]; break;
    case 255: length = uint32_t(p[-2]) << 16 | uint32_t(p[-3]) << 8 | p[-4]; break;
    default: length = p[-1]; break;
  }
  return line - length;
}

uint32_t LineFlagsAddress(uint32_t line) {
  // Called for its effect on firstItem; the length is not needed.
  LineLength(line);
  return line == 0 ? 0 : firstItem - kLineFlagsAndTag;
}

uint32_t LineTag(uint32_t line) {
  const uint32_t flags = LineFlagsAddress(line);
  if (flags == 0) return 0;
  return uint32_t(vm::Read8(flags + 1)) << 8 | vm::Read8(flags + 2);
}

void SetLineTag(uint32_t line, uint32_t value) {
  const uint32_t flags = LineFlagsAddress(line);
  if (flags == 0) return;
  // Value 0x12345 stores 0x23 and 0x45 in the tag bytes and its top bit in the flags byte, whose
  // old tag bit is cleared first so that the sum does not carry into other flags.
  const uint32_t word = (uint32_t(vm::Read8(flags) & ~kLineTagBit16) << 16) + (value & 0x1FFFF);
  vm::Write8(flags, uint8_t(word >> 16));
  vm::Write8(flags + 1, uint8_t(word >> 8));
  vm::Write8(flags + 2, uint8_t(word));
}

uint32_t LineSummaryLevel(uint32_t line) {
  const uint32_t flags = LineFlagsAddress(line);
  return flags == 0 ? 0 : (vm::Read8(flags) & kLineLevelBits) >> kLineLevelShift;
}

LineStep StepLines(bool skip, int32_t n, uint32_t line) {
  LineStep step;
  if (line == 0)
    ReportNullLine();
  else if (n > 0)
    step = StepForward(SkipMask(skip), n, line);
  else
    step = StepBackward(SkipMask(skip), n, line);
  // A mask set by the caller holds for one call, even with a null line; the walk has read it by
  // now.
  vm::SetShared8(vm::kLineSkipMask, kStepSkipMask);
  return step;
}

}  // namespace runtime

void lib::LineData() {
  auto [line] = lib::frames::LineData::Arguments();
  // Kept in a variable so that LineLength has run before FirstItemPointer is read; C++ does not
  // fix the order in which arguments are evaluated.
  const uint32_t length = runtime::LineLength(line);
  lib::frames::LineData::Return(runtime::FirstItemPointer(), length);
}

void lib::NextLine() {
  auto [line] = lib::frames::NextLine::Arguments();
  lib::frames::NextLine::Return(line + runtime::LineLength(line));
}

void lib::PreviousLine() {
  auto [line] = lib::frames::PreviousLine::Arguments();
  lib::frames::PreviousLine::Return(runtime::LineBefore(line));
}

void lib::StepLines() {
  using Frame = lib::frames::StepLines;
  auto [skip, n, line] = Frame::Arguments();
  const runtime::LineStep step = runtime::StepLines(skip != 0, int32_t(n), line);
  const uint32_t sp = vm::SP;
  // When no line was reached, the first two result slots keep what they held and only the count is
  // written.
  if (step.reached) {
    vm::Write32(sp + Frame::ResultOffset(0), step.line);
    vm::Write32(sp + Frame::ResultOffset(1), step.end);
  }
  vm::Write32(sp + Frame::ResultOffset(2), uint32_t(step.moved));
  vm::SP += Frame::kPop;
}

void lib::GetLineTag() {
  auto [line] = lib::frames::GetLineTag::Arguments();
  lib::frames::GetLineTag::Return(runtime::LineTag(line));
}

void lib::SetLineTag() {
  auto [value, line] = lib::frames::SetLineTag::Arguments();
  runtime::SetLineTag(line, value);
  lib::frames::SetLineTag::Return();
}

void lib::LineSummaryLevel() {
  auto [line] = lib::frames::LineSummaryLevel::Arguments();
  lib::frames::LineSummaryLevel::Return(runtime::LineSummaryLevel(line));
}
