// Areas as regions: conversion, clipping after scrolling, bit scrolling, offscreen bands and picture
// outlines.
#include <random>
#include <vector>

#include "../engine_test_support.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/regions.h"

namespace {

using namespace enginetest;
using namespace textengine;

// Helpers for comparing engine shapes with QuickDraw regions and with real pixels in the test's
// 100 by 100 drawing world.
class Regions : public EngineTest {
 protected:
  // Converting a null rectangle gives an empty shape to which the parts are added. The caller owns
  // the result and must pass it to DisposeMemory.
  Shape ShapeOf(const std::vector<Rectangle>& parts) {
    Shape s = sxRectToShape(g, nullptr);
    for (const Rectangle& r : parts) sxAddRectToShape(s, &r);
    return s;
  }
  static Rect Bounds(RgnHandle rgn) {
    Rect r;
    GetRegionBounds(rgn, &r);
    return r;
  }
  // Multiplying by 0x101 spreads an 8-bit component over 16 bits, so 0xFF becomes 0xFFFF. The clip
  // is left open to the whole world and the colour is left black, so a test must set its own clip
  // after this call, and its later PaintRect calls paint black.
  void FillWorld(uint32_t colour) {
    const Rect all{0, 0, 100, 100};
    RGBColor c{uint16_t((colour >> 16 & 0xFF) * 0x101), uint16_t((colour >> 8 & 0xFF) * 0x101),
               uint16_t((colour & 0xFF) * 0x101)};
    ClipRect(&all);
    RGBForeColor(&c);
    PaintRect(&all);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
  }
};

// An inset of 2 takes two pixels off each side, leaving 6 of 10. A cutting rectangle that misses
// the shape leaves nothing, and the two offsets come horizontal first: 5 moves the left edge and 7
// the top.
TEST_F(Regions, ShapeToRgnInsetsAndCuts) {
  Shape s = ShapeOf({{0, 0, 10, 10}});
  RgnHandle rgn = NewRgn();
  ShapeToRgn(s, 0, 0, nullptr, 2, nullptr, rgn);
  Rect b = Bounds(rgn);
  EXPECT_EQ(b.right - b.left, 6);
  EXPECT_EQ(b.bottom - b.top, 6);
  const Rectangle away{50, 50, 60, 60};
  ShapeToRgn(s, 0, 0, nullptr, 0, &away, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  ShapeToRgn(s, 5, 7, nullptr, 0, nullptr, rgn);
  b = Bounds(rgn);
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 7);
  sxSetShapeRect(s, nullptr);  // no part with area
  // The region is filled beforehand, so it can be empty below only if the conversion cleared it.
  RectRgn(rgn, &b);
  sxShapeToRegion(s, nullptr, nullptr, 0, rgn);
  EXPECT_TRUE(EmptyRgn(rgn));
  DisposeRgn(rgn);
  DisposeMemory(s);
}

// The fixed seed repeats the same 40 rounds of one to five overlapping parts on every run. The + 1
// gives a part at least one row and column even when two coordinates are equal.
TEST_F(Regions, ARegionCoversExactlyThePixelsOfItsParts) {
  std::mt19937 random(17);
  std::uniform_int_distribution<int32_t> coordinate(0, 60);
  RgnHandle rgn = NewRgn();
  for (int round = 0; round < 40; round++) {
    std::vector<Rectangle> parts;
    for (int i = 0, n = 1 + round % 5; i < n; i++) {
      int32_t a = coordinate(random), b = coordinate(random), c = coordinate(random), d = coordinate(random);
      parts.push_back({std::min(a, b), std::min(c, d), std::max(a, b) + 1, std::max(c, d) + 1});
    }
    Shape s = ShapeOf(parts);
    const LongPoint offset{3, -2};
    sxShapeToRegion(s, &offset, nullptr, 0, rgn);
    // The parts span 0 to 61 and are moved by 3 down and 2 left, so this range leaves a margin
    // outside them on every side, where the region must be empty.
    for (int v = -5; v < 66; v++)
      for (int h = -5; h < 66; h++) {
        bool inside = false;
        for (const Rectangle& r : parts)
          inside = inside || (v - 3 >= r.top && v - 3 < r.bottom && h + 2 >= r.left && h + 2 < r.right);
        ASSERT_EQ(bool(PtInRgn(Point{int16_t(v), int16_t(h)}, rgn)), inside) << "round " << round;
      }
    DisposeMemory(s);
  }
  DisposeRgn(rgn);
}

// Scrolling by 10 down and 5 right moves the exclusion from 20,20-40,40 to 10,15-30,35, while the
// visible area stays where it is. The clip must follow without another update of the visible
// region.
TEST_F(Regions, AfterAScrollTheClipIsTheVisibleAreaLessTheMovedExclusion) {
  const Rectangle exclusion{20, 20, 40, 40};
  StylerDocument* doc = MakeDocument({0, 0, 80, 80}, {0, 0, 200, 200}, &exclusion);
  // Without an inset the hole in the clip is the exclusion rectangle itself, which keeps the
  // expected region simple.
  doc->doc_info.exclusion_inset = 0;
  sxUpdateVisRegion(doc, 1, 1, 1, 0);
  EXPECT_EQ(doc->device.flags & kDeviceExcludeRegion, kDeviceExcludeRegion);
  doc->logical_scroll = LongPoint{10, 5};
  sxBuildClipRegion(doc, nullptr);
  RgnHandle expected = NewRgn(), moved = NewRgn();
  const Rect vis{0, 0, 80, 80}, excluded{10, 15, 30, 35};
  RectRgn(expected, &vis);
  RectRgn(moved, &excluded);
  DiffRgn(expected, moved, expected);
  EXPECT_TRUE(MacEqualRgn(doc->device.clip_rgn.get(), expected));
  EXPECT_EQ(doc->device.built_scroll.v, 10);
  DisposeRgn(expected);
  DisposeRgn(moved);
}

// The first scroll moves the bits up and uncovers rows 90-100, the second moves them left and
// uncovers columns 90-100. The clip has to gather both strips, since neither has been redrawn yet;
// green pixels that survive the black paint show what it kept out.
TEST_F(Regions, AfterABitScrollOnlyTheUncoveredAreaIsDrawnUntilAReset) {
  StylerDocument* doc = MakeDocument({0, 0, 100, 100}, {0, 0, 100, 100});
  sxUpdateVisRegion(doc, 1, 1, 1, 1);
  FillWorld(0x00FF00);
  const Rectangle all{0, 0, 100, 100};
  Rectangle update{};
  sxScrollBits(doc, &all, 0, -10, &update, 1);
  EXPECT_EQ(update.top, 90);
  EXPECT_EQ(update.bottom, 100);
  sxScrollBits(doc, &all, -10, 0, &update, 1);
  EXPECT_EQ(update.left, 90);
  sxClipToVisArea(doc, nullptr, 0, 0);
  const Rect everything{0, 0, 100, 100};
  PaintRect(&everything);
  EXPECT_EQ(Pixel(50, 50), 0x00FF00u) << "covered pixels stay";
  EXPECT_EQ(Pixel(50, 95), 0u) << "the first strip is drawn";
  EXPECT_EQ(Pixel(95, 50), 0u) << "the second strip is drawn";
  sxUpdateVisRegion(doc, 0, 0, 0, 1);
  ClipRect(&everything);  // as the port bracket would put it back
  sxClipToVisArea(doc, nullptr, 0, 0);
  PaintRect(&everything);
  EXPECT_EQ(Pixel(50, 50), 0u);
}

// Holds copies of what the pointers led to, so the values can be checked after the call has ended.
struct OffscreenCall {
  int16_t verb;
  Rectangle target;
  LongPoint adjust;
};
std::vector<OffscreenCall> gOffscreenCalls;
void RecordingOffscreenProc(StylerDocument*, int16_t verb, StylerDevice*, Rectangle* target, LongPoint* adjust) {
  gOffscreenCalls.push_back({verb, *target, *adjust});
}

// The bounds, rows 20 to 60, take two bands of 20 rows. The black band replaces white in mode 5,
// leaves black as it is in mode 6, and turns black to white in mode 7. The mask ends at row 30, so
// row 25 changes and row 35 keeps its colour.
TEST_F(Regions, BandsAreCopiedInTheirModeInsideTheMaskUntilTheBoundsAreDone) {
  StylerDocument* doc = MakeDocument({0, 0, 100, 100}, {0, 0, 100, 100});
  doc->hooks.slot[kOffscreenProc] = ProcSlotOf(&RecordingOffscreenProc);
  // The bands are drawn in a world of their own, standing in for the default device's port.
  GuestPtr<CGrafPort> band_world;
  const Rect band_bounds{0, 0, 40, 40};
  ASSERT_EQ(NewGWorld(&band_world, 32, &band_bounds, nullptr, nullptr, 0), noErr);
  // Kept so that the engine gets its own port back before the band world is disposed of.
  GuestPtr<GrafPort> engine_port = globals->default_device.port;
  globals->default_device.port = reinterpret_cast<GrafPtr>(band_world.get());
  globals->current_device = &doc->device;
  struct Case { int16_t draw_mode; uint32_t before; uint32_t after; };
  const Case cases[] = {{5, 0xFFFFFF, 0x000000}, {6, 0x000000, 0x000000}, {7, 0x000000, 0xFFFFFF}};
  for (const Case& c : cases) {
    gOffscreenCalls.clear();
    // The band: black in the band world; the destination filled with the case's colour.
    MacSetPort(reinterpret_cast<GrafPtr>(band_world.get()));
    const Rect all_band{0, 0, 40, 40};
    PaintRect(&all_band);
    MacSetPort(WorldPort());
    FillWorld(c.before);
    const Rect mask{0, 0, 30, 100};
    ClipRect(&mask);
    globals->offscreen_state = 1;
    globals->offscreen_target = Rectangle{20, 20, 40, 40};
    globals->offscreen_bounds = Rectangle{20, 20, 60, 40};
    // Starts away from zero, so the check for 0 below proves that the call wrote to it.
    LongPoint out{9, 9};
    EXPECT_EQ(sxEndOffscreenBand(doc, 0, nullptr, &out, nullptr, c.draw_mode), 0) << "a next band follows";
    ASSERT_EQ(gOffscreenCalls.size(), 1u);
    EXPECT_EQ(gOffscreenCalls[0].verb, 1);
    // The target's top row 20 is row 0 in the band world, hence the shift of -20.
    EXPECT_EQ(gOffscreenCalls[0].adjust.v, -20);
    EXPECT_EQ(Pixel(25, 25), c.after) << "mode " << c.draw_mode;
    EXPECT_EQ(Pixel(25, 35), c.before) << "outside the mask";
    EXPECT_EQ(globals->offscreen_state, -1) << "the next band is begun";
    EXPECT_EQ(out.v, 0);
    // The test plays the part of the container procedure here and announces the second band,
    // 40-60. Its bottom meets that of the bounds, so the call answers 1 and the state returns to
    // 0.
    globals->offscreen_state = 1;
    globals->offscreen_target = Rectangle{40, 20, 60, 40};
    EXPECT_EQ(sxEndOffscreenBand(doc, 0, nullptr, &out, nullptr, c.draw_mode), 1) << "the bounds are done";
    EXPECT_EQ(globals->offscreen_state, 0);
  }
  globals->current_device = nullptr;
  globals->default_device.port = engine_port;
  MacSetPort(WorldPort());
  DisposeGWorld(band_world.get());
}

// Rows of equal extent that touch merge into one part as they are added, so the outline is checked by the
// pixels it covers: exactly those the picture draws.
TEST_F(Regions, PictureOutlinesCoverTheDrawnPixelsRowByRow) {
  struct Case { Rect frame; Rect filled; bool oval; int16_t accuracy; };
  const Case cases[] = {
      {{0, 0, 20, 20}, {5, 5, 15, 15}, false, 0},
      {{40, 60, 60, 80}, {45, 65, 55, 75}, false, 0},  // a frame away from the origin: the same parts, moved
      {{0, 0, 70, 40}, {3, 2, 66, 37}, true, 0},       // an oval over three bands of 32 rows
      {{0, 0, 20, 20}, {5, 5, 15, 15}, false, 8},       // accuracy 8: nothing
  };
  for (const Case& c : cases) {
    // Until ClosePicture the drawing goes into the picture and not onto the screen; the oval's 70
    // rows need bands of 32, 32 and 6.
    PicHandle pict = OpenPicture(&c.frame);
    if (c.oval)
      PaintOval(&c.filled);
    else
      PaintRect(&c.filled);
    ClosePicture();
    Shape s = sxRectToShape(g, nullptr);
    PictOutlineToShape(pict, s, c.accuracy);
    // The picture drawn straight into the world is the model.
    FillWorld(0xFFFFFF);
    DrawPicture(pict, &c.frame);
    KillPicture(pict);
    for (int v = 0; v < 100; v++)
      for (int h = 0; h < 100; h++) {
        const LongPoint point{v, h};
        // At accuracy 8 the outline must be empty even though the picture itself does draw pixels.
        bool drawn = c.accuracy < 8 && Pixel(h, v) != 0xFFFFFF;
        ASSERT_EQ(bool(sxPtInShape(s, &point, nullptr, nullptr, nullptr)), drawn)
            << "h " << h << " v " << v << " frame top " << c.frame.top;
      }
    // For a plain rectangle the corner can also be checked exactly; with the frame at 40,60 it
    // must be 45,65, in the frame's coordinates and not counted from its corner.
    if (!c.oval && c.accuracy < 8) {
      Rectangle bounds;
      sxShapeBounds(s, &bounds);
      EXPECT_EQ(bounds.top, c.filled.top);
      EXPECT_EQ(bounds.left, c.filled.left);
    }
    DisposeMemory(s);
  }
}

}  // namespace
