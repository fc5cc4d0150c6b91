// QuickDraw's pixels: shapes, the pen, patterns and modes, colours, the origin and clipping, checked
// pixel by pixel against masks computed here in the test.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "support/offscreen_world.h"

namespace {

// Draws into an offscreen port, reads its pixels back and compares them with a rule worked out in
// the test, or collects the black ones as a set of coordinates whose size, symmetry or equality is
// checked. The base fixture supplies the port, 64 by 64 pixels and white at the start, and tests
// erase it between cases. The later tests without that fixture open ports on the screen or check
// rectangles, colours and cursors. They begin with a reset where they depend on global state, and
// close a port before freeing its record.
constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
// The eight rows differ from one another, so a pattern shifted up or down by less than eight rows
// does not match itself.
constexpr Pattern kStripes{{0xF0, 0x0F, 0xCC, 0x33, 0x81, 0x42, 0x24, 0x18}};

Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }

// Both helpers walk the port's rectangle in local coordinates, so they go on working after
// SetOrigin has moved it.
struct QuickDrawTest : test::OffscreenWorldTest {


  // Every pixel of the port's rectangle against `expected(h, v)`; reports the first few misses.
  void ExpectPixels(const std::function<UInt32(int, int)>& expected, const char* what) const {
    // Misses are counted to the end but reported for the first five only, so a wholly wrong
    // picture does not flood the log.
    int misses = 0;
    const Rect& r = port->portRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (Pixel(h, v) != expected(h, v) && ++misses <= 5)
          ADD_FAILURE() << what << ": pixel (" << h << ", " << v << ") is 0x" << std::hex << Pixel(h, v);
    EXPECT_EQ(misses, 0) << what;
  }

  // Matches the exact colour and returns (h, v) pairs. As a set, the result can be compared whole
  // with another shape's or asked for a single mirrored pixel.
  std::set<std::pair<int, int>> Inked(UInt32 colour = kBlack) const {
    std::set<std::pair<int, int>> out;
    const Rect& r = port->portRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (Pixel(h, v) == colour) out.insert({h, v});
    return out;
  }
};

bool SameRect(const Rect& a, const Rect& b) { return MacEqualRect(&a, &b); }
// Left and top belong to the rectangle, right and bottom do not, so its pixel count is width times
// height.
bool Inside(const Rect& r, int h, int v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }
// The highest bit is the leftmost pixel: h = 0 shifts by 7 and h = 1 by 6. Masking with 7 repeats
// the pattern every eight pixels and also holds for negative coordinates.
bool PatternBit(const Pattern& p, int h, int v) { return (p.pat[v & 7] >> (7 - (h & 7))) & 1; }

}  // namespace

TEST_F(QuickDrawTest, PaintRectColoursExactlyTheRectangle) {
  Rect r = R(10, 10, 20, 30);
  PaintRect(&r);
  // 10 wide by 20 high.
  EXPECT_EQ(Inked().size(), 200u);
  ExpectPixels([&](int h, int v) { return Inside(r, h, v) ? kBlack : kWhite; }, "PaintRect");
  EraseRect(&r);
  EXPECT_TRUE(Inked().empty());
  // Empty and inverted rectangles draw nothing.
  for (Rect empty : {R(5, 5, 5, 9), R(9, 9, 4, 4)}) PaintRect(&empty);
  EXPECT_TRUE(Inked().empty());
}

TEST_F(QuickDrawTest, FrameRectDrawsItsBorderInside) {
  Rect r = R(10, 12, 30, 40);
  // Point is written vertical first, so the second pen is 2 wide and 3 high. Unequal sides show up
  // a frame that swaps them.
  for (Point pen : {Point{2, 2}, Point{3, 2}, Point{1, 1}}) {
    EraseRect(&port->portRect);
    PenSize(pen.h, pen.v);
    MacFrameRect(&r);
    ExpectPixels(
        [&](int h, int v) {
          // With the pen 2 wide the border takes columns 10 and 11 and columns 28 and 29, inside
          // the right edge at 30.
          const bool border = h < r.left + pen.h || h >= r.right - pen.h || v < r.top + pen.v || v >= r.bottom - pen.v;
          return Inside(r, h, v) && border ? kBlack : kWhite;
        },
        ("FrameRect, pen " + std::to_string(pen.h) + "x" + std::to_string(pen.v)).c_str());
  }
  // A pen as wide as the rectangle paints it whole.
  EraseRect(&port->portRect);
  PenSize(6, 6);
  // The rectangle is 10 by 5. Two pens of 6 cover its width and one covers its height, and the
  // result must be its 50 pixels, with nothing spilling out.
  Rect small = R(4, 4, 14, 9);
  MacFrameRect(&small);
  EXPECT_EQ(Inked().size(), 50u);
}

