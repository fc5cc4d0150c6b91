// The object code's 32-bit window: host pointers outside it never reach the object code, and the
// records it shares with the host keep the sizes and offsets it was written for.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "guest/GuestPtr.h"
#include "host/debugger/debug_log.h"
#include "host/startup/winmain.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Arena.h"
#include "macshim/memory/Memory.h"
#include "macshim/session/Session.h"
#include "macshim/sound/Sound.h"
#include "textengine/core/failure.h"
#include "textengine/core/memory.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// EXPECT_DEATH searches for this text in what the dying process writes to stderr.
constexpr const char* kOutsideWindow = "lies outside its 32-bit window";

// Each EXPECT_DEATH runs its statement in a child process, so the stop does not end the test run.
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(GuestWindowDeathTest, HandingTheObjectCodeAStackOrHeapPointerStopsTheProgram) {
  int onTheStack = 0;
  EXPECT_DEATH(vm::Push32(vm::HostAddress(&onTheStack)), kOutsideWindow);
  // A large block comes from a mapping, high above the window, in every build.
  std::vector<char> onTheHeap(4 << 20);
  // The same check has to hold on a second way in: a slot shared with the object code instead of
  // its stack.
  EXPECT_DEATH(vm::SetShared32(0, vm::HostAddress(onTheHeap.data())), kOutsideWindow);
  // Here the check sits in the assignment to a record's pointer field. The pattern also asks for
  // this test file's name, so the message has to give the place of the assignment and not the
  // header that holds the check. The double backslash makes the parenthesis literal in the
  // pattern.
  EXPECT_DEATH(
      {
        FSSpec* spec = static_cast<FSSpec*>(macshim::ArenaAllocClear(sizeof(FSSpec)));
        HParamBlockRec* pb = static_cast<HParamBlockRec*>(macshim::ArenaAllocClear(sizeof(HParamBlockRec)));
        pb->fileParam.ioNamePtr = spec->name;  // fine: both in the arena
        unsigned char name[8] = {0};
        pb->fileParam.ioNamePtr = name;  // a stack name in a parameter block
      },
      "outside its 32-bit window \\(.*guest_window_test.cpp");  // names the caller
}

TEST(GuestWindow, GuestPointersHoldFourBytesAndComeBackWhole) {
  Handle h = NewHandle(16);
  ASSERT_NE(h, nullptr);
  // The handle converts on assignment; the next lines check its stored bits, the way back to a
  // host handle, and access through the arrow.
  GuestHandle field = h;
  EXPECT_EQ(field.bits(), vm::HostAddress(h));
  EXPECT_EQ(static_cast<Handle>(field), h);
  EXPECT_EQ(field->get(), h->get());
  // These bits are only stored and read back, so no memory has to exist at that address.
  EXPECT_EQ(GuestPtr<char>::FromBits(0x7FFFFFF0).bits(), 0x7FFFFFF0u);
  // Sign extension would turn 0xFFFFFFFF into 0xFFFFFFFFFFFFFFFF on a 64-bit host.
  EXPECT_EQ(HostPointer<char>(0xFFFFFFFFu), reinterpret_cast<char*>(uintptr_t(0xFFFFFFFFu)));  // never sign-extended
  GuestPtr<char> empty = nullptr;
  EXPECT_FALSE(empty);
  DisposeHandle(h);
}

// Every record the object code reads or writes, with its size and the offsets its code uses.
TEST(GuestWindow, PinnedRecordsKeepTheirLayout) {
  // One record per row. The sizes and offsets on the expected side are written as plain numbers,
  // so a changed declaration cannot change them too. An empty offset list means that just the size
  // is checked.
  struct Row {
    const char* record;
    size_t size, expected;
    std::vector<std::pair<size_t, size_t>> offsets;  // (actual, expected)
  };
  using textengine::FailureFrame;
  using textengine::MemoryGlobals;
  using textengine::MemoryHeader;
  // Pointer fields must take four bytes: thePort starts at 202 and the record ends at 206, where
  // an eight-byte host pointer would end at 210. Offsets such as 18 and 202 are not multiples of
  // four, so the layout also depends on tighter packing than a compiler's natural alignment for
  // four-byte fields.
  const Row rows[] = {
      {"SessionParameters", sizeof(SessionParameters), 92,
       {{offsetof(SessionParameters, instance), 8},
        {offsetof(SessionParameters, sessionProc1), 28},
        {offsetof(SessionParameters, codeTable), 44},
        {offsetof(SessionParameters, commandLine), 48},
        {offsetof(SessionParameters, resourceFileName), 72},
        {offsetof(SessionParameters, subSDIClass), 88}}},
      {"ToolboxGlobalsRecord", sizeof(ToolboxGlobalsRecord), 244, {{offsetof(ToolboxGlobalsRecord, slots), 4}}},
      {"HostQDGlobals", sizeof(host::HostQDGlobals), 206, {{offsetof(host::HostQDGlobals, thePort), 202}}},
      {"SndChannel", sizeof(SndChannel), 1060,
       {{offsetof(SndChannel, firstMod), 4}, {offsetof(SndChannel, callBack), 8}, {offsetof(SndChannel, userInfo), 12}}},
      {"FSSpec", sizeof(FSSpec), 262, {{offsetof(FSSpec, name), 6}}},
      {"IOParam", sizeof(IOParam), 50,
       {{offsetof(IOParam, ioCompletion), 12},
        {offsetof(IOParam, ioNamePtr), 18},
        {offsetof(IOParam, ioMisc), 28},
        {offsetof(IOParam, ioBuffer), 32}}},
      {"HFileParam", sizeof(HFileParam), 80, {}},
      {"HVolumeParam", sizeof(HVolumeParam), 122, {}},
      {"HFileInfo", sizeof(HFileInfo), 108, {}},
      {"FCBPBRec", sizeof(FCBPBRec), 62, {}},
      {"FailureFrame", sizeof(FailureFrame), 72, {{offsetof(FailureFrame, jump_context), 8}}},
      {"MemoryHeader", sizeof(MemoryHeader), 32, {{offsetof(MemoryHeader, mem_globals), 28}}},
      {"MemoryGlobals", sizeof(MemoryGlobals), 104,
       {{offsetof(MemoryGlobals, master_list), 4},
        {offsetof(MemoryGlobals, reserve), 32},
        {offsetof(MemoryGlobals, fatal_proc), 40},
        {offsetof(MemoryGlobals, virtual_memory_proc), 44},
        {offsetof(MemoryGlobals, spill_free_list), 56},
        {offsetof(MemoryGlobals, failed_ref), 72},
        {offsetof(MemoryGlobals, top_failure_frame), 76},
        {offsetof(MemoryGlobals, last_chance_proc), 84}}},
      {"CrashRecord", sizeof(vm::CrashRecord), 440, {}},
      {"LoggedEvent", sizeof(host::LoggedEvent), 16, {}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.size, row.expected) << row.record;
    // A failure names the record but not the field; the expected offset in the message tells which
    // one it was.
    for (auto [actual, expected] : row.offsets) EXPECT_EQ(actual, expected) << row.record;
  }
}

}  // namespace
