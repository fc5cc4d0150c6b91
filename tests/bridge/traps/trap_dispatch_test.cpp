// Traps as the object code meets them: "os%function" through the machine's dispatch table, after the
// bridge has installed its handlers, under both interpreter loops.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/dialogs/DialogsTest.h"
#include "support/code_builder.h"
#include "support/layers.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "win/debug_output.h"

namespace {

using test::CodeBuilder;
using test::Imm;
using test::R;

enum class Loop { Handler, Fast };

class TrapDispatch : public ::testing::TestWithParam<Loop> {
 protected:
  void SetUp() override {
    test::ResetLayers();
    bridge::InstallTrapHandlers();
    macshim::SetAlertEcho(false);
    win::RecordDebugOutput(true);
    std::memset(test::DataArea(), 0, 1 << 16);
    vm::SP = StackTop();
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
    test::ResetLayers();
  }
  static uint32_t StackTop() { return vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096; }
  static uint32_t Data(uint32_t offset) { return vm::HostAddress(test::DataArea()) + offset; }

  // Runs the code as a nested run does: a 0 return address, then the loop until PC is 0.
  void Run(const CodeBuilder& code) {
    code.Load();
    vm::Push32(0);
    if (GetParam() == Loop::Handler)
      vm::HandlerLoop();
    else
      vm::RunEmulator();
  }
};

TEST_P(TrapDispatch, ReportsPopTheirListedBytesAndTheProgramRunsOn) {
  CodeBuilder code;
  code.Emit("PUSH", Imm(0x1234));  // ActivateWindow: a 4-byte and a 2-byte argument, popped after the alert
  code.Emit("PUSH16", Imm(1));
  code.Emit("os%function").Word(678);
  code.Emit("MOV", R(7), R(1));
  code.Emit("os%function").Word(3);  // OpenPort: nothing to pop
  code.Emit("MOV", R(7), R(2));
  code.Emit("MOV", Imm(7), R(3));
  code.Emit("RTN");
  Run(code);
  EXPECT_EQ(vm::SP, StackTop());
  EXPECT_EQ(vm::RegisterFile[1], StackTop() - 4);  // back where it was before the pushes
  EXPECT_EQ(vm::RegisterFile[2], StackTop() - 4);
  EXPECT_EQ(vm::RegisterFile[3], 7u);  // the instructions after the reports ran
  ASSERT_EQ(macshim::RecordedAlerts().size(), 2u);
  EXPECT_EQ(macshim::RecordedAlerts()[0].params[0], "ActivateWindow");
  EXPECT_EQ(macshim::RecordedAlerts()[1].params[0], "OpenPort");
  EXPECT_EQ(vm::StopDepth, 1000);
}

TEST_P(TrapDispatch, NoOpLeavesItsArgumentsForTheCallerToDrop) {
  CodeBuilder code;
  code.Emit("PUSH", Imm(0));  // ModalDialog's two 4-byte arguments
  code.Emit("PUSH", Imm(0));
  code.Emit("os%function").Word(336);
  code.Emit("MOV", R(7), R(1));
  code.Emit("ADD", Imm(8), R(7));
  code.Emit("RTN");
  Run(code);
  EXPECT_EQ(vm::RegisterFile[1], StackTop() - 4 - 8);
  EXPECT_EQ(vm::SP, StackTop());
  EXPECT_TRUE(macshim::RecordedAlerts().empty());
}

TEST_P(TrapDispatch, NumbersOutsideTheTableRunNothing) {
  CodeBuilder code;
  for (int n : {0, -1, 868}) code.Emit("os%function").Word(uint16_t(n));
  code.Emit("RTN");
  Run(code);
  EXPECT_EQ(vm::SP, StackTop());
  EXPECT_TRUE(macshim::RecordedAlerts().empty());
  EXPECT_TRUE(win::RecordedDebugOutput().empty());
}

INSTANTIATE_TEST_SUITE_P(BothLoops, TrapDispatch, ::testing::Values(Loop::Handler, Loop::Fast),
                         [](const auto& info) { return info.param == Loop::Handler ? "HandlerLoop" : "FastLoop"; });

}  // namespace
