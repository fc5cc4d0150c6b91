// The window traps on the VM stack: NewCWindow's bounds moved by the application window's origin and
// NewWindow's kept, CloseWindow against the do-nothing DisposeWindow, the nil windows of SelectWindow,
// SetPortWindowPort and InvalWindowRgn, the pops of the 16-bit frames, Points in 4-byte slots, the
// Appearance flag in the upper byte, and DragWindow and GrowWindow following a scripted mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "macshim/events/Events.h"
#include "macshim/windows/Appearance.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "vm/machine_state.h"
#include "win/debug_output.h"

namespace {

// Calls window traps by number with their arguments pushed on a VM stack held in a host array,
// then checks the outcome through direct macshim calls. A call reserves a result slot if the trap
// returns a value, pushes the arguments from first to last, runs the handler and pops the result.
// Comparing SP with the fixture's starting value shows whether the handler removed the right
// number of bytes. Windows, the current port and pending events carry over from one step to the
// next, so the order of steps within a test matters.
enum : int {
  kNewWindow = 236, kNewCWindow = 237, kCloseWindow = 240, kDisposeWindow = 241, kSelectWindow = 244,
  kFrontWindow = 251, kMoveWindow = 253, kDragWindow = 254, kFindWindow = 255, kGrowWindow = 257,
  kSizeWindow = 258, kBeginUpdate = 259, kEndUpdate = 260, kZoomWindow = 268, kInvalWindowRgn = 680,
  kInvalWindowRect = 681, kValidWindowRect = 683, kSetPortWindowPort = 686, kIsWindowUpdatePending = 782,
  kSetThemeBackground = 860, kSetThemeWindowBackground = 861,
};

// SP starts 64 bytes below the end of this array, so a handler that reads or pops a little too far
// still lands inside it.
alignas(16) uint8_t stack[1024];
Rect bounds;
Rect limits;
// The first byte is the Pascal length, 5 for "Sales"; the hex escape ends there because S is not a
// hex digit.
unsigned char title[] = "\x05Sales";

// Copies the bytes of a Point unchanged, so both halves travel in one Push32. The vertical
// coordinate comes first here, whereas the MoveWindow frame pushes the horizontal one first.
uint32_t PointBits(SInt16 v, SInt16 h) {
  Point p{v, h};
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  return bits;
}

class WindowTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetWindowManager();
    // A nonzero fill keeps untouched stack from reading as a zero result or a nil pointer.
    std::memset(stack, 0xCC, sizeof stack);
    // SP is set after ResetMachine, and top keeps the starting value that balanced calls must
    // return to.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
  }
  void TearDown() override {
    macshim::ResetWindowManager();
    // The offset outlives a window reset, so it is put back separately; otherwise NewCWindow in a
    // later test would place its windows shifted.
    macshim::SetMainWindowOffset(0, 0);
    win::RecordDebugOutput(false);
    win::ClearRecordedDebugOutput();
  }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }

  // NewWindow or NewCWindow with `bounds`, in front, a zoomable document with a close box.
  WindowPtr NewWindowTrap(int trap) {
    // The result slot lies beneath the arguments. These take 4+4+4+2+2+4+2+4 = 26 bytes, and once
    // they are popped SP points at the slot, at top - 4.
    vm::SP -= 4;
    vm::Push32(0);  // storage from the arena
    vm::Push32(GuestAddress(&bounds));
    vm::Push32(GuestAddress(title));
    vm::Push16(1);
    vm::Push16(zoomDocProc);
    // All bits set in the behind argument asks for a place in front of the other windows.
    vm::Push32(0xFFFFFFFF);
    vm::Push16(1);
    vm::Push32(77);
    Run(trap);
    EXPECT_EQ(vm::SP, top - 4) << "pops 26";
    return HostPointer<GrafPort>(vm::Pop32());
  }
  static Rect Content(WindowPtr w) {
    Rect r;
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
  }

  uint32_t top = 0;
  test::VirtualEventClock clock{500};
};

