// How the object code reaches the library and how the library calls back into the object code: CALL
// and JMP with a library target in assembled code, hook slots and procedure addresses that name
// routines, the routine table's calls, the error report, the formula error exit and the fatal report.
#include <cstdio>
#include <string>

#include "assembler/generator/instruction_macros.h"
#include "assembler/test_harness.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "support/code_builder.h"
#include "support/library_harness.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// What the stand-in routine 5 saw.
struct Seen {
  int calls = 0;
  uint32_t pc = 0;
  uint32_t sp = 0;
} seen;

void RoutineFiveStandIn() {
  ++seen.calls;
  seen.pc = vm::PC;
  seen.sp = vm::SP;
}

class ObjectCodeCallsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    seen = {};
  }

  // Assembles the source (with the machine's instruction macros) into the image's start.
  void Assemble(const std::string& source) {
    auto result = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                     {"T.MAC", "SEARCH VMOPS\nRADIX 10\n" + source}});
    ASSERT_EQ(result.errors, 0) << result.Errors();
    LoadCode(result.image);
  }
  // Runs from the image's first byte until the code returns to the 0 pushed here.
  void RunFromStart() {
    vm::PC = Image(0);
    push32(0);
    vm::HandlerLoop();
  }
};

TEST_F(ObjectCodeCallsTest, CallOfALibraryTargetRunsTheRoutineAndContinuesAfterTheOperand) {
  vm::InstallLibHandler(5, RoutineFiveStandIn);
  Assemble(
      "START: CALL ^H80000005\n"
      "AFTER: MOV #1,R1\n"
      "       RTN\n");
  const uint32_t sp = StackTop();
  vm::SP = sp;
  RunFromStart();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pc, Image(6));        // the opcode word and the 4-byte target
  EXPECT_EQ(seen.sp, sp - 4);          // only the run's own return address: CALL pushed nothing
  EXPECT_EQ(vm::RegisterFile[1], 1u);  // and the code went on after it
  EXPECT_EQ(vm::SP, sp);
}

TEST_F(ObjectCodeCallsTest, JumpToALibraryTargetReturnsToThePoppedAddress) {
  vm::InstallLibHandler(5, RoutineFiveStandIn);
  Assemble(
      "START: CALL SUB\n"
      "BACK:  MOV #2,R2\n"
      "       RTN\n"
      "SUB:   JMP ^H80000005\n"
      "       MOV #9,R2\n"  // never reached
      "       RTN\n");
  const uint32_t sp = StackTop();
  vm::SP = sp;
  RunFromStart();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.pc, Image(6));  // CALL SUB's return address, popped before the routine ran
  EXPECT_EQ(seen.sp, sp - 4);
  EXPECT_EQ(vm::RegisterFile[2], 2u);
  EXPECT_EQ(vm::SP, sp);
}

TEST_F(ObjectCodeCallsTest, HookSlotNamingARoutineRunsItNatively) {
  const uint32_t table = Alloc(4 + 65 * 864);
  vm::SetShared32(vm::kWindowRecordTable, table);
  SetHook(3, 0x80000000u | 115);  // GetWindowRecord
  vm::PC = Image(0x20);
  push32(0);   // result room
  push32(64);  // n
  runtime::CallVMHook(3);
  EXPECT_EQ(vm::PC, Image(0x20));
  EXPECT_EQ(pop32(), table + 4 + 64 * 864);
}

TEST_F(ObjectCodeCallsTest, ProcedureAddressesFromTheTopOfTheWindowNameRoutines) {
  vm::ResetNativeDispatch();  // the machine's recording handlers show what ran
  runtime::CallVMCode(0x7FFFFFFF);  // routine -1: nothing
  EXPECT_TRUE(vm::RecordedNativeCalls().empty());
  runtime::CallVMCode(0x80000000u | 115);
  ASSERT_EQ(vm::RecordedNativeCalls().size(), 1u);
  EXPECT_EQ(vm::RecordedNativeCalls()[0].number, 115);
}

TEST_F(ObjectCodeCallsTest, FormulaErrorExitSetsR5AndPCAndNothingElse) {
  vm::SetShared32(vm::kFormulaErrorHandler, Image(0x1234));
  vm::PC = Image(0x10);
  push32(0xAAAA5555);
  const uint32_t sp = vm::SP;
  runtime::FormulaErrorExit(14);
  EXPECT_EQ(vm::RegisterFile[5], 14u);
  EXPECT_EQ(vm::PC, Image(0x1234));
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(at(0), 0xAAAA5555u);
}

