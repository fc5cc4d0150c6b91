/*
 * Turns a done and total pair into a cursor frame. The stepping routines pass the shared step
 * counter first, while lib::SetProgress goes straight to ShowProgressCursor. Last frame and
 * counter are common to all callers, so interleaved jobs affect each other's timing.
 */
#include "runtime/windows/progress_cursor.h"

#include <algorithm>

#include "guest/GuestPtr.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "runtime/library_table.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {
uint32_t ProgressFrame = 0;
uint32_t ProgressCounter = 0;
}  // namespace

void ShowProgressCursor(uint32_t done, uint32_t total) {
  if (vm::GetShared8(vm::kProgressCursorsOff) != 0) return;
  const uint32_t part = std::min(done, total);
  // Totals below 16 would make the divisor 0, so they stay on frame 0. For 50 of 100, the divisor
  // is 6 and the frame 8.
  uint32_t frame = total < 16 ? 0 : part / (total >> 4);
  // Totals that are not multiples of 16 can give frames up to 31; there are only 17 cursors.
  frame = std::min(frame, kLastProgressFrame);
  if (frame == ProgressFrame) return;
  ProgressFrame = frame;
  MacSetCursor(HostPointer<const Cursor>(vm::GetShared32(vm::kProgressCursors) + kCursorRecordSize * frame));
  MacShowCursor();
}

// The count is tested before it rises, so the first call after a reset gives true.
bool CountProgressStep() { return ProgressCounter++ % 16 == 0; }

void StepProgress(uint32_t total, uint32_t done) {
  // When done equals total the counter is neither asked nor raised.
  if (done != total && !CountProgressStep()) return;
  ShowProgressCursor(done, total);
}

void ShowLineProgress(uint32_t position, uint32_t beforeGap) {
  if (vm::GetShared8(vm::kLineProgressOn) == 0 || !CountProgressStep()) return;
  const uint32_t start = vm::GetShared32(vm::kLineBufferStart);
  const uint32_t afterGap = vm::GetShared32(vm::kAfterGapLine);
  // Unsigned arithmetic: the correction is negative, the size of the gap.
  const uint32_t done = position - start + (position >= afterGap ? beforeGap - afterGap : 0);
  const uint32_t total = vm::GetShared32(vm::kDataEnd) - afterGap + vm::GetShared32(vm::kCurrentLine) - start;
  ShowProgressCursor(done, total);
}

void ResetProgress() { ProgressFrame = ProgressCounter = 0; }

}  // namespace runtime

void lib::StepProgress() {
  auto [total, done] = lib::frames::StepProgress::Arguments();
  runtime::StepProgress(total, done);
  lib::frames::StepProgress::Return();
}

void lib::SetProgress() {
  auto [total, done] = lib::frames::SetProgress::Arguments();
  runtime::ShowProgressCursor(done, total);
  lib::frames::SetProgress::Return();
}

void lib::ShowLineProgressR4() {
  runtime::ShowLineProgress(vm::RegisterFile[4], vm::GetShared32(vm::kLastMoveLine));
}

void lib::ShowLineProgressR3() {
  runtime::ShowLineProgress(vm::RegisterFile[3], vm::GetShared32(vm::kCurrentLine));
}
