// A 32-bit offscreen port, erased, with the stand-in's fonts and QuickDraw fresh, for the text tests.
#pragma once
#include <gtest/gtest.h>

#include "macshim/fonts/Fonts.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace macshimtest {

struct TextPortTest : ::testing::Test {
  GuestPtr<CGrafPort> world = nullptr;

  void SetUp() override {
    macshim::ResetQuickDraw();
    macshim::ResetFonts();
    Rect bounds{0, 0, 120, 320};
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetFonts();
    macshim::ResetQuickDraw();
  }
  GrafPtr Port() const { return reinterpret_cast<GrafPtr>(world.get()); }
  UInt32 Pixel(int h, int v) const { return macshim::PortPixel(Port(), SInt16(h), SInt16(v)); }
};

}  // namespace macshimtest
