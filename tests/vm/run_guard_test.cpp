// The machine's run as the host starts it: a fault of the object code ends the run and not the
// process, and a stop request ends an endless loop at an instruction, in either loop.
#include <chrono>
#include <atomic>
#include <thread>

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
