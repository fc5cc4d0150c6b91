// Calls from native code into the object code.
#include <vector>

#include "machine_fixture.h"
#include "vm/interpreter.h"
#include "vm/native_dispatch.h"
#include "vm/nested_runs.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace test {
namespace {

using namespace vm;

// Places the hook table in the data area that MachineTest::SetUp has just zeroed, so the base
// set-up must run first. A slot that a test leaves unset holds 0, which stands for the image's
// first byte and not for an empty hook.
class NestedRunTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetNativeDispatch();
    hooks_ = Data(0x3000);
    SetShared32(kVMHookTableAddress, hooks_);
  }
  void TearDown() override {
    ResetNativeDispatch();
    MachineTest::TearDown();
  }
  void SetHook(uint32_t slot, uint32_t value) { Write32(hooks_ + 4 * slot, value); }
  uint32_t hooks_ = 0;
};

// CallVMCode takes high values such as 0xFFFF0009 as library numbers, so code and data must lie
// below 0x7FFF0000 to be told apart from them.
TEST_F(NestedRunTest, ImageLiesWhereAddressesAreCodeNotLibraryNumbers) {
  CodeBuilder code;
  code.Emit("RTN");
  code.Load();
  EXPECT_LT(ObjectCodeStart, 0x7FFF0000u);
  EXPECT_LT(Data(kDataAreaSize - 1), 0x7FFF0000u);
}

// The top bit marks a library number, here 7. No object code runs, so PC and SP must stay as they
// were.
TEST_F(NestedRunTest, HookNamingALibraryRoutineRunsItWithNothingPushed) {
  SetHook(3, 0x80000000u | 7);
  PC = 0x1234;
  const uint32_t sp = SP;
  CallVMHook(3);
  ASSERT_EQ(RecordedNativeCalls().size(), 1u);
  EXPECT_EQ(RecordedNativeCalls()[0].number, 7);
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(PC, 0x1234u);
  // A number past the library table runs nothing.
  SetHook(3, 0x80000000u | 200);
  CallVMHook(3);
  EXPECT_EQ(RecordedNativeCalls().size(), 1u);
}

TEST_F(NestedRunTest, HookZeroRunsTheImagesFirstByte) {
  CodeBuilder code;
  code.Emit("INC", R(1)).Emit("RTN");
  code.Load();
  SetHook(0, 0);
  PC = 0x5678;
  const uint32_t sp = SP;
  CallVMHook(0);
  EXPECT_EQ(RegisterFile[1], 1u);
  EXPECT_EQ(PC, 0x5678u);
  EXPECT_EQ(SP, sp);
}

TEST_F(NestedRunTest, HookedRoutinePopsItsArgumentsAndLeavesItsResult) {
  // The routine adds its two arguments into the reserved result slot and pops the arguments.
  CodeBuilder code;
  // With the return address at SP+0, the 12 pushed last is at 4, the 30 at 8 and the result room
  // at 12.
  code.Emit("MOV", Disp(4, kSPRegister), R(0))
      .Emit("ADD", Disp(8, kSPRegister), R(0))
      .Emit("MOV", R(0), Disp(12, kSPRegister))
      .Op(vm::op::kFunctionEnd).Byte(0).Byte(8).Word(0);  // return and drop 8 bytes of arguments
  code.Load();
  SetHook(11, 0);
  const uint32_t sp = SP;
  Push32(0);   // result room
  Push32(30);  // first argument
  Push32(12);
  CallVMHook(11);
  // The return address and 8 argument bytes are gone, so SP stands on the 4-byte result: 12 pushed
  // - 8 popped = 4 below the start.
  EXPECT_EQ(SP, sp - 4);
  EXPECT_EQ(Pop32(), 42u);
}

int gDepth;
void TrapThatCallsAHook() {
  ++gDepth;
  if (gDepth < 3) CallVMHook(1);
}

TEST_F(NestedRunTest, NestedRunsEachEndOnTheirOwnSentinel) {
  // Hook 1 calls a trap whose handler calls hook 1 again: three levels deep, each restoring its PC.
  InstallTrapHandler(50, TrapThatCallsAHook);
  CodeBuilder code;
  // R2 counts on the way down and R3 on the way back. R3 reaches 3 only if an inner RTN ends just
  // its own run and each outer run resumes after the trap.
  code.Emit("INC", R(2)).Emit("os%function").Word(50).Emit("INC", R(3)).Emit("RTN");
  code.Load();
  SetHook(1, 0);
  gDepth = 0;
  PC = 0x9999;
  const uint32_t sp = SP;
  CallVMHook(1);
  EXPECT_EQ(gDepth, 3);
  EXPECT_EQ(RegisterFile[2], 3u);
  EXPECT_EQ(RegisterFile[3], 3u);
  EXPECT_EQ(PC, 0x9999u);
  EXPECT_EQ(SP, sp);
}

