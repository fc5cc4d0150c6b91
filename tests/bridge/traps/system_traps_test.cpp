// The system traps on the VM stack: Delay on the virtual clock, the Gestalt table, the Process Manager's
// one process, the application's name at SP+0, MemError, the debugger entries that stop nothing, the
// traps that only report (SystemTask) or do nothing (StringToNum, Secs2Date); ExitToShell from inside a
// nested run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/gestalt/Gestalt.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/LowMem.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/processes/Processes.h"
#include "support/code_builder.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/nested_runs.h"
#include "win/debug_output.h"

namespace {

// Calls each handler straight from bridge::TrapHandlers with a frame laid by hand on a static
// stack, then checks SP, the result slot and the records the trap was pointed at. SetUp resets the
// machine and the shim and leaves SP at top, the level the pops are measured against. StatusTrap
// carries the whole frame for traps with a 16-bit status; the others push their own. The death
// test alone runs built object code through the interpreter, because it needs one run nested in
// another.
enum : int {
  kSystemTask = 468, kDelay = 470, kStringToNum = 504, kSecs2Date = 511, kDebugger = 512, kDebugStr = 513,
  kGestalt = 517, kGetCurrentProcess = 518, kGetProcessInformation = 519, kGetFrontProcess = 520,
  kSameProcess = 521, kMemError = 547, kLMGetCurApName = 786,
};

alignas(16) uint8_t stack[1024];
// Records the traps fill: static, so the object code's 32-bit window holds them.
UInt32 finalTicks;
SInt32 response;
ProcessSerialNumber current, front;
const ProcessSerialNumber kCurrent{0, kCurrentProcess};
const ProcessSerialNumber kSystem{0, kSystemProcess};
Boolean same;
ProcessInfoRec info;
Str31 processName;
SInt32 number;
DateTimeRec date;

class SystemTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetOSUtils();
    macshim::ResetLowMem();
    macshim::ResetDialogs();
    macshim::SetAlertEcho(false);
    bridge::ResetBridge();
    std::memset(stack, 0xCC, sizeof stack);
    // The 64 bytes left above top stand for the caller's own stack, so a handler that pops or
    // reads too far still lands inside the array.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    macshim::ResetDialogs();
    macshim::ResetOSUtils();
    macshim::ResetLowMem();
    bridge::ResetBridge();
  }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }
  static uint32_t At(const void* record) { return GuestAddress(record); }

  // A trap with a 16-bit status result: reserves the slot, pushes the 4-byte arguments, runs, checks the
  // pop and returns the status.
  OSErr StatusTrap(int trap, std::initializer_list<uint32_t> arguments) {
    // The result slot goes in before the arguments, so it lies above them. For Gestalt SP goes to
    // top - 2, then top - 10 after two pushes, and the trap's pop of 8 brings it back to the slot.
    // The 0xA5A5 filler reads as -23131, which is none of the statuses expected here, so a status
    // that was never written shows up.
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    for (uint32_t argument : arguments) vm::Push32(argument);
    Run(trap);
    EXPECT_EQ(vm::SP, top - 2) << "trap " << trap << " pops its arguments";
    const OSErr status = OSErr(vm::Read16(vm::SP));
    vm::SP += 2;
    return status;
  }

  uint32_t top = 0;
};

TEST_F(SystemTraps, DelayAdvancesTheVirtualClockAndReturnsTheFinalTicks) {
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(1000);
  vm::Push32(30);
  vm::Push32(At(&finalTicks));
  Run(kDelay);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(TickCount(), 1030u);
  EXPECT_EQ(finalTicks, 1030u);
}

TEST_F(SystemTraps, GestaltAnswersKnownSelectorsAndRefusesOthers) {
  const struct {
    OSType selector;
    SInt32 answer;
  } known[] = {{gestaltSystemVersion, 0x0922}, {gestaltAppearanceAttr, 1}, {gestaltFSAttr, 2}, {gestaltOSAttr, 8}};
  for (const auto& c : known) {
    // Preset before each call, so that the answer to the previous selector cannot pass for this
    // one's.
    response = -1;
    EXPECT_EQ(StatusTrap(kGestalt, {c.selector, At(&response)}), noErr);
    EXPECT_EQ(response, c.answer);
  }
  for (OSType unknown : {FourCharCode("qtim"), FourCharCode("SYSV"), OSType(0)}) {
    response = 12345;
    EXPECT_EQ(StatusTrap(kGestalt, {unknown, At(&response)}), gestaltUndefSelectorErr);
    EXPECT_EQ(response, 12345) << "the response is left alone";
  }
}

TEST_F(SystemTraps, CurrentAndFrontProcessAreTheSameProcess) {
  ASSERT_EQ(StatusTrap(kGetCurrentProcess, {At(&current)}), noErr);
  ASSERT_EQ(StatusTrap(kGetFrontProcess, {At(&front)}), noErr);
  same = false;
  EXPECT_EQ(StatusTrap(kSameProcess, {At(&current), At(&front), At(&same)}), noErr);
  EXPECT_TRUE(same);
  // Cleared again, or the true left by the call above would satisfy the next check even if the
  // trap wrote nothing.
  same = false;
  EXPECT_EQ(StatusTrap(kSameProcess, {At(&kCurrent), At(&current), At(&same)}), noErr);
  EXPECT_TRUE(same) << "kCurrentProcess names the current process";
  EXPECT_EQ(StatusTrap(kSameProcess, {At(&current), At(&kSystem), At(&same)}), procNotFound);
}

