// Line selection and statistics: the history in the tag, the three selection modes against their table,
// plain selection, the level counters, and the statistics table asked of the object code.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/lines/data_lines.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

constexpr uint32_t kProcedure = 0x1234560;

class LineSelectionTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    RecordCalls();
    area_ = Alloc(1024);
    line_ = area_ + 1;
    statistics_ = Alloc(9 * 12);
    vm::SetShared32(vm::kLineStatistics, statistics_);
    vm::SetShared32(vm::kLineTestProcedure, kProcedure);
    vm::SetShared32(vm::kCurrentLine, 0xCC);
    // The test procedure: records its frame and CurrentLine, answers `passes`, pops 8.
    onCode = [this](uint32_t address) {
      EXPECT_EQ(address, kProcedure);
      tested.push_back({at(4), at(0), vm::GetShared32(vm::kCurrentLine)});
      vm::Write32(vm::SP + 8, passes ? 1 : 0);
      vm::SP += 8;
    };
  }
  void WriteLine(uint8_t flags, uint16_t tag) {
    Put(line_, EncodeLine(flags, tag, {"field"}));
  }
  uint8_t Flags() const { return vm::Read8(line_ + 1); }
  uint32_t Counter(uint32_t entry, uint32_t word) const { return vm::Read32(statistics_ + 12 * entry + 4 * word); }
  void ClearCounters() { std::memset(vm::HostPtr(statistics_), 0, 9 * 12); }

  // Lib 73, 75 or 76 through its frame, on the field "field".
  void Select(int routine) {
    const uint32_t sp = vm::SP;
    push32(0xEEEE);  // the result slot
    push32(0), push32(0), push32(5), push32(kData), push32(line_);
    call(routine);
    EXPECT_EQ(vm::SP, sp - 4);
    EXPECT_EQ(pop32(), 0u);
  }

  struct Test {
    uint32_t data, length, currentLine;
  };
  std::vector<Test> tested;
  bool passes = false;
  static constexpr uint32_t kData = 0x4000;
  uint32_t area_ = 0, line_ = 0, statistics_ = 0;
};

// Lib 15: bit k of the tag is the not-selected flag k shifts ago; without KeepSelectionHistory only the
// latest shift is kept.
TEST_F(LineSelectionTest, TheHistoryShiftsThroughTheSeventeenBitTag) {
  struct Case {
    uint32_t keep;
    uint8_t flags;
    uint16_t tag;
    uint8_t flagsAfter;
    uint16_t tagAfter;
  } cases[] = {
      {0, 0x80, 0xABCD, 0x80, 1},
      {0, 0x01, 0xABCD, 0x00, 0},
      {1, 0x00, 0x8000, 0x01, 0},
      {1, 0x81, 0x4001, 0x80, 0x8003},  // the old bit 16 is dropped
      {1, 0x46, 0x0000, 0x46, 0},
  };
  for (const Case& c : cases) {
    vm::SetShared32(vm::kKeepSelectionHistory, c.keep);
    WriteLine(c.flags, c.tag);
    push32(0), push32(0), push32(line_);
    call(15);
    EXPECT_EQ(pop32(), uint32_t(c.flagsAfter & 0x80));
    EXPECT_EQ(pop32(), uint32_t(c.flagsAfter & 0x40));
    EXPECT_EQ(Flags(), c.flagsAfter) << std::hex << int(c.flags) << " " << c.tag;
    EXPECT_EQ(runtime::LineTag(line_), c.tagAfter) << std::hex << int(c.flags) << " " << c.tag;
  }
}

// Each mode on each kind of line: whether the test ran, the selection afterwards, and MatchCount.
TEST_F(LineSelectionTest, SelectionModes) {
  enum Start : uint8_t { kSelected = 0x00, kUnselected = 0x80, kNever = 0x02, kExcluded = 0x40 };
  struct Case {
    int routine;
    uint8_t flags;
    bool passes;
    bool tested;
    bool selectedAfter;
    bool matched;
  } cases[] = {
      {73, kUnselected, true, true, true, true},
      {73, kUnselected | kNever, true, true, false, false},
      {73, kUnselected, false, true, false, false},
      {73, kSelected, true, true, true, true},
      {73, kSelected | kNever, true, true, false, false},
      {73, kSelected, false, true, false, false},
      {73, kExcluded | kUnselected, true, false, false, false},
      {73, kExcluded, false, false, true, false},
      {75, kUnselected, true, false, false, false},
      {75, kSelected, true, true, true, true},
      {75, kSelected | kNever, true, true, true, true},
      {75, kSelected, false, true, false, false},
      {75, kExcluded, false, false, true, false},
      {76, kUnselected, true, true, true, true},
      {76, kUnselected | kNever, true, true, false, false},
      {76, kUnselected, false, true, false, false},
      {76, kSelected, false, false, true, true},
      {76, kExcluded | kUnselected, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lib " << c.routine << " flags " << std::hex << int(c.flags) << " passes "
                                    << c.passes);
    WriteLine(c.flags | 0x18, 0);  // level 3
    vm::SetShared32(vm::kMatchCount, 10);
    ClearCounters();
    tested.clear();
    passes = c.passes;
    Select(c.routine);
    ASSERT_EQ(tested.size(), c.tested ? 1u : 0u);
    if (c.tested) {
      EXPECT_EQ(tested[0].data, kData);
      EXPECT_EQ(tested[0].length, 5u);
      EXPECT_EQ(tested[0].currentLine, line_);
    }
    EXPECT_EQ(vm::GetShared32(vm::kCurrentLine), 0xCCu);
    EXPECT_EQ((Flags() & 0x80) == 0, c.selectedAfter);
    EXPECT_EQ(Flags() & 0x7E, (c.flags | 0x18) & 0x7E);  // the other flags stay
    EXPECT_EQ(vm::GetShared32(vm::kMatchCount), c.matched ? 11u : 10u);
    // The history took in the flag as it was, and the line is counted with its new flags.
    EXPECT_EQ(runtime::LineTag(line_), (c.flags & 0x80) ? 1u : 0u);
    EXPECT_EQ(Counter(3, 0), 1u);
    EXPECT_EQ(Counter(8, 0), 1u);
    EXPECT_EQ(Counter(3, 1), c.selectedAfter && !(c.flags & kExcluded) ? 1u : 0u);
    EXPECT_EQ(Counter(8, 2), c.selectedAfter ? 1u : 0u);
  }
}

