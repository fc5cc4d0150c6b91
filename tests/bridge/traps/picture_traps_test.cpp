// The bit transfer, picture, polygon and icon traps on the VM stack: DrawPicture switched off and on
// from the console's flag, and whole round trips through the frames (a picture recorded and drawn, a
// triangle painted, a copy scaled, an icon's status dropped).
#include <gtest/gtest.h>

#include <cstring>

#include "bridge/traps/trap_table.h"
#include "host/console/console.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "vm/machine_state.h"

namespace {

alignas(16) uint8_t stack[1024];

struct PictureTraps : ::testing::Test {
  uint32_t top = 0;
  GuestPtr<CGrafPort> world = nullptr;
  Rect* rect = nullptr;  // records the object code hands over lie in the arena

  void SetUp() override {
    vm::ResetMachine();
    macshim::ResetQuickDraw();
    host::PicturesDisabled = 0;
    std::memset(stack, 0xCC, sizeof stack);
    vm::SP = top = vm::HostAddress(stack + sizeof stack - 64);
    Rect bounds{0, 0, 32, 32};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    rect = reinterpret_cast<Rect*>(NewPtrClear(2 * sizeof(Rect)));
  }
  void TearDown() override {
    host::PicturesDisabled = 0;
    DisposePtr(reinterpret_cast<Ptr>(rect));
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
  }
  void Run(int trap) { bridge::TrapHandlers[trap](); }
  UInt32 At(int h, int v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)); }
  int Inked() const {
    int n = 0;
    for (int v = 0; v < 32; ++v)
      for (int h = 0; h < 32; ++h) n += At(h, v) == 0;
    return n;
  }
  void Clear() {
    const Rect all{0, 0, 32, 32};
    EraseRect(&all);
  }
};

}  // namespace

TEST_F(PictureTraps, DrawPictureFramesItsPlaceWhilePicturesAreDisabled) {
  // Record a painted square through the traps: OpenPicture (L)->L, PaintRect, ClosePicture ().
  rect[0] = Rect{0, 0, 16, 16};
  vm::SP -= 4;
  vm::Push32(vm::HostAddress(&rect[0]));
  Run(119);
  ASSERT_EQ(vm::SP, top - 4);
  const uint32_t picture = vm::Read32(vm::SP);
  vm::SP += 4;
  ASSERT_NE(picture, 0u);
  rect[1] = Rect{2, 2, 14, 14};
  vm::Push32(vm::HostAddress(&rect[1]));
  Run(75);
  Run(120);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(Inked(), 0) << "nothing shows while recording";

  rect[1] = Rect{0, 0, 32, 32};  // drawn at 2x
  host::PicturesDisabled = 1;
  vm::Push32(picture);
  vm::Push32(vm::HostAddress(&rect[1]));
  Run(122);
  EXPECT_EQ(vm::SP, top) << "pops 8";
  EXPECT_EQ(Inked(), 32 * 4 - 4) << "only the frame, one pixel wide";
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_EQ(At(10, 10), 0x00FFFFFFu);

  host::PicturesDisabled = 0;
  Clear();
  vm::Push32(picture);
  vm::Push32(vm::HostAddress(&rect[1]));
  Run(122);
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(Inked(), 24 * 24);
  EXPECT_EQ(At(4, 4), 0u);
  EXPECT_EQ(At(3, 3), 0x00FFFFFFu);

  vm::Push32(picture);
  Run(123);  // KillPicture
  EXPECT_EQ(vm::SP, top);
}

TEST_F(PictureTraps, PolygonsAndCopiesThroughTheirFrames) {
  vm::SP -= 4;
  Run(124);  // OpenPoly ()->L
  const uint32_t poly = vm::Read32(vm::SP);
  vm::SP += 4;
  ASSERT_NE(poly, 0u);
  MoveTo(2, 2);
  MacLineTo(30, 2);
  MacLineTo(2, 30);
  MacLineTo(2, 2);
  Run(125);
  vm::Push32(poly);
  Run(129);  // PaintPoly (L)
  EXPECT_EQ(vm::SP, top);
  EXPECT_EQ(At(3, 3), 0u);
  EXPECT_EQ(At(28, 28), 0x00FFFFFFu);
  vm::Push32(poly);
  Run(126);  // KillPoly

  // CopyBits (L L L L W L) of the triangle's corner at 2x: its white border and first black pixel double.
  GuestPtr<CGrafPort> other = nullptr;
  Rect bounds{0, 0, 32, 32};
  ASSERT_EQ(NewGWorld(&other, 32, &bounds, nullptr, nullptr, 0), noErr);
  rect[0] = Rect{0, 0, 8, 8};
  rect[1] = Rect{0, 0, 16, 16};
  const BitMap* from = GetPortBitMapForCopyBits(world);
  const BitMap* into = GetPortBitMapForCopyBits(other);
  vm::Push32(vm::HostAddress(from));
  vm::Push32(vm::HostAddress(into));
  vm::Push32(vm::HostAddress(&rect[0]));
  vm::Push32(vm::HostAddress(&rect[1]));
  vm::Push16(srcCopy);
  vm::Push32(0);
  Run(117);
  EXPECT_EQ(vm::SP, top) << "pops 22";
  EXPECT_EQ(macshim::PortPixel(reinterpret_cast<GrafPtr>(other.get()), 3, 3), 0x00FFFFFFu);
  EXPECT_EQ(macshim::PortPixel(reinterpret_cast<GrafPtr>(other.get()), 4, 4), 0u);
  EXPECT_EQ(macshim::PortPixel(reinterpret_cast<GrafPtr>(other.get()), 5, 5), 0u);
  EXPECT_EQ(macshim::PortPixel(reinterpret_cast<GrafPtr>(other.get()), 16, 16), 0x00FFFFFFu);
  DisposeGWorld(other);

  // PlotIconID (L W W W) drops its status: a missing icon leaves the stack as the caller had it.
  vm::SP -= 2;
  vm::Write16(vm::SP, 0x5A5A);
  vm::Push32(vm::HostAddress(&rect[0]));
  vm::Push16(0);
  vm::Push16(0);
  vm::Push16(4321);
  Run(140);
  EXPECT_EQ(vm::SP, top - 2) << "pops 10";
  EXPECT_EQ(vm::Read16(vm::SP), 0x5A5A);
}
