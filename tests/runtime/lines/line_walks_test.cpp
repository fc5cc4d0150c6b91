// The line walks (lib 74 and 81) both ways across the gap, with the library's own per-line procedures
// (lib 83, 130, 133 under lib 74; lib 80 and 22 under lib 81), find-next (lib 79) with lib 90 as the
// line test, and lib 80's notes.
#include <string>
#include <vector>

#include "macshim/sound/Sound.h"
#include "runtime/lines/data_lines.h"
#include "runtime/object_code_calls.h"
#include "runtime/lists/packed_items.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

constexpr uint32_t kLib = 0x80000000u;

class LineWalksTest : public LibraryTest {
 protected:
  // The hooks are recorded; procedures that are library routines run natively.
  void SetUp() override {
    LibraryTest::SetUp();
    RecordCalls();
    onCode = [](uint32_t address) { runtime::kMachineCalls.callVMCode(address); };
  }
  // Lines tagged 0..n-1 with fields {name, value}, opened with lib 78 and the gap moved `move` lines on.
  void Buffer(const std::vector<std::vector<std::string>>& fields, const std::vector<uint8_t>& flags, int32_t move) {
    std::vector<Bytes> lines;
    uint32_t bytes = 1 + 4 + 256;
    for (size_t i = 0; i < fields.size(); ++i) {
      lines.push_back(EncodeLine(flags.empty() ? 0 : flags[i], uint16_t(i), fields[i]));
      bytes += uint32_t(lines.back().size());
    }
    block_ = WriteLineBlock(Alloc(bytes), bytes, lines);
    push32(block_.start), push32(block_.first), push32(block_.end);
    call(78);
    if (move) {
      push32(0), push32(uint32_t(move)), push32(0);
      call(77);
      pop32();
    }
  }
  // Where each tag's line is now.
  uint32_t LineTagged(uint16_t tag) {
    uint32_t line = vm::GetShared32(vm::kLineBufferStart) + 1;
    for (;;) {
      if (runtime::LineTag(line) == tag) return line;
      uint32_t next = line + runtime::LineLength(line);
      if (vm::Read8(next) == 0 && next < vm::GetShared32(vm::kAfterGapLine)) next = vm::GetShared32(vm::kAfterGapLine);
      if (next >= vm::GetShared32(vm::kDataEnd)) return 0;
      line = next;
    }
  }
  void Walk74(uint32_t procedure, uint32_t field, uint32_t line) {
    const uint32_t sp = vm::SP;
    push32(line), push32(field), push32(procedure);
    call(74);
    EXPECT_EQ(vm::SP, sp);
  }
  void Walk81(uint32_t procedure, uint32_t line) {
    const uint32_t sp = vm::SP;
    push32(line), push32(procedure);
    call(81);
    EXPECT_EQ(vm::SP, sp);
  }
  // A recording procedure with the LineFieldProcedure (or LineProcedure) frame, answering stop at call n.
  void RecordVisits(uint32_t frameBytes, size_t stopAt = 0) {
    onCode = [this, frameBytes, stopAt](uint32_t) {
      visited.push_back(runtime::LineTag(at(0)));
      if (frameBytes == 20) values.push_back(Str(at(4), at(8)));
      vm::Write32(vm::SP + frameBytes, visited.size() == stopAt ? 1 : 0);
      vm::SP += frameBytes;
    };
  }
  static std::string Str(uint32_t at, uint32_t length) {
    const Bytes b = Read(at, length);
    return std::string(b.begin(), b.end());
  }
  std::vector<uint16_t> visited;
  std::vector<std::string> values;
  LineBlock block_;
};

std::vector<std::vector<std::string>> Cities() {
  return {{"a", "Paris"}, {"b", "Rome"}, {"c", "Paris"}, {"d", "Oslo"}, {"e", "Rome"}, {"f", "Paris"}};
}