TEST_F(LineSelectionTest, SelectLineSelectsAndCounts) {
  vm::SetShared32(vm::kKeepSelectionHistory, 1);
  WriteLine(0x80 | 0x28, 0x0003);
  const uint32_t sp = vm::SP;
  push32(0xEEEE), push32(line_);
  call(22);
  EXPECT_EQ(vm::SP, sp - 4);
  EXPECT_EQ(pop32(), 0u);
  EXPECT_EQ(Flags(), 0x28);
  EXPECT_EQ(runtime::LineTag(line_), 0x0007u);
  EXPECT_EQ(Counter(5, 0), 1u);
  EXPECT_EQ(Counter(5, 1), 1u);
  EXPECT_EQ(Counter(8, 2), 1u);
  EXPECT_TRUE(tested.empty());
}

TEST_F(LineSelectionTest, CountLineByLevelAndTotals) {
  const uint8_t lines[] = {0x00, 0x08, 0x88, 0x48, 0xC8, 0x38, 0x3B};
  for (uint8_t flags : lines) {
    WriteLine(flags, 0);
    push32(line_);
    call(21);
  }
  const uint32_t expected[9][3] = {{1, 1, 0}, {4, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                                   {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, {7, 4, 5}};
  for (uint32_t entry = 0; entry < 9; ++entry)
    for (uint32_t word = 0; word < 3; ++word)
      EXPECT_EQ(Counter(entry, word), expected[entry][word]) << entry << " " << word;
  EXPECT_TRUE(calls.empty());  // with a table in shared variable 34 the object code is not asked
}

// Without a table in shared variable 34 every count asks the object code (hook 1 with 97 and -1, then
// hook 0 with 54 for the address), keeps nothing, and counts nothing when it gets 0.
TEST_F(LineSelectionTest, TheStatisticsTableIsAskedForEachTime) {
  vm::SetShared32(vm::kLineStatistics, 0);
  uint32_t answer = 0;
  onHook = [&](uint32_t slot) {
    if (slot == 1) {
      EXPECT_EQ(at(0), 0xFFFFFFFFu);
      EXPECT_EQ(at(4), 97u);
    } else if (slot == 0) {
      EXPECT_EQ(at(0), 54u);
      vm::Write32(vm::SP + 4, answer);
    }
  };
  WriteLine(0x10, 0);
  const uint32_t sp = vm::SP;
  push32(line_);
  call(21);
  EXPECT_EQ(vm::SP, sp);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, 1u);
  EXPECT_EQ(calls[1].first, 0u);
  EXPECT_EQ(Counter(8, 0), 0u);

  answer = statistics_;
  calls.clear();
  push32(line_);
  call(21);
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(Counter(2, 0), 1u);
  EXPECT_EQ(vm::GetShared32(vm::kLineStatistics), 0u);

  // Lib 20 asks the same way and leaves the table, the level entry and the two top flags in registers.
  vm::RegisterFile[0] = line_;
  call(20);
  EXPECT_EQ(vm::RegisterFile[4], statistics_);
  EXPECT_EQ(vm::RegisterFile[2], statistics_ + 2 * 12);
  EXPECT_EQ(vm::RegisterFile[1], 0u);
  answer = 0;
  WriteLine(0xD0, 0);
  call(20);
  EXPECT_EQ(vm::RegisterFile[4], 0u);
  EXPECT_EQ(vm::RegisterFile[2], 0u);
  EXPECT_EQ(vm::RegisterFile[1], 0xC0u);
  EXPECT_EQ(vm::SP, sp);
}

}  // namespace
}  // namespace test
