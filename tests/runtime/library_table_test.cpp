// The routine table: every row's frame, the stack effect of every routine built so far, the
// placeholders of the others, and the names.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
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
  EXPECT_EQ(LibraryTable[lib::kHmsCurrentRoot].pop, 0);    // the result is written over the top word
  EXPECT_EQ(LibraryTable[lib::kCallVMRoutine].pop, -4);  // pushes the return address
  EXPECT_FALSE(LibraryTable[lib::kFetchFormulaCode].fixedFrame);  // pushes 0, 4 or 8 bytes as the code it reads says
  EXPECT_EQ(LibraryTable[lib::kPushNumberLiteral].pop, 8);
  EXPECT_EQ(LibraryTable[lib::kDecodeOperandRef].pop, 8);
}

// The object code's side of the calls back while routines run on harmless inputs: nothing runs; a hook
// removes its arguments and a procedure its frame, leaving 0 as its answer. A library routine given as
// the procedure does run.
uint32_t procedureFrameBytes = 0;
void SkipHook(uint32_t slot) { vm::SP += LibraryTest::HookArgumentBytes(slot); }
void SkipProcedure(uint32_t address) {
  if (address >= 0x7FFFFFFF)
    runtime::kMachineCalls.callVMCode(address);
  else
    vm::SP += procedureFrameBytes;
}

// Routines that walk a length or count they are given, follow a handle or take block bounds get these
// arguments (SP+0 first) in place of the scratch address: pointers still point into the scratch block,
// counts are small.
std::vector<uint32_t> HarmlessArguments(int number, uint32_t scratch) {
  switch (number) {
    case 0: return {2, scratch};                             // SkipItems: n, item
    case 4: return {scratch + 1};                            // PreviousLine reads the byte before the line
    case 18: return {2, scratch};                            // DecodeLineField: n, line
    case 28: case 29: return {4, scratch + 8};               // CloseItem, CloseLine: length, data
    case 40: return {0, 4, scratch, 4, scratch};             // mode, then length and text twice
    case 41: return {4, scratch, 4, scratch};
    case 42: return {4, scratch};                            // width, pointer
    case 43: return {0, 4, scratch, 4, scratch};
    case 74: return {0x1000, 0, scratch + 1};                // ForEachLineField: procedure, field, line
    case 78: return {scratch + 4096, scratch + 1, scratch};  // InitLineBuffer: end, first, start
    case 79: case 80: return {scratch + 1};                  // a line
    case 81: return {0x1000, scratch + 1};                   // ForEachLine: procedure, line
    case 82: case 133: return {0, scratch, 4, 0, 0};         // -, data, length
    case 83: case 85: case 88: return {scratch + 1, scratch, 4, 0, 0};  // line, data, length (85: no tested line)
    case 87: return {4, scratch};                            // AppendOutputText: length, text
    case 89: return {4, scratch, 0};                         // length, name, an empty list
    case 90: return {4, scratch};
    case 91: return {scratch, 2, scratch};                   // ForEachItem: procedure, count, line
    case 92: return {0, 4, scratch, 0};
    case 94: return {0x80000000u | 96, ',', 4, scratch};     // lib 96 as the piece procedure
    case 125: return {0};                                    // no entry
    case 130: return {0, scratch, 0, 0, 0};                  // an empty value
    case 132: return {4, scratch};                           // SplitTrailingDigits: length, text
    case 135: return {',', 1, 4, scratch};
    default: return {};
  }
}
// Routines on the value stack find its top in the upper half of the scratch block (an empty text there),
// with the scratch space below it.
bool WorksOnValueStack(int number) {
  return (number >= 56 && number <= 67) || (number >= 69 && number <= 72) || number == 134 || number == 136;
}
// The frame size of the procedure a routine calls.
uint32_t ProcedureFrameBytes(int routine) {
  switch (routine) {
    case 73: case 75: case 76: case 79: return 8;  // the line test
    case 74: return 20;                   // the line-field procedure
    case 81: return 4;                    // the line procedure
    case 91: return 16;                   // the item procedure
    default: return 0;
  }
}

