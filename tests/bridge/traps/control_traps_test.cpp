// The control traps on the VM stack: NewControl's 26 bytes and its reference at SP+26, the 16-bit getters
// against the 32-bit ones, SetControlVisibility's Booleans from the slots' lower bytes and its 16-bit
// status, FindControl's point in one slot and its control written through the third, TrackControl with
// a native action procedure passed as its 32-bit value, and Draw1Control drawing the title inside.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/controls/Controls.h"
#include "macshim/events/Events.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "vm/machine_state.h"

namespace {

// Runs the control traps against a real window and real controls, using a static array as the VM
// stack. The helpers push a trap's frame, run it and check that SP is back at the result slot:
// Get, Set32 and PartTrap serve the regular shapes, while NewControlTrap and the visibility lambda
// push mixed slot sizes. Result slots are first filled with 0xA5 bytes, so an unwritten or
// half-written result shows. Native calls such as IsControlVisible then confirm what the trap did
// to the control.
enum : int {
  kNewControl = 271, kHideControl = 277, kFindControl = 282, kTrackControl = 283, kGetControlValue = 288,
  kSetControlVisibility = 642, kGetControl32BitValue = 644, kSetControl32BitValue = 645,
  kSetControl32BitMaximum = 647, kDraw1Control = 784,
};

alignas(16) uint8_t stack[1024];
Rect content{100, 100, 300, 400};
Rect bounds;
unsigned char title[] = "\x04Save";
unsigned char windowTitle[] = "\x01W";
GuestControlHandle foundCell;

uint32_t PointBits(SInt16 v, SInt16 h) {
  Point p{v, h};
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  return bits;
}

int partsSeen[4];
int actionCount = 0;
// Counts past the fourth call but stores only the first four parts, so a runaway action shows in
// the count without writing beyond the array.
void CountAction(ControlHandle, ControlPartCode part) {
  if (actionCount < 4) partsSeen[actionCount] = part;
  ++actionCount;
}

class ControlTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
    std::memset(stack, 0xCC, sizeof stack);
    // The resting SP that the helpers measure from; they work only when nothing else is left on
    // the stack.
    vm::SP = top = GuestAddress(stack + sizeof stack - 64);
    window = NewCWindow(nullptr, &content, windowTitle, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
  }
  static void Run(int trap) { bridge::TrapHandlers[trap](); }

  // NewControl (L L L B W W W W L)->L.
  ControlHandle NewControlTrap(Rect r, bool visible, uint16_t value, uint16_t min, uint16_t max, uint16_t procID) {
    // The parameter lives on the native stack, so its contents are copied to a static record whose
    // address can go into a 32-bit slot.
    bounds = r;
    vm::SP -= 4;
    vm::Write32(vm::SP, 0xA5A5A5A5);
    vm::Push32(GuestAddress(window));
    vm::Push32(GuestAddress(&bounds));
    vm::Push32(GuestAddress(title));
    vm::Push16(visible ? 0x0101 : 0);
    vm::Push16(value);
    vm::Push16(min);
    vm::Push16(max);
    vm::Push16(procID);
    vm::Push32(0x11223344);
    // Checks the frame itself before the trap runs: three longs, five words and one long make 12 +
    // 10 + 4 = 26, below the 4-byte result.
    EXPECT_EQ(vm::SP, top - 4 - 26);
    Run(kNewControl);
    EXPECT_EQ(vm::SP, top - 4) << "pops 26";
    const uint32_t control = vm::Read32(top - 4);
    vm::SP += 4;
    return HostPointer<GuestPtr<ControlRecord>>(control);
  }
  // A getter (L)->W or (L)->L: the whole result slot as the caller reads it.
  uint32_t Get(int trap, ControlHandle control, uint32_t resultSize) {
    vm::SP -= resultSize;
    if (resultSize == 2) vm::Write16(vm::SP, 0xA5A5);
    else vm::Write32(vm::SP, 0xA5A5A5A5);
    vm::Push32(GuestAddress(control));
    Run(trap);
    EXPECT_EQ(vm::SP, top - resultSize);
    const uint32_t result = resultSize == 2 ? vm::Read16(vm::SP) : vm::Read32(vm::SP);
    vm::SP += resultSize;
    return result;
  }
  // No result slot is reserved, so the two longs are all there is and SP must return straight to
  // top.
  void Set32(int trap, ControlHandle control, uint32_t value) {
    vm::Push32(GuestAddress(control));
    vm::Push32(value);
    Run(trap);
    EXPECT_EQ(vm::SP, top);
  }
  // FindControl or TrackControl, (L L L)->W; the part as written.
  uint16_t PartTrap(int trap, uint32_t first, Point where, uint32_t third) {
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    // FindControl takes the point before the window, TrackControl the control before the point, so
    // the first two pushes change places.
    if (trap == kFindControl) {
      vm::Push32(PointBits(where.v, where.h));
      vm::Push32(first);
    } else {
      vm::Push32(first);
      vm::Push32(PointBits(where.v, where.h));
    }
    vm::Push32(third);
    Run(trap);
    EXPECT_EQ(vm::SP, top - 2) << "trap " << trap << " pops 12";
    const uint16_t part = vm::Read16(vm::SP);
    vm::SP += 2;
    return part;
  }

