// Live window resizing with a scripted mouse: the size answered when the mouse never moved, a drag
// clamped to the limits, and the lower-left grow that leaves the caller's limits as they were.
#include <gtest/gtest.h>

#include "services/picture_buttons.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

// The fixture's window: content {100, 100, 300, 400} global, a 300 x 200 port.
class WindowGrow : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    // The clock member is built before SetUp runs, so the base setup comes after it; the virtual
    // clock and tick 100 are set once more below to give each test the same start.
    test::ToolboxWindowTest::SetUp();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(100);
  }
  Rect Port() const {
    Rect r;
    GetWindowPortBounds(window, &r);
    return r;
  }
  // Packs the height into the high 16 bits and the width into the low 16, so Size(200, 300) is 200
  // * 65536 + 300 = 13107500.
  static int32_t Size(int32_t height, int32_t width) { return (height << 16) + width; }

  test::VirtualEventClock clock{100};
  // Both points lie 5 pixels inside the content's bottom corners, whose global v is 300 and h is
  // 400 or 100.
  static constexpr Point kLowerRight{295, 395}, kLowerLeft{295, 105};  // v, h
};

TEST_F(WindowGrow, ResizeAnswersThePortSizeWhenTheMouseNeverMoves) {
  const Rect limits{50, 50, 1000, 1000};
  macshim::MoveMouseTo(kLowerRight);
  EXPECT_EQ(TrackWindowResize(window, 0, &limits), Size(200, 300)) << "the button already up";
  test::ScriptMousePress(kLowerRight, {kLowerRight});
  EXPECT_EQ(TrackWindowResize(window, 0, &limits), Size(200, 300)) << "released where it was pressed";
}

TEST_F(WindowGrow, ResizeFollowsTheMouseWithinTheLimits) {
  // The mouse ends 20 lower and 30 further right, which asks for 220 x 330. A limits rect holds
  // smallest height, smallest width, largest height, largest width, so the second case cuts that
  // to 210 x 320 and the third raises it to 230 x 340.
  struct Case {
    Rect limits;
    int32_t height, width;
  } cases[] = {{{50, 50, 1000, 1000}, 220, 330}, {{50, 50, 210, 320}, 210, 320}, {{230, 340, 900, 900}, 230, 340}};
  for (const Case& c : cases) {
    // The previous case left the window resized, and the expected sizes count from 300 x 200.
    SizeWindow(window, 300, 200, false);
    test::ScriptMousePress(kLowerRight, {Point{305, 410}, Point{315, 425}});
    EXPECT_EQ(TrackWindowResize(window, 0, &c.limits), Size(c.height, c.width));
    EXPECT_EQ(Port().bottom, c.height);
    EXPECT_EQ(Port().right, c.width);
  }
}

TEST_F(WindowGrow, GrowFromTheLowerRightSizesThePort) {
  Rect limits{50, 50, 210, 1000};
  test::ScriptMousePress(kLowerRight, {Point{305, 410}, Point{315, 425}});
  TrackWindowGrow(window, 5, &limits);
  EXPECT_EQ(Port().right, 330);
  EXPECT_EQ(Port().bottom, 210) << "clamped to the largest height";
}

TEST_F(WindowGrow, GrowFromTheLowerLeftMovesTheLeftEdgeAndKeepsTheCallersLimits) {
  Rect structure;
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  Rect limits{50, 50, 1000, 1000};
  const Rect asGiven = limits;
  // The same rect goes through two drags, so a limit altered by the first would show.
  for (int turn = 0; turn < 2; ++turn) {
    test::ScriptMousePress(kLowerLeft, {Point{305, 90}, Point{315, 75}});
    TrackWindowGrow(window, 4, &limits);
    EXPECT_EQ(limits.top, asGiven.top);
    EXPECT_EQ(limits.left, asGiven.left) << "the limits are raised in a copy only";
    SizeWindow(window, 300, 200, false);
    // A left-edge drag moves the window as well as widening it, so both size and position are put
    // back.
    MacMoveWindow(window, 100, 100, false);
  }
  test::ScriptMousePress(kLowerLeft, {Point{305, 90}, Point{315, 75}});
  TrackWindowGrow(window, 4, &limits);
  Rect now;
  GetWindowBounds(window, kWindowStructureRgn, &now);
  EXPECT_EQ(now.left, structure.left - 30);
  EXPECT_EQ(now.bottom, structure.bottom + 20);
  EXPECT_EQ(now.right, structure.right) << "the right edge stays";
  EXPECT_EQ(now.top, structure.top);
  // A limit narrower than the drag: the width stops at the smallest width plus 4.
  SizeWindow(window, 300, 200, false);
  MacMoveWindow(window, 100, 100, false);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  const SInt16 structureWidth = SInt16(structure.right - structure.left);
  Rect tight{50, SInt16(structureWidth + 6), 1000, 1000};
  // The mouse goes 20 right, which alone would narrow the structure by 20; the smallest width of
  // structureWidth + 6, plus 4, leaves it 10 wider than before.
  test::ScriptMousePress(kLowerLeft, {Point{295, 125}});
  TrackWindowGrow(window, 4, &tight);
  GetWindowBounds(window, kWindowStructureRgn, &now);
  EXPECT_EQ(now.right - now.left, structureWidth + 10);
  EXPECT_EQ(now.right, structure.right);
}

}  // namespace
