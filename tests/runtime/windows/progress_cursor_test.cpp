// The progress cursor: which frame a job's progress shows, when the cursor changes, and the stepping
// routines that look at it on every 16th call.
#include "macshim/quickdraw/Screen.h"
#include "runtime/windows/progress_cursor.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

using runtime::kCursorRecordSize;

// The 17 cursor records each carry their frame number in their first image word (the cursor stand-in
// keeps a copy of the record it was given).
class ProgressCursorTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    cursors_ = Alloc(17 * kCursorRecordSize);
    for (uint16_t frame = 0; frame < 17; ++frame) vm::Write16(cursors_ + kCursorRecordSize * frame, 0x100 + frame);
    vm::SetShared32(vm::kProgressCursors, cursors_);
  }
  // The frame the cursor shows now, -1 before the first change.
  int ShownFrame() const {
    const macshim::CursorState state = macshim::CurrentCursorState();
    return state.setCalls == 0 ? -1 : int(state.cursor.data[0]) - 0x100;
  }
  static uint32_t SetCursorCalls() { return macshim::CurrentCursorState().setCalls; }
  void Frame(int routine, uint32_t total, uint32_t done) {
    const uint32_t sp = vm::SP;
    push32(done);
    push32(total);
    call(routine);
    EXPECT_EQ(vm::SP, sp);
  }
  uint32_t cursors_ = 0;
};

TEST_F(ProgressCursorTest, FrameFollowsTheShareDone) {
  struct Case {
    uint32_t total, done;
    int frame;
  } cases[] = {
      {160, 50, 5}, {160, 160, 16}, {160, 500, 16}, {160, 0, 0}, {160, 159, 15},
      {10, 9, 0},   {10, 10, 0},    {31, 31, 16},  // 31 / (31 >> 4) would be frame 31: there are 17 cursors
      {0xFFFFFFF0u, 0x7FFFFFF8u, 8},              // unsigned throughout
  };
  for (const Case& c : cases) {
    // Show another frame first, so that the case's frame is a change.
    runtime::ShowProgressCursor(c.frame == 16 ? 0 : 16, 16);
    runtime::ShowProgressCursor(c.done, c.total);
    EXPECT_EQ(ShownFrame(), c.frame) << c.total << " " << c.done;
  }
}

TEST_F(ProgressCursorTest, CursorChangesOnlyWithTheFrame) {
  Frame(17, 160, 50);
  Frame(17, 160, 51);
  Frame(17, 160, 59);
  EXPECT_EQ(SetCursorCalls(), 1u);
  EXPECT_EQ(ShownFrame(), 5);
  // A small total always shows frame 0.
  for (uint32_t done = 0; done <= 12; ++done) Frame(17, 10, done);
  EXPECT_EQ(ShownFrame(), 0);
  EXPECT_EQ(SetCursorCalls(), 2u);
}

TEST_F(ProgressCursorTest, SwitchedOffTheCursorNeverChanges) {
  vm::SetShared8(vm::kProgressCursorsOff, 1);
  Frame(17, 160, 160);
  EXPECT_EQ(SetCursorCalls(), 0u);
}

TEST_F(ProgressCursorTest, SteppingShowsOnEverySixteenthCallAndAtTheEnd) {
  Frame(16, 160, 100);  // step 0: shown
  EXPECT_EQ(ShownFrame(), 10);
  for (int i = 1; i < 16; ++i) Frame(16, 160, 150);  // steps 1..15: not looked at
  EXPECT_EQ(ShownFrame(), 10);
  Frame(16, 160, 160);  // done = total: shown, and not counted
  EXPECT_EQ(ShownFrame(), 16);
  Frame(16, 160, 20);  // step 16: shown
  EXPECT_EQ(ShownFrame(), 2);
}

// Lines: start at 1000, current line at 1100, gap up to 1500, data end 2000; the data without the gap
// is 600 bytes. A position after the gap counts from the gap's start.
TEST_F(ProgressCursorTest, LineProgressCountsTheDataWithoutTheGap) {
  vm::SetShared32(vm::kLineBufferStart, 1000);
  vm::SetShared32(vm::kCurrentLine, 1100);
  vm::SetShared32(vm::kLastMoveLine, 1100);
  vm::SetShared32(vm::kAfterGapLine, 1500);
  vm::SetShared32(vm::kDataEnd, 2000);
  struct Case {
    int routine;  // 19 reads R4, 23 R3
    uint32_t position;
    int frame;
  } cases[] = {
      {19, 1075, 2},   // 75 of 600; 600 >> 4 = 37
      {23, 1600, 5},   // 100 + 100 = 200 of 600
      {19, 2000, 16},  // the end
  };
  vm::SetShared8(vm::kLineProgressOn, 1);
  for (const Case& c : cases) {
    runtime::ResetProgress();  // every case is a 16th step
    vm::RegisterFile[4] = vm::RegisterFile[3] = c.position;
    const uint32_t sp = vm::SP;
    call(c.routine);
    EXPECT_EQ(vm::SP, sp);
    EXPECT_EQ(ShownFrame(), c.frame) << c.position;
  }
  // Off: nothing counted or shown.
  vm::SetShared8(vm::kLineProgressOn, 0);
  runtime::ResetProgress();
  vm::RegisterFile[4] = 1075;
  call(19);
  EXPECT_EQ(ShownFrame(), 16);
}

}  // namespace
}  // namespace test