  uint32_t top = 0;
  test::VirtualEventClock clock{500};
  WindowPtr window = nullptr;
};

TEST_F(ControlTraps, NewControlPops26AndTheGettersGive16Or32Bits) {
  // The value 50 lies above the maximum of 10, so the getter below must report 10.
  ControlHandle c = NewControlTrap({10, 10, 30, 90}, true, 50, 0, 10, pushButProc);
  ASSERT_TRUE(macshim::IsLiveControl(c));
  EXPECT_EQ(GetControlReference(c), 0x11223344);
  EXPECT_TRUE(IsControlVisible(c)) << "the Boolean from the slot's lower byte";
  EXPECT_EQ(Get(kGetControlValue, c, 2), 10u) << "clamped to the maximum";

  // The maximum has to be raised first; otherwise 70000 would be clamped to the old limit of 10.
  Set32(kSetControl32BitMaximum, c, 100000);
  Set32(kSetControl32BitValue, c, 70000);
  EXPECT_EQ(Get(kGetControl32BitValue, c, 4), 70000u);
  // 70000 - 65536 = 4464 is what the 16-bit getter returns.
  EXPECT_EQ(Get(kGetControlValue, c, 2), 70000u & 0xFFFF) << "the low 16 bits";
  Set32(kSetControl32BitValue, c, uint32_t(-5));
  EXPECT_EQ(Get(kGetControl32BitValue, c, 4), 0u) << "clamped to the minimum";

  // Makes NewControlTrap pass an address that belongs to no window. TearDown does not use this
  // member, so it need not be put back.
  window = reinterpret_cast<WindowPtr>(stack);  // not a window
  EXPECT_EQ(NewControlTrap({0, 0, 10, 10}, true, 0, 0, 1, pushButProc), nullptr) << "an unknown window gives nil";
}

TEST_F(ControlTraps, SetControlVisibilityReadsTheLowerBytesAndWritesAStatus) {
  ControlHandle c = NewControlTrap({10, 10, 30, 90}, true, 0, 0, 1, checkBoxProc);
  // Takes the control as raw bits, so that the last check can pass a window's address where a
  // control belongs.
  auto visibility = [&](uint32_t control, uint16_t visibleSlot, uint16_t drawSlot) {
    vm::SP -= 2;
    vm::Write16(vm::SP, 0xA5A5);
    vm::Push32(control);
    vm::Push16(visibleSlot);
    vm::Push16(drawSlot);
    Run(kSetControlVisibility);
    EXPECT_EQ(vm::SP, top - 2);
    const uint16_t status = vm::Read16(vm::SP);
    vm::SP += 2;
    return status;
  };
  EXPECT_EQ(visibility(GuestAddress(c), 0x0100, 0x0001), 0u);
  EXPECT_FALSE(IsControlVisible(c)) << "0x0100: its lower byte is false";
  EXPECT_EQ(visibility(GuestAddress(c), 0x0001, 0x0100), 0u);
  EXPECT_TRUE(IsControlVisible(c));
  // The error code is negative, so it is cast to the unsigned 16 bits that the status slot is read
  // as.
  EXPECT_EQ(visibility(GuestAddress(window), 1, 1), uint16_t(errUnknownControl));
}

