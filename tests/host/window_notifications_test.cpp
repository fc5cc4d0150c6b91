// The window procedures' calls into the object code's hooks (36, 38, 39, 40) and the list of dropped
// files. The hooks here name library routines that stand for the object code's routines: each records
// what it was given and removes its arguments, as the object code's routines do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dropped_files.h"
#include "host/layer_reset.h"
#include "host/window_notifications.h"
#include "macshim/LayerReset.h"
#include "macshim/memory/Memory.h"
#include "support/guest_memory.h"
#include "vm/layer_reset.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace {

// The stack pointer starts 64 bytes below the end of this array, and pushes move it down through
// the array.
alignas(16) uint8_t stack[1024];
uint32_t hookTable[48];

struct HookCall {
  uint32_t slot;
  std::vector<uint32_t> arguments;  // first pushed first
};
std::vector<HookCall> calls;

// Library routine 100 + k stands for hook slot k's routine, which takes `arguments` 32-bit arguments.
template <uint32_t slot, int arguments>
void Routine() {
  HookCall call{slot, {}};
  // The last argument pushed lies at offset 0, so counting down from the highest offset lists them
  // in push order. With two arguments, offset 4 is read first and then 0.
  for (int i = arguments - 1; i >= 0; --i) call.arguments.push_back(vm::StackWord(4 * i));
  // This hook answers through memory: its second argument is the address of four 16-bit limits,
  // which it overwrites so that the test can see them arrive in the caller's record.
  if (slot == host::kMinMaxInfoHook) {
    const int16_t limits[4] = {11, 22, 33, 44};
    std::memcpy(HostPointer(call.arguments[1]), limits, sizeof limits);
  }
  // The routine removes its own arguments. Without this the stack pointer would stay 4 bytes too
  // low for each one, and the comparisons with top would fail.
  vm::SP += 4 * arguments;
  calls.push_back(call);
}

class WindowNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetLayer();
    vm::ResetNativeDispatch();
    macshim::ResetLayer();
    host::ResetLayer();
    calls.clear();
    vm::InstallLibHandler(100, Routine<host::kInitMenuHook, 0>);
    vm::InstallLibHandler(101, Routine<host::kOpenPathHook, 1>);
    vm::InstallLibHandler(102, Routine<host::kMinMaxInfoHook, 2>);
    vm::InstallLibHandler(103, Routine<host::kWindowZoomedHook, 1>);
    // The table is a global and outlives each test, so slots set or emptied by an earlier test are
    // cleared before the four hooks are entered.
    std::memset(hookTable, 0, sizeof hookTable);
    // An entry with the high bit set names a library routine by number, here the ones installed
    // just above.
    hookTable[host::kInitMenuHook] = 0x80000000u | 100;
    hookTable[host::kOpenPathHook] = 0x80000000u | 101;
    hookTable[host::kMinMaxInfoHook] = 0x80000000u | 102;
    hookTable[host::kWindowZoomedHook] = 0x80000000u | 103;
    vm::SetShared32(vm::kVMHookTableAddress, GuestAddress(hookTable));
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    // Taken from the arena so that the window has an address the object code can be given;
    // GuestAddress(window) is what the hooks should receive.
    window = reinterpret_cast<WindowPtr>(macshim::ArenaAllocClear(200));
    win::ClearRecordedDebugOutput();
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    win::RecordDebugOutput(false);
    vm::ResetNativeDispatch();
    host::ResetLayer();
    macshim::ResetLayer();
    vm::ResetLayer();
  }

  // Every notification once.
  bool NotifyAll() {
    host::NotifyInitMenu();
    host::NotifyOpenPath("/home/a/b.dvx");
    int16_t record[4] = {1, 2, 3, 4};
    const bool called = host::NotifyMinMaxInfo(window, record);
    host::NotifyWindowZoomed(window);
    // Only the min-max call reports whether its hook ran, so this result speaks for that one;
    // tests look at calls for the others.
    return called;
  }

  uint32_t top = 0;
  WindowPtr window = nullptr;
};

