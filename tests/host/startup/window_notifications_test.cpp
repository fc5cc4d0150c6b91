// The window procedures' calls into the object code's hooks (36, 38, 39, 40) and the list of dropped
// files, called directly and through the window procedures' messages. The hooks here name library routines that stand for the object code's routines: each records
// what it was given and removes its arguments, as the object code's routines do.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/startup/dropped_files.h"
#include "host/startup/window_notifications.h"
#include "host/startup/winmain.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/windows/ShimWindows.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "win/winapi.h"
#include "macshim/memory/Memory.h"
#include "support/guest_memory.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/debug_output.h"

namespace {

// Serves as the object code's stack. SetUp points vm::SP into it, pushes move SP towards the start
// of the array, and the routines below move it back up. It is static storage because the object
// code can only use addresses inside its 32-bit window.
alignas(16) uint8_t stack[1024];
// Indexed by hook slot number. A zero entry is an empty slot, and the tests empty or refill slot
// 38 by writing here directly.
uint32_t hookTable[48];

struct HookCall {
  uint32_t slot;
  std::vector<uint32_t> arguments;  // first pushed first
};
// Shared by the Routine instances, which append in call order. SetUp empties it, so indexes in a
// test count from that test's first hook call.
std::vector<HookCall> calls;

// Library routine 100 + k stands for hook slot k's routine, which takes `arguments` 32-bit arguments.
template <uint32_t slot, int arguments>
void Routine() {
  HookCall call{slot, {}};
  // The last pushed argument lies at SP itself, so reading from the highest offset down restores
  // the push order: with two arguments, StackWord(4) is read first and StackWord(0) second.
  for (int i = arguments - 1; i >= 0; --i) call.arguments.push_back(vm::StackWord(4 * i));
  // This hook answers by writing through its second argument. The four values differ, so limits
  // that come back swapped or only half copied show up in the expectations.
  if (slot == host::kMinMaxInfoHook) {
    const int16_t limits[4] = {11, 22, 33, 44};
    std::memcpy(HostPointer(call.arguments[1]), limits, sizeof limits);
  }
  // The called routine pops its own arguments, for example 8 bytes for two. This must come after
  // the reads above, because StackWord counts from SP, and the tests that compare SP with top
  // depend on it.
  vm::SP += 4 * arguments;
  calls.push_back(call);
}

// Gives each test a stack, a hook table with four filled slots, a window address and a running
// trace. A test takes one of these away by setting vm::SP, the shared table address or a table
// entry to zero.
class WindowNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    vm::ResetNativeDispatch();
    calls.clear();
    // The template's count must match what the notification pushes, since the routine pops that
    // many words: none for the menu, one for the path, two for the size limits and one for the
    // zoom.
    vm::InstallLibHandler(100, Routine<host::kInitMenuHook, 0>);
    vm::InstallLibHandler(101, Routine<host::kOpenPathHook, 1>);
    vm::InstallLibHandler(102, Routine<host::kMinMaxInfoHook, 2>);
    vm::InstallLibHandler(103, Routine<host::kWindowZoomedHook, 1>);
    std::memset(hookTable, 0, sizeof hookTable);
    // An entry with the top bit set names a library routine by its number, so 0x80000064 leads to
    // handler 100 installed above.
    hookTable[host::kInitMenuHook] = 0x80000000u | 100;
    hookTable[host::kOpenPathHook] = 0x80000000u | 101;
    hookTable[host::kMinMaxInfoHook] = 0x80000000u | 102;
    hookTable[host::kWindowZoomedHook] = 0x80000000u | 103;
    // The notifications find the table through this shared variable, which holds a guest address.
    // Zero there means that there is no table yet.
    vm::SetShared32(vm::kVMHookTableAddress, GuestAddress(hookTable));
    // The stack starts 64 bytes below the end of the array, at a multiple of 16. The start is kept
    // in top, so a test can tell whether a call left anything pushed.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    // A cleared block is enough here, because the tests that use this window only compare its
    // address. It comes from the arena so that it has a guest address.
    window = reinterpret_cast<WindowPtr>(macshim::ArenaAllocClear(200));
    win::ClearRecordedDebugOutput();
    // Recording starts after the old text is cleared, so whatever is found later was traced by the
    // test itself.
    win::RecordDebugOutput(true);
  }
  void TearDown() override {
    // Recording and the installed handlers are global, so they are undone here and do not carry
    // over into the next test.
    win::RecordDebugOutput(false);
    vm::ResetNativeDispatch();
    test::ResetLayers();
  }

  // Every notification once.
  bool NotifyAll() {
    host::NotifyInitMenu();
    host::NotifyOpenPath("/home/a/b.dvx");
    int16_t record[4] = {1, 2, 3, 4};
    // NotifyMinMaxInfo's result is the one handed back, so a false from NotifyAll speaks for that
    // hook alone. The tests check the others through calls.
    const bool called = host::NotifyMinMaxInfo(window, record);
    host::NotifyWindowZoomed(window);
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
  // Four words were pushed over the four calls (0 + 1 + 2 + 1) and popped again by the routines. A
  // difference here means that a notification and its routine disagree about the argument count.
  EXPECT_EQ(vm::SP, top);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].slot, 36u);
  EXPECT_TRUE(calls[0].arguments.empty());
  EXPECT_EQ(calls[1].slot, 38u);
  // The path is read only after two more notifications have run, so the copy has to outlast the
  // call it was made for.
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
  // This makes a path of 399 characters plus the terminator, well past the 255 that are kept.
  std::memset(path, 'p', sizeof path - 1);
  path[sizeof path - 1] = 0;
  host::NotifyOpenPath(path);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_LT(calls[0].arguments[0], kGuestWindowEnd);
  // The string is built up to the first zero byte, so this also shows that the shortened copy is
  // terminated right after its 255th character.
  EXPECT_EQ(std::string(HostPointer<char>(calls[0].arguments[0])), std::string(255, 'p'));
}

