// Data lines: the length headers at their size boundaries, tags and flags, the null line's trace, and
// StepLines through the gap, at the ends and with the skip mask.
#include <cstring>
#include <limits>
#include <string>

#include "runtime/lines/data_lines.h"
#include "runtime/lines/line_buffer.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

class DataLinesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    RecordCalls();  // the gap moves' hooks
    area_ = Alloc(kAreaSize);
  }

  static constexpr uint32_t kAreaSize = 0x30000;
  uint32_t area_ = 0;
};

// Hand-written headers at each size boundary: the front header, the back header in address order.
struct LineHeaderCase {
  uint32_t length;
  Bytes front;
  Bytes back;
};
const LineHeaderCase kLineHeaders[] = {
    {253, {253}, {253}},
    {254, {254, 0x00, 0xFE}, {0xFE, 0x00, 254}},
    {0xFFFF, {254, 0xFF, 0xFF}, {0xFF, 0xFF, 254}},
    {0x10000, {255, 0x01, 0x00, 0x00}, {0x00, 0x00, 0x01, 255}},
    {0x123456, {255, 0x12, 0x34, 0x56}, {0x56, 0x34, 0x12, 255}},
};

TEST_F(DataLinesTest, LengthHeadersReadForwardAndBackward) {
  for (const LineHeaderCase& c : kLineHeaders) {
    const uint32_t line = area_ + 1;
    vm::Write8(area_, 0);
    Put(line, c.front);
    vm::Write8(line + uint32_t(c.front.size()), 0x5A);  // flags
    EXPECT_EQ(runtime::LineLength(line), c.length);
    EXPECT_EQ(runtime::FirstItemPointer(), line + c.front.size() + 3);
    if (c.length >= kAreaSize) continue;  // too long to lay out: the front header is enough
    Put(line + c.length - uint32_t(c.back.size()), c.back);
    EXPECT_EQ(runtime::LineBefore(line + c.length), line) << c.length;
    // Lib 2, 3 and 4 through their frames.
    push32(0), push32(0), push32(line);
    call(2);
    EXPECT_EQ(pop32(), line + c.front.size() + 3);
    EXPECT_EQ(pop32(), c.length);
    push32(0), push32(line);
    call(3);
    EXPECT_EQ(pop32(), line + c.length);
    push32(0), push32(line + c.length);
    call(4);
    EXPECT_EQ(pop32(), line);
  }
}

// Lib 27 writes the same bytes, a 0 after the line, and leaves R2 at the back header.
TEST_F(DataLinesTest, FrameLineWritesTheHandWrittenHeaders) {
  for (const LineHeaderCase& c : kLineHeaders) {
    if (c.length + 2 > kAreaSize) continue;
    std::memset(vm::HostPtr(area_), 0xEE, c.length + 2);
    vm::RegisterFile[2] = area_;
    vm::SetShared32(vm::kFrameSize, c.length);
    call(27);
    const uint32_t back = area_ + c.length - uint32_t(c.back.size());
    EXPECT_EQ(vm::RegisterFile[2], back) << c.length;
    EXPECT_EQ(Read(area_, c.front.size()), c.front) << c.length;
    EXPECT_EQ(Read(back, c.back.size()), c.back) << c.length;
    EXPECT_EQ(vm::Read8(area_ + c.length), 0);
    EXPECT_EQ(vm::Read8(area_ + c.front.size()), 0xEE);  // the body is left alone
  }
}

TEST_F(DataLinesTest, TheFirstLineIsItsOwnPredecessor) {
  const Bytes line = EncodeLine(0, 1, {"a"});
  vm::Write8(area_, 0);
  Put(area_ + 1, line);
  Put(area_ + 1 + line.size(), line);
  EXPECT_EQ(runtime::LineBefore(area_ + 1), area_ + 1);
  EXPECT_EQ(runtime::LineBefore(area_ + 1 + line.size()), area_ + 1);
}