void ExpectRect(const Rect& r, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

TEST_F(WindowTraps, NewCWindowPlacesTheWindowByTheApplicationWindowsOriginAndNewWindowDoesNot) {
  macshim::SetMainWindowOffset(10, 20);  // the origin rectangle's top-left: (20, 10)
  bounds = Rect{100, 200, 300, 400};
  WindowPtr color = NewWindowTrap(kNewCWindow);
  ASSERT_TRUE(macshim::IsLiveWindow(color));
  // The origin is subtracted: 100 - 20 = 80 for the top and 200 - 10 = 190 for the left, with the
  // 200 by 200 size unchanged.
  ExpectRect(Content(color), 80, 190, 280, 390);
  ExpectRect(bounds, 100, 200, 300, 400);  // the caller's rectangle stays
  EXPECT_EQ(GetWRefCon(color), 77);
  // The two high bits of portVersion tell a colour port from a plain one.
  EXPECT_EQ(reinterpret_cast<CGrafPtr>(color)->portVersion & 0xC000, 0xC000) << "a colour port";

  WindowPtr plain = NewWindowTrap(kNewWindow);
  ExpectRect(Content(plain), 100, 200, 300, 400);
  EXPECT_NE(reinterpret_cast<CGrafPtr>(plain)->portVersion & 0xC000, 0xC000);
  EXPECT_EQ(FrontWindow(), plain);
}

TEST_F(WindowTraps, CloseWindowDisposesAndDisposeWindowLeavesItsArgument) {
  bounds = Rect{100, 100, 200, 200};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  vm::Push32(GuestAddress(w));
  Run(kDisposeWindow);
  EXPECT_EQ(vm::SP, top - 4) << "trap 241 pops nothing";
  EXPECT_TRUE(macshim::IsLiveWindow(w));
  // Nothing is pushed here: CloseWindow consumes the window argument that trap 241 left on the
  // stack, which brings SP back to top.
  Run(kCloseWindow);
  EXPECT_EQ(vm::SP, top);
  EXPECT_FALSE(macshim::IsLiveWindow(w));
  vm::SP -= 4;
  Run(kFrontWindow);
  // The slot still held the closed window's address from the earlier push, so zero shows that the
  // handler wrote its result.
  EXPECT_EQ(vm::Pop32(), 0u);
}

TEST_F(WindowTraps, NilWindowsAreIgnoredOrTracedAndPassedOn) {
  bounds = Rect{100, 100, 200, 200};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  GuestPtr<GrafPort> port;
  MacSetPort(w);
  vm::Push32(0);
  Run(kSetPortWindowPort);
  EXPECT_EQ(vm::SP, top);
  GetPort(&port);
  EXPECT_EQ(port.get(), w);
  vm::Push32(0);
  Run(kSelectWindow);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(FrontWindow(), w);

  // Recording has to be on before the trap runs, since the trace line is looked up afterwards.
  win::RecordDebugOutput(true);
  vm::SP -= 4;
  vm::Push32(0);
  vm::Push32(0);
  Run(kInvalWindowRgn);
  EXPECT_EQ(vm::SP, top - 4) << "pops 8";
  EXPECT_EQ(int32_t(vm::Pop32()), errInvalidWindowPtr) << "the Window Manager was still called";
  const auto& lines = win::RecordedDebugOutput();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("InvalWindowRgn to Zero at unknown address") != std::string::npos;
  }));
}

