// The routine table: every row's frame, the stack effect of every routine built so far, the
// placeholders of the others, and the names.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

using runtime::LibraryTable;

// Offsets the table's rows imply, checked where the routines' callers rely on them.
static_assert(lib::frames::StepLines::ResultOffset(0) == 12 && lib::frames::StepLines::ResultOffset(2) == 20);
static_assert(lib::frames::CompareCollated::ResultOffset(0) == 20 && lib::frames::CompareCollated::kResultBytes == 2);
static_assert(lib::frames::GetListResource::ArgumentOffset(1) == 4 && lib::frames::GetListResource::ResultOffset(0) == 8);
static_assert(lib::frames::ScaleWindowPoint::ArgumentOffset(1) == 2 && lib::frames::ScaleWindowPoint::ResultOffset(1) == 6);
static_assert(lib::frames::HmsCurrentRoot::ResultOffset(0) == 0 && lib::frames::HmsCurrentRoot::kPop == 0);

class LibraryTableTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    win::RecordDebugOutput(true);
    win::ClearRecordedDebugOutput();
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    LibraryTest::TearDown();
  }
};

TEST_F(LibraryTableTest, StackEffectsThatCallersCountOn) {
  EXPECT_EQ(LibraryTable[9].pop, 0);    // the result is written over the top word
  EXPECT_EQ(LibraryTable[86].pop, -4);  // pushes the return address
  EXPECT_FALSE(LibraryTable[69].fixedFrame);  // pushes 0, 4 or 8 bytes as the code it reads says
  EXPECT_EQ(LibraryTable[63].pop, 8);
  EXPECT_EQ(LibraryTable[67].pop, 8);
}

// Routines that walk a length or count they are given, or follow a handle, get these arguments (SP+0
// first) in place of the scratch address: pointers still point into the scratch block, counts are small.
std::vector<uint32_t> HarmlessArguments(int number, uint32_t scratch) {
  switch (number) {
    case 40: return {0, 4, scratch, 4, scratch};  // mode, then length and text twice
    case 41: return {4, scratch, 4, scratch};
    case 42: return {4, scratch};                 // width, pointer
    case 43: return {0, 4, scratch, 4, scratch};
    case 89: return {4, scratch, 0};              // length, name, an empty list
    case 90: return {4, scratch};
    case 92: return {0, 4, scratch, 0};
    case 94: return {0x80000000u | 96, ',', 4, scratch};  // lib 96 as the piece procedure
    case 125: return {0};                         // no entry
    case 135: return {',', 1, 4, scratch};
    default: return {};
  }
}

// Every built routine with a fixed frame, called on harmless inputs (every argument and R0-R5 the
// address of a cleared block, so pointers point somewhere and counts and indexes are large or equal),
// moves SP by exactly its pop and writes nothing above its result slots.
TEST_F(LibraryTableTest, EveryBuiltRoutineMovesSPByItsPop) {
  const uint32_t scratch = Alloc(4096);
  vm::SetShared32(vm::kProgressCursors, scratch);
  const uint32_t kCanary = 0xC0FFEE11;
  int checked = 0;
  for (const auto& row : LibraryTable) {
    if (!row.built || !row.fixedFrame) continue;
    vm::SP = StackTop();
    push32(kCanary);
    for (uint32_t i = 0; i < row.resultBytes; i += 2) push16(0);
    const std::vector<uint32_t> arguments = HarmlessArguments(row.number, scratch);
    if (!arguments.empty()) {
      EXPECT_EQ(4 * arguments.size(), row.argumentBytes) << row.name;
      for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) push32(*a);
    } else {
      for (uint32_t i = 0; i < row.argumentBytes; i += 2) push16(uint16_t(i % 4 == 0 ? scratch >> 16 : scratch));
    }
    for (int r = 0; r < 6; ++r) vm::RegisterFile[r] = scratch;
    vm::RegisterFile[6] = 0;  // a routine number
    vm::PC = Image(0);
    const uint32_t entry = vm::SP;
    call(row.number);
    EXPECT_EQ(int64_t(vm::SP), int64_t(entry) + row.pop) << row.number << " " << row.name;
    EXPECT_EQ(vm::Read32(entry + row.argumentBytes + row.resultBytes), kCanary) << row.name;
    ++checked;
  }
  EXPECT_GE(checked, 15);
}

TEST_F(LibraryTableTest, PlaceholderTracesItsNameOnceAndLeavesTheMachineAlone) {
  const int kNotBuilt = 5;
  ASSERT_FALSE(LibraryTable[kNotBuilt].built);
  for (int r = 0; r < 7; ++r) vm::RegisterFile[r] = 100 + r;
  vm::PC = Image(0x40);
  const uint32_t sp = vm::SP;
  call(kNotBuilt);
  call(kNotBuilt);
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(vm::PC, Image(0x40));
  for (int r = 0; r < 7; ++r) EXPECT_EQ(vm::RegisterFile[r], uint32_t(100 + r));
  const auto& lines = win::RecordedDebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Library routine 5 StepLines is not built yet"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("unknown address"), std::string::npos) << lines[0];
}

TEST_F(LibraryTableTest, NamesByNumber) {
  EXPECT_STREQ(runtime::FindLibraryRoutineName(0), "SkipItems");
  EXPECT_STREQ(runtime::FindLibraryRoutineName(13), "hmscontent");
  EXPECT_STREQ(runtime::FindLibraryRoutineName(137), "MungeCountedString");
  EXPECT_EQ(runtime::FindLibraryRoutineName(138), nullptr);
  EXPECT_EQ(runtime::FindLibraryRoutineName(-1), nullptr);
  for (int n = 0; n < runtime::kLibraryRoutineCount; ++n)
    for (int m = n + 1; m < runtime::kLibraryRoutineCount; ++m)
      EXPECT_STRNE(runtime::LibraryNames[n], runtime::LibraryNames[m]);
}

TEST_F(LibraryTableTest, InstallFillsTheMachinesTable) {
  for (int n = 0; n < runtime::kLibraryRoutineCount; ++n) EXPECT_EQ(vm::LibHandlers[n], runtime::LibHandlers[n]);
}

}  // namespace
}  // namespace test
