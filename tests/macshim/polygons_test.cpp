// Polygons: what OpenPoly records, painting and filling against an even-odd oracle computed here with
// exact integer arithmetic, framing against the same lines drawn one by one, and polygon handles whose
// size word claims more than they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};

struct Pt {
  int h, v;
};

// Inside when an odd number of edges cross the pixel centre's row at or left of the centre (doubled
// coordinates keep it in integers): a centre on a left edge is inside, one on a right edge outside.
bool Oracle(const std::vector<Pt>& poly, int x, int y) {
  const int64_t px = 2 * x + 1, py = 2 * y + 1;
  int crossings = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
    if ((2 * a.v <= py) == (2 * b.v <= py)) continue;
    const int64_t dv = b.v - a.v;
    const int64_t lhs = 2 * int64_t(a.h) * dv + (py - 2 * a.v) * (b.h - a.h);  // crossing * dv, doubled
    crossings += dv > 0 ? lhs <= px * dv : lhs >= px * dv;
  }
  return crossings & 1;
}

struct PolygonsTest : ::testing::Test {
  GWorldPtr world = nullptr;
  void SetUp() override {
    macshim::ResetQuickDraw();
    GuestPtr<CGrafPort> made = nullptr;
    Rect bounds{0, 0, 64, 64};
    ASSERT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
    world = made.get();
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    DisposeGWorld(world);
    macshim::ResetQuickDraw();
  }
  UInt32 At(int h, int v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world), SInt16(h), SInt16(v)); }
  void Clear() {
    const Rect r{0, 0, 64, 64};
    EraseRect(&r);
  }
  PolyHandle Make(const std::vector<Pt>& points) {
    PolyHandle poly = OpenPoly();
    MoveTo(SInt16(points[0].h), SInt16(points[0].v));
    for (size_t i = 1; i < points.size(); ++i) MacLineTo(SInt16(points[i].h), SInt16(points[i].v));
    MacLineTo(SInt16(points[0].h), SInt16(points[0].v));
    ClosePoly();
    return poly;
  }
};

}  // namespace

TEST_F(PolygonsTest, OpenPolyRecordsTheLinesWithoutDrawing) {
  PolyHandle poly = Make({{10, 5}, {50, 20}, {20, 55}});
  MacPolygon* p = poly->get();
  EXPECT_EQ(p->polySize, 10 + 4 * 4);
  EXPECT_EQ(p->polyBBox.left, 10);
  EXPECT_EQ(p->polyBBox.top, 5);
  EXPECT_EQ(p->polyBBox.right, 50);
  EXPECT_EQ(p->polyBBox.bottom, 55);
  Point points[4];
  std::memcpy(points, reinterpret_cast<char*>(p) + offsetof(MacPolygon, polyPoints), sizeof points);
  EXPECT_EQ(points[1].h, 50);
  EXPECT_EQ(points[3].v, 5);
  EXPECT_EQ(world->pnVis, 0);
  for (int v = 0; v < 64; ++v)
    for (int h = 0; h < 64; ++h) ASSERT_EQ(At(h, v), kWhite);
  KillPoly(poly);
}

TEST_F(PolygonsTest, PaintAndFillMatchTheEvenOddOracle) {
  const std::vector<std::vector<Pt>> shapes = {
      {{10, 5}, {50, 20}, {20, 55}},                              // a triangle
      {{4, 4}, {60, 4}, {60, 60}, {32, 30}, {4, 60}},             // concave
      {{32, 2}, {44, 60}, {2, 22}, {62, 22}, {20, 60}},           // a star: its middle is a hole
      {{0, 0}, {64, 0}, {64, 64}, {0, 64}},                       // the whole world, edges on the border
      {{-20, 10}, {90, 30}, {10, 80}},                            // reaching outside the port
  };
  for (const auto& shape : shapes) {
    PolyHandle poly = Make(shape);
    Clear();
    PaintPoly(poly);
    int misses = 0;
    for (int v = 0; v < 64; ++v)
      for (int h = 0; h < 64; ++h)
        if ((At(h, v) == kBlack) != Oracle(shape, h, v) && ++misses <= 3)
          ADD_FAILURE() << "PaintPoly of a " << shape.size() << "-gon at " << h << ", " << v;
    Clear();
    FillPoly(poly, &kGray);
    for (int v = 0; v < 64; ++v)
      for (int h = 0; h < 64; ++h) {
        const bool bit = (kGray.pat[v & 7] >> (7 - (h & 7))) & 1;
        if (At(h, v) != (Oracle(shape, h, v) && bit ? kBlack : kWhite) && ++misses <= 6)
          ADD_FAILURE() << "FillPoly of a " << shape.size() << "-gon at " << h << ", " << v;
      }
    KillPoly(poly);
  }
}

TEST_F(PolygonsTest, FrameDrawsThePenAlongTheOutline) {
  const std::vector<Pt> shape = {{10, 5}, {50, 20}, {20, 55}};
  PolyHandle poly = Make(shape);
  PenSize(2, 3);
  FramePoly(poly);
  std::vector<UInt32> framed;
  for (int v = 0; v < 64; ++v)
    for (int h = 0; h < 64; ++h) framed.push_back(At(h, v));
  Clear();
  MoveTo(10, 5);
  MacLineTo(50, 20);
  MacLineTo(20, 55);
  MacLineTo(10, 5);
  for (int v = 0, i = 0; v < 64; ++v)
    for (int h = 0; h < 64; ++h, ++i) ASSERT_EQ(framed[size_t(i)], At(h, v)) << h << ", " << v;
  KillPoly(poly);
}

TEST_F(PolygonsTest, HandlesAreReadOnlyAsFarAsTheyReach) {
  // The size word claims 1000 bytes; the handle holds the header and three points.
  Handle h = NewHandleClear(10 + 12);
  PolyHandle poly = reinterpret_cast<PolyHandle>(h);
  poly->get()->polySize = 1000;
  const Point points[3] = {{5, 5}, {5, 40}, {40, 5}};
  std::memcpy(h->get() + 10, points, sizeof points);
  PaintPoly(poly);
  EXPECT_EQ(At(8, 8), kBlack);
  EXPECT_EQ(At(50, 50), kWhite);
  // Shorter than its header: nothing.
  SetHandleSize(h, 6);
  Clear();
  PaintPoly(poly);
  EXPECT_EQ(At(8, 8), kWhite);
  KillPoly(poly);
  PaintPoly(nullptr);
}