TEST_F(QuickDrawTest, LinesCoverThePenAtEveryPointBothEndsIncluded) {
  struct Case {
    // These points are vertical first too, while R takes the left edge first. The vertical case
    // runs from v = 10 to 15 with a pen 2 high, so it covers rows 10 to 16, written as the
    // rectangle 10, 10, 12, 17.
    Point from, to, pen;
    std::vector<Rect> covered;  // the union, as rectangles
  } cases[] = {
      {{0, 0}, {0, 10}, {1, 1}, {R(0, 0, 11, 1)}},                       // 11 pixels, both ends
      {{5, 5}, {5, 5}, {2, 3}, {R(5, 5, 8, 7)}},                         // a point: one pen
      {{10, 10}, {15, 10}, {2, 2}, {R(10, 10, 12, 17)}},                 // vertical, pen 2x2
      {{20, 30}, {20, 22}, {1, 1}, {R(22, 20, 31, 21)}},                 // drawn right to left
      {{0, 0}, {4, 4}, {1, 1}, {R(0, 0, 1, 1), R(1, 1, 2, 2), R(2, 2, 3, 3), R(3, 3, 4, 4), R(4, 4, 5, 5)}},
  };
  for (const Case& c : cases) {
    EraseRect(&port->portRect);
    PenSize(c.pen.h, c.pen.v);
    MoveTo(c.from.h, c.from.v);
    MacLineTo(c.to.h, c.to.v);
    Point at;
    // Drawing a line leaves the pen at its end, wherever the line came from, so that the next one
    // can go on from there.
    GetPen(&at);
    EXPECT_EQ(at.h, c.to.h);
    EXPECT_EQ(at.v, c.to.v);
    ExpectPixels(
        [&](int h, int v) {
          for (const Rect& r : c.covered)
            if (Inside(r, h, v)) return kBlack;
          return kWhite;
        },
        "LineTo");
  }
}

TEST_F(QuickDrawTest, LinesFromTheFarEndsOfTheCoordinatePlaneStillCrossThePort) {
  // The ends are 65535 apart, more than 16 bits with a sign can hold, so a difference kept in
  // SInt16 would overflow.
  MoveTo(-32768, 10);
  MacLineTo(32767, 11);  // the midpoint lies at (0, 10) or (0, 11)
  auto inked = Inked();
  // The line rises one row over its whole length, so it leaves one pixel in each of the port's 64
  // columns.
  EXPECT_EQ(inked.size(), 64u);
  for (auto [h, v] : inked) EXPECT_TRUE(v == 10 || v == 11);
  EraseRect(&port->portRect);
  MoveTo(5, -32768);
  MacLineTo(5, 32767);
  EXPECT_EQ(Inked().size(), 64u);
}

TEST_F(QuickDrawTest, ThickLinesInXorModeInvertEachPixelOnce) {
  PenSize(3, 4);
  PenMode(patXor);
  MoveTo(3, 50);
  MacLineTo(57, 7);  // a shallow diagonal: the pen's stamps overlap on every row
  const size_t inked = Inked().size();
  EXPECT_GT(inked, 54u * 3);
  // Drawing moved the pen to the far end, so it is set back to repeat the same line and cancel it.
  MoveTo(3, 50);
  MacLineTo(57, 7);
  EXPECT_TRUE(Inked().empty()) << "a pixel inverted twice by one line stays inverted";
  // Each row of the line is one run.
  MacLineTo(3, 50);
  for (int v = 0; v < 64; ++v) {
    int runs = 0;
    // Counts the black pixels whose left neighbour is not black. A pixel inverted twice would
    // leave a hole and split the row into two runs. The test for h == 0 keeps the lookup inside
    // the port.
    for (int h = 0; h < 64; ++h) runs += Pixel(h, v) == kBlack && (h == 0 || Pixel(h - 1, v) != kBlack);
    EXPECT_LE(runs, 1) << "row " << v;
  }
}