// Every built routine with a fixed frame, called on harmless inputs (every argument and R0-R5 the
// address of a cleared block, so pointers point somewhere and counts and indexes are large or equal;
// counts and lengths that would run past the block are small), moves SP by exactly its pop and writes
// nothing above its result slots.
TEST_F(LibraryTableTest, EveryBuiltRoutineMovesSPByItsPop) {
  const uint32_t scratch = Alloc(4096);
  vm::SetShared32(vm::kProgressCursors, scratch);
  vm::SetShared32(vm::kFrameSize, 16);
  vm::SetShared32(vm::kScratchStart, scratch);
  // The emitters write into the block's last kilobyte; the operator stack is empty at its middle.
  vm::SetShared32(vm::kCompileArea, scratch + 3072);
  vm::SetShared32(vm::kCompileAreaSize, 1024);
  vm::SetShared32(vm::kCompileCursor, scratch + 3072);
  vm::SetShared32(vm::kOperatorStackBase, scratch + 2048);
  runtime::CallsIntoObjectCode.callVMHook = SkipHook;
  runtime::CallsIntoObjectCode.callVMCode = SkipProcedure;
  const uint32_t kCanary = 0xC0FFEE11;
  int checked = 0;
  for (const auto& row : LibraryTable) {
    if (!row.built || !row.fixedFrame) continue;
    vm::SP = StackTop();
    push32(kCanary);
    for (uint32_t i = 0; i < row.resultBytes; i += 2) push16(0);
    const std::vector<uint32_t> arguments = HarmlessArguments(row.number, scratch);
    if (!arguments.empty()) {
      ASSERT_EQ(4 * arguments.size(), row.argumentBytes) << row.name;
      for (size_t i = arguments.size(); i-- > 0;) push32(arguments[i]);
    } else {
      for (uint32_t i = 0; i < row.argumentBytes; i += 2) push16(uint16_t(i % 4 == 0 ? scratch >> 16 : scratch));
    }
    procedureFrameBytes = ProcedureFrameBytes(row.number);
    std::memset(vm::HostPtr(scratch), 0, 4096);
    for (int r = 0; r < 6; ++r) vm::RegisterFile[r] = scratch;
    vm::RegisterFile[6] = 0;  // a routine number
    if (WorksOnValueStack(row.number)) vm::RegisterFile[5] = scratch + 2048;
    if (row.number == 116) vm::RegisterFile[5] = scratch + 2048;  // PushOperator: R5 the operator stack
    if (row.number == 118) vm::RegisterFile[4] = scratch + 8;     // EmitReversedBytes: the 8 bytes below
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
  int kNotBuilt = 0;
  while (kNotBuilt < runtime::kLibraryRoutineCount && LibraryTable[kNotBuilt].built) ++kNotBuilt;
  if (kNotBuilt == runtime::kLibraryRoutineCount) GTEST_SKIP() << "every routine is built";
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
  const std::string expected = "Library routine " + std::to_string(kNotBuilt) + " " + LibraryTable[kNotBuilt].name +
                               " is not built yet";
  EXPECT_NE(lines[0].find(expected), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("unknown address"), std::string::npos) << lines[0];
}

// No placeholder is left: every row is built, and the machine calls that row's own adapter.
#define RUNTIME_ROW_HANDLER_BUILT(handler) &lib::handler
#define RUNTIME_ROW_HANDLER_LATER(handler) nullptr
TEST_F(LibraryTableTest, EveryRowHasItsHandler) {
  const vm::NativeHandler adapters[runtime::kLibraryRoutineCount] = {
#define LIBRARY(number, name, handler, state, arguments, results, pops) RUNTIME_ROW_HANDLER_##state(handler),
#define LIBRARY_VARIABLE(number, name, handler, state) RUNTIME_ROW_HANDLER_##state(handler),
#include "runtime/library.def"
  };
  for (int n = 0; n < runtime::kLibraryRoutineCount; ++n) {
    EXPECT_TRUE(LibraryTable[n].built) << n << " " << LibraryTable[n].name << " is still a placeholder";
    EXPECT_NE(adapters[n], nullptr) << n;
    EXPECT_EQ(runtime::LibHandlers[n], adapters[n]) << n << " " << LibraryTable[n].name;
    EXPECT_EQ(vm::LibHandlers[n], adapters[n]) << n << " " << LibraryTable[n].name;
  }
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