TEST_F(LineWalksTest, WalksVisitEveryLineOnceEitherWay) {
  Buffer(Cities(), {}, 2);  // the current line is line 2; 3, 4, 5 lie after the gap
  RecordVisits(20);
  Walk74(0x1000, 1, LineTagged(0));
  EXPECT_EQ(visited, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(values, (std::vector<std::string>{"Paris", "Rome", "Paris", "Oslo", "Rome", "Paris"}));
  for (uint16_t from : {0, 2, 3, 5}) {
    visited.clear();
    vm::SetShared8(vm::kWalkBackward, 1);
    Walk74(0x1000, 0, LineTagged(from));
    EXPECT_EQ(visited, (std::vector<uint16_t>{5, 4, 3, 2, 1, 0})) << "from " << from;
  }
  vm::SetShared8(vm::kWalkBackward, 0);
  visited.clear();
  RecordVisits(4);
  Walk81(0x1000, LineTagged(3));
  EXPECT_EQ(visited, (std::vector<uint16_t>{3, 4, 5}));
}

TEST_F(LineWalksTest, AProcedureThatStopsEndsTheWalkAndTheProgressShowsItsLastFrame) {
  Buffer(Cities(), {}, 2);
  const uint32_t cursors = Alloc(17 * 68);
  vm::SetShared32(vm::kProgressCursors, cursors);
  for (int routine : {74, 81}) {
    RecordVisits(routine == 74 ? 20 : 4, 1);
    visited.clear();
    vm::SetShared8(vm::kLineProgressOn, 1);
    if (routine == 74)
      Walk74(0x1000, 0, LineTagged(0));
    else
      Walk81(0x1000, LineTagged(0));
    EXPECT_EQ(visited.size(), 1u) << routine;
    EXPECT_EQ(vm::GetShared8(vm::kLineProgressOn), 0) << routine;
  }
}

// Lib 83, 130 and 133 as lib 74's procedures; lib 80 and 22 as lib 81's.
TEST_F(LineWalksTest, LibraryProceduresUnderTheWalks) {
  Buffer({{"x", "Paris"}, {"y", "item9"}, {"z", "Rome; Oslo ;Paris ; "}, {"w", "item12"}, {"v", "item10"}},
         {0, 0, 0, 0, 0x80}, 1);
  // 83: the first line whose field equals the key.
  const uint32_t key = Alloc(8);
  Put(key, {'R', 'o', 'm', 'e', '=', ' ', 'x'});
  vm::SetShared32(vm::kFindKey, key);
  vm::SetShared32(vm::kFindKeyLength, 4);
  Walk74(kLib | 83, 1, LineTagged(0));
  EXPECT_EQ(vm::GetShared32(vm::kFoundLine), 0u);  // "Rome; ..." is not "Rome"
  Put(key, {'P', 'a', 'r', 'i', 's'});
  vm::SetShared32(vm::kFindKeyLength, 5);
  Walk74(kLib | 83, 1, LineTagged(1));
  EXPECT_EQ(vm::GetShared32(vm::kFoundLine), 0u);  // no later line holds it
  Walk74(kLib | 83, 1, LineTagged(0));
  EXPECT_EQ(vm::GetShared32(vm::kFoundLine), LineTagged(0));

  // 130: the pieces of every value, trimmed, once each.
  const uint32_t table = Alloc(256);
  vm::SetShared32(vm::kScratchStart, table);
  vm::SetShared32(vm::kValueStackLimit, table + 256);
  vm::SetShared8(vm::kListSeparator, ';');
  Walk74(kLib | 130, 1, LineTagged(0));
  std::vector<std::string> strings;
  for (uint32_t p = table; vm::Read8(p) != 0; p += 1 + vm::Read8(p)) strings.push_back(Str(p + 1, vm::Read8(p)));
  EXPECT_EQ(strings, (std::vector<std::string>{"Paris", "item9", "Rome", "Oslo", "item12", "item10"}));

  // 133: the highest numbered "item": 12 over 10 over 9.
  const uint32_t prefix = Alloc(8);
  Put(prefix, {'i', 't', 'e', 'm'});
  vm::SetShared32(vm::kSuffixPrefix, prefix);
  vm::SetShared32(vm::kSuffixPrefixLength, 4);
  Walk74(kLib | 133, 1, LineTagged(0));
  EXPECT_EQ(Str(vm::GetShared32(vm::kHighestSuffix), vm::GetShared32(vm::kHighestSuffixLength)), "12");

  // 80 and 22 under lib 81: visible lines noted, every line selected.
  vm::SetShared32(vm::kFirstVisibleLine, 0);
  vm::SetShared32(vm::kMatchDistance, 10);
  Walk81(kLib | 80, LineTagged(0));
  EXPECT_EQ(vm::GetShared32(vm::kFirstVisibleLine), LineTagged(0));
  EXPECT_EQ(vm::GetShared32(vm::kMatchDistance), 9u);  // one visible line before the current one
  const uint32_t unselected = LineTagged(4);
  Walk81(kLib | 22, LineTagged(0));
  EXPECT_EQ(vm::Read8(unselected + 1) & 0x80, 0);  // lib 22 selected it
}

// Find-next with lib 90 as the line test: a value with a digit, '-', '.' or 'E' passes.
class FindNextTest : public LineWalksTest {
 protected:
  void SetUp() override {
    LineWalksTest::SetUp();
    onHook = [this](uint32_t slot) {
      if (slot == 1) hook1.push_back({at(4), at(0)});
    };
    vm::SetShared32(vm::kLineTestProcedure, kLib | 90);
    vm::SetShared32(vm::kFindField, 1);
    window_ = Alloc(864);
    vm::RegisterFile[5] = window_;
  }
  void Find(uint32_t line) {
    const uint32_t sp = vm::SP;
    push32(line);
    call(79);
    EXPECT_EQ(vm::SP, sp);
  }
  std::vector<std::pair<uint32_t, uint32_t>> hook1;  // (7, lines moved) as hook 1 found them
  uint32_t window_ = 0;
};

std::string NameOf(uint32_t line) {
  const runtime::LineField f = runtime::DecodeLineField(line, 0);
  const Bytes b = Read(f.header.data, f.header.length);
  return std::string(b.begin(), b.end());
}

TEST_F(FindNextTest, TheCurrentLinePassingAtDistanceZeroIsPassedOver) {
  Buffer({{"a", "x1"}, {"b", "no"}, {"c", "7"}, {"d", "42"}, {"e", "no"}}, {0, 0, 0x80, 0, 0}, 0);
  vm::SetShared8(vm::kLineSkipMask, 0xC0);
  vm::SetShared32(vm::kMatchDistance, 0);
  Find(vm::GetShared32(vm::kCurrentLine));
  // c is skipped; d at distance 2 passes: the gap moves 2 lines there, hook 1 hears (7, 2), tag 1.
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  EXPECT_EQ(NameOf(current), "d");
  EXPECT_EQ(vm::GetShared32(vm::kMatchDistance), 2u);
  EXPECT_EQ(vm::GetShared32(vm::kLinesMoved), 2u);
  EXPECT_EQ(hook1, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 2}}));
  EXPECT_EQ(runtime::LineTag(current), 1u);
  EXPECT_EQ(vm::GetShared8(vm::kFindFailed), 0);
  EXPECT_EQ(macshim::SysBeepCount(), 0);
}

