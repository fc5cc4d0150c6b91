// Data lines: the database's records, variable-length byte records that carry their length at both ends
// so that they can be walked forward and backward.
//
// A line, in address order:
//   front length header  L (the whole line's length, both headers included): L <= 253 the byte L;
//                        L <= 0xFFFF the byte 254, then L big-endian in 2 bytes; else 255, then L in 3
//   flags                1 byte (kLineNotSelected ... below)
//   tag                  bits 15-0 of a 17-bit tag, big-endian (bit 16 is flag bit 0)
//   fields               packed items (packed_items.h)
//   back length header   L read backward from the line's end: the byte L; or L low, L high, 254; or
//                        L low, L middle, L high, 255
// Lines follow each other directly. A 0 byte where a front header would be ends a run of lines; a 0
// byte where a back header would end marks the line after it as the first line of the buffer.
//
// Addresses are host addresses inside the object code's window.
#pragma once
#include <cstdint>

namespace runtime {

// Flag bits.
constexpr uint8_t kLineNotSelected = 0x80;
constexpr uint8_t kLineExcluded = 0x40;  // never tested by the selections, not counted as visible
constexpr uint8_t kLineLevelBits = 0x38;  // the summary level 0-7
constexpr uint8_t kLineNeverSelected = 0x02;
constexpr uint8_t kLineTagBit16 = 0x01;
constexpr int kLineLevelShift = 3;

// The bytes from a line's front header to its first item besides the header: flags and tag.
constexpr uint32_t kLineFlagsAndTag = 3;

// The skip mask StepLines leaves behind; start-up sets 194.
constexpr uint8_t kStepSkipMask = 0xC0;

// "linelength": L from the line's front header (0 at a 0 byte), and the first-item pointer left at the
// line's first item. A null line writes the "linelength(@0)" trace and gives 0.
uint32_t LineLength(uint32_t line);
// The first item of the line LineLength decoded last (flags at -3, tag at -2 and -1); shared by every
// line routine and not kept across them.
uint32_t FirstItemPointer();

// The line before `line`, read from the back header that ends just before it; `line` itself when a 0
// byte there marks it as the first line.
uint32_t LineBefore(uint32_t line);

// Address of the line's flag byte (its tag follows), or 0 for a null line after the trace.
uint32_t LineFlagsAddress(uint32_t line);
// The 16-bit tag (bits 15-0).
uint32_t LineTag(uint32_t line);
// Sets the 17-bit tag: flag bit 0 gets bit 16 of the value, the tag its low 16 bits. Higher bits of the
// value are dropped, so that they cannot carry into the other flags.
void SetLineTag(uint32_t line, uint32_t value);
// The summary level, flag bits 3-5.
uint32_t LineSummaryLevel(uint32_t line);

// Where a StepLines call ended. When the data ended before any line was counted only `moved` is a result
// (the routine leaves its other result slots as they were) and `reached` is false.
struct LineStep {
  bool reached = false;
  uint32_t line = 0;  // the line reached
  uint32_t end = 0;   // its end (the address after its back header)
  int32_t moved = 0;  // lines counted, negative backward
};

// Lib 5: steps n lines from `line` through the line buffer (forward for n > 0, crossing the gap; back to
// the first line for n <= 0), passing over lines whose flags meet the skip mask (shared variable 19) when
// `skip` is set. The start line counts when it is not skipped, so n = 1 from a skipped start line reaches
// the second unskipped line after it; callers compensate. Ends by setting the skip mask to 192.
LineStep StepLines(bool skip, int32_t n, uint32_t line);

}  // namespace runtime