TEST_F(WindowTraps, IsWindowUpdatePendingFollowsTheUpdateRegion) {
  bounds = Rect{100, 100, 200, 300};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  // The result is 16 bits wide, so only 2 bytes are reserved and SP ends at top - 2.
  auto pending = [&] {
    vm::SP -= 2;
    vm::Push32(GuestAddress(w));
    Run(kIsWindowUpdatePending);
    EXPECT_EQ(vm::SP, top - 2) << "pops 4";
    return vm::Pop16();
  };
  auto windowCall = [&](int trap, const Rect* rect) {
    vm::SP -= 4;
    vm::Push32(GuestAddress(w));
    vm::Push32(GuestAddress(rect));
    Run(trap);
    EXPECT_EQ(int32_t(vm::Pop32()), noErr) << trap;
  };
  // BeginUpdate followed by EndUpdate empties the update region without drawing anything.
  auto update = [&] {
    for (int trap : {kBeginUpdate, kEndUpdate}) {
      vm::Push32(GuestAddress(w));
      Run(trap);
    }
    EXPECT_EQ(vm::SP, top);
  };
  EXPECT_EQ(pending(), 1) << "a new window's content waits to be drawn";
  update();
  EXPECT_EQ(pending(), 0);
  limits = Rect{10, 10, 20, 40};
  windowCall(kInvalWindowRect, &limits);
  EXPECT_EQ(pending(), 1);
  update();
  EXPECT_EQ(pending(), 0);
  windowCall(kInvalWindowRect, &limits);
  static Rect part;
  // Covers columns 10 to 20 of the invalid 10 to 40, so validating it leaves 20 to 40 pending.
  part = Rect{10, 10, 20, 20};
  windowCall(kValidWindowRect, &part);
  EXPECT_EQ(pending(), 1) << "part of the region is left";
  windowCall(kValidWindowRect, &limits);
  EXPECT_EQ(pending(), 0);
}

TEST_F(WindowTraps, SixteenBitFramesPopTheirBytesAndPointsTravelInFourByteSlots) {
  bounds = Rect{100, 100, 200, 300};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  vm::Push32(GuestAddress(w));
  vm::Push16(uint16_t(150));
  vm::Push16(uint16_t(120));
  vm::Push16(0);
  Run(kMoveWindow);
  EXPECT_EQ(vm::SP, top) << "MoveWindow pops 10";
  ExpectRect(Content(w), 120, 150, 220, 350);
  vm::Push32(GuestAddress(w));
  vm::Push16(uint16_t(300));
  vm::Push16(uint16_t(250));
  vm::Push16(1);
  Run(kSizeWindow);
  EXPECT_EQ(vm::SP, top) << "SizeWindow pops 10";
  // The top left corner stays at 120, 150; 120 + 250 = 370 and 150 + 300 = 450.
  ExpectRect(Content(w), 120, 150, 370, 450);
  vm::Push32(GuestAddress(w));
  vm::Push16(uint16_t(inZoomOut));
  vm::Push16(1);
  Run(kZoomWindow);
  EXPECT_EQ(vm::SP, top) << "ZoomWindow pops 8";
  // The expected rectangle is read back from the window, so the test does not depend on the screen
  // size.
  Rect standard;
  GetWindowStandardState(w, &standard);
  ExpectRect(Content(w), standard.top, standard.left, standard.bottom, standard.right);

  static GuestPtr<GrafPort> found;
  vm::SP -= 2;
  vm::Push32(PointBits(200, 300));
  vm::Push32(GuestAddress(&found));
  Run(kFindWindow);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(vm::Pop16(), inContent);
  EXPECT_EQ(found.get(), w);
}

