#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>

#include "host/debugger/symbol_test_support.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "support/code_builder.h"
#include "support/layers.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/run_guard.h"

using namespace host;
using test::CodeBuilder;
using test::Imm;
using test::Ind;
using test::R;

using test::SetMap;

namespace {

std::string WatchLine(int slot) {
  FormatWatchLine(slot);
  return TypeLine.text;
}

void SetWatch(int slot, uint8_t type, uint8_t reg, uint32_t address, const char* text) {
  WatchSlots[slot].type = type;
  WatchSlots[slot].reg = reg;
  WatchSlots[slot].address = address;
  std::snprintf(WatchSlots[slot].text, kWatchTextSize, "%s", text);
}

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    std::memset(test::ImageArea(), 0, 1 << 16);
    std::memset(test::DataArea(), 0, 1 << 16);
    vm::SP = Data(test::kDataAreaSize - 4096);
  }
  void TearDown() override {
    test::ResetLayers();
  }
  static uint32_t Data(uint32_t offset = 0) { return vm::HostAddress(test::DataArea()) + offset; }

  // A counted loop, a call and a stop:
  //   00 MOV #3,R1        08 MOV #0,R0       10 loop: INC R0      14 SOB R1,loop
  //   1A CALL SUB         20 MOV R0,0x100    28 DEBUGGER          2A NOP
  //   2C RTN              2E SUB: ADD #10,R0 36 RTN
  // It ends by returning to the 0 pushed under it.
  uint32_t LoadProgram() {
    CodeBuilder code;
    auto loop = code.NewLabel(), sub = code.NewLabel();
    code.Emit("MOV", Imm(3), R(1)).Emit("MOV", Imm(0), R(0));
    code.Bind(loop).Emit("INC", R(0)).Sob(R(1), loop);
    code.CallLabel(sub).Emit("MOV", R(0), test::Abs(0x100)).Emit("DEBUGGER").Emit("NOP").Emit("RTN");
    code.Bind(sub).Emit("ADD", Imm(0x10), R(0)).Emit("RTN");
    EXPECT_EQ(code.OffsetOf(sub), 0x2Eu);
    image = code.Load();
    SetMap("MAIN=1:0\rSUB=1:2E\r");
    vm::Push32(0);
    return image;
  }
  uint32_t image = 0;
};

TEST_F(DebuggerTest, StepRunsOneInstructionAndShowsItsListing) {
  LoadProgram();
  StepInstruction();
  EXPECT_EQ(vm::PC, image + 8);
  EXPECT_EQ(vm::RegisterFile[1], 3u);
  EXPECT_EQ(DebugPortActive, 0);
  EXPECT_EQ(MachineRunning, 0);
  // The listing that holds PC: MAIN up to SUB.
  EXPECT_EQ(ListLineFormatter, &FormatListingLine);
  EXPECT_EQ(ListBase, image);
  ASSERT_EQ(ListLineCount, 9);
  EXPECT_EQ(ListLines[1], image + 8);
  ShowConditionValue();
  EXPECT_STREQ(ConsoleMessage, "00000003");
  for (int i = 0; i < 4; ++i) StepInstruction();  // MOV, INC, SOB, INC
  EXPECT_EQ(vm::RegisterFile[0], 2u);
  EXPECT_EQ(vm::PC, image + 0x14);
  EXPECT_STREQ(ConsoleMessage, "00000003");  // a plain step reports nothing
}

TEST_F(DebuggerTest, StepOverStopsAfterOneInstructionAndStepOutRunsToTheStopInstruction) {
  LoadProgram();
  DebuggerStepOver();  // the depth never rises, so one instruction
  EXPECT_EQ(vm::PC, image + 8);
  DebuggerStepOut();   // runs until DEBUGGER asks the run to stop
  EXPECT_EQ(vm::PC, image + 0x2A);
  EXPECT_EQ(vm::RegisterFile[0], 0x13u);
  EXPECT_EQ(vm::Read32(image + 0x100), 0x13u);
  EXPECT_STREQ(ConsoleMessage, "");
  EXPECT_EQ(StackCrawl[0].instructionCount, 13u);
  // On past the stop: NOP, then RTN to the 0 below, which is outside the code.
  DebuggerStepOut();
  EXPECT_STREQ(ConsoleMessage, "PC has jumped out of object code!");
  EXPECT_EQ(vm::PC, 0u);
  EXPECT_EQ(DebugPortActive, 0);
}

