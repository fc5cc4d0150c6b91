// The line buffer: lib 78 opening the gap after the first line (and a block with no byte to spare),
// lib 77 moving it with its hooks, and random moves against a model of the line order.
#include <random>
#include <string>
#include <vector>

#include "runtime/lines/data_lines.h"
#include "runtime/lines/line_buffer.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

class LineBufferTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    RecordCalls();
  }

  // Lines tagged 0, 1, ... with the given flags and item sizes, in a block with `spare` free bytes.
  LineBlock Block(const std::vector<uint8_t>& flags, const std::vector<uint32_t>& sizes, uint32_t spare) {
    std::vector<Bytes> lines;
    uint32_t bytes = 1 + 4 + spare;  // the 0 byte before the first line, the data end's word
    for (size_t i = 0; i < flags.size(); ++i) {
      lines.push_back(EncodeLine(flags[i], uint16_t(i), {std::string(sizes[i], char('a' + i % 26))}));
      bytes += uint32_t(lines.back().size());
    }
    return WriteLineBlock(Alloc(bytes), bytes, lines);
  }
  // Lib 78 through its frame.
  void InitLineBuffer(const LineBlock& block) {
    const uint32_t sp = vm::SP;
    push32(block.start), push32(block.first), push32(block.end);
    call(78);
    EXPECT_EQ(vm::SP, sp);
  }
  // Lib 77 through its frame.
  int32_t MoveCurrentLine(int32_t n, uint32_t skip) {
    push32(0), push32(uint32_t(n)), push32(skip);
    call(77);
    return int32_t(pop32());
  }
  // The hook slots called since the last look.
  std::vector<uint32_t> TakeHooks() {
    std::vector<uint32_t> hooks;
    for (const ObjectCodeCall& c : calls)
      if (c.kind == ObjectCodeCall::kHook) hooks.push_back(c.first);
    calls.clear();
    return hooks;
  }
  static std::vector<uint16_t> Tags(size_t count) {
    std::vector<uint16_t> tags(count);
    for (size_t i = 0; i < count; ++i) tags[i] = uint16_t(i);
    return tags;
  }
  uint32_t Get(uint32_t k) { return vm::GetShared32(k); }
};

TEST_F(LineBufferTest, InitOpensTheGapAfterTheFirstLine) {
  const LineBlock block = Block({0, 0, 0, 0}, {5, 300, 7, 9}, 100);
  InitLineBuffer(block);
  const uint32_t dataEnd = block.end - 4;
  EXPECT_EQ(Get(vm::kLineBufferStart), block.start);
  EXPECT_EQ(Get(vm::kCurrentLine), block.first);
  EXPECT_EQ(Get(vm::kLastMoveLine), block.first);
  EXPECT_EQ(Get(vm::kDataEnd), dataEnd);
  EXPECT_EQ(vm::Read32(dataEnd), 0u);
  EXPECT_EQ(Get(vm::kAfterGapLine) - block.lines[1], 100u);  // the free bytes are the gap
  EXPECT_EQ(ForwardTags(block.first), Tags(4));
}

TEST_F(LineBufferTest, InitWithOneLineLeavesNothingAfterTheGap) {
  const LineBlock block = Block({0}, {5}, 10);
  InitLineBuffer(block);
  EXPECT_EQ(Get(vm::kAfterGapLine), Get(vm::kDataEnd));
  EXPECT_EQ(ForwardTags(block.first), Tags(1));
  EXPECT_EQ(MoveCurrentLine(1, 0), 0);
  EXPECT_EQ(MoveCurrentLine(-1, 0), 0);
  EXPECT_EQ(ForwardTags(block.first), Tags(1));
}

// With one spare byte the gap is that byte, and moves still work; with none, every line is kept, the
// gap goes after the last line, a trace says so, and a move back (which would need the byte) does nothing.
TEST_F(LineBufferTest, ABlockWithNoSpareByteKeepsEveryLine) {
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  const LineBlock tight = Block({0, 0, 0}, {5, 6, 7}, 1);
  InitLineBuffer(tight);
  EXPECT_EQ(ForwardTags(tight.first), Tags(3));
  EXPECT_EQ(MoveCurrentLine(2, 0), 2);
  EXPECT_EQ(MoveCurrentLine(-2, 0), -2);
  EXPECT_EQ(ForwardTags(tight.first), Tags(3));
  EXPECT_TRUE(win::RecordedDebugOutput().empty());

  const LineBlock full = Block({0, 0, 0}, {5, 6, 7}, 0);
  InitLineBuffer(full);
  ASSERT_EQ(win::RecordedDebugOutput().size(), 1u);
  EXPECT_NE(win::RecordedDebugOutput()[0].find("no byte for the gap"), std::string::npos);
  EXPECT_EQ(ForwardTags(full.first), Tags(3));
  EXPECT_EQ(Get(vm::kCurrentLine), full.lines[2]);
  EXPECT_EQ(Get(vm::kAfterGapLine), Get(vm::kDataEnd));
  TakeHooks();
  EXPECT_EQ(MoveCurrentLine(-1, 0), 0);
  EXPECT_EQ(TakeHooks(), std::vector<uint32_t>{14});
  EXPECT_EQ(MoveCurrentLine(1, 0), 0);
  EXPECT_EQ(ForwardTags(full.first), Tags(3));
  win::RecordDebugOutput(false);
}

