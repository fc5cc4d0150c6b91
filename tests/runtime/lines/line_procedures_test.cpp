// The ready-made per-line procedures through their frames: auto-completion (lib 82) with its key check,
// the nearest value (lib 85) through a comparison routine, and the output buffer (lib 87, 88).
#include <string>
#include <vector>

#include "macshim/events/Events.h"
#include "runtime/lines/data_lines.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

class LineProceduresTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    RecordCalls();
    text_ = Alloc(1024);
  }
  // A text in the arena.
  uint32_t Text(const std::string& s) {
    const uint32_t at = text_ + used_;
    Put(at, Bytes(s.begin(), s.end()));
    used_ += uint32_t(s.size()) + 1;
    return at;
  }
  // A LineFieldProcedure through its frame: line+0 data+4 length+8 +12 +16 -> answer+20.
  uint32_t Procedure(int routine, uint32_t line, const std::string& value, uint32_t at16 = 0) {
    const uint32_t data = Text(value);
    const uint32_t sp = vm::SP;
    push32(0xEEEE), push32(at16), push32(0), push32(uint32_t(value.size())), push32(data), push32(line);
    call(routine);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }
  static std::string Str(uint32_t at, uint32_t length) {
    const Bytes b = Read(at, length);
    return std::string(b.begin(), b.end());
  }
  uint32_t text_ = 0, used_ = 0;
};

TEST_F(LineProceduresTest, AutoCompletionStopsAtASecondDistinctValue) {
  vm::SetShared32(vm::kPrefixKey, Text("Par"));
  vm::SetShared32(vm::kPrefixKeyLength, 3);
  struct Step {
    std::string value;
    uint32_t answer;
  } steps[] = {{"Rome", 0}, {"Pa", 0}, {"Paris", 0}, {"Paris", 0}, {"Parma", 0xFFFFFFFF}};
  for (const Step& s : steps) EXPECT_EQ(Procedure(82, 0, s.value), s.answer) << s.value;
  EXPECT_EQ(vm::GetShared32(vm::kRememberedValue), 0u);  // forgotten
  EXPECT_EQ(vm::GetShared32(vm::kRememberedValueLength), 0u);
}

// With the filter on, the object code's procedure maps the value before the prefix test; the value
// remembered is the one the line holds.
TEST_F(LineProceduresTest, AutoCompletionThroughTheKeyFilter) {
  vm::SetShared32(vm::kPrefixKey, Text("PAR"));
  vm::SetShared32(vm::kPrefixKeyLength, 3);
  vm::SetShared32(vm::kKeyFilterOn, 1);
  vm::SetShared32(vm::kKeyFilterProcedure, 0x1230);
  const uint32_t upper = Text("PARIS");
  onCode = [&](uint32_t) {
    vm::Write32(vm::SP + 8, upper);
    vm::Write32(vm::SP + 12, 5);
    vm::SP += 8;
  };
  EXPECT_EQ(Procedure(82, 0, "paris"), 0u);
  EXPECT_EQ(Str(vm::GetShared32(vm::kRememberedValue), vm::GetShared32(vm::kRememberedValueLength)), "paris");
}

// Every 64th call looks at the key events: a waiting character forgets the value and stops the walk.
TEST_F(LineProceduresTest, AKeyWaitingStopsAutoCompletion) {
  vm::SetShared32(vm::kPrefixKey, Text("P"));
  vm::SetShared32(vm::kPrefixKeyLength, 1);
  for (int i = 1; i < 64; ++i) ASSERT_EQ(Procedure(82, 0, "Paris"), 0u) << i;
  ASSERT_EQ(PostEvent(keyDown, 'x'), noErr);
  EXPECT_EQ(Procedure(82, 0, "Paris"), 0xFFFFFFFFu);
  EXPECT_EQ(vm::GetShared32(vm::kRememberedValue), 0u);
  EventRecord event;
  EXPECT_TRUE(EventAvail(keyDownMask, &event));  // the key stays queued for the application
}

// Lib 85 keeps the largest value not above the key, by the object code's comparison routine (here a
// byte compare leaving -1/0/1 in a word at ConditionPtr, its ring slot as the result).
TEST_F(LineProceduresTest, NearestValueKeepsTheLargestNotAboveTheKey) {
  const uint32_t area = Alloc(256);
  const uint32_t selected = area + 1, unselected = area + 64;
  Put(selected, EncodeLine(0x00, 0, {"x"}));
  Put(unselected, EncodeLine(0x80, 0, {"x"}));
  vm::SetShared32(vm::kFindKey, Text("m"));
  vm::SetShared32(vm::kFindKeyLength, 1);
  vm::SetShared32(vm::kNearestCompareRoutine, 4);
  std::vector<uint32_t> arguments;
  onRoutine = [&](uint32_t routine, uint32_t argument) {
    EXPECT_EQ(routine, 4u);
    arguments.push_back(argument);
    EXPECT_EQ(at(0), 0u);  // mode 0
    const std::string a = Str(at(16), at(12)), b = Str(at(8), at(4));
    vm::ConditionCell = a < b ? -1 : a > b ? 1 : 0;
    vm::ConditionPtr = vm::CellAddress(&vm::ConditionCell);
    vm::ConditionWidth = vm::kWidthLong;
    vm::Write16(vm::SP + 20, vm::SaveCondition());
    vm::SP += 20;
  };
  struct Step {
    std::string value;
    uint32_t tested;
    std::string kept;
  } steps[] = {{"c", selected, "c"}, {"q", selected, "c"}, {"k", unselected, "c"},
               {"h", selected, "h"}, {"d", selected, "h"}, {"m", selected, "m"},
               {"z", 0, "m"},        {"a", 0x7FFF0000, "m"}};
  for (const Step& s : steps) {
    EXPECT_EQ(Procedure(85, 0x4444, s.value, s.tested), 0u);
    EXPECT_EQ(Str(vm::GetShared32(vm::kNearestValue), vm::GetShared32(vm::kNearestValueLength)), s.kept) << s.value;
  }
  EXPECT_EQ(vm::GetShared32(vm::kFoundLine), 0x4444u);
  EXPECT_EQ(arguments, std::vector<uint32_t>(arguments.size(), 3u));
}