TEST_F(ControlTraps, FindAndTrackControlThroughTheirFrames) {
  ControlHandle bar = NewControlTrap({0, 200, 116, 216}, true, 3, 0, 10, scrollBarProc);
  ControlHandle check = NewControlTrap({40, 10, 60, 120}, true, 0, 0, 1, checkBoxProc);
  // Points are local, v before h. The bar spans 0 to 116 down; its value of 3 out of 10 keeps the
  // thumb in the upper part, so v 90 falls below the thumb and above the down arrow. The last
  // point hits no control.
  const struct {
    Point where;
    ControlHandle control;
    uint16_t part;
  } cases[] = {
      {{50, 20}, check, kControlCheckBoxPart},
      {{5, 208}, bar, kControlUpButtonPart},
      {{110, 208}, bar, kControlDownButtonPart},
      {{90, 208}, bar, kControlPageDownPart},
      {{150, 150}, nullptr, kControlNoPart},
  };
  for (const auto& c : cases) {
    // Preset to a value that is not nil, so the last case proves that the trap wrote nil rather
    // than leaving the cell alone.
    foundCell = GuestControlHandle::FromBits(0x10);
    EXPECT_EQ(PartTrap(kFindControl, GuestAddress(window), c.where, GuestAddress(&foundCell)), c.part);
    EXPECT_EQ(foundCell.get(), c.control);
  }

  // The down arrow held for 3 ticks, the native action procedure passed as the object code passes a
  // procedure pointer.
  macshim::RegisterControlActionProc(CountAction);
  // LocalToGlobal works on the current port, so the window must be made current first. With its
  // content at 100,100 the local point 110,208 becomes 210,308, where the mouse has to be.
  Point global{110, 208};
  MacSetPort(window);
  LocalToGlobal(&global);
  macshim::MoveMouseTo(global);
  macshim::PressButton();
  FlushEvents(mDownMask, 0);
  std::string error;
  ASSERT_TRUE(macshim::SetInputScript("3 up\n", &error)) << error;
  actionCount = 0;
  EXPECT_EQ(PartTrap(kTrackControl, GuestAddress(bar), Point{110, 208},
                     GuestAddress(reinterpret_cast<const void*>(CountAction))),
            kControlDownButtonPart);
  // Asserted rather than expected, because the loop reads three recorded parts, which are there
  // only if the action ran that often.
  ASSERT_EQ(actionCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(partsSeen[i], kControlDownButtonPart);
}

TEST_F(ControlTraps, Draw1ControlPutsTheTitleInsideTheControl) {
  const Rect r{20, 20, 44, 120};
  ControlHandle c = NewControlTrap(r, false, 0, 0, 1, pushButProc);
  // Counts the pixels whose lowest byte is below 0x80, so the light background does not count.
  auto dark = [&](const Rect& area) {
    int n = 0;
    for (SInt16 v = area.top; v < area.bottom; ++v)
      for (SInt16 h = area.left; h < area.right; ++h) n += (macshim::PortPixel(window, h, v) & 0xFF) < 0x80;
    return n;
  };
  const Rect around{10, 10, 54, 130};
  ASSERT_EQ(dark(around), 0);
  c->get()->contrlVis = 255;  // shown by the object code, not yet drawn
  vm::Push32(GuestAddress(c));
  Run(kDraw1Control);
  EXPECT_EQ(vm::SP, top);
  Rect inner = r;
  // The inset leaves 24,24 to 40,116, which keeps the button's outline out of the count.
  MacInsetRect(&inner, 4, 4);
  EXPECT_GT(dark(inner), 20) << "the title";
  // The larger area reaches 10 pixels beyond the control on each side; equal counts mean that no
  // dark pixel lies in that margin.
  EXPECT_EQ(dark(around), dark(r)) << "nothing outside the control";
  vm::Push32(GuestAddress(c));
  Run(kHideControl);
  EXPECT_EQ(dark(around), 0);
}

}  // namespace