TEST_F(DebuggerTest, RunStopsAtABreakpointAndContinuesFromIt) {
  LoadProgram();
  ASSERT_EQ(AddBreakpoint(image + 0x2E), 1);  // SUB
  DebuggerStepOut();
  EXPECT_STREQ(ConsoleMessage, "BreakPoint");
  EXPECT_EQ(vm::PC, image + 0x2E);
  EXPECT_EQ(vm::RegisterFile[0], 3u);
  SetConsoleMessage("");
  DebuggerStepOut();  // the instruction at the start never breaks
  EXPECT_EQ(vm::PC, image + 0x2A);
  EXPECT_STREQ(ConsoleMessage, "");
}

TEST_F(DebuggerTest, AWatchFollowsItsRegisterOrMemoryAsTheProgramRuns) {
  LoadProgram();
  SetWatch(0, kWatchLong, 0, vm::HostAddress(&vm::RegisterFile[0]), "r0");
  SetWatch(1, kWatchByte, 0, image + 0x100, "out");
  SetWatch(2, kWatchLong, 2, 0, "(r1)");  // the register's value as the address: R1 + 0
  EXPECT_EQ(WatchLine(0), "r0=00000000");
  EXPECT_EQ(WatchLine(1), "out=00");
  StepInstruction();
  StepInstruction();
  StepInstruction();
  EXPECT_EQ(WatchLine(0), "r0=00000001");
  vm::RegisterFile[1] = image + 0x100;
  vm::Write32(image + 0x100, 0xCAFE);
  EXPECT_EQ(WatchLine(2), "(r1)=0000CAFE");
  vm::RegisterFile[1] = 3;
  DebuggerStepOut();
  EXPECT_EQ(WatchLine(0), "r0=00000013");
  EXPECT_EQ(WatchLine(1), "out=13");
  EXPECT_EQ(WatchLine(3), "");  // an empty slot
}

TEST_F(DebuggerTest, RunChecksTheCodeRangeAndIllegalOpcodes) {
  CodeBuilder code;
  code.Emit("NOP").Emit("NOP").Word(600);
  const uint32_t start = code.Load();
  // PC equal to the end still runs; one step beyond stops.
  vm::ObjectCodeEnd = start + 2;
  RunToStop();
  EXPECT_STREQ(ConsoleMessage, "PC has jumped out of object code!");
  EXPECT_EQ(vm::PC, start + 4);
  vm::ObjectCodeEnd = start + 6;
  RunToStop();
  EXPECT_STREQ(ConsoleMessage, "Illegal Instruction");
  EXPECT_EQ(vm::PC, start + 4);
  SetConsoleMessage("");
  StepInstruction();
  EXPECT_STREQ(ConsoleMessage, "Illegal Instruction");
  EXPECT_EQ(vm::PC, start + 4);
  // Nothing loaded: nothing runs.
  SetConsoleMessage("kept");
  vm::PC = 0;
  StepInstruction();
  RunToStop();
  EXPECT_STREQ(ConsoleMessage, "kept");
}

TEST_F(DebuggerTest, StepAtAnUnreadablePCReportsABadAddress) {
  uint8_t* page = static_cast<uint8_t*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(page, MAP_FAILED);
  vm::PC = vm::HostAddress(page);
  StepInstruction();
  EXPECT_STREQ(ConsoleMessage, "Bad Address!!!");
  EXPECT_EQ(vm::PC, vm::HostAddress(page));
  munmap(page, 4096);
}

TEST_F(DebuggerTest, DepthsOutsideTheStackCrawlAreClampedToIt) {
  LoadProgram();
  CrashCrawlOn = 1;
  CrashCrawlRecords[kStackCrawlCapacity - 1].entry = image;
  StackCrawlDepth = 100000;
  DebuggerStepOver();
  EXPECT_EQ(vm::PC, image + 8);
  EXPECT_EQ(StackCrawl[kStackCrawlCapacity - 1].instructionCount, 1u);
  EXPECT_EQ(CrashCrawlRecords[kStackCrawlCapacity - 1].offset, 0u);
  StackCrawlDepth = -5;
  DebuggerStepOver();
  EXPECT_EQ(vm::PC, image + 0x10);
  EXPECT_EQ(StackCrawl[0].instructionCount, 1u);
  EXPECT_EQ(StackCrawlSlot(-1), 0);
  EXPECT_EQ(StackCrawlSlot(500), 499);
}