TEST_F(WindowNotifications, EachCallsItsHookWithItsArgumentsAndTheStackComesBack) {
  int16_t record[4] = {1, 2, 3, 4};
  host::NotifyInitMenu();
  host::NotifyOpenPath("/home/a/b.dvx");
  EXPECT_TRUE(host::NotifyMinMaxInfo(window, record));
  host::NotifyWindowZoomed(window);
  // Every push was matched by a routine removing it, across hooks with no, one and two arguments.
  EXPECT_EQ(vm::SP, top);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].slot, 36u);
  EXPECT_TRUE(calls[0].arguments.empty());
  EXPECT_EQ(calls[1].slot, 38u);
  EXPECT_STREQ(HostPointer<char>(calls[1].arguments[0]), "/home/a/b.dvx");
  EXPECT_EQ(calls[2].slot, 39u);
  EXPECT_EQ(calls[2].arguments[0], GuestAddress(window));
  EXPECT_EQ(record[0], 11);
  EXPECT_EQ(record[3], 44) << "the routine's limits come back to the caller";
  EXPECT_EQ(calls[3].slot, 40u);
  EXPECT_EQ(calls[3].arguments, std::vector<uint32_t>{GuestAddress(window)});
}

TEST_F(WindowNotifications, TheObjectCodeGetsACopyOfThePathCutAt255) {
  // The caller's path lives on its own stack; the object code must get an address in its window.
  char path[400];
  // Fills 399 characters and leaves the last byte for the NUL, well over the 255 that are passed
  // on.
  std::memset(path, 'p', sizeof path - 1);
  path[sizeof path - 1] = 0;
  host::NotifyOpenPath(path);
  ASSERT_EQ(calls.size(), 1u);
  // An address below the end of the window shows that the hook got a copy and not the caller's own
  // buffer.
  EXPECT_LT(calls[0].arguments[0], kGuestWindowEnd);
  EXPECT_EQ(std::string(HostPointer<char>(calls[0].arguments[0])), std::string(255, 'p'));
}

TEST_F(WindowNotifications, NothingIsCalledOrPushedBeforeTheObjectCodeHasAStackAndAHookTable) {
  // The two conditions are tried one at a time: first a hook table without a stack, then a stack
  // without a hook table. In both cases the stack pointer must keep the value it had.
  vm::SP = 0;
  EXPECT_FALSE(NotifyAll());
  EXPECT_EQ(vm::SP, 0u);
  vm::SP = top;
  vm::SetShared32(vm::kVMHookTableAddress, 0);
  EXPECT_FALSE(NotifyAll());
  EXPECT_EQ(vm::SP, top);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(win::RecordedDebugOutput().empty()) << "the skipped calls are traced";
}

TEST_F(WindowNotifications, AnEmptyOpenPathSlotTakesNoPath) {
  // The table itself is present here and only this slot is zero, so the check has to be made for
  // the single hook, before the path's address is pushed.
  hookTable[host::kOpenPathHook] = 0;
  host::NotifyOpenPath("/x");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(vm::SP, top);
}

// ---- Dropped files --------------------------------------------------------------------------------------------

std::string DroppedList() {
  // The shared variable holds the guest address of the handle, with zero for no list. The handle's
  // size gives the text's length, as the names end in CR and not in a NUL.
  Handle list = HostPointer<GuestPtr<char>>(vm::GetShared32(vm::kDroppedFileNames));
  if (!list) return "(nil)";
  return std::string(list->get(), size_t(GetHandleSize(list)));
}

TEST_F(WindowNotifications, DroppedFileNamesCollectInOneHandleUntilDisposed) {
  EXPECT_EQ(DroppedList(), "(nil)");
  host::AddDroppedFileName("/a/one\r", 7);
  // Only the first 7 bytes count, up to and including the CR; the text after them must not reach
  // the list.
  host::AddDroppedFileName("/b/two\rnot this", 7);
  EXPECT_EQ(DroppedList(), "/a/one\r/b/two\r");
  Handle first = HostPointer<GuestPtr<char>>(vm::GetShared32(vm::kDroppedFileNames));
  // A null name with length 0 empties the list: the handle is disposed and the shared variable
  // goes back to zero, so the next name starts a new handle.
  host::AddDroppedFileName(nullptr, 0);
  EXPECT_EQ(DroppedList(), "(nil)");
  EXPECT_FALSE(macshim::IsValidHandle(first)) << "the old list is disposed";
  host::AddDroppedFileName(nullptr, 0);  // twice is harmless
  host::AddDroppedFileName("/c\r", 3);
  EXPECT_EQ(DroppedList(), "/c\r");
  host::AddDroppedFileName("/d", -1);
  EXPECT_EQ(DroppedList(), "/c\r") << "a negative length adds nothing";
  // Adding 4,096 bytes cannot succeed under a limit of 64, which forces the failure while a list
  // already exists.
  ShimTest_SetMemoryLimit(64);
  const std::string big(4096, 'x');
  host::AddDroppedFileName(big.c_str(), Size(big.size()));
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(DroppedList(), "/c\r") << "out of memory: the list stays as it was";
}

}  // namespace
