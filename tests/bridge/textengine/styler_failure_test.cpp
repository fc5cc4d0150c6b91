// Failure frames the object code pushes (call 247): a failure meeting one resumes the object code after
// its push with R0 = the error; a frame of another nested run, or one whose saved state was overwritten,
// ends the program through the fatal procedure, and native code is never resumed through it.
#include <gtest/gtest.h>

#include <string>

#include "assembler/generator/instruction_macros.h"
#include "assembler/harness_support.cpp"
#include "bridge/textengine/styler_table.h"
#include "support/library_harness.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"

namespace {

class ObjectCodeFailures : public test::LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    bridge::InstallStylerCallHandlers();
    ASSERT_EQ(bridge::sxSetUp(&mem, &globals), 0);
  }
  void Assemble(const std::string& source) {
    auto result = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                     {"T.MAC", "SEARCH VMOPS\nRADIX 10\n" + source}});
    ASSERT_EQ(result.errors, 0) << result.Errors();
    LoadCode(result.image);
  }
  void RunFromStart() {
    vm::PC = Image(0);
    vm::Push32(0);
    vm::HandlerLoop();
  }
  static inline GuestPtr<textengine::MemoryGlobals> mem;
  static inline GuestPtr<textengine::StylerGlobals> globals;
};

// The program pushes a frame, then makes a call that fails: the failure comes back after the push with
// R0 = -108, the registers and SP as the push left them, and the failing call's arguments dropped.
TEST_F(ObjectCodeFailures, AFailureResumesTheObjectCodeAfterItsPush) {
  Assemble(
      "START:  PUSH R1\n"
      "        PUSHEA FRAME\n"
      "        STYLER 247\n"  // sxPushHandler: R0 = 0, later the error
      "        MOV R0,R2\n"
      "        ADD #1,R4\n"
      "        TST R2\n"
      "        BNE DONE\n"
      "        MOV #7,R6\n"  // changed after the push: the resume puts the pushed value back
      "        PUSH R1\n"
      "        PUSH #0\n"
      "        STYLER 249\n"  // sxFailNIL with nil: fails with -108
      "        MOV #99,R3\n"  // never reached
      "DONE:   RTN\n"
      "        EVEN\n"
      "FRAME:  BLKB 72\n");
  vm::RegisterFile[1] = mem.bits();
  vm::RegisterFile[3] = 0;
  vm::RegisterFile[4] = 0;
  vm::RegisterFile[6] = 0x66;
  const uint32_t sp = vm::SP;
  RunFromStart();
  EXPECT_EQ(vm::RegisterFile[4], 1u);  // ran twice, but the resume put back the 0 it had at the push
  EXPECT_EQ(int32_t(vm::RegisterFile[2]), -108);
  EXPECT_EQ(vm::RegisterFile[3], 0u);
  EXPECT_EQ(vm::RegisterFile[6], 0x66u);
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(mem->top_failure_frame.get(), nullptr);  // the failure took the frame off the chain
  EXPECT_EQ(bridge::stylerBindingDepth, 0);
}

// A frame the object code pushed is popped again by sxSuccess (call 252) like any other.
TEST_F(ObjectCodeFailures, ASuccessUnlinksTheFrame) {
  Assemble(
      "START:  PUSH R1\n"
      "        PUSHEA FRAME\n"
      "        STYLER 247\n"
      "        PUSH R1\n"
      "        STYLER 252\n"
      "        RTN\n"
      "        EVEN\n"
      "FRAME:  BLKB 72\n");
  vm::RegisterFile[1] = mem.bits();
  const uint32_t sp = vm::SP;
  RunFromStart();
  EXPECT_EQ(vm::SP, sp);
  EXPECT_EQ(vm::RegisterFile[0], 0u);
  EXPECT_EQ(mem->top_failure_frame.get(), nullptr);
}

using ObjectCodeFailuresDeathTest = ObjectCodeFailures;

// A failure whose newest frame belongs to an outer nested run, or whose saved state the object code
// overwrote, ends the program with a trace instead of resuming anything.
TEST_F(ObjectCodeFailuresDeathTest, AFrameOfAnotherRunOrWithoutItsStateEndsTheProgram) {
  static textengine::FailureFrame frame;
  for (bool overwritten : {false, true}) {
    SCOPED_TRACE(overwritten ? "overwritten" : "outer run");
    EXPECT_EXIT(
        {
          vm::Push32(mem.bits());
          vm::Push32(GuestAddress(&frame));
          bridge::StylerCallHandlers[styler::ksxPushHandler]();  // pushed at binding depth 1
          if (overwritten) frame.jump_context[0] = nullptr;
          else bridge::stylerBindingDepth = 1;  // the failing call runs nested, one level deeper
          vm::Push32(mem.bits());
          vm::Push32(0);
          bridge::StylerCallHandlers[styler::ksxFailNIL]();
          std::fprintf(stderr, "resumed\n");
          std::_Exit(42);
        },
        [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 42; },
        overwritten ? "holds no resume state" : "of another nested run");
  }
}

}  // namespace