TEST_F(QuickDrawTest, OvalsAreSymmetricAndTouchTheirRectangle) {
  // The sizes include even and odd widths, a single column and a small 7 by 7 shape, where
  // rounding to one side would break the symmetry.
  for (Rect r : {R(0, 0, 64, 64), R(3, 7, 60, 40), R(10, 10, 11, 30), R(5, 5, 18, 10), R(1, 2, 8, 9)}) {
    EraseRect(&port->portRect);
    PaintOval(&r);
    auto inked = Inked();
    ASSERT_FALSE(inked.empty());
    // The starting values lie just outside the port, so the first pixel replaces them.
    int top = 64, bottom = -1, left = 64, right = -1;
    for (auto [h, v] : inked) {
      EXPECT_TRUE(Inside(r, h, v));
      // In the rectangle from 3 to 60, column 3 mirrors to 3 + 60 - 1 - 3 = 59, the last column
      // inside.
      EXPECT_TRUE(inked.count({r.left + r.right - 1 - h, v})) << "left-right mirror of " << h << "," << v;
      EXPECT_TRUE(inked.count({h, r.top + r.bottom - 1 - v})) << "top-bottom mirror of " << h << "," << v;
      top = std::min(top, v), bottom = std::max(bottom, v), left = std::min(left, h), right = std::max(right, h);
    }
    EXPECT_EQ(top, r.top);
    EXPECT_EQ(bottom, r.bottom - 1);
    EXPECT_EQ(left, r.left);
    EXPECT_EQ(right, r.right - 1);
    // The frame lies within the painted oval and, with a 1x1 pen, leaves its inside open.
    EraseRect(&port->portRect);
    FrameOval(&r);
    for (auto at : Inked()) EXPECT_TRUE(inked.count(at));
  }
  // FillOval draws its pattern aligned to the origin, symmetric shape or not.
  EraseRect(&port->portRect);
  Rect r = R(0, 0, 64, 64);
  FillOval(&r, &kGray);
  // A black pixel must fall on a set bit of the pattern counted from the port's origin, not from
  // the oval's own corner.
  for (auto [h, v] : Inked()) EXPECT_TRUE(PatternBit(kGray, h, v));
}

TEST_F(QuickDrawTest, RoundRectsRunFromRectangleToOvalAndArcsCutTheOval) {
  Rect r = R(4, 6, 50, 40);
  PaintOval(&r);
  const auto oval = Inked();
  EraseRect(&port->portRect);
  // Corner ovals of no size leave the full rectangle, 46 by 34. Corners as large as the rectangle
  // meet in the middle and give exactly the oval.
  PaintRoundRect(&r, 0, 0);
  EXPECT_EQ(Inked().size(), size_t(46 * 34));
  EraseRect(&port->portRect);
  PaintRoundRect(&r, 46, 34);
  EXPECT_EQ(Inked(), oval);
  EraseRect(&port->portRect);
  PaintRoundRect(&r, 16, 10);
  const auto rounded = Inked();
  EXPECT_GT(rounded.size(), oval.size());
  // A corner oval 16 wide curves over the first 8 columns, so the corner pixel is missing and the
  // top edge is reached by column left + 8.
  EXPECT_FALSE(rounded.count({r.left, r.top}));
  EXPECT_TRUE(rounded.count({r.left + 8, r.top}));

  EraseRect(&port->portRect);
  PaintArc(&r, 0, 360);
  EXPECT_EQ(Inked(), oval);
  EraseRect(&port->portRect);
  // Angles start at twelve o'clock and run clockwise.
  PaintArc(&r, 0, 90);  // the top-right quarter
  const auto quarter = Inked();
  // Pixels on the two cutting lines can go either way, so the quarter may differ from an exact
  // fourth by 3 percent of the oval.
  EXPECT_NEAR(double(quarter.size()), oval.size() / 4.0, oval.size() * 0.03);
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  for (auto [h, v] : quarter) {
    EXPECT_TRUE(oval.count({h, v}));
    // The half moves from the pixel's corner to its middle, which is what has to lie on the right
    // side of the centre (27, 23).
    EXPECT_GE(h + 0.5, cx);
    EXPECT_LE(v + 0.5, cy);
  }
  EraseRect(&port->portRect);
  PaintArc(&r, 90, -90);  // the same quarter, counter-clockwise from three o'clock
  EXPECT_EQ(Inked(), quarter);
}

