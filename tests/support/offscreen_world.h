// A 64x64 32-bit offscreen world, the current port while a drawing test runs.
#pragma once
#include <gtest/gtest.h>

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace test {

// SetUp resets QuickDraw before it makes the world, and TearDown disposes of the world before it
// resets again, so a test starts from fresh drawing state and leaves no world behind.
struct OffscreenWorldTest : ::testing::Test {
  static constexpr SInt16 kSide = 64;
  GWorldPtr world = nullptr;
  GrafPtr port = nullptr;

  void SetUp() override {
    macshim::ResetQuickDraw();
    GuestPtr<CGrafPort> made = nullptr;
    Rect bounds{0, 0, kSide, kSide};
    ASSERT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
    world = made.get();
    // The same port under the type that PortPixel is given in Pixel.
    port = reinterpret_cast<GrafPtr>(world);
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
  }

  UInt32 Pixel(int h, int v) const { return macshim::PortPixel(port, SInt16(h), SInt16(v)); }
};

}  // namespace test