TEST_F(LineBufferTest, AMoveThatPassesNoLineRunsOnlyTheFirstHook) {
  const LineBlock block = Block({0, 0, 0}, {1, 2, 3}, 20);
  InitLineBuffer(block);
  vm::SetShared32(vm::kLinesMoved, 77);
  vm::SetShared32(vm::kFoundLine, block.first);
  calls.clear();
  EXPECT_EQ(MoveCurrentLine(0, 0), 0);
  EXPECT_EQ(TakeHooks(), std::vector<uint32_t>{14});
  EXPECT_EQ(Get(vm::kLinesMoved), 77u);  // n = 0 leaves the count
  EXPECT_EQ(Get(vm::kFoundLine), 0u);
  EXPECT_EQ(MoveCurrentLine(-3, 0), 0);  // already at the first line
  EXPECT_EQ(TakeHooks(), std::vector<uint32_t>{14});
  EXPECT_EQ(Get(vm::kLinesMoved), 0u);
  EXPECT_EQ(MoveCurrentLine(5, 0), 2);
  EXPECT_EQ(TakeHooks(), (std::vector<uint32_t>{14, 30}));
  EXPECT_EQ(MoveCurrentLine(1, 0), 0);  // at the last line
  EXPECT_EQ(TakeHooks(), std::vector<uint32_t>{14});
}

// The line the gap move reaches, computed from the flags alone: index `current` moved n lines, passing
// over skipped lines, as StepLines counts them (the start line counts unless skipped). Returns the lines
// moved and updates `current`.
int32_t ModelMove(const std::vector<uint8_t>& flags, uint8_t mask, size_t& current, int32_t n) {
  auto skipped = [&](size_t i) { return (flags[i] & mask) != 0; };
  if (n > 0) {
    int64_t remaining = int64_t(n) + 1, count = 0;
    size_t last = SIZE_MAX;
    for (size_t i = current; i < flags.size() && remaining > 0; ++i) {
      if (skipped(i)) continue;
      last = i;
      ++count;
      --remaining;
    }
    if (last == SIZE_MAX || count - 1 == 0) return 0;
    current = last;
    return int32_t(count - 1);
  }
  int64_t remaining = -int64_t(n), count = 0;
  size_t i = current, last = current;
  while (i > 0 && remaining > 0) {
    --i;
    if (skipped(i)) continue;
    last = i;
    ++count;
    --remaining;
  }
  current = last;
  return int32_t(-count);
}

// 10,000 lines with random skip flags and sizes (some with 3-byte headers), 10,000 random moves: the
// order of the lines never changes, the current line is always followed by its 0 byte and is the line a
// model of the counting gives, hook 14 runs on every call and hook 30 only when lines were passed.
TEST_F(LineBufferTest, RandomMovesKeepTheLineOrder) {
  constexpr size_t kLines = 10000;
  std::mt19937 random(24);
  const uint8_t kFlags[] = {0, 0, 0, 0x80, 0x40, 0x02, 0xC0, 0x38, 0x81};
  std::vector<uint8_t> flags(kLines);
  std::vector<uint32_t> sizes(kLines);
  for (size_t i = 0; i < kLines; ++i) {
    flags[i] = kFlags[random() % std::size(kFlags)];
    sizes[i] = random() % 20 == 0 ? 200 + random() % 400 : random() % 40;
  }
  const LineBlock block = Block(flags, sizes, 1000);
  InitLineBuffer(block);
  const std::vector<uint16_t> order = Tags(kLines);
  ASSERT_EQ(ForwardTags(block.first), order);
  size_t current = 0;
  calls.clear();
  for (int move = 0; move < 10000; ++move) {
    const int32_t reach = random() % 4 == 0 ? 3000 : 30;
    const int32_t n = int32_t(random() % (2 * reach + 1)) - reach;
    const uint32_t skip = random() % 2;
    const uint8_t mask = random() % 3 == 0 ? 0xC2 : 0xC0;
    vm::SetShared8(vm::kLineSkipMask, mask);
    const int32_t expected = n == 0 ? 0 : ModelMove(flags, skip ? mask : 0, current, n);
    const int32_t moved = MoveCurrentLine(n, skip);
    ASSERT_EQ(moved, expected) << "move " << move << ": " << n << " lines, skip " << skip;
    ASSERT_EQ(ForwardTags(block.first), order) << "move " << move;  // also: a 0 byte after CurrentLine
    ASSERT_EQ(runtime::LineTag(Get(vm::kCurrentLine)), current) << "move " << move;
    if (moved != 0) {
      ASSERT_EQ(Get(vm::kLastMoveLine), Get(vm::kCurrentLine));
    }
    const std::vector<uint32_t> hooks = TakeHooks();
    const std::vector<uint32_t> expectedHooks = moved != 0 ? std::vector<uint32_t>{14, 30} : std::vector<uint32_t>{14};
    ASSERT_EQ(hooks, expectedHooks) << "move " << move;
  }
}

