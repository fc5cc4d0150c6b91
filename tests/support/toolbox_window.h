// A document window for the Toolbox managers' tests, made fresh for each test after the List, Control
// and Window Managers start over; points of it in global coordinates, and its dark pixels.
#pragma once
#include <gtest/gtest.h>

#include "macshim/controls/Controls.h"
#include "macshim/lists/Lists.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"

namespace test {

struct ToolboxWindowTest : ::testing::Test {
  WindowPtr window = nullptr;

  void SetUp() override {
    ResetManagers();
    static unsigned char title[] = "\x04Test";
    const Rect content{100, 100, 300, 400};
    window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override { ResetManagers(); }
  static void ResetManagers() {
    macshim::ResetListManager();
    macshim::ResetControlManager();
    macshim::ResetWindowManager();
  }

  Point Global(Point local) const {
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(window);
    LocalToGlobal(&local);
    MacSetPort(saved.get());
    return local;
  }
  // The pixels of a rectangle of the window (local coordinates) darker than middle grey.
  int DarkPixels(const Rect& r) const {
    int dark = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h)
        if ((macshim::PortPixel(window, h, v) & 0xFF) < 0x80) ++dark;
    return dark;
  }
};

}  // namespace test
