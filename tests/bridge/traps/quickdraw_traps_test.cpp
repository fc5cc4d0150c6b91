// The QuickDraw traps on the VM stack: the hand-written handlers' odd frames (a nil port, a byte in both
// bytes or in the upper one, one size for both pen dimensions) and drawing end to end.
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "vm/machine_state.h"

namespace {

// Calls single trap handlers on a small guest stack and compares the stack pointer, the result
// slot and the state of a 32 by 32 offscreen port with what the caller should find. The fixture
// resets the machine and QuickDraw for each test and keeps the starting stack pointer in top. A
// test reserves a result slot where the trap has one, pushes the arguments in frame order, runs
// the trap by number and checks where SP ended.
alignas(16) uint8_t stack[1024];

struct QuickDrawTraps : ::testing::Test {
  uint32_t top = 0;
  GuestPtr<CGrafPort> world = nullptr;
  Rect* rect = nullptr;  // a record the object code would hand over: in the arena

  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetQuickDraw();
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
    Rect bounds{0, 0, 32, 32};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    rect = reinterpret_cast<Rect*>(NewPtrClear(sizeof(Rect)));
  }
  void TearDown() override {
    DisposePtr(reinterpret_cast<Ptr>(rect));
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
  }
  uint32_t Port() const { return world.bits(); }
  void Run(int trap) { bridge::TrapHandlers[trap](); }
};

}  // namespace

TEST_F(QuickDrawTraps, SetPortOfNilPopsFourAndKeepsThePort) {
  vm::Push32(0);
  Run(9);
  EXPECT_EQ(vm::SP, top);
  GuestPtr<GrafPort> current = nullptr;
  GetPort(&current);
  EXPECT_EQ(current.bits(), Port());

  // OpenCPort makes the new port current, so the SetPort below has a real change to make; without
  // it the last check would pass even if the handler did nothing.
  CGrafPtr other = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
  OpenCPort(other);
  vm::Push32(Port());
  Run(9);
  EXPECT_EQ(vm::SP, top);
  GetPort(&current);
  EXPECT_EQ(current.bits(), Port());
  CloseCPort(other);
  DisposePtr(reinterpret_cast<Ptr>(other));
}

TEST_F(QuickDrawTraps, GetPortBoundsOfNilLeavesTheSlotAndPopsEight) {
  vm::SP -= 4;
  vm::Write32(vm::SP, 0x5A5A5A5A);
  vm::Push32(0);
  vm::Push32(vm::HostAddress(rect));
  Run(724);
  EXPECT_EQ(vm::SP, top - 4);
  EXPECT_EQ(vm::Read32(vm::SP), 0x5A5A5A5Au);
  vm::SP += 4;

  // With a real port the handler fills the record and answers with the record's own address; 32
  // and 32 are the bounds given to NewGWorld.
  vm::SP -= 4;
  vm::Push32(Port());
  vm::Push32(vm::HostAddress(rect));
  Run(724);
  EXPECT_EQ(vm::SP, top - 4);
  EXPECT_EQ(vm::Read32(vm::SP), vm::HostAddress(rect));
  EXPECT_EQ(rect->right, 32);
  EXPECT_EQ(rect->bottom, 32);
}

TEST_F(QuickDrawTraps, TextFaceFillsBothBytesAndFractEnableTheUpperOne) {
  SetPortTextFace(world, 0x25);
  vm::SP -= 2;
  // The filler exposes a half-written slot: a handler storing one byte would leave 0xCC beside
  // 0x25 instead of 0x2525.
  vm::Write16(vm::SP, 0xCCCC);
  vm::Push32(Port());
  Run(730);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(vm::Read16(vm::SP), 0x2525);
  vm::SP += 2;

  SetFractEnable(true);
  vm::SP -= 2;
  vm::Write16(vm::SP, 0xCCCC);
  const uint32_t slot = vm::SP;
  Run(755);
  EXPECT_EQ(vm::SP, slot + 1) << "SP raised by one, to the byte written";
  EXPECT_EQ(vm::Read8(slot), 0xCC);
  EXPECT_EQ(vm::Read8(slot + 1), 1);
  EXPECT_EQ(LMGetFractEnable(), 1);
}

TEST_F(QuickDrawTraps, SetPortPenSizeTakesOneSizeForBothDimensions) {
  vm::Push32(Port());
  vm::Push16(3);
  Run(747);
  EXPECT_EQ(vm::SP, top);
  Point size;
  GetPortPenSize(world, &size);
  EXPECT_EQ(size.h, 3);
  EXPECT_EQ(size.v, 3);
}

TEST_F(QuickDrawTraps, DrawingThroughTheTraps) {
  *rect = Rect{10, 10, 30, 20};  // PaintRect(10,10,20,30): 10 wide, 20 high
  vm::Push32(vm::HostAddress(rect));
  Run(75);  // PaintRect
  EXPECT_EQ(vm::SP, top);
  int inked = 0;
  // Black reads as 0, and counting the whole port also catches paint outside the rectangle: 10
  // columns by 20 rows make 200.
  for (SInt16 v = 0; v < 32; ++v)
    for (SInt16 h = 0; h < 32; ++h) inked += macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), h, v) == 0;
  EXPECT_EQ(inked, 200);

  // SetOrigin (W W), then LocalToGlobal on a point record.
  vm::Push16(5);
  // The vertical origin travels as 0xFFF9 and must come back as a signed -7.
  vm::Push16(uint16_t(-7));
  Run(15);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(world->portRect.left, 5);
  EXPECT_EQ(world->portRect.top, -7);
  // Point stores v before h, so {-7, 5} is the port's new top left corner, which maps to global 0,
  // 0.
  Point* point = reinterpret_cast<Point*>(rect);
  *point = Point{-7, 5};
  vm::Push32(vm::HostAddress(point));
  Run(137);
  EXPECT_EQ(point->h, 0);
  EXPECT_EQ(point->v, 0);

  // PtInRect passes the point by value in its 4-byte slot.
  *rect = Rect{0, 0, 10, 10};
  // This is v 4, h 9, the last column inside, since a rectangle leaves out its right edge at 10.
  Point inside{4, 9};
  uint32_t bits;
  std::memcpy(&bits, &inside, 4);
  vm::SP -= 2;
  vm::Push32(bits);
  vm::Push32(vm::HostAddress(rect));
  Run(69);
  EXPECT_EQ(vm::SP, top - 2);
  EXPECT_EQ(vm::Read16(vm::SP), 1);
}