TEST_F(NestedRunTest, AStaleFlagDoesNotAbandonAHookedRoutine) {
  CodeBuilder code;
  code.Emit("PUSH", R(1)).Emit("ADD16", R(1), R(2)).Emit("POP", R(1)).Emit("INC", R(3)).Emit("RTN");
  code.Load();
  SetHook(2, 0);
  RegisterFile[1] = 5;
  // The call must clear this leftover value before the run starts, or the ADD16 could be abandoned
  // and R2 would not become 5.
  BadAddressFlag = 1;
  const uint32_t sp = SP;
  CallVMHook(2);
  EXPECT_EQ(RegisterFile[2], 5u);  // ADD16 is one the fast loop tests: it ran
  EXPECT_EQ(RegisterFile[3], 1u);
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(BadAddressFlag, 0);
}

TEST_F(NestedRunTest, HookBeforeTheTableExistsRunsNothing) {
  SetShared32(kVMHookTableAddress, 0);
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  const uint32_t sp = SP;
  CallVMHook(39);
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(win::RecordedDebugOutput().size(), 1u);
  // EXPECT checks carry on after a failure, so recording is switched off for later tests either
  // way.
  win::RecordDebugOutput(false);
  win::ClearRecordedDebugOutput();
}

TEST_F(NestedRunTest, CallVMCodeRunsProceduresAndLibraryRoutines) {
  CodeBuilder code;
  code.Emit("INC", R(4)).Emit("RTN");
  code.Load();
  PC = 0x4444;
  const uint32_t sp = SP;
  BadAddressFlag = 1;
  CallVMCode(ObjectCodeStart);
  EXPECT_EQ(RegisterFile[4], 1u);  // the flag was cleared first, so INC ran
  EXPECT_EQ(BadAddressFlag, 0);
  EXPECT_EQ(PC, 0x4444u);
  EXPECT_EQ(SP, sp);

  CallVMCode(0);           // nothing, and nothing pushed
  // The low 16 bits are read as a signed number: 0xFFFF gives -1, and 0xFFFF0009 below gives 9.
  CallVMCode(0x7FFFFFFF);  // library number -1: nothing
  EXPECT_EQ(SP, sp);
  EXPECT_TRUE(RecordedNativeCalls().empty());
  CallVMCode(0xFFFF0009);
  ASSERT_EQ(RecordedNativeCalls().size(), 1u);
  EXPECT_EQ(RecordedNativeCalls()[0].number, 9);

  RunVMProc(0);
  CallVMProc(0);
  EXPECT_EQ(SP, sp);
  CallVMProc(ObjectCodeStart);
  EXPECT_EQ(RegisterFile[4], 2u);
  EXPECT_EQ(PC, 0x4444u);
  EXPECT_EQ(SP, sp);
}

void Nothing() {}

// The last trap number is 867. An index outside its table or a null handler is refused with false.
TEST_F(NestedRunTest, InstallersKeepToTheirTables) {
  EXPECT_TRUE(InstallTrapHandler(867, Nothing));
  EXPECT_FALSE(InstallTrapHandler(868, Nothing));
  EXPECT_FALSE(InstallCallbackHandler(166, Nothing));
  EXPECT_TRUE(InstallStylerCallHandler(280, Nothing));
  EXPECT_FALSE(InstallLibHandler(138, Nothing));
  EXPECT_FALSE(InstallLibHandler(-1, Nothing));
  EXPECT_FALSE(InstallLibHandler(3, nullptr));
  NativeHandler table[4] = {nullptr, Nothing, nullptr, Nothing};
  InstallCallbackHandlers(table, nullptr, 4);
  EXPECT_EQ(CallbackDispatch[1], Nothing);
  EXPECT_NE(CallbackDispatch[2], nullptr);  // null entries keep the recording handler
  CodeBuilder code;
  // Callback 2 still has its recording handler while callback 3 runs Nothing, so exactly one
  // record, number 2, is left.
  code.Emit("callback").Word(2).Emit("callback").Word(3).Emit("RTN");
  Run(code);
  ASSERT_EQ(RecordedNativeCalls().size(), 1u);
  EXPECT_EQ(RecordedNativeCalls()[0].number, 2);
}

}  // namespace
}  // namespace test