TEST_F(DebuggerTest, BreakpointTableHoldsTwelveDistinctAddressesInOrder) {
  for (uint32_t i = 0; i < 12; ++i) ASSERT_EQ(AddBreakpoint(0x1000 + 4 * i), 1);
  EXPECT_EQ(AddBreakpoint(0x2000), 0);
  ASSERT_EQ(RemoveBreakpoint(0x1010), 1);  // the fifth
  EXPECT_EQ(BreakpointTable.count, 11);
  EXPECT_EQ(BreakpointTable.address[4], 0x1014u);
  EXPECT_EQ(BreakpointTable.address[10], 0x102Cu);
  EXPECT_EQ(AddBreakpoint(0x1014), 0);  // already there
  EXPECT_EQ(RemoveBreakpoint(0x1010), 0);
  EXPECT_EQ(TestBreakpoint(0x102C), 1);
  EXPECT_EQ(TestBreakpoint(0x1010), 0);
  ClearBreakpoints();
  EXPECT_EQ(RemoveBreakpoint(0x1014), 0);
  EXPECT_EQ(TestBreakpoint(0x1014), 0);
}

TEST_F(DebuggerTest, ADebugWindowClickBacksUpOverTheEventTrapOnce) {
  vm::PC = 0x5004;
  vm::SP = 0x9000;
  DebugWindowClickBreak = 1;
  EXPECT_EQ(TestBreakpoint(0x5004), 1);
  EXPECT_EQ(vm::PC, 0x5000u);
  EXPECT_EQ(vm::SP, 0x9000u - 6);
  EXPECT_EQ(TestBreakpoint(0x5000), 0);
}

TEST_F(DebuggerTest, CheckReadAddressProbesOnlyWithTheGuardOn) {
  uint8_t* page = static_cast<uint8_t*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(page, MAP_FAILED);
  const uint32_t bad = vm::HostAddress(page);
  EXPECT_EQ(CheckReadAddress(bad), 1);  // guard off
  vm::MemoryGuard = 1;
  EXPECT_EQ(CheckReadAddress(bad), 0);
  EXPECT_EQ(vm::BadAddressFlag, 1);
  EXPECT_EQ(CheckReadAddress(Data()), 1);
  EXPECT_EQ(vm::BadAddressFlag, 0);
  munmap(page, 4096);
}

TEST_F(DebuggerTest, GoRunsFreelyWithTheMachineMarkedRunning) {
  static int32_t seen = -1;
  vm::InstallTrapHandler(5, [] { seen = MachineRunning; });
  CodeBuilder code;
  code.Emit("DEBUGGER").Emit("os%function").Word(5).Emit("RTN");
  code.Load();
  vm::Push32(0);
  DebuggerGo();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(MachineRunning, 0);
  EXPECT_EQ(vm::PC, 0u);
  EXPECT_EQ(vm::StopDepth, 0);  // the fast loop's DEBUGGER does not stop the free run
}