TEST_F(SystemTraps, GetProcessInformationDescribesTheRunningProgram) {
  // The literal is split because D is a hex digit: joined, the escape would take it in as part of
  // the length byte. The comparison below covers 9 bytes, the length byte and 8 characters.
  static const unsigned char name[] = "\x08" "Dorvatix";
  LMSetCurApName(name);
  ASSERT_EQ(StatusTrap(kGetCurrentProcess, {At(&current)}), noErr);
  std::memset(&info, 0, sizeof info);
  // The caller states the record's size before the call; the trap refuses one that is a single
  // byte short, as the last check shows.
  info.processInfoLength = sizeof info;
  info.processName = processName;
  EXPECT_EQ(StatusTrap(kGetProcessInformation, {At(&kCurrent), At(&info)}), noErr);
  EXPECT_EQ(std::memcmp(processName, name, 9), 0);
  EXPECT_EQ(+info.processNumber.lowLongOfPSN, +current.lowLongOfPSN);
  EXPECT_EQ(+info.processType, FourCharCode("APPL"));
  info.processInfoLength = sizeof info - 1;
  EXPECT_EQ(StatusTrap(kGetProcessInformation, {At(&current), At(&info)}), paramErr) << "too short a record";
}

TEST_F(SystemTraps, CurApNameAddressIsTheResultAtSPAndNothingIsPopped) {
  vm::SP -= 4;
  vm::Write32(vm::SP, 0xA5A5A5A5);
  Run(kLMGetCurApName);
  EXPECT_EQ(vm::SP, top - 4);
  const StringPtr name = HostPointer<unsigned char>(vm::Read32(vm::SP));
  EXPECT_EQ(name, LMGetCurApName());
  EXPECT_GT(name[0], 0) << "the program file's name";
}

TEST_F(SystemTraps, MemErrorIsTheLastMemoryStatus) {
  EXPECT_EQ(NewHandle(-1), nullptr);
  const OSErr failed = MemError();
  ASSERT_NE(failed, noErr);
  // The reserved slot still holds 0xCCCC from SetUp's fill, and no memory call may come between
  // the failed NewHandle and the trap, since it could replace the status being compared.
  vm::SP -= 2;
  Run(kMemError);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(OSErr(vm::Read16(vm::SP)), failed);
}

TEST_F(SystemTraps, DebuggerEntriesWriteToTheDebugOutputAndStopNothing) {
  static const unsigned char message[] = "\x05" "hello";
  win::RecordDebugOutput(true);
  Run(kDebugger);
  vm::Push32(At(message));
  Run(kDebugStr);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(vm::StopDepth, 0);
  EXPECT_EQ(win::RecordedDebugOutput(), (std::vector<std::string>{"Debugger\r\n", "hello\r\n"}));
}

TEST_F(SystemTraps, SystemTaskReportsOnEveryCallAndLeavesTheStack) {
  for (int call = 0; call < 2; ++call) {
    // Each pass must find exactly one alert, so the first pass's alert is dropped here; without
    // this the second would count two.
    macshim::ClearRecordedAlerts();
    Run(kSystemTask);
    ASSERT_EQ(macshim::RecordedAlerts().size(), 1u);
    EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "SystemTask");
    EXPECT_EQ(vm::SP, top);
  }
}

TEST_F(SystemTraps, StringToNumAndSecs2DateLeaveTheirArgumentsAndWriteNothing) {
  static const unsigned char text[] = "\x02" "42";
  number = -7;
  vm::Push32(At(text));
  vm::Push32(At(&number));
  Run(kStringToNum);
  // A no-op pops nothing, so the two 4-byte arguments stay at top - 8. The next call pushes two
  // more below them, which is why SP is expected at top - 16 later on.
  EXPECT_EQ(vm::SP, top - 8);
  EXPECT_EQ(number, -7);
  std::memset(&date, 0xEE, sizeof date);
  vm::Push32(3786825600u);
  vm::Push32(At(&date));
  Run(kSecs2Date);
  EXPECT_EQ(vm::SP, top - 16);
  EXPECT_EQ(+date.year, SInt16(0xEEEE));
}

// Trap 50 stands in for a Toolbox call that runs object code before it returns (a dialog's user item):
// its nested run calls ExitToShell. Nothing after that may run, neither the rest of the nested procedure
// nor the native caller nor the outer run.
uint32_t nestedProcedure;
void RunNestedProcedure() {
  vm::CallVMCode(nestedProcedure);
  // Reached only if ExitToShell came back to the native caller. Code 3 marks that, and code 4
  // marks an outer run that finished, so a failing test tells which level went on.
  std::_Exit(3);
}

// The outer code calls trap 50, whose handler starts the nested code, which calls trap 1. The 0
// pushed as return address would end the outer loop at its RTN. EXPECT_EXIT runs the block in a
// child process, so the exit and the machine set up there don't touch the test run itself.
TEST(SystemTrapsDeathTest, ExitToShellEndsTheProcessWithCodeZeroFromANestedRun) {
  EXPECT_EXIT(
      {
        vm::ResetMachine();
        bridge::InstallTrapHandlers();
        vm::InstallTrapHandler(50, RunNestedProcedure);
        test::CodeBuilder code;
        test::CodeBuilder::Label nested = code.NewLabel();
        code.Emit("os%function").Word(50).Emit("INC", test::R(1)).Emit("RTN");
        code.Bind(nested).Emit("os%function").Word(1).Emit("INC", test::R(2)).Emit("RTN");
        nestedProcedure = code.Load() + code.OffsetOf(nested);
        vm::SP = GuestAddress(stack + sizeof stack - 64);
        vm::Push32(0);
        vm::HandlerLoop();
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