TEST_F(WindowNotifications, NothingIsCalledOrPushedBeforeTheObjectCodeHasAStackAndAHookTable) {
  // A stack pointer of zero means that the object code is not running. The table is still filled
  // here, so the missing stack alone has to stop the calls.
  vm::SP = 0;
  EXPECT_FALSE(NotifyAll());
  EXPECT_EQ(vm::SP, 0u);
  vm::SP = top;
  // Now the stack is back and only the table is missing. SP must stay at top, which shows that
  // nothing was pushed before the table was looked up.
  vm::SetShared32(vm::kVMHookTableAddress, 0);
  EXPECT_FALSE(NotifyAll());
  EXPECT_EQ(vm::SP, top);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(win::RecordedDebugOutput().empty()) << "the skipped calls are traced";
}

TEST_F(WindowNotifications, AnEmptyOpenPathSlotTakesNoPath) {
  // Only this slot is emptied; stack and table remain. The notification has to look at the entry
  // before it pushes the path, or SP would end up below top.
  hookTable[host::kOpenPathHook] = 0;
  host::NotifyOpenPath("/x");
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(vm::SP, top);
}

// ---- Dropped files --------------------------------------------------------------------------------------------

std::string DroppedList() {
  // The shared variable holds the handle's guest address, and zero gives a null handle. That case
  // gets its own text so that it cannot be mistaken for a list of length zero.
  Handle list = HostPointer<GuestPtr<char>>(vm::GetShared32(vm::kDroppedFileNames));
  if (!list) return "(nil)";
  // The names are stored without a terminating zero, so the length has to come from the handle's
  // size.
  return std::string(list->get(), size_t(GetHandleSize(list)));
}

TEST_F(WindowNotifications, DroppedFileNamesCollectInOneHandleUntilDisposed) {
  EXPECT_EQ(DroppedList(), "(nil)");
  // The length includes the carriage return that ends the name: six characters and the CR make 7.
  host::AddDroppedFileName("/a/one\r", 7);
  // Only the first 7 bytes belong to the name. The text behind them must not reach the list, so
  // the length decides and not the terminator.
  host::AddDroppedFileName("/b/two\rnot this", 7);
  EXPECT_EQ(DroppedList(), "/a/one\r/b/two\r");
  Handle first = HostPointer<GuestPtr<char>>(vm::GetShared32(vm::kDroppedFileNames));
  // A null name disposes of the list and clears the shared variable. The handle is fetched
  // beforehand so that its disposal can be checked afterwards.
  host::AddDroppedFileName(nullptr, 0);
  EXPECT_EQ(DroppedList(), "(nil)");
  EXPECT_FALSE(macshim::IsValidHandle(first)) << "the old list is disposed";
  host::AddDroppedFileName(nullptr, 0);  // twice is harmless
  host::AddDroppedFileName("/c\r", 3);
  EXPECT_EQ(DroppedList(), "/c\r");
  host::AddDroppedFileName("/d", -1);
  EXPECT_EQ(DroppedList(), "/c\r") << "a negative length adds nothing";
  // With a limit of 64 bytes the list cannot grow by 4096. The limit is lifted again with 0 before
  // the result is read.
  ShimTest_SetMemoryLimit(64);
  const std::string big(4096, 'x');
  host::AddDroppedFileName(big.c_str(), Size(big.size()));
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(DroppedList(), "/c\r") << "out of memory: the list stays as it was";
}

// ---- Through the window procedures ----------------------------------------------------------------------