// A free run stopped in the middle of a loop leaves every register where the loop had it, whether a
// trap in the loop asked for the stop or an access faulted: the debugger's watches on R0..R6 and SP
// show the values the loop computed, and so does the record a crash log being kept gets at the fault.
TEST_F(DebuggerTest, AFreeRunStoppedMidLoopShowsEveryRegister) {
  static int trapCalls = 0, stopAtCall = 0;
  static vm::CrashRecord written{};
  // Three readable pages and a fourth that faults, below 2 GB.
  void* map = mmap(nullptr, 4 * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<uint8_t*>(map) + 3 * 4096, 4096, PROT_NONE), 0);
  const uint32_t pages = vm::HostAddress(map);

  CodeBuilder code;
  auto loop = code.NewLabel(), afterTrap = code.NewLabel();
  code.Bind(loop)
      .Emit("INC", R(0))
      .Emit("ADD", Imm(3), R(1))
      .Emit("SUB", R(0), R(2))
      .Emit("XOR", R(1), R(3))
      .Fixed("MOV", "R0,R4")
      .Emit("PUSH", R(0))
      .Emit("os%function")
      .Word(5)  // a stop request here takes effect before the next instruction
      .Bind(afterTrap)
      .Emit("ADD", Imm(0x1000), R(5))
      .Emit("MOV", Ind(5), R(6))  // faults on the fourth page
      .Emit("ADD", R(1), R(6))
      .Branch("BR", loop);

  struct Case {
    const char* name;
    int stopAtCall;
    int passes;           // passes begun when the run ends
    bool fault;           // ends at the load from the fourth page
    const char* message;
  } cases[] = {
      {"a trap asks for the stop", 2, 2, false, "Stopped: the program was asked to quit"},
      {"a trap asks for the stop later", 3, 3, false, "Stopped: the program was asked to quit"},
      {"a load faults", 0, 4, true, "Bad Address!!!"},
  };
  const char* names[8] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "sp"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ResetLayers();
    vm::InstallTrapHandler(5, [] {
      if (++trapCalls == stopAtCall) vm::RequestStop();
    });
    vm::SetCrashLogWriter([](int16_t, const void* data, uint32_t size) {
      if (size == sizeof written) std::memcpy(&written, data, size);
    });
    trapCalls = 0;
    stopAtCall = c.stopAtCall;
    written = {};
    vm::CrashLogOn = c.fault ? 1 : 0;
    const uint32_t start = code.Load();
    vm::SP = Data(test::kDataAreaSize - 4096);
    vm::Push32(0);
    const uint32_t registers[7] = {0, 10, 1000, 0x5A5A5A5A, 0, pages - 0x1000, 0};
    std::memcpy(vm::RegisterFile, registers, sizeof registers);
    // The loop by hand: every pass whole but the last, which stops after the trap or at the load.
    uint32_t want[8];
    std::memcpy(want, registers, sizeof registers);
    want[7] = vm::SP;
    for (int pass = 1; pass <= c.passes; ++pass) {
      want[0] += 1;
      want[1] += 3;
      want[2] -= want[0];
      want[3] ^= want[1];
      want[4] = want[0];
      want[7] -= 4;
      if (pass == c.passes && !c.fault) break;
      want[5] += 0x1000;
      if (pass == c.passes) break;
      want[6] = want[1];  // the readable pages hold zeros
    }
    for (int i = 0; i < 8; ++i)
      SetWatch(i, kWatchLong, 0, vm::HostAddress(&vm::RegisterFile[i]), names[i]);

    DebuggerGo();
    EXPECT_STREQ(ConsoleMessage, c.message);
    EXPECT_EQ(trapCalls, c.passes);
    for (int i = 0; i < 8; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%s=%08X", names[i], want[i]);
      EXPECT_EQ(WatchLine(i), line);
    }
    if (c.fault) {
      EXPECT_EQ(vm::LastFaultAddress, pages + 3 * 4096);
      EXPECT_EQ(0, std::memcmp(written.registers, want, sizeof written.registers));
      EXPECT_EQ(written.sp, want[7]);
    } else {
      // Stopped before the instruction after the trap, with the condition on the pushed register.
      EXPECT_EQ(vm::PC, start + code.OffsetOf(afterTrap));
      ShowConditionValue();
      char value[16];
      std::snprintf(value, sizeof value, "%08X", want[0]);
      EXPECT_STREQ(ConsoleMessage, value);
    }
    vm::ClearStopRequest();
  }
  vm::CrashLogOn = 0;
  vm::SetCrashLogWriter(nullptr);
  munmap(map, 4 * 4096);
}

TEST_F(DebuggerTest, TheInstructionLogKeepsTheLast1024AddressesWhileOn) {
  LoadProgram();
  InstructionLogOn = 1;
  DebuggerStepOut();
  EXPECT_EQ(InstructionLogIndex, 13);
  EXPECT_EQ(InstructionLog[0], image);
  EXPECT_EQ(InstructionLog[12], image + 0x28);
  ClearTypeLine();
  FormatInstructionLogLine(0);  // the newest
  EXPECT_EQ(std::string(TypeLine.text), test::Hex8(image + 0x28) + " MAIN+0028   " + test::Hex8(image + 0x28) + ": DEBUGGER ");
  InstructionLogIndex = 1023;
  LogInstruction();
  EXPECT_EQ(InstructionLogIndex, 0);
}