TEST_F(QuickDrawTest, PatternsAlignToTheLocalOrigin) {
  MacFillRect(&port->portRect, &kStripes);
  ExpectPixels([](int h, int v) { return PatternBit(kStripes, h, v) ? kBlack : kWhite; }, "FillRect");
  // After SetOrigin the pattern still starts at the local origin, so it moves with the coordinates.
  SetOrigin(3, 5);
  EXPECT_EQ(port->portRect.left, 3);
  EXPECT_EQ(port->portRect.top, 5);
  MacFillRect(&port->portRect, &kStripes);
  ExpectPixels([](int h, int v) { return PatternBit(kStripes, h, v) ? kBlack : kWhite; }, "after SetOrigin");
  // The pen's pattern and the background pattern follow the same rule.
  EraseRect(&port->portRect);
  PenPat(&kGray);
  PaintRect(&port->portRect);
  ExpectPixels([](int h, int v) { return PatternBit(kGray, h, v) ? kBlack : kWhite; }, "PenPat");
  BackPat(&kStripes);
  EraseRect(&port->portRect);
  ExpectPixels([](int h, int v) { return PatternBit(kStripes, h, v) ? kBlack : kWhite; }, "BackPat");
}

TEST_F(QuickDrawTest, SetOriginShiftsDrawingAndCoordinatesRoundTrip) {
  SetOrigin(10, 20);
  Rect r = R(10, 20, 15, 25);
  PaintRect(&r);
  // Changing the origin renames the pixels without moving them. The square drawn at (10, 20) is
  // now found at (0, 0).
  SetOrigin(0, 0);
  ExpectPixels([](int h, int v) { return h < 5 && v < 5 ? kBlack : kWhite; }, "drawn at the new origin");

  // On the screen: a port whose origin moved converts back and forth.
  CGrafPtr screenPort = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));  // records live in the arena
  // Opening the port also makes it current, so the origin and the conversions below are this
  // port's and no longer the offscreen one's.
  OpenCPort(screenPort);
  SetOrigin(7, -3);
  // Vertical first: h = 7 and v = -3 is the port's new origin, which lies at the screen's corner.
  Point origin{-3, 7};
  LocalToGlobal(&origin);
  EXPECT_EQ(origin.h, 0);
  EXPECT_EQ(origin.v, 0);
  for (Point p : {Point{0, 0}, Point{-40, 17}, Point{300, 1000}, Point{-32000, 32000}}) {
    Point q = p;
    LocalToGlobal(&q);
    // Subtraction is done in int, so the result is cast back to the width of the coordinate before
    // the comparison.
    EXPECT_EQ(q.h, SInt16(p.h - 7));
    EXPECT_EQ(q.v, SInt16(p.v + 3));
    GlobalToLocal(&q);
    EXPECT_EQ(q.h, p.h);
    EXPECT_EQ(q.v, p.v);
  }
  Rect dot = R(7, -3, 8, -2);
  PaintRect(&dot);
  // A null port reads the screen itself. The dot at the port's origin (7, -3) has to be the
  // screen's first pixel.
  EXPECT_EQ(macshim::PortPixel(nullptr, 0, 0), kBlack);
  CloseCPort(screenPort);
  DisposePtr(reinterpret_cast<Ptr>(screenPort));
}