TEST_F(WindowTraps, ThemeBackgroundsTakeTheirFlagFromTheUpperByte) {
  bounds = Rect{100, 100, 200, 300};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  // A new window already has an update pending, which would satisfy the EventAvail check below
  // whatever the flag did.
  BeginUpdate(w);
  EndUpdate(w);
  vm::SP -= 4;
  vm::Push32(GuestAddress(w));
  vm::Push16(kThemeBrushDialogBackgroundActive);
  vm::Push16(0x0100);  // PUSHB 1 fills both bytes; only the upper one counts
  Run(kSetThemeWindowBackground);
  EXPECT_EQ(vm::SP, top - 4);
  EXPECT_EQ(vm::Pop32(), uint32_t(noErr));
  EventRecord event;
  EXPECT_TRUE(EventAvail(updateMask, &event)) << "the upper byte asked for an update";
  // Clears the update just requested, so that the second call starts with none pending.
  BeginUpdate(w);
  EndUpdate(w);
  vm::SP -= 4;
  vm::Push32(GuestAddress(w));
  vm::Push16(kThemeBrushDialogBackgroundActive);
  vm::Push16(0x0001);
  Run(kSetThemeWindowBackground);
  vm::Pop32();
  EXPECT_FALSE(EventAvail(updateMask, &event)) << "the lower byte alone is no update";

  // SetThemeBackground takes no window; it works on the current port, which GetBackColor reads
  // afterwards.
  MacSetPort(w);
  vm::SP -= 4;
  vm::Push16(uint16_t(kThemeBrushBlack));
  vm::Push16(32);
  vm::Push16(0x0101);
  Run(kSetThemeBackground);
  EXPECT_EQ(vm::SP, top - 4) << "pops 6";
  EXPECT_EQ(vm::Pop32(), uint32_t(noErr));
  RGBColor back;
  GetBackColor(&back);
  EXPECT_EQ(back.red, 0);
}

// The application took the mouse-down; the script moves the mouse and lets go.
TEST_F(WindowTraps, DragWindowAndGrowWindowFollowAScriptedMouse) {
  bounds = Rect{100, 100, 300, 400};
  WindowPtr w = NewWindowTrap(kNewCWindow);
  macshim::MoveMouseTo(Point{90, 250});
  macshim::PressButton();
  // Removes the queued mouse-down, as an application would have done before calling DragWindow,
  // while the button stays down.
  FlushEvents(mDownMask, 0);
  std::string error;
  // Script positions give horizontal before vertical, the reverse of Point. The release at 350,
  // 140 decides the result: 350 - 250 = 100 across and 140 - 90 = 50 down.
  ASSERT_TRUE(macshim::SetInputScript("2 move 260 100\n2 move 300 130\n2 up 350 140\n", &error)) << error;
  limits = Rect{20, 0, 768, 1024};
  vm::Push32(GuestAddress(w));
  vm::Push32(PointBits(90, 250));
  vm::Push32(GuestAddress(&limits));
  Run(kDragWindow);
  EXPECT_EQ(vm::SP, top);
  ExpectRect(Content(w), 150, 200, 350, 500);  // moved by the 50 and 100 the mouse went
  EventRecord event;
  EXPECT_FALSE(EventAvail(mUpMask, &event)) << "the drag took the mouse-up";

  // From the grow box's corner, 60 wider and 40 higher, within the limits of the size rectangle.
  macshim::MoveMouseTo(Point{345, 495});
  macshim::PressButton();
  FlushEvents(mDownMask, 0);
  ASSERT_TRUE(macshim::SetInputScript("3 move 520 370\n3 up 555 385\n", &error)) << error;
  limits = Rect{80, 100, 400, 600};  // smallest 100 x 80, largest 600 x 400
  vm::SP -= 4;
  vm::Push32(GuestAddress(w));
  vm::Push32(PointBits(345, 495));
  vm::Push32(GuestAddress(&limits));
  Run(kGrowWindow);
  EXPECT_EQ(vm::SP, top - 4);
  const uint32_t size = vm::Pop32();
  // The result packs height above width: 200 + 40 = 240 and 300 + 60 = 360, both inside the
  // limits.
  EXPECT_EQ(size >> 16, 240u) << "height";
  EXPECT_EQ(size & 0xFFFF, 360u) << "width";
  // GrowWindow only reports the new size; the window changes when SizeWindow applies it.
  SizeWindow(w, SInt16(size & 0xFFFF), SInt16(size >> 16), true);
  ExpectRect(Content(w), 150, 200, 390, 560);

  // Released where it started: no change, 0.
  vm::SP -= 4;
  vm::Push32(GuestAddress(w));
  // The last script left the mouse here with the button up, so tracking ends without movement.
  vm::Push32(PointBits(385, 555));
  vm::Push32(GuestAddress(&limits));
  Run(kGrowWindow);
  EXPECT_EQ(vm::Pop32(), 0u);
}

}  // namespace