TEST_F(LineProceduresTest, OutputAppendsWhatFitsAndNothingPastTheEnd) {
  const uint32_t buffer = Alloc(16);
  vm::SetShared32(vm::kOutputCursor, buffer);
  vm::SetShared32(vm::kOutputEnd, buffer + 4);
  const uint32_t text = Text("0123456789");
  auto append = [&](uint32_t length) {
    const uint32_t sp = vm::SP;
    push32(text), push32(length);
    call(87);
    EXPECT_EQ(vm::SP, sp);
  };
  append(10);
  EXPECT_EQ(Str(buffer, 5), std::string("0123\0", 5));
  EXPECT_EQ(vm::GetShared32(vm::kOutputCursor), buffer + 4);
  append(3);
  EXPECT_EQ(vm::GetShared32(vm::kOutputCursor), buffer + 4);
  vm::SetShared32(vm::kOutputCursor, buffer + 9);  // past the end: no room, no wrap
  append(3);
  EXPECT_EQ(vm::GetShared32(vm::kOutputCursor), buffer + 9);
  EXPECT_EQ(vm::Read8(buffer + 9), 0);
}

// Lib 88: a line whose value names the field gets that field formatted and appended, after the separator
// unless it is the buffer's first text.
TEST_F(LineProceduresTest, NamedFieldTextWithItsSeparatorRule) {
  const uint32_t area = Alloc(256);
  const uint32_t line = area + 1;
  Put(line, EncodeLine(0, 0, {"city", "Paris"}));
  vm::Write32(Image(FakeImage::kNameRecord), Text("city"));
  vm::Write32(Image(FakeImage::kNameRecord) + 4, 4);
  vm::Write32(Image(FakeImage::kSeparatorRecord), Text(", "));
  vm::Write32(Image(FakeImage::kSeparatorRecord) + 4, 2);
  SetHook(16, FakeImage::kNameRecord);
  SetHook(17, FakeImage::kSeparatorRecord);
  vm::SetShared32(vm::kOutputField, 1);
  vm::SetShared32(vm::kFormatRoutine, 9);
  vm::SetShared32(vm::kFormatArgument1, 11);
  vm::SetShared32(vm::kFormatArgument2, 22);
  vm::SetShared32(vm::kOutputMarkCount, 2);
  vm::SetShared32(vm::kOutputMarkValue, 77);
  const uint32_t formatted = Text("<Paris>");
  onRoutine = [&](uint32_t routine, uint32_t argument) {
    EXPECT_EQ(routine, 9u);
    EXPECT_EQ(argument, 2u);
    EXPECT_EQ(at(0), 22u);
    EXPECT_EQ(at(4), 11u);
    EXPECT_EQ(Str(at(16), at(12)), "Paris");
    vm::Write32(vm::SP + 20, formatted);
    vm::Write32(vm::SP + 24, 7);
    vm::SP += 20;
  };
  const uint32_t buffer = Alloc(64);
  vm::SetShared32(vm::kOutputStart, buffer);
  vm::SetShared32(vm::kOutputCursor, buffer);
  vm::SetShared32(vm::kOutputEnd, buffer + 64);
  EXPECT_EQ(Procedure(88, line, "city"), 0u);
  EXPECT_EQ(Procedure(88, line, "town"), 0u);  // another name: nothing
  EXPECT_EQ(Procedure(88, line, "city"), 0u);
  EXPECT_EQ(Str(buffer, vm::GetShared32(vm::kOutputCursor) - buffer), "<Paris>, <Paris>");
  EXPECT_EQ(vm::GetShared32(vm::kOutputFieldCount), 2u);
  EXPECT_EQ(vm::GetShared32(vm::kOutputMark), 77u);
  // A buffer that already held text before the first field gets the separator first.
  vm::SetShared32(vm::kOutputFieldCount, 0);
  vm::SetShared32(vm::kOutputStart, buffer);
  EXPECT_EQ(Procedure(88, line, "city"), 0u);
  EXPECT_EQ(Str(buffer, vm::GetShared32(vm::kOutputCursor) - buffer), "<Paris>, <Paris>, <Paris>");
}

}  // namespace
}  // namespace test