// A skipped current line, then one long unskipped line and the data end: the walk counts that line but
// the move passes none, so nothing may have been carried down while it walked.
TEST_F(LineBufferTest, AWalkThatEndsWithoutAMoveCarriesNothing) {
  const LineBlock block = Block({0x80, 0}, {10, 40000}, 50);
  InitLineBuffer(block);
  const uint32_t afterGap = Get(vm::kAfterGapLine);
  const Bytes before = Read(afterGap, Get(vm::kDataEnd) - afterGap);
  vm::SetShared8(vm::kLineSkipMask, 0xC0);
  EXPECT_EQ(MoveCurrentLine(1, 1), 0);
  EXPECT_EQ(Get(vm::kAfterGapLine), afterGap);
  EXPECT_EQ(Read(afterGap, Get(vm::kDataEnd) - afterGap), before);
  EXPECT_EQ(ForwardTags(block.first), (std::vector<uint16_t>{0, 1}));
}

// Moves long enough that the lines are carried along during the walk, through gaps from a single byte
// (every block overlaps its destination) to more than a block: every byte of every line comes through in
// order, and the current line is the one the model counts to.
TEST_F(LineBufferTest, LongMovesThroughNarrowGapsKeepEveryByte) {
  constexpr size_t kLines = 3000;
  for (const uint32_t spare : {1u, 7u, 64u, 20000u}) {
    SCOPED_TRACE(spare);
    std::mt19937 random(spare);
    std::vector<uint8_t> flags(kLines);
    std::vector<Bytes> lines;
    Bytes expected;
    uint32_t bytes = 1 + 4 + spare;
    for (size_t i = 0; i < kLines; ++i) {
      flags[i] = random() % 4 == 0 ? 0x80 : 0;
      std::string item(random() % 20 == 0 ? 300 + random() % 400 : random() % 200, ' ');
      for (char& c : item) c = char(random());
      lines.push_back(EncodeLine(flags[i], uint16_t(i), {item}));
      expected.insert(expected.end(), lines.back().begin(), lines.back().end());
      bytes += uint32_t(lines.back().size());
    }
    const LineBlock block = WriteLineBlock(Alloc(bytes), bytes, lines);
    InitLineBuffer(block);
    size_t current = 0;
    for (int move = 0; move < 300; ++move) {
      const int32_t n = int32_t(random() % 1001) - 500;
      const uint32_t skip = random() % 2;
      vm::SetShared8(vm::kLineSkipMask, 0xC0);
      const int32_t moved = MoveCurrentLine(n, skip);
      ASSERT_EQ(moved, n == 0 ? 0 : ModelMove(flags, skip ? 0xC0 : 0, current, n)) << "move " << move;
      const uint32_t line = Get(vm::kCurrentLine), gap = line + runtime::LineLength(line);
      const uint32_t afterGap = Get(vm::kAfterGapLine), dataEnd = Get(vm::kDataEnd);
      ASSERT_EQ(vm::Read8(gap), 0) << "move " << move;
      Bytes buffer = Read(block.first, gap - block.first);
      const Bytes after = Read(afterGap, dataEnd - afterGap);
      buffer.insert(buffer.end(), after.begin(), after.end());
      ASSERT_EQ(buffer, expected) << "move " << move;
      ASSERT_EQ(runtime::LineTag(line), current) << "move " << move;
    }
  }
}

}  // namespace
}  // namespace test