// Lib 7 keeps the 17 bits of the value and the flags other than bit 0; lib 6 and 84 read back.
TEST_F(DataLinesTest, TagsHoldSeventeenBitsAndLeaveTheOtherFlags) {
  struct Case {
    uint8_t flags;
    uint32_t value;
    uint8_t flagsAfter;
    uint32_t tagAfter;
  } cases[] = {
      {0x80, 0x1FFFF, 0x81, 0xFFFF},
      {0x81, 0, 0x80, 0},
      {0x28, 0x12345, 0x29, 0x2345},
      {0x81, 0x0FFFF, 0x80, 0xFFFF},
      {0xA8, 0xFFFFFFFF, 0xA9, 0xFFFF},  // -1 stays a tag: it does not select, exclude or relevel the line
      {0x00, 0x20000, 0x00, 0},
  };
  const uint32_t line = area_ + 1;
  for (const Case& c : cases) {
    Put(line, EncodeLine(c.flags, 0x4321, {"value"}));
    push32(line);
    push32(c.value);
    call(7);
    EXPECT_EQ(vm::Read8(line + 1), c.flagsAfter) << std::hex << c.value;
    push32(0), push32(line);
    call(6);
    EXPECT_EQ(pop32(), c.tagAfter) << std::hex << c.value;
    push32(0), push32(line);
    call(84);
    EXPECT_EQ(pop32(), uint32_t(c.flags >> 3 & 7));
  }
}

TEST_F(DataLinesTest, ANullLineIsReportedAndReadsAsEmpty) {
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  push32(7), push32(7), push32(0);
  call(2);
  EXPECT_EQ(pop32(), 0u);
  EXPECT_EQ(pop32(), 0u);
  push32(0), push32(0);
  call(6);
  EXPECT_EQ(pop32(), 0u);
  const auto& lines = win::RecordedDebugOutput();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("linelength(@0) at unknown address"), std::string::npos) << lines[0];
  win::RecordDebugOutput(false);
}

// Six lines, split by the gap after line 3: 1 2 3 | 4 5 6. Lines 2 (unselected) and 5 (excluded) carry
// skip bits.
class StepLinesTest : public DataLinesTest {
 protected:
  static constexpr uint32_t kUntouched = 0xAAAAAAAA;

  void SetUp() override {
    DataLinesTest::SetUp();
    const uint8_t flags[] = {0, 0x80, 0, 0, 0x40, 0};
    std::vector<Bytes> lines;
    for (uint16_t tag = 1; tag <= 6; ++tag)
      lines.push_back(EncodeLine(flags[tag - 1], tag, {std::string(tag * 3, 'a')}));
    block_ = WriteLineBlock(area_, 1024, lines);
    runtime::InitLineBuffer(block_.start, block_.first, block_.end);
    ASSERT_EQ(runtime::ShiftLineGap(2, false), 2);
    ASSERT_EQ(ForwardTags(block_.first), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));
    vm::SetShared8(vm::kLineSkipMask, 0xC2);
  }

  // The address of line `tag` where it lies now.
  uint32_t Line(uint16_t tag) const {
    if (tag <= 3) return block_.lines[tag - 1];
    uint32_t p = vm::GetShared32(vm::kAfterGapLine);
    for (uint16_t t = 4; t < tag; ++t) p += runtime::LineLength(p);
    return p;
  }
  uint32_t End(uint16_t tag) const { return Line(tag) + runtime::LineLength(Line(tag)); }

  struct Step {
    uint32_t reached, end, moved;
  };
  // Lib 5 through its frame, with the result slots set to kUntouched.
  Step StepLines(uint32_t skip, int32_t n, uint32_t line) {
    const uint32_t sp = vm::SP;
    push32(kUntouched), push32(kUntouched), push32(kUntouched);
    push32(line), push32(uint32_t(n)), push32(skip);
    call(5);
    EXPECT_EQ(vm::SP, sp - 12);
    EXPECT_EQ(vm::GetShared8(vm::kLineSkipMask), 192);
    vm::SetShared8(vm::kLineSkipMask, 0xC2);
    Step step{pop32(), pop32(), pop32()};
    return step;
  }

  LineBlock block_;
};