LRESULT Forward(const std::string& line) {
  // The size leaves out the terminating zero, so the receiver must go by cbData. The structure
  // points into the caller's string, which outlives this direct call.
  COPYDATASTRUCT data{host::kSingleInstanceTag, DWORD(line.size()), const_cast<char*>(line.data())};
  return host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}

// A forwarded path reaches the application once: hook 38 when the object code has filled it, else an
// open-documents event.
TEST_F(WindowNotifications, AForwardedPathGoesToHook38OrAsAnOpenDocumentsEventNeverBoth) {
  testsupport::TemporaryFolder folder;
  folder.Write("a b.dvx", "A");
  // The line is shaped like a command line: quotes around a path with a space, a redundant "/./"
  // and an option after it. The hook must receive just the path, without quotes, option or detour.
  EXPECT_EQ(Forward("\"" + folder.path().string() + "/./a b.dvx\" -x"), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slot, 38u);
  EXPECT_EQ(std::string(HostPointer<char>(calls[0].arguments[0])), folder.File("a b.dvx")) << "its long form";
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 0);
  EXPECT_EQ(vm::SP, top);
  // The data is a path that would be accepted, so the tag of 7 is the only thing that can keep it
  // from hook 38.
  std::string line = folder.File("a b.dvx");
  COPYDATASTRUCT other{7, DWORD(line.size()), line.data()};
  host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(calls.size(), 1u) << "another tag is not the hand-over";

  // The two ways to the event are tried separately: first an empty slot with a stack, then a
  // filled slot without one. Each queues one event, which makes two, and the hook's count stays at
  // 1.
  hookTable[host::kOpenPathHook] = 0;
  Forward(folder.File("a b.dvx"));
  vm::SP = 0;
  hookTable[host::kOpenPathHook] = 0x80000000u | 101;
  Forward(folder.File("a b.dvx"));
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 2) << "an empty slot 38, or no object code running";
}

TEST_F(WindowNotifications, TheFramesMenuMessageCallsHook36) {
  EXPECT_EQ(host::FrameWindowProc(nullptr, WM_INITMENU, 0, 0), 1);
  // The message returns 1 with or without the object code; only the hook call is left out, so the
  // count below stays at one.
  vm::SP = 0;
  EXPECT_EQ(host::FrameWindowProc(nullptr, WM_INITMENU, 0, 0), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].slot, 36u);
}

// While the object code runs, a drop replaces the list with the files that convert, each ended by a CR;
// before, the files go as an open-documents event and the list is left alone.
TEST_F(WindowNotifications, DroppedFilesFillTheListWhileTheObjectCodeRunsElseOpenDocuments) {
  testsupport::TemporaryFolder folder;
  folder.Write("one.dvx", "1");
  folder.Write("two.txt", "2");
  // The middle path lies in a folder that does not exist, so it cannot be converted. It must drop
  // out without ending the list or leaving an empty entry.
  const std::vector<std::string> paths{folder.File("one.dvx"), folder.File("no folder/x.dvx"), folder.File("two.txt")};
  // An earlier list is put in place to show that a drop replaces it and does not append to it.
  host::AddDroppedFileName("/old\r", 5);
  EXPECT_EQ(host::FrameWindowProc(nullptr, WM_DROPFILES, reinterpret_cast<WPARAM>(win::NewDrop(paths)), 0), 0);
  EXPECT_EQ(DroppedList(), folder.File("one.dvx") + "\r" + folder.File("two.txt") + "\r") << "the old list is gone";
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 0);
  EXPECT_EQ(win::OpenDropCount(), 0) << "the drop is finished";

  // The list from the first drop is still there and has to survive this one. The same paths now go
  // through the Mac window's procedure and make one event for the whole drop, not one per file.
  vm::SP = 0;
  host::MacWindowProc(nullptr, WM_DROPFILES, reinterpret_cast<WPARAM>(win::NewDrop(paths)), 0, false);
  EXPECT_EQ(DroppedList(), folder.File("one.dvx") + "\r" + folder.File("two.txt") + "\r");
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 1);
  EXPECT_EQ(win::OpenDropCount(), 0);
}

// A Toolbox window's Windows window, in the MDI-child form, with the zoom property the window's
// creation gives it.
struct MacWindow {
  WindowPtr window;
  HWND hwnd;
};
MacWindow MakeMacWindow(Rect content) {
  // The title is a Pascal string with its length of 1 in front, and the window pointer of -1 asks
  // for a place in front of all others.
  WindowPtr w = NewCWindow(nullptr, &content, reinterpret_cast<ConstStr255Param>("\x01W"), true, 0,
                           reinterpret_cast<WindowPtr>(-1L), true, 0);
  HWND hwnd = Shim_GethWnd(w);
  // The property holds the zoom state: 1 for the normal size and 2 while zoomed. The zoom test
  // below reads it after each toggle.
  SetPropA(hwnd, "Shim_MacStyleZoom", reinterpret_cast<HANDLE>(1));
  return {w, hwnd};
}
Rect Bounds(WindowPtr w, WindowRegionCode code) {
  Rect r;
  GetWindowBounds(w, code, &r);
  return r;
}

