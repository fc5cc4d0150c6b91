/*
 * Decodes a line's headers, flags and tag in place and steps from line to line. LineLength leaves
 * the address of the first item in a file-wide variable, and the flag and tag routines work back
 * from it. StepLines hands the walk to the functions in walks. The lib entry points pass frame
 * arguments to the runtime functions and write back the results.
 */
#include "runtime/lines/data_lines.h"

#include "runtime/lines/data_line_walks.h"
#include "runtime/library_table.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

// Overwritten by each LineLength call, including those made through the flag and tag routines.
uint32_t firstItem = 0;

using walks::FrontHeader;
using walks::ReadFrontHeader;

void ReportNullLine() { Trace(TraceChannel::runtime, "linelength(@0) at %s", CallingSite()); }

uint8_t SkipMask(bool skip) { return skip ? vm::GetShared8(vm::kLineSkipMask) : 0; }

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

uint32_t LineBefore(uint32_t line) {
  if (line == 0) {
    ReportNullLine();
    return 0;
  }
  const uint8_t* p = vm::HostPtr(line);
  // A backward loop must stop when it gets its own argument back; the first line does not answer
  // 0.
  return p[-1] == 0 ? line : line - walks::BackLength(p);
}

uint32_t LineFlagsAddress(uint32_t line) {
  // Called for its effect on firstItem. With a 3-byte header at 1000 the first item is at 1006, so
  // the flags are at 1003 and the tag at 1004.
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
  // Flags 0x81 and value 0x12345 give 0x800000 + 0x12345 = 0x812345, stored as the bytes 81, 23,
  // 45.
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
  walks::CountOnly countOnly;
  if (line == 0)
    ReportNullLine();
  else if (n > 0)
    step = walks::StepForward(SkipMask(skip), n, line, countOnly);
  else
    step = walks::StepBackward(SkipMask(skip), n, line, countOnly);
  vm::SetShared8(vm::kLineSkipMask, kStepSkipMask);
  return step;
}

}  // namespace runtime

void lib::LineData() {
  auto [line] = lib::frames::LineData::Arguments();
  // Needs its own statement before the Return: it sets the pointer, and C++ does not fix the order
  // in which arguments are evaluated.
  const uint32_t length = runtime::LineLength(line);
  lib::frames::LineData::Return(runtime::FirstItemPointer(), length);
}

void lib::NextLine() {
  auto [line] = lib::frames::NextLine::Arguments();
  // At the 0 byte that ends a run the length is 0, so the answer is the same address again.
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
