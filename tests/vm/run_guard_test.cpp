// The machine's run as the host starts it: a fault of the object code ends the run and not the
// process, and a stop request ends an endless loop at an instruction, in either loop.
#include <algorithm>
#include <chrono>
#include <atomic>
#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "vm/interpreter.h"
#include "vm/run_guard.h"

namespace test {
namespace {

using namespace vm;

class RunGuardTest : public MachineTest {
 protected:
  void TearDown() override {
    ClearStopRequest();
    MachineTest::TearDown();
  }
};

struct Loop {
  const char* name;
  void (*run)();
};
const Loop kLoops[] = {{"emulator", RunEmulator}, {"handler loop", HandlerLoop}};

TEST_F(RunGuardTest, AFaultEndsTheRunAndTheNextRunIsGuardedAgain) {
  CodeBuilder bad, good;
  bad.Emit("MOV", Ind(1), R(0)).Emit("RTN");  // R1 holds an address where nothing is mapped
  good.Emit("INC", R(3)).Emit("RTN");
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    for (int round = 0; round < 2; ++round) {  // the second fault proves the handler is in place again
      bad.Load();
      Push32(0);
      RegisterFile[1] = 0x10;
      EXPECT_EQ(RunGuarded(loop.run), RunEnd::kFault);
      EXPECT_EQ(LastFaultAddress, 0x10u);
    }
    good.Load();
    Push32(0);
    RegisterFile[3] = 0;
    EXPECT_EQ(RunGuarded(loop.run), RunEnd::kReturned);
    EXPECT_EQ(RegisterFile[3], 1u);
  }
}

// A stop between any two instructions of a loop that moves every register leaves each register as the
// instructions before the stop left it: the fast loop keeps no register to itself at a stop.
TEST_F(RunGuardTest, AStopMidLoopLeavesEveryRegisterAsTheInstructionsBeforeItLeftIt) {
  CodeBuilder code;
  CodeBuilder::Label top = code.NewLabel();
  std::vector<uint32_t> at;  // offset of each instruction of the loop
  code.Bind(top);
  at.push_back(code.Here()), code.Emit("INC", R(0));          // generic, one operand
  at.push_back(code.Here()), code.Emit("ADD", Imm(2), R(1));  // generic, immediate into a register
  at.push_back(code.Here()), code.Fixed("ADD", "R1,R2");      // fused
  at.push_back(code.Here()), code.Emit("SUB", Imm(1), R(3));
  at.push_back(code.Here()), code.Fixed("MOV", "R1,R4");
  at.push_back(code.Here()), code.Fixed("PUSH", "R0");        // fused, through SP
  at.push_back(code.Here()), code.Emit("POP", R(5));          // generic, through SP
  at.push_back(code.Here()), code.Emit("MOVB", R(0), R(6));   // a byte into a register: cut, then written
  at.push_back(code.Here()), code.Branch("BR", top);
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    const uint32_t start = code.Load();
    Push32(0);
    const uint32_t stackTop = SP;
    for (int r = 0; r < 7; ++r) RegisterFile[r] = 0;
    RegisterFile[6] = 0xABCDEF00;
    std::thread stopper([] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::atomic_ref<uint32_t>(RegisterFile[0]).load(std::memory_order_relaxed) < 3000 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RequestStop();
    });
    EXPECT_EQ(RunGuarded(loop.run), RunEnd::kStopped);
    stopper.join();
    ClearStopRequest();
    // k: the instruction that runs next. Those before it have run n times, the others n - 1 times.
    const auto next = std::find(at.begin(), at.end(), PC - start);
    ASSERT_NE(next, at.end()) << "stopped inside an instruction, at " << PC - start;
    const uint32_t k = uint32_t(next - at.begin());
    const uint32_t n = RegisterFile[0] + (k == 0 ? 1 : 0);
    auto times = [&](uint32_t i) { return k > i ? n : n - 1; };
    const uint32_t r1 = 2 * times(1);
    EXPECT_EQ(RegisterFile[1], r1);
    // R2 sums R1 after each ADD #2: 2 + 4 + ... over the ADDs R1,R2 run.
    EXPECT_EQ(RegisterFile[2], times(2) * (times(2) + 1));
    EXPECT_EQ(RegisterFile[3], 0u - times(3));
    EXPECT_EQ(RegisterFile[4], 2 * times(4));
    EXPECT_EQ(RegisterFile[5], times(6));
    EXPECT_EQ(RegisterFile[6], times(7) == 0 ? 0xABCDEF00u : times(7) & 0xFF);
    EXPECT_EQ(SP, k == 6 ? stackTop - 4 : stackTop);
    SP = stackTop + 4;
  }
}

TEST_F(RunGuardTest, APcThatLeavesTheImageIsAFault) {
  PC = 0x2000;  // nothing is mapped there
  EXPECT_EQ(RunGuarded(RunEmulator), RunEnd::kFault);
  EXPECT_EQ(LastFaultAddress, 0x2000u);
}

TEST_F(RunGuardTest, AStopRequestEndsAnEndlessLoopBeforeAnInstruction) {
  CodeBuilder code;
  CodeBuilder::Label top = code.NewLabel();
  code.Bind(top).Emit("INC", R(3)).Branch("BR", top);
  const uint32_t branch = CodeBuilder().Emit("INC", R(3)).Here();
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    const uint32_t start = code.Load();
    Push32(0);
    RegisterFile[3] = 0;
    // The stop comes once the loop has run (its counter moved), so it meets a running machine however
    // late this thread gets the processor; it comes after 5 s in any case, so the test cannot hang.
    std::thread stopper([] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (std::atomic_ref<uint32_t>(RegisterFile[3]).load(std::memory_order_relaxed) < 1000 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      RequestStop();
    });
    EXPECT_EQ(RunGuarded(loop.run), RunEnd::kStopped);
    stopper.join();
    EXPECT_TRUE(PC == start || PC == start + branch) << PC - start;
    EXPECT_GT(RegisterFile[3], 0u);
    ClearStopRequest();
  }
  // Cleared, the fast loop runs as before.
  CodeBuilder done;
  done.Emit("INC", R(4)).Emit("RTN");
  done.Load();
  Push32(0);
  RegisterFile[4] = 0;
  EXPECT_EQ(RunGuarded(RunEmulator), RunEnd::kReturned);
  EXPECT_EQ(RegisterFile[4], 1u);
}

}  // namespace
}  // namespace test
