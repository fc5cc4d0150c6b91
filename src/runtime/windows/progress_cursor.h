// The animated progress cursor that long operations show: 17 cursor frames of 68 bytes at the address in
// shared variable 30, frame 0 at the start of a job and frame 16 at its end. The cursor changes only when
// the frame does, and the stepping routines look at it only on every 16th call.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint32_t kCursorRecordSize = 68;
constexpr uint32_t kLastProgressFrame = 16;

// Shows the frame for `done` out of `total` (unless shared variable 202 is set) when it differs from the
// frame last shown.
void ShowProgressCursor(uint32_t done, uint32_t total);

// Counts one step in the counter that the stepping routines and the line walks share; true when the
// count before it was a multiple of 16, the steps on which progress is shown.
bool CountProgressStep();

// Lib 16: shows progress on every 16th step, and always when done = total. Lib 17 shows at once.
void StepProgress(uint32_t total, uint32_t done);

// Lib 19 and 23: while shared variable 31 is set, shows on every 16th step how far `position` lies
// through the line buffer, counting the data without the gap. `beforeGap` is the line that stands for
// the gap's start in the correction of a position after the gap.
void ShowLineProgress(uint32_t position, uint32_t beforeGap);

// The frame last shown and the step counter back to 0 (tests).
void ResetProgress();

}  // namespace runtime