// Forward, the lines on both sides of the gap count and the gap does not; backward, the walk stops at
// the first line.
TEST_F(StepLinesTest, StepsCountUnskippedLinesEitherWay) {
  struct Case {
    uint32_t skip;
    int32_t n;
    uint16_t from, reached;
    int32_t moved;
  } cases[] = {
      {0, 3, 1, 4, 3},
      {1, 3, 1, 6, 3},    // 2 and 5 are passed over
      {1, 1, 3, 4, 1},
      {0, 10, 4, 6, 2},   // the data ends: the last line, and the lines it got to
      {1, 1, 2, 4, 1},    // from a skipped line: the second unskipped line after it
      {1, 0, 6, 1, -3},   // n = 0: the first line, and the unskipped lines passed
      {0, 0, 6, 1, -5},
      {0, -2, 6, 4, -2},
      {1, -1, 4, 3, -1},  // from AfterGapLine: the current line
      {1, -2, 3, 1, -1},
      {0, -1, 1, 1, 0},
      {0, std::numeric_limits<int32_t>::min(), 6, 1, -5},
  };
  for (const Case& c : cases) {
    const Step step = StepLines(c.skip, c.n, Line(c.from));
    EXPECT_EQ(step.reached, Line(c.reached)) << c.from << " " << c.n;
    EXPECT_EQ(step.end, End(c.reached)) << c.from << " " << c.n;
    EXPECT_EQ(int32_t(step.moved), c.moved) << c.from << " " << c.n;
  }
}

TEST_F(StepLinesTest, ForwardFromTheDataEndWritesOnlyTheCount) {
  const Step step = StepLines(0, 1, vm::GetShared32(vm::kDataEnd));
  EXPECT_EQ(step.reached, kUntouched);
  EXPECT_EQ(step.end, kUntouched);
  EXPECT_EQ(step.moved, 0u);
  // The whole buffer forward: every line counted, n + 1 does not overflow.
  const Step all = StepLines(0, 0x7FFFFFFF, Line(1));
  EXPECT_EQ(all.reached, Line(6));
  EXPECT_EQ(all.end, vm::GetShared32(vm::kDataEnd));
  EXPECT_EQ(all.moved, 5u);
}

TEST_F(StepLinesTest, BackwardFromAfterGapLineReachesASkippedCurrentLine) {
  vm::Write8(Line(3) + 1, 0x80);
  const Step step = StepLines(1, -1, Line(4));
  EXPECT_EQ(step.reached, Line(3));
  EXPECT_EQ(int32_t(step.moved), -1);
  // One further: 3 counted from the gap, 2 skipped, 1.
  const Step two = StepLines(1, -2, Line(4));
  EXPECT_EQ(two.reached, Line(1));
  EXPECT_EQ(int32_t(two.moved), -2);
}

// The mask comes from shared variable 19 at each call; every call leaves 192 (StepLines checks).
TEST_F(StepLinesTest, TheSkipMaskIsReadThenReset) {
  vm::SetShared8(vm::kLineSkipMask, 0x40);  // line 2 (unselected) no longer skipped
  push32(0), push32(0), push32(0);
  push32(Line(1)), push32(1), push32(1);
  call(5);
  EXPECT_EQ(at(0), Line(2));
  EXPECT_EQ(vm::GetShared8(vm::kLineSkipMask), 192);
  vm::SP += 12;
  // With 192 the same step passes over line 2.
  EXPECT_EQ(StepLines(1, 1, Line(1)).reached, Line(3));
}

}  // namespace
}  // namespace test