// A routine-table routine that stores R6 in R3 and returns; a caller that enters it through lib 86.
TEST_F(ObjectCodeCallsTest, RoutineTableRoutinesRunNestedOrAsACall) {
  CodeBuilder code;
  auto routine = code.NewLabel();
  code.Emit("MOV", Imm(2), R(6)).Call(0x80000000u | 86).Emit("MOV", Imm(5), R(2)).Emit("RTN");
  code.Bind(routine).Emit("MOV", R(6), R(3)).Emit("RTN");
  LoadCode(code.Bytes());
  SetRoutine(2, code.OffsetOf(routine));

  // Nested: R6 = the argument, PC and SP as they were afterwards.
  vm::PC = Image(0x300);
  const uint32_t sp = vm::SP;
  runtime::RunVMRoutine(2, 77);
  EXPECT_EQ(vm::RegisterFile[3], 77u);
  EXPECT_EQ(vm::PC, Image(0x300));
  EXPECT_EQ(vm::SP, sp);

  // As a call: the routine gets shared variable 117 in R6 and returns after the caller's CALL.
  vm::SetShared32(vm::kRoutineArgument, 99);
  RunFromStart();
  EXPECT_EQ(vm::RegisterFile[3], 99u);
  EXPECT_EQ(vm::RegisterFile[2], 5u);
  EXPECT_EQ(vm::SP, sp);
}

// Slot 31's routine pops code and subcode; this one keeps them in R0 and R1.
TEST_F(ObjectCodeCallsTest, ErrorReportPushesCodeAndSubcodeForSlot31) {
  CodeBuilder code;
  code.Emit("MOV", Disp(8, kSPRegister), R(0))  // code
      .Emit("MOV", Disp(4, kSPRegister), R(1))  // subcode
      .Op(vm::op::kFunctionEnd).Byte(0).Byte(8).Word(0);         // return and drop the 8 bytes
  LoadCode(code.Bytes());
  SetHook(31, 0);
  const uint32_t sp = vm::SP;
  vm::PC = Image(0x300);
  runtime::ReportVMError(9003, 19);
  EXPECT_EQ(vm::RegisterFile[0], 9003u);
  EXPECT_EQ(vm::RegisterFile[1], 19u);
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(vm::PC, Image(0x300));
}

TEST_F(ObjectCodeCallsTest, RecordingFakesStandInForTheObjectCode) {
  RecordCalls();
  const uint32_t sp = vm::SP;
  runtime::ReportVMError(7001, 3);
  runtime::CallVMCode(Image(0x50));
  runtime::RunVMRoutine(4, 6);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, ObjectCodeCall::kReportError);
  EXPECT_EQ(calls[0].first, 7001u);
  EXPECT_EQ(calls[0].second, 3u);
  EXPECT_EQ(calls[1].kind, ObjectCodeCall::kCode);
  EXPECT_EQ(calls[1].first, Image(0x50));
  EXPECT_EQ(calls[2].kind, ObjectCodeCall::kRunRoutine);
  EXPECT_EQ(vm::SP, sp);

  // The machine's error report with only the hook faked: the pushes reach the fake, which pops them.
  runtime::CallsIntoObjectCode.reportVMError = runtime::kMachineCalls.reportVMError;
  runtime::ReportVMError(9003, 19);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[3].kind, ObjectCodeCall::kHook);
  EXPECT_EQ(calls[3].first, 31u);
  EXPECT_EQ(calls[3].sp, sp - 8);
  EXPECT_EQ(vm::Read32(sp - 4), 9003u);
  EXPECT_EQ(vm::Read32(sp - 8), 19u);
  EXPECT_EQ(vm::SP, sp);
}

void FatalReportStandIn() {
  std::fprintf(stderr, "report %u %u\n", vm::Read32(vm::SP + 4), vm::Read32(vm::SP));
  vm::SP += 8;
}

TEST_F(ObjectCodeCallsTest, FatalReportRunsItsSlotThenEndsTheProcess) {
  vm::InstallLibHandler(7, FatalReportStandIn);
  SetHook(22, 0x80000000u | 7);
  EXPECT_EXIT(runtime::ReportAndExitToShell(22), ::testing::ExitedWithCode(0), "report 3004 12");
}

}  // namespace
}  // namespace test