TEST_F(QuickDrawTest, TransferModesOnAPatternRow) {
  // Left half of every row black, then the gray pattern painted over the whole row in each mode.
  struct Case {
    SInt16 mode;
    // What a set or a clear pattern bit must leave on black and on white. Under patXor a set bit
    // turns black to white and white to black, and a clear bit changes nothing. The "not" modes
    // swap the columns for set and clear bits.
    UInt32 onBlackBit1, onBlackBit0, onWhiteBit1, onWhiteBit0;
  } cases[] = {
      {patCopy, kBlack, kWhite, kBlack, kWhite},    {patOr, kBlack, kBlack, kBlack, kWhite},
      {patXor, kWhite, kBlack, kBlack, kWhite},     {patBic, kWhite, kBlack, kWhite, kWhite},
      {notPatCopy, kWhite, kBlack, kWhite, kBlack}, {notPatOr, kBlack, kBlack, kWhite, kBlack},
      {notPatXor, kBlack, kWhite, kWhite, kBlack},  {notPatBic, kBlack, kWhite, kWhite, kWhite},
      {srcOr, kBlack, kBlack, kBlack, kWhite},  // a source mode with the pen acts as its pattern mode
  };
  Rect left = R(0, 0, 32, 64);
  for (const Case& c : cases) {
    EraseRect(&port->portRect);
    PaintRect(&left);
    PenMode(c.mode);
    PenPat(&kGray);
    PaintRect(&port->portRect);
    // Brings back the solid black pen that the next case needs to paint its left half.
    PenNormal();
    ExpectPixels(
        [&](int h, int v) {
          const bool bit = PatternBit(kGray, h, v);
          return h < 32 ? (bit ? c.onBlackBit1 : c.onBlackBit0) : (bit ? c.onWhiteBit1 : c.onWhiteBit0);
        },
        ("mode " + std::to_string(c.mode)).c_str());
  }
}

TEST_F(QuickDrawTest, ColoursPixelPatternsAndInversion) {
  // The green differs on purpose from the classic green used below: it makes the pixel 0x008000,
  // the classic one 0x008011.
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF}, green{0, 0x8080, 0};
  RGBForeColor(&blue);
  RGBBackColor(&red);
  Rect r = R(8, 8, 24, 24);
  PaintOval(&r);
  EXPECT_EQ(Pixel(16, 16), 0x000000FFu);
  EraseRect(&port->portRect);
  EXPECT_EQ(Pixel(16, 16), 0x00FF0000u);
  RGBColor got;
  GetForeColor(&got);
  EXPECT_EQ(got.blue, 0xFFFF);
  ForeColor(greenColor);
  GetForeColor(&got);
  // ForeColor picks from the classic colours, and reading the colour back gives its full 16-bit
  // value.
  EXPECT_EQ(got.green, 0x8000);

  PixPatHandle pp = NewPixPat();
  MakeRGBPat(pp, &green);
  PenPixPat(pp);
  PaintRect(&r);
  // The pattern carries its own colour, so the result is 0x008000 although the foreground colour
  // is still the classic green.
  EXPECT_EQ(Pixel(8, 8), 0x00008000u);
  // The right and bottom edges lie outside the rectangle, so this pixel keeps the background red.
  EXPECT_EQ(Pixel(24, 24), 0x00FF0000u);
  PenNormal();  // back to the port's own black pattern
  // The port must have let go of the pattern before it is disposed of, or it would be left with a
  // dead handle.
  EXPECT_NE(reinterpret_cast<CGrafPtr>(port)->pnPixPat.get(), pp);
  DisposePixPat(pp);

  // A pixel pattern as the background: EraseRect paints its pixels; the accessor copies it out.
  PixPatHandle back = NewPixPat();
  MakeRGBPat(back, &blue);
  BackPixPat(back);
  EraseRect(&r);
  EXPECT_EQ(Pixel(8, 8), 0x000000FFu);
  PixPatHandle copy = NewPixPat();
  GetPortBackPixPat(reinterpret_cast<CGrafPtr>(port), copy);
  // Type 2 marks a pattern made from an RGB colour.
  EXPECT_EQ(copy->get()->patType, 2);
  BackPat(&kGray);  // an old-style pattern takes the port's own background pattern back
  EXPECT_NE(reinterpret_cast<CGrafPtr>(port)->bkPixPat.get(), back);
  DisposePixPat(back);
  DisposePixPat(copy);
  EraseRect(&port->portRect);
  EXPECT_EQ(Pixel(0, 0), 0x00008011u);  // gray's first bit, in the foreground colour (the classic green)
  EXPECT_EQ(Pixel(1, 0), 0x00FF0000u);  // and its second, in the background colour
  // With no bit set, an erase gives the plain background colour, here red, for the inversion to
  // start from.
  const Pattern white{};
  BackPat(&white);
  EraseRect(&port->portRect);

  Rect all = port->portRect;
  MacInvertRect(&all);
  // Inversion flips the colour bits: red 0xFF0000 becomes 0x00FFFF, and a second one restores it.
  EXPECT_EQ(Pixel(0, 0), 0x0000FFFFu);
  MacInvertRect(&all);
  EXPECT_EQ(Pixel(0, 0), 0x00FF0000u);
}