TEST_F(FindNextTest, AMatchAtDistanceZeroCountsWithMoveToMatchAndMenuBarSevenWritesNoTag) {
  Buffer({{"a", "x1"}, {"b", "no"}}, {}, 0);
  vm::SetShared8(vm::kMoveToMatch, 1);
  vm::Write32(window_ + 76, 7);
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  const uint32_t tag = runtime::LineTag(current);
  Find(current);
  EXPECT_EQ(vm::GetShared32(vm::kCurrentLine), current);
  EXPECT_EQ(hook1, (std::vector<std::pair<uint32_t, uint32_t>>{{7, 0}}));
  EXPECT_EQ(runtime::LineTag(current), tag);
}

TEST_F(FindNextTest, NothingFoundSetsFindFailedAndBeepsOnceUnlessQuiet) {
  Buffer({{"a", "no"}, {"b", "none"}, {"c", "nil"}}, {}, 1);
  for (uint32_t quiet : {0u, 1u}) {
    vm::SetShared8(vm::kFindFailed, 0);
    vm::SetShared32(vm::kFindQuiet, quiet);
    vm::SetShared32(vm::kMatchDistance, 0);
    const int beeps = macshim::SysBeepCount();
    Find(LineTagged(0));
    EXPECT_EQ(vm::GetShared8(vm::kFindFailed), 255);
    EXPECT_EQ(macshim::SysBeepCount() - beeps, quiet ? 0 : 1);
    EXPECT_EQ(vm::GetShared32(vm::kMatchDistance), 2u);
    EXPECT_TRUE(hook1.empty());
  }
}

// Lib 80: the current line's tag is cleared, visible lines counted before it, the current line tagged 2
// or, with KeepCurrentTag, answered 1 and left alone.
TEST_F(LineWalksTest, NoteVisibleLine) {
  Buffer({{"a"}, {"b"}, {"c"}, {"d"}}, {0, 0x40, 0, 0}, 2);
  const uint32_t window = Alloc(864);
  vm::RegisterFile[5] = window;
  auto note = [&](uint32_t line) {
    push32(0), push32(line);
    call(80);
    return pop32();
  };
  vm::SetShared32(vm::kMatchDistance, 5);
  const uint32_t current = vm::GetShared32(vm::kCurrentLine);
  EXPECT_EQ(note(LineTagged(0)), 0u);
  EXPECT_EQ(vm::GetShared32(vm::kFirstVisibleLine), LineTagged(0));
  EXPECT_EQ(runtime::LineTag(current), 0u);
  EXPECT_EQ(note(LineTagged(1)), 0u);  // excluded: not counted
  EXPECT_EQ(vm::GetShared32(vm::kMatchDistance), 4u);
  EXPECT_EQ(note(current), 0u);
  EXPECT_EQ(runtime::LineTag(current), 2u);
  vm::SetShared8(vm::kKeepCurrentTag, 1);
  runtime::SetLineTag(current, 9);
  EXPECT_EQ(note(current), 1u);
  EXPECT_EQ(runtime::LineTag(current), 9u);
  EXPECT_EQ(vm::GetShared32(vm::kFirstVisibleLine), LineTagged(0));
}

}  // namespace
}  // namespace test
