/*
 * Exercises the engine's failure frames, a linked list whose top is in the memory globals. A
 * section pushes a frame, and either sxSuccess pops it or sxFailure pops it and resumes its
 * handler, which may fail again to reach the next frame out. The tests also cover the helpers that
 * raise on a condition, the mapping of system errors, the procedures called when no frame is left,
 * and frames that belong to the object code and go to a hook instead of being resumed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "textengine/engine_test_support.h"
#include "textengine/core/failure.h"

using namespace textengine;
using enginetest::MemoryTest;
using enginetest::Raised;

namespace {

// Numbers logged in the order the code is reached; those in the nineties mark places that must not
// be reached.
std::vector<int> steps;

// A frame as the object code pushes it: in its own memory, the arena.
FailureFrame* GuestFrame() { return reinterpret_cast<FailureFrame*>(NewPtrClear(sizeof(FailureFrame))); }

void InnerSection(MemoryGlobals* g, MemoryRef ref) {
  NativeFailureFrame frame;
  // True when the frame is first set up. sxFailure comes back to this same condition with false,
  // which runs the else branch.
  if (SX_PROTECT(g, frame)) {
    steps.push_back(1);
    sxFailure(g, -39, ref);
    steps.push_back(99);  // never runs
  } else {
    steps.push_back(2);
    EXPECT_EQ(g->last_error, -39);
    EXPECT_EQ(g->failed_ref, ref);
    EXPECT_NE(g->top_failure_frame, frame.get());  // already popped
    // As the inner frame is already off the list, failing again from its handler resumes the outer
    // one with the same error and ref.
    sxFailure(g, g->last_error, g->failed_ref);
    steps.push_back(98);
  }
}

TEST_F(MemoryTest, NestedFramesResumeTheInnerThenTheOuterHandler) {
  steps.clear();
  MemoryRef ref = MemoryAlloc(g, 1, 1, 0);
  NativeFailureFrame outer;
  if (SX_PROTECT(g, outer)) {
    EXPECT_EQ(g->top_failure_frame, outer.get());
    InnerSection(g, ref);
    steps.push_back(97);
  } else {
    steps.push_back(3);
    EXPECT_EQ(g->last_error, -39);
    EXPECT_EQ(g->failed_ref, ref);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g->top_failure_frame, nullptr);

  // A section that succeeds pops exactly its own frame.
  NativeFailureFrame f1;
  FailureFrame* f2 = GuestFrame();
  sxPushNativeHandler(g, f1.get());
  // An error of 0 raises nothing, and f1 must still be the top frame afterwards.
  EXPECT_EQ(Raised(g, [&] { sxFailError(g, 0); }), 0);
  EXPECT_EQ(g->top_failure_frame, f1.get());
  sxPushHandler(g, f2);
  // Frames of both kinds share one list, linked through previous.
  EXPECT_EQ(f2->previous, f1.get());
  sxSuccess(g);
  sxSuccess(g);
  EXPECT_EQ(g->top_failure_frame, nullptr);
}

TEST_F(MemoryTest, PushingClearsTheErrorButKeepsTheFailedRef) {
  g->last_error = 5;
  g->fail_extra_info = 6;
  g->failed_ref = reinterpret_cast<MemoryRef>(7);
  sxPushHandler(g, GuestFrame());
  EXPECT_EQ(g->last_error, 0);
  EXPECT_EQ(g->fail_extra_info, 0);
  EXPECT_EQ(g->failed_ref, reinterpret_cast<MemoryRef>(7));
  sxSuccess(g);

  g->failed_ref = nullptr;
  sxSetFailInfo(g, -34, 0x1111, 0x2222);
  // The second call replaces only the error. The ref and the extra information stay those of the
  // first, 0x1111 and 0x2222, so the place of the original failure is not lost.
  sxSetFailInfo(g, -39, 0x3333, 0x4444);
  EXPECT_EQ(g->last_error, -39);
  EXPECT_EQ(g->failed_ref, reinterpret_cast<MemoryRef>(0x1111));
  EXPECT_EQ(g->fail_extra_info, 0x2222);
}

// Each case runs one helper under Raised, which gives the error raised or 0 for none.
// sxFailNotError takes the tolerated error first: -39 against a tolerated -108 is raised, while
// -108 against itself and 0 against 5 are not.
TEST_F(MemoryTest, TheFailWhenHelpersRaiseOnlyWhenTheyShould) {
  // Only its address is used, as a pointer that is not nil.
  int anything = 0;
  struct Case {
    const char* what;
    void (*call)(MemoryGlobals*, const void*);
    int16_t raised;
  } cases[] = {
      {"NIL of nil", [](MemoryGlobals* g, const void*) { sxFailNIL(g, nullptr); }, -108},
      {"NIL of a pointer", [](MemoryGlobals* g, const void* p) { sxFailNIL(g, p); }, 0},
      {"Error 0", [](MemoryGlobals* g, const void*) { sxFailError(g, 0); }, 0},
      {"Error -43", [](MemoryGlobals* g, const void*) { sxFailError(g, -43); }, -43},
      {"Boolean false", [](MemoryGlobals* g, const void*) { sxFailBoolean(g, 0); }, 0},
      {"Boolean true", [](MemoryGlobals* g, const void*) { sxFailBoolean(g, 2); }, 4096},
      {"NotError(-108, -108)", [](MemoryGlobals* g, const void*) { sxFailNotError(g, -108, -108); }, 0},
      {"NotError(-108, -39)", [](MemoryGlobals* g, const void*) { sxFailNotError(g, -108, -39); }, -39},
      {"NotError(5, 0)", [](MemoryGlobals* g, const void*) { sxFailNotError(g, 5, 0); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Raised(g, [&] { c.call(g, &anything); }), c.raised) << c.what;
  }
}

// Several codes fold into one, as -61 does into -54 and -33 into -34, while -54, -39 and -34 map
// to themselves. Codes as different as 5, -43 and -108 all come out as -36.
TEST(FailureErrors, MapOSErrorTable) {
  struct {
    int16_t in, out;
  } table[] = {{0, 0},     {-61, -54}, {-54, -54}, {-45, -45}, {-44, -44}, {-40, -39}, {-39, -39},
               {-38, -38}, {-34, -34}, {-33, -34}, {-35, -36}, {-43, -36}, {5, -36},   {-108, -36}};
  for (auto& t : table) EXPECT_EQ(sxMapOSError(t.in), t.out) << t.in;
}

int last_chance_calls = 0;
std::vector<int> fatal_calls;
void CountLastChance(MemoryGlobals*) { last_chance_calls++; }
void RecordFatal(int16_t error, int32_t extra) {
  fatal_calls.push_back(error);
  fatal_calls.push_back(extra);
}

TEST_F(MemoryTest, WithNoFrameTheLastChanceThenTheFatalProcIsCalled) {
  last_chance_calls = 0;
  fatal_calls.clear();
  g->last_chance_proc = CountLastChance;
  // A success with no frame to pop takes the same path as a failure with none.
  sxSuccess(g);
  EXPECT_EQ(last_chance_calls, 1);
  sxFailure(g, -39, reinterpret_cast<MemoryRef>(8));  // returns to its caller
  EXPECT_EQ(last_chance_calls, 2);
  EXPECT_EQ(g->last_error, 0);     // not set on this path
  EXPECT_EQ(g->failed_ref, nullptr);

  g->last_chance_proc = nullptr;
  g->fatal_proc = RecordFatal;
  sxFailure(g, -39, nullptr);
  // The fatal procedure gets 522 and 0, not the -39 that was raised.
  EXPECT_EQ(fatal_calls, (std::vector<int>{522, 0}));
}

TEST_F(MemoryTest, TheStandardFatalProcEndsTheProgram) {
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
  EXPECT_EXIT(sxFailure(g, -108, nullptr), ::testing::ExitedWithCode(1), "");
}

TEST(FailureDeath, AManagerThatCannotStartEndsTheProgram) {
  MemoryGlobals globals{};
  // The limit is set inside the child, so it does not starve the tests that follow.
  EXPECT_EXIT(
      {
        ShimTest_SetMemoryLimit(16);
        sxMemStartup(&globals, 0);
      },
      ::testing::ExitedWithCode(1), "");
}

FailureFrame* seen_frame = nullptr;
void NoteObjectCodeFrame(MemoryGlobals* g, FailureFrame* frame) { seen_frame = frame; }

// A frame the object code pushed holds no resume point of the host: it is popped and handed to the
// bridge's procedure, never jumped to.
TEST_F(MemoryTest, FramesOfTheObjectCodeAreNeverResumedAsNative) {
  seen_frame = nullptr;
  // The hook is a global, not a field of g. The test sets it back to null further down, so later
  // tests do not reach this procedure.
  object_code_failure_proc = NoteObjectCodeFrame;
  FailureFrame* vm_frame = GuestFrame();
  // Junk where a native frame would keep its resume point: jumping through it could not end well.
  // It goes in before the push, which sets the link.
  std::memset(vm_frame, 0xAB, sizeof *vm_frame);
  sxPushHandler(g, vm_frame);
  sxFailure(g, -34, reinterpret_cast<MemoryRef>(4));
  EXPECT_EQ(seen_frame, vm_frame);
  EXPECT_EQ(g->top_failure_frame, nullptr);
  EXPECT_EQ(g->last_error, -34);

  // A byte copy of a native frame elsewhere is not native either.
  NativeFailureFrame native;
  FailureFrame* copy = GuestFrame();
  sxPushNativeHandler(g, native.get());
  // The bytes equal those of a native frame and only the address differs, so a frame must not be
  // taken for native by its contents.
  std::memcpy(copy, native.get(), sizeof *copy);
  sxSuccess(g);
  // Put on the list by hand, because a push would count as a fresh frame of the object code and
  // alter the copied bytes.
  g->top_failure_frame = copy;
  copy->previous = nullptr;
  seen_frame = nullptr;
  sxFailure(g, -34, nullptr);
  EXPECT_EQ(seen_frame, copy);

  // Without the bridge's procedure, such a failure takes the no-frame path.
  object_code_failure_proc = nullptr;
  last_chance_calls = 0;
  g->last_chance_proc = CountLastChance;
  sxPushHandler(g, vm_frame);
  // The frame is popped although nothing handles it, so the list ends empty here too.
  sxFailure(g, -34, nullptr);
  EXPECT_EQ(last_chance_calls, 1);
  EXPECT_EQ(g->top_failure_frame, nullptr);
}

}  // namespace