TEST_F(QuickDrawTest, ClearingTheHiliteBitMakesOneInversionHilite) {
  Rect left = R(0, 0, 32, 64);
  PaintRect(&left);
  // A clear top bit asks the next inversion to swap the background colour with the hilite colour.
  // The other bits are left as they were.
  LMSetHiliteMode(LMGetHiliteMode() & 0x7F);
  MacInvertRect(&port->portRect);
  EXPECT_EQ(LMGetHiliteMode() & 0x80, 0x80) << "the request is used up";
  // White, the background colour, became yellow. Black is neither of the two colours, so it stays.
  ExpectPixels([&](int h, int) { return h < 32 ? kBlack : 0x00FFFF00u; }, "hilited (a new port's hilite colour)");
  // The first inversion set the bit again, so it has to be cleared a second time to get another
  // hilite.
  LMSetHiliteMode(0x7F);
  MacInvertRect(&port->portRect);  // hiliting again gives the background back
  ExpectPixels([&](int h, int) { return h < 32 ? kBlack : kWhite; }, "hilited twice");
  MacInvertRect(&port->portRect);  // the bit is set again: a plain inversion
  ExpectPixels([&](int h, int) { return h < 32 ? kWhite : kBlack; }, "inverted");
}

TEST_F(QuickDrawTest, ClipAndHiddenPenLimitDrawing) {
  Rect clip = R(20, 20, 30, 25);
  RgnHandle saved = NewRgn();
  // The clip is copied into a region of the test's own, so it can be put back after ClipRect has
  // changed the port's.
  GetClip(saved);
  ClipRect(&clip);
  RgnHandle now = NewRgn();
  GetClip(now);
  EXPECT_TRUE(SameRect(now->get()->rgnBBox, clip));
  // A rectangular region is just its 2-byte size and 8-byte bounding box.
  EXPECT_EQ(now->get()->rgnSize, 10);
  PaintRect(&port->portRect);
  ExpectPixels([&](int h, int v) { return Inside(clip, h, v) ? kBlack : kWhite; }, "clipped");
  SetClip(saved);  // wide open again
  DisposeRgn(saved);
  DisposeRgn(now);
  EraseRect(&port->portRect);
  // Hiding has to be matched by ShowPen, or the last PaintRect would draw nothing either.
  HidePen();
  PaintRect(&port->portRect);
  MoveTo(0, 0);
  MacLineTo(63, 63);
  EXPECT_TRUE(Inked().empty());
  Point at;
  GetPen(&at);
  EXPECT_EQ(at.h, 63);  // the pen still moves
  ShowPen();
  PaintRect(&clip);
  // The clip's area, 10 by 5.
  EXPECT_EQ(Inked().size(), 50u);
}

TEST_F(QuickDrawTest, PenStateRoundTripsAndPortAccessorsSeeIt) {
  PenSize(3, 2);
  PenMode(patXor);
  PenPat(&kGray);
  MoveTo(9, 11);
  PenState saved;
  GetPenState(&saved);
  // Resets the pen in between, so that the values read below can only have come from SetPenState.
  PenNormal();
  SetPenState(&saved);
  Point size, location;
  // The accessors take the colour port type, and the cast passes them the same record.
  CGrafPtr cport = reinterpret_cast<CGrafPtr>(port);
  GetPortPenSize(cport, &size);
  GetPortPenLocation(cport, &location);
  EXPECT_EQ(size.h, 3);
  EXPECT_EQ(size.v, 2);
  EXPECT_EQ(location.h, 9);
  EXPECT_EQ(location.v, 11);
  EXPECT_EQ(GetPortPenMode(cport), patXor);
  PenState again;
  GetPenState(&again);
  EXPECT_EQ(std::memcmp(again.pnPat.pat, kGray.pat, 8), 0);
  Rect bounds;
  EXPECT_EQ(GetPortBounds(cport, &bounds), &bounds);
  EXPECT_TRUE(MacEqualRect(&bounds, &port->portRect));
  EXPECT_EQ(GetPixDepth(GetPortPixMap(cport)), 32);
}