TEST_F(WindowNotifications, TheObjectCodesSizeLimitsBecomeTheTrackingSizesWithTheFrame) {
  // A Rect runs top, left, bottom, right, so this content is 200 wide and 100 high.
  MacWindow mac = MakeMacWindow({100, 100, 200, 300});
  const Rect content = Bounds(mac.window, kWindowContentRgn), structure = Bounds(mac.window, kWindowStructureRgn);
  // The frame is whatever the structure region has beyond the content. The object code's limits
  // concern the content, while Windows tracks the whole window, so this difference has to be
  // added.
  const LONG frameWidth = (structure.right - structure.left) - (content.right - content.left);
  const LONG frameHeight = (structure.bottom - structure.top) - (content.bottom - content.top);
  MINMAXINFO info{};
  host::MacWindowProc(mac.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info), true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].arguments[0], GuestAddress(mac.window));
  // The hook's record runs minimum height, minimum width, maximum height, maximum width: 11, 22,
  // 33, 44. So x takes the second and fourth values and y the first and third.
  EXPECT_EQ(info.ptMinTrackSize.x, 22 + frameWidth);
  EXPECT_EQ(info.ptMinTrackSize.y, 11 + frameHeight);
  EXPECT_EQ(info.ptMaxTrackSize.x, 44 + frameWidth);
  EXPECT_EQ(info.ptMaxTrackSize.y, 33 + frameHeight);

  vm::SP = 0;
  MINMAXINFO untouched{};
  host::MacWindowProc(mac.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&untouched), true);
  EXPECT_EQ(untouched.ptMinTrackSize.x, 0) << "no object code: the stand-in's limits";
  EXPECT_EQ(calls.size(), 1u);
}

// The maximize command toggles a Mac-style zoom to the MDI client's area and back, each time telling
// hook 40; the plain form's maximize is not a Mac-style zoom.
TEST_F(WindowNotifications, TheZoomCommandTogglesAndCallsHook40) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ZoomTestClient";
  ASSERT_TRUE(RegisterClassA(&wc));
  // Zooming measures this window's client area, so a bare 600 by 400 window is enough to take the
  // MDI client's place.
  host::MdiClientWindow = CreateWindowExA(0, "ZoomTestClient", "", WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                                          nullptr, nullptr);
  RECT client;
  GetClientRect(host::MdiClientWindow, &client);
  MacWindow mac = MakeMacWindow({100, 100, 200, 300});
  const Rect content = Bounds(mac.window, kWindowContentRgn), structure = Bounds(mac.window, kWindowStructureRgn);

  EXPECT_EQ(host::MacWindowProc(mac.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0, true), 0);
  const Rect zoomed = Bounds(mac.window, kWindowContentRgn);
  // The zoomed structure starts at the client area's corner, and the content is set in by the
  // frame's left and top widths.
  EXPECT_EQ(zoomed.left, client.left + content.left - structure.left);
  EXPECT_EQ(zoomed.top, client.top + content.top - structure.top);
  // On the right and at the bottom the frame's width and one scroll bar are both taken off, so the
  // window leaves that strip of the client area free.
  EXPECT_EQ(zoomed.right, client.right - (structure.right - content.right) - GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(zoomed.bottom, client.bottom - (structure.bottom - content.bottom) - GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(mac.hwnd, "Shim_MacStyleZoom")), 2);

  // The same command goes back because the property now says 2. Leaving the zoomed state also
  // removes the saved position, which is checked through Shim_LeftRestore.
  EXPECT_EQ(host::MacWindowProc(mac.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0, true), 0);
  const Rect back = Bounds(mac.window, kWindowContentRgn);
  EXPECT_EQ(std::vector<int>({back.top, back.left, back.bottom, back.right}), std::vector<int>({100, 100, 200, 300}));
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(mac.hwnd, "Shim_MacStyleZoom")), 1);
  EXPECT_EQ(GetPropA(mac.hwnd, "Shim_LeftRestore"), nullptr);
  ASSERT_EQ(calls.size(), 2u);
  for (const HookCall& call : calls) {
    EXPECT_EQ(call.slot, 40u);
    EXPECT_EQ(call.arguments, std::vector<uint32_t>{GuestAddress(mac.window)});
  }

  // The last argument picks the form. In the plain form the command must leave both the hook count
  // and the zoom property as they were.
  host::MacWindowProc(mac.hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0, false);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(mac.hwnd, "Shim_MacStyleZoom")), 1);
  // The global names a window that belongs to this test alone, so it is cleared before another
  // test can use it.
  host::MdiClientWindow = nullptr;
}

}  // namespace