TEST_F(DebuggerTest, ConditionValueFollowsTheWidthOfTheLastDestination) {
  vm::Write32(Data(), 0x12345678);
  vm::ConditionPtr = Data();
  struct Case {
    uint32_t width;
    const char* shown;
  } cases[] = {{vm::kWidthLong, "12345678"}, {vm::kWidthWord, "5678"}, {vm::kWidthByte, "78"}, {7, ""}};
  for (const Case& c : cases) {
    vm::ConditionWidth = c.width;
    ShowConditionValue();
    EXPECT_STREQ(ConsoleMessage, c.shown);
  }
  vm::ConditionPtr = 0;
  vm::ConditionWidth = vm::kWidthLong;
  ShowConditionValue();
  EXPECT_STREQ(ConsoleMessage, "");
  SetConsoleMessage("kept");
  vm::BadAddressFlag = 1;
  ShowConditionValue();
  EXPECT_STREQ(ConsoleMessage, "kept");
}

TEST_F(DebuggerTest, WatchTypesShowTheirValues) {
  std::memcpy(test::DataArea(), "Hi\0\0\0\0\0\0", 8);
  std::memcpy(test::DataArea() + 16, "\x03" "abc", 4);
  CodeBuilder code;
  code.Emit("MOV", Imm(3), R(1));
  const uint32_t start = code.Load();
  vm::RegisterFile[3] = Data(1);
  vm::PC = Data();
  struct Case {
    uint8_t type, reg;
    uint32_t address;
    std::string shown;
  } cases[] = {
      {kWatchLong, 0, Data(), "00006948"},
      {kWatchLWord, 0, Data(), "00006948"},
      {kWatchByte, 4, 0, "69"},  // R3 + 0
      {kWatchWord, 0, Data(), "6948"},
      {kWatchChar, 0, Data(), "'H'"},
      {kWatchChar2, 0, Data(), "'Hi'"},
      {kWatchChar4, 0, Data(), "'Hi'"},  // control characters vanish
      {kWatchPString, 0, Data(16), "\"abc\""},
      {kWatchCString, 9, 0, "\"Hi\""},  // PC + 0
      {kWatchAsm, 0, start, test::Hex8(start) + ": MOV #00000003,R1"},
      {kWatchHex8, 0, Data(), test::Hex8(Data()) + ": 4869 0000 0000 0000 "},
      {kWatchHex16, 0, Data(16), test::Hex8(Data(16)) + ": 0361 6263 0000 0000 0000 0000 0000 0000 "},
  };
  for (const Case& c : cases) {
    SetWatch(5, c.type, c.reg, c.address, "w");
    EXPECT_EQ(WatchLine(5), "w=" + c.shown) << int(c.type);
  }
  // Memory that cannot be read shows as question marks.
  uint8_t* page = static_cast<uint8_t*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(page, MAP_FAILED);
  const uint32_t bad = vm::HostAddress(page);
  Case unreadable[] = {
      {kWatchLong, 0, bad, "????????"},
      {kWatchPString, 0, bad, "\"??\""},
      {kWatchCString, 0, bad, "\"??\""},
      {kWatchHex8, 0, bad, test::Hex8(bad) + ": ???? ???? ???? ???? "},
      {kWatchAsm, 0, bad, test::Hex8(bad) + ": ??"},
  };
  for (const Case& c : unreadable) {
    SetWatch(5, c.type, c.reg, c.address, "w");
    EXPECT_EQ(WatchLine(5), "w=" + c.shown) << int(c.type);
  }
  munmap(page, 4096);
}

TEST_F(DebuggerTest, JumpSpeedRoutinesAddOneToFour) {
  uint32_t counter = 0;
  for (auto routine : JumpSpeedTable) routine(&counter);
  EXPECT_EQ(counter, 10u);
}

}  // namespace