TEST(QuickDrawPlainPorts, DrawOnTheScreenInClassicColours) {
  macshim::ResetQuickDraw();
  GrafPtr plain = reinterpret_cast<GrafPtr>(NewPtrClear(sizeof(GrafPort)));
  OpenPort(plain);
  // A plain port on the screen shares its pixels, 1024 across at 4 bytes each.
  EXPECT_EQ(plain->portBits.rowBytes, 1024 * 4);
  ForeColor(redColor);
  Rect r = R(100, 50, 110, 60);
  PaintRect(&r);
  EXPECT_EQ(macshim::PortPixel(nullptr, 105, 55), 0x00DD0806u);
  RGBColor got;
  GetForeColor(&got);
  // Widening the pixel's red byte 0xDD to 16 bits would give 0xDDDD, so this value shows that the
  // colour was not read back from a pixel.
  EXPECT_EQ(got.red, 0xDD6B);  // the classic colour itself, not its pixel
  const RGBColor light{0xF000, 0xF000, 0xF000};
  RGBForeColor(&light);  // a plain port keeps the nearer of black and white
  // The light grey is nearer to white, and it is kept as one of the classic colour numbers.
  EXPECT_EQ(plain->fgColor, whiteColor);
  ClosePort(plain);
  DisposePtr(reinterpret_cast<Ptr>(plain));
  macshim::ResetQuickDraw();
}

TEST(QuickDrawRectangles, Arithmetic) {
  Rect a = R(0, 0, 10, 10), b = R(5, 5, 20, 8), out;
  EXPECT_TRUE(SectRect(&a, &b, &out));
  // The overlap takes the larger left and top and the smaller right and bottom: 5, 5, 10, 8.
  EXPECT_TRUE(SameRect(out, R(5, 5, 10, 8)));
  Rect far = R(30, 30, 40, 40);
  EXPECT_FALSE(SectRect(&a, &far, &out));
  // Without an overlap the output is set to the zero rectangle, so nothing of the previous result
  // stays in it.
  EXPECT_TRUE(SameRect(out, R(0, 0, 0, 0)));
  MacUnionRect(&a, &far, &out);
  // The union is the smallest rectangle around both, including the gap between them.
  EXPECT_TRUE(SameRect(out, R(0, 0, 40, 40)));
  EXPECT_TRUE(MacPtInRect(Point{9, 9}, &a));
  EXPECT_FALSE(MacPtInRect(Point{10, 0}, &a));  // the bottom edge lies outside
  Rect inset = a;
  MacInsetRect(&inset, 6, 0);
  // Insetting a width of 10 by 6 from both sides would put left at 6 and right at 4. Such a
  // crossed result becomes the zero rectangle.
  EXPECT_TRUE(SameRect(inset, R(0, 0, 0, 0)));
  Rect map = R(2, 2, 4, 4), from = R(0, 0, 10, 10), to = R(0, 0, 20, 40);
  MapRect(&map, &from, &to);
  // Widths double and heights grow fourfold: 2 and 4 become 4 and 8 across, and 8 and 16 down.
  EXPECT_TRUE(SameRect(map, R(4, 8, 8, 16)));
  // First point minus second: 5 - 1 vertically and 7 - 10 horizontally.
  Point d = DeltaPoint(Point{5, 7}, Point{1, 10});
  EXPECT_EQ(d.v, 4);
  EXPECT_EQ(d.h, -3);
}

TEST(QuickDrawGlobals, DeviceScreenRandomAndColourConversions) {
  macshim::ResetQuickDraw();
  GDHandle main = GetMainDevice();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GetDeviceList(), main);
  // There is a single device, so the list ends after the main one.
  EXPECT_EQ(GetNextDevice(main), nullptr);
  const Rect screen = macshim::ScreenRect();
  EXPECT_TRUE(MacEqualRect(&main->get()->gdRect, &screen));
  EXPECT_EQ(screen.right, 1024);
  EXPECT_EQ(screen.bottom, 768);
  EXPECT_EQ(GetPixDepth(main->get()->gdPMap.get()), 32);
  Rect offscreen = R(-100, -100, -50, -50);
  // A rectangle that touches no screen has no device.
  EXPECT_EQ(GetMaxDevice(&offscreen), nullptr);
  BitMap bits;
  GetQDGlobalsScreenBits(&bits);
  EXPECT_TRUE(MacEqualRect(&bits.bounds, &screen));

  // The generator is the classic one: seed 1 gives 16807, then 282475249.
  EXPECT_EQ(Random(), SInt16(16807));
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 16807);
  Random();
  // 16807 times 16807 is still below 2^31 - 1, so the remainder changes nothing at this step.
  EXPECT_EQ(GetQDGlobalsRandomSeed(), 282475249);

  // Black and the grey have no hue, where a conversion could divide by zero. The margin of 4 out
  // of 65535 allows for rounding on the way there and back.
  for (RGBColor c : {RGBColor{0xFFFF, 0, 0}, RGBColor{0x1234, 0x8000, 0xFEDC}, RGBColor{0, 0, 0},
                     RGBColor{0x4000, 0x4000, 0x4000}}) {
    HSVColor hsv;
    RGB2HSV(&c, &hsv);
    RGBColor back;
    HSV2RGB(&hsv, &back);
    EXPECT_NEAR(back.red, c.red, 4);
    EXPECT_NEAR(back.green, c.green, 4);
    EXPECT_NEAR(back.blue, c.blue, 4);
  }
  RGBColor in{1, 2, 3}, out{};
  EXPECT_FALSE(GetColor(Point{0, 0}, nullptr, &in, &out));  // nobody to ask: cancelled
  // A cancelled choice still copies the colour passed in to the output, which started as zeros.
  EXPECT_EQ(out.blue, 3);
  // Queues the answer that the next GetColor takes in place of a user's.
  macshim::PushColorPickerAnswer(true, RGBColor{7, 8, 9});
  EXPECT_TRUE(GetColor(Point{0, 0}, nullptr, &in, &out));
  EXPECT_EQ(out.red, 7);
}

TEST(QuickDrawCursors, StateOnly) {
  macshim::ResetQuickDraw();
  InitCursor();
  HideCursor();
  HideCursor();
  MacShowCursor();
  // Two hides and one show leave the level at -1. The cursor is visible at 0.
  EXPECT_EQ(macshim::CurrentCursorState().level, -1);
  MacShowCursor();
  MacShowCursor();  // never past visible
  EXPECT_EQ(macshim::CurrentCursorState().level, 0);
  Cursor cross{};
  // One row is filled in to recognise the cursor when its state is read back.
  cross.data[7] = 0xFFFF;
  cross.hotSpot = Point{7, 7};
  MacSetCursor(&cross);
  EXPECT_EQ(macshim::CurrentCursorState().cursor.data[7], 0xFFFF);
  EXPECT_EQ(MacGetCursor(12345), nullptr);  // no such resource
}

TEST(QuickDrawPlainPorts, ABitMapThatIsNoPixelBufferIsNeverDrawnInto) {
  macshim::ResetQuickDraw();
  GrafPtr plain = reinterpret_cast<GrafPtr>(NewPtrClear(sizeof(GrafPort)));
  OpenPort(plain);
  // A 1-bit map as the object code might set up: 80x50 pixels in 10-byte rows.
  Ptr bits = NewPtrClear(10 * 50 + 16);
  // The 16 bytes past the bitmap's 500 are filled with a marker, so a write beyond the end shows
  // up.
  std::memset(bits + 500, 0x5A, 16);
  plain->portBits.baseAddr = bits;
  plain->portBits.rowBytes = 10;
  plain->portBits.bounds = R(0, 0, 80, 50);
  Rect all = R(0, 0, 80, 50);
  // Taken as 32-bit pixels, a row would need 320 bytes and not 10, so drawing would run far past
  // the buffer. The port has to refuse the drawing.
  PaintRect(&all);
  MoveTo(0, 0);
  MacLineTo(79, 49);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(uint8_t(bits[500 + i]), 0x5A) << "past the buffer";
  EXPECT_EQ(uint8_t(bits[0]), 0) << "nothing drawn";
  // Writing the port as an image is refused too, since that would read the same missing pixels.
  EXPECT_FALSE(macshim::WritePortPng(plain, "/dev/null"));
  // A buffer whose rows hold 32-bit pixels but which is too short for its bounds is refused too.
  plain->portBits.rowBytes = 80 * 4;
  PaintRect(&all);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(uint8_t(bits[500 + i]), 0x5A);
  ClosePort(plain);
  DisposePtr(bits);
  DisposePtr(reinterpret_cast<Ptr>(plain));
  macshim::ResetQuickDraw();
}
