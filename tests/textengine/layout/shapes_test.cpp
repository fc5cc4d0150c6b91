/*
 * Checks a region type built from rectangles in two ways: by literal expected records, and by
 * comparison with a bitmap in which each covered pixel is one bit. A shape is a memory object of
 * Rectangle records, where record 0 holds the bounds and the parts follow from record 1.
 * Rectangles are written top, left, bottom, right and points v, h, with bottom and right edges
 * exclusive. The fixed cases build shapes by adding or merging rectangles and read the raw records
 * back. The random test then builds each shape both ways, runs the set operations and compares
 * pixels, so the way an area is cut into parts does not matter there.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "textengine/engine_test_support.h"
#include "textengine/layout/shapes.h"

using namespace textengine;
using enginetest::MemoryTest;
using enginetest::Raised;

namespace {

class ShapeTest : public MemoryTest {
 protected:
  // Copies the records out one by one, bounds first. Expected lists therefore start with the
  // bounding box, and a shape of one part r reads as {r, r}.
  std::vector<Rectangle> Records(Shape s) {
    std::vector<Rectangle> out(size_t(GetMemorySize(s)));
    for (size_t i = 0; i < out.size(); i++) GetMemoryRecord(s, int32_t(i), &out[i]);
    return out;
  }
  // Starts from the empty shape, whose zero part the first rectangle replaces. Parts go through
  // sxAddRectToShape, so overlapping ones stay as given, but one directly below another with the
  // same width would be joined to it.
  Shape Make(std::initializer_list<Rectangle> parts) {
    Shape s = sxRectToShape(g, nullptr);
    for (const Rectangle& r : parts) sxAddRectToShape(s, &r);
    return s;
  }
};

bool Same(const Rectangle& a, const Rectangle& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}
// Order counts: the expected lists fix the sequence of the parts as well as their values.
bool SameList(const std::vector<Rectangle>& a, const std::vector<Rectangle>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

TEST_F(ShapeTest, EmptyShapesAndAddingParts) {
  Shape none = sxRectToShape(g, nullptr);
  EXPECT_TRUE(sxEmptyShape(none));
  // An empty shape still has one part, so a count of 1 does not tell it from a real one;
  // sxEmptyShape does.
  EXPECT_EQ(sxNumRectsInShape(none), 1);
  Rectangle r = {10, 20, 30, 40};
  Shape one = sxRectToShape(g, &r);
  EXPECT_FALSE(sxEmptyShape(one));
  EXPECT_TRUE(SameList(Records(one), {r, r}));
  sxSetShapeRect(one, nullptr);
  EXPECT_TRUE(sxEmptyShape(one));
  EXPECT_EQ(sxNumRectsInShape(one), 1);

  // The zero part is replaced, not appended to.
  sxAddRectToShape(none, &r);
  EXPECT_TRUE(SameList(Records(none), {r, r}));
  // Directly below with the same width: one taller part.
  Rectangle below = {30, 20, 45, 40};
  sxAddRectToShape(none, &below);
  EXPECT_TRUE(SameList(Records(none), {{10, 20, 45, 40}, {10, 20, 45, 40}}));
  // Overlapping with another width: two overlapping parts, no splitting.
  Rectangle wide = {40, 0, 50, 100};
  sxAddRectToShape(none, &wide);
  // The bounds take the extremes of both parts: top 10 and left 0, bottom 50 from the wide part,
  // right 100.
  EXPECT_TRUE(SameList(Records(none), {{10, 0, 50, 100}, {10, 20, 45, 40}, wide}));
  // A rectangle without area changes nothing, unless the shape is empty.
  Rectangle line = {0, 5, 0, 500}, inverted = {10, 10, 5, 20};
  sxAddRectToShape(none, &line);
  sxAddRectToShape(none, &inverted);
  EXPECT_EQ(sxNumRectsInShape(none), 2);
  // The shape was emptied above, so the line replaces its part. With top equal to bottom it still
  // counts as empty.
  sxAddRectToShape(one, &line);
  EXPECT_TRUE(SameList(Records(one), {line, line}));
  EXPECT_TRUE(sxEmptyShape(one));

  Rectangle bounds;
  sxShapeBounds(none, &bounds);
  EXPECT_TRUE(Same(bounds, {10, 0, 50, 100}));
  sxDisposeShape(one);
  sxDisposeShape(nullptr);

  // A shape ref made without its two records still gets its bounds and part.
  Shape bare = MemoryAlloc(g, 16, 0, 4);
  EXPECT_TRUE(sxEmptyShape(bare));
  sxMergeRectToShape(bare, &r);
  EXPECT_TRUE(SameList(Records(bare), {r, r}));
}

TEST_F(ShapeTest, MergingSplitsIntoSortedPartsCoveringTheUnion) {
  Shape s = Make({{10, 10, 20, 20}});
  Rectangle r = {15, 0, 30, 15};
  sxMergeRectToShape(s, &r);
  // The L-shaped union as three non-overlapping bands, sorted by top.
  EXPECT_TRUE(SameList(Records(s), {{10, 0, 30, 20}, {10, 10, 15, 20}, {15, 0, 20, 20}, {20, 0, 30, 15}}));
  // A rectangle inside changes nothing; an empty one is ignored.
  Rectangle inside = {16, 1, 18, 3}, empty = {1, 1, 1, 9};
  sxMergeRectToShape(s, &inside);
  sxMergeRectToShape(s, &empty);
  EXPECT_EQ(sxNumRectsInShape(s), 3);
  // A rectangle meeting nothing is added and the shape normalised.
  Rectangle far = {0, 50, 5, 60};
  sxMergeRectToShape(s, &far);
  // Its top of 0 sorts it ahead of the band starting at 10, so it becomes part 1.
  EXPECT_TRUE(Same(Records(s)[1], far));
  EXPECT_TRUE(Same(Records(s)[0], {0, 0, 30, 60}));
}

TEST_F(ShapeTest, PointAndRectangleTests) {
  Shape s = Make({{0, 0, 10, 10}, {0, 20, 10, 30}});
  LongPoint p = {5, 25};
  // The result is the number of the part hit, counted from 1, and 0 for a miss or a null shape.
  // Here h = 25 lies in the second part, 20..30.
  EXPECT_EQ(sxPtInShape(s, &p, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(sxPtInShape(nullptr, &p, nullptr, nullptr, nullptr), 0);
  LongPoint offset = {0, 20};  // the point moves by minus the offset
  EXPECT_EQ(sxPtInShape(s, &p, &offset, nullptr, nullptr), 1);
  LongPoint inset = {0, 6};
  // An inset of 6 from both sides turns 20..30 into 26..24, so nothing is left to hit.
  EXPECT_EQ(sxPtInShape(s, &p, nullptr, &inset, nullptr), 0);
  ScaleFactor doubled = {0, 0, 0x00020001};
  LongPoint q = {15, 15};
  EXPECT_EQ(sxPtInShape(s, &q, nullptr, nullptr, &doubled), 1);
  LongPoint edge = {10, 5};
  EXPECT_EQ(sxPtInShape(s, &edge, nullptr, nullptr, nullptr), 0);

  Rectangle r = {5, 8, 15, 22}, sect;
  // The rectangle meets both parts, 8..10 in the first and 20..22 in the second; the first one
  // found is reported.
  EXPECT_EQ(sxSectRectInShape(s, &r, &sect), 1);
  EXPECT_TRUE(Same(sect, {5, 8, 10, 10}));
  Rectangle gap = {0, 10, 10, 20};
  EXPECT_EQ(sxSectRectInShape(s, &gap, nullptr), 0);
  EXPECT_EQ(sxSectOrTouchRectInShape(s, &gap, &sect), 1);  // touches along a vertical edge
  // A mere touch yields an intersection of zero width, so a caller cannot expect sect to have an
  // area.
  EXPECT_TRUE(Same(sect, {0, 10, 10, 10}));
  Rectangle under = {10, 0, 20, 10};
  EXPECT_EQ(sxSectOrTouchRectInShape(s, &under, nullptr), 0);  // a horizontal edge does not count
  LongPoint move = {0, 11};
  // Here the offset is added, unlike in sxPtInShape: 10..20 becomes 21..31, which meets the second
  // part in 21..30.
  EXPECT_EQ(sxRectInShape(s, &gap, &move, &sect), 2);
  EXPECT_TRUE(Same(sect, {0, 21, 10, 30}));
  EXPECT_EQ(sxRectInShape(s, &gap, nullptr, nullptr), 0);
}

TEST_F(ShapeTest, OffsetInsetAndEquality) {
  Shape s = Make({{0, 0, 10, 10}, {0, 10, 20, 20}});
  Shape copy = MemoryDuplicate(s);
  EXPECT_TRUE(sxEqualShapes(s, copy));
  sxOffsetShape(s, 0, 0);
  EXPECT_TRUE(sxEqualShapes(s, copy));
  // The horizontal distance comes first, the reverse of the field order in LongPoint and
  // Rectangle.
  sxOffsetShape(s, 5, -5);
  EXPECT_TRUE(SameList(Records(s), {{-5, 5, 15, 25}, {-5, 5, 5, 15}, {-5, 15, 15, 25}}));
  EXPECT_FALSE(sxEqualShapes(s, copy));

  // The shared edge at h = 10 stays; the outline moves in and the bounds follow.
  sxInsetShape(copy, 2, 2);
  EXPECT_TRUE(SameList(Records(copy), {{2, 2, 18, 18}, {2, 2, 8, 10}, {2, 10, 18, 18}}));
  sxInsetShape(copy, -2, -2);
  EXPECT_TRUE(SameList(Records(copy), {{0, 0, 20, 20}, {0, 0, 10, 10}, {0, 10, 20, 20}}));

  Shape empty = sxRectToShape(g, nullptr);
  Shape empty2 = sxRectToShape(g, nullptr);
  EXPECT_TRUE(sxEqualShapes(empty, empty2));
  EXPECT_FALSE(sxEqualShapes(empty, copy));
}

TEST_F(ShapeTest, HugeCoordinatesAndThePartLimit) {
  Rectangle all = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  Shape s = sxRectToShape(g, &all);
  // The last row and the first column inside the exclusive edges. The height and width of this
  // rectangle do not fit in 32 bits, so size arithmetic in int32_t would overflow.
  LongPoint p = {INT32_MAX - 1, INT32_MIN};
  EXPECT_EQ(sxPtInShape(s, &p, nullptr, nullptr, nullptr), 1);
  Rectangle small = {0, 0, 5, 5};
  sxMergeRectToShape(s, &small);
  EXPECT_TRUE(SameList(Records(s), {all, all}));
  Shape b = sxRectToShape(g, &small);
  Shape out = sxRectToShape(g, nullptr);
  // The first operand is taken away from the second, so this is small minus all. Swapping the two
  // gives all minus small, a frame of four parts around the hole.
  sxDiffShape(s, b, out);  // small lies inside all: nothing is left
  EXPECT_TRUE(sxEmptyShape(out));
  sxDiffShape(b, s, out);
  EXPECT_EQ(sxNumRectsInShape(out), 4);
  EXPECT_TRUE(sxSectShape(s, b, out));
  EXPECT_TRUE(SameList(Records(out), {small, small}));

  // Part counts are 16-bit: a shape never takes a part past 32767.
  Shape big = sxRectToShape(g, nullptr);
  SetMemorySize(big, kMaxShapeParts + 1);
  Rectangle* parts = static_cast<Rectangle*>(UseMemory(big));
  // Two empty rows separate neighbouring parts, so no two adjoin. The records are written
  // directly, which means the bounds in record 0 must be filled in by hand as well.
  for (int32_t i = 1; i <= kMaxShapeParts; i++) parts[i] = {3 * i, 0, 3 * i + 1, 1};
  parts[0] = {3, 0, 3 * kMaxShapeParts + 1, 1};
  UnuseMemory(big);
  EXPECT_EQ(sxNumRectsInShape(big), kMaxShapeParts);
  // It touches no part and would need a record of its own; the count must be unchanged after the
  // error.
  Rectangle another = {-10, 5, -5, 9};
  EXPECT_EQ(Raised(g, [&] { sxAddRectToShape(big, &another); }), -108);
  EXPECT_EQ(sxNumRectsInShape(big), kMaxShapeParts);
}

TEST_F(ShapeTest, LayoutQueries) {
  // Three stacked containers narrowing downwards, then one apart.
  Shape page = Make({{0, 0, 100, 300}});
  Rectangle parts[] = {{100, 10, 200, 290}, {200, 50, 300, 250}, {400, 0, 500, 300}};
  for (const Rectangle& r : parts) {
    SetMemorySize(page, GetMemorySize(page) + 1);
    Rectangle* p = static_cast<Rectangle*>(UseMemory(page));
    p[GetMemorySize(page) - 1] = r;
    UnuseMemory(page);
  }
  // Writing records directly leaves record 0 stale, so the bounds are rebuilt before any query.
  sxRecomputeShapeBounds(page);
  // Only top and bottom are input; the call fills in left and right. Rows 90..120 cross the
  // containers 0..300 and 10..290, which share 10..290.
  Rectangle line = {90, 0, 120, 0};
  int16_t index = 0;
  EXPECT_TRUE(sxFitRectInShape(page, &line, 100, &index, nullptr));
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(Same(line, {90, 10, 120, 290}));
  line = {90, 0, 250, 0};
  index = 0;
  // Rows 90..250 reach three containers whose common span is 50..250, only 200 wide against the
  // 250 asked for.
  EXPECT_FALSE(sxFitRectInShape(page, &line, 250, &index, nullptr));  // too narrow by the second part
  line = {280, 0, 350, 0};
  index = 2;
  EXPECT_FALSE(sxFitRectInShape(page, &line, 10, &index, nullptr));  // the next part does not adjoin
  EXPECT_EQ(index, 2);
  LongPoint offset = {1000, 7};
  line = {1010, 0, 1020, 0};
  index = 0;
  EXPECT_TRUE(sxFitRectInShape(page, &line, 10, &index, &offset));
  // Less the offset the line is at 10..20, inside the first container; its span 0..300 is then
  // moved back by 7.
  EXPECT_TRUE(Same(line, {1010, 7, 1020, 307}));

  EXPECT_EQ(sxShapeLayoutFlags(Make({{0, 0, 10, 10}})), 0);
  EXPECT_EQ(sxShapeLayoutFlags(page), 1 | 2 | 0x10);

  // Exclusions across a line: spans sorted by left, near ones joined, the line narrowed at its ends.
  Shape excl = Make({{0, 60, 50, 80}, {0, 0, 30, 5}, {10, 84, 40, 90}, {0, 20, 20, 30}});
  MemoryRef spans = MemoryAlloc(g, 16, 0, 4);
  Rectangle row = {5, 0, 25, 100};
  int32_t lowest = 0;
  EXPECT_EQ(sxExcludedSpans(excl, &row, 8, &lowest, spans), 3);
  // The smallest bottom among the spans, where the set of exclusions across the line first
  // changes: 20, against 25 for those clipped to the row.
  EXPECT_EQ(lowest, 20);
  EXPECT_EQ(row.left, 5);  // the exclusion at the left edge leaves less than the gap
  // The right end keeps 100 because 90..100 is wider than the gap of 8.
  EXPECT_EQ(row.right, 100);
  std::vector<Rectangle> got = Records(spans);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_TRUE(Same(got[0], {5, 0, 25, 5}));
  EXPECT_TRUE(Same(got[1], {5, 20, 20, 30}));
  EXPECT_TRUE(Same(got[2], {5, 60, 25, 90}));  // 80 and 84 lie within the gap: one span
  EXPECT_TRUE(Same(got[3], {0x7FFFFFFF - 5, 101, 0x7FFFFFFF - 5, 101}));  // the sentinel stays last
  Rectangle clear = {60, 0, 70, 100};
  EXPECT_EQ(sxExcludedSpans(excl, &clear, 8, &lowest, spans), 0);
}

// ---- shapes against a brute-force pixel model ----

constexpr int kGrid = 48, kShift = 12;  // pixels -12..35 in both directions
// One bit per pixel, row by row, at (v + 12) * 48 + h + 12. The random rectangles cover pixels
// 0..31 and are later shifted by at most 4, so they reach 35, the last one that fits.
typedef std::bitset<kGrid * kGrid> Pixels;

// Overlapping rectangles set the same bit twice and those without area set none. An h beyond the
// grid would land in the next row without an error, so larger test coordinates need a larger
// kGrid.
Pixels Raster(const std::vector<Rectangle>& rects) {
  Pixels px;
  for (const Rectangle& r : rects) {
    for (int v = r.top; v < r.bottom; v++) {
      for (int h = r.left; h < r.right; h++) px.set(size_t((v + kShift) * kGrid + h + kShift));
    }
  }
  return px;
}

class ShapePixelTest : public ShapeTest {
 protected:
  // Skips the bounds, which would otherwise fill every gap between the parts. The shape must have
  // at least its bounds record.
  std::vector<Rectangle> PartsOf(Shape s) {
    std::vector<Rectangle> r = Records(s);
    return std::vector<Rectangle>(r.begin() + 1, r.end());
  }
  Pixels PixelsOf(Shape s) { return Raster(PartsOf(s)); }
  Rectangle BoxOf(const Pixels& px) {
    Rectangle box = {};
    bool any = false;
    for (int v = 0; v < kGrid; v++) {
      for (int h = 0; h < kGrid; h++) {
        if (!px.test(size_t(v * kGrid + h))) continue;
        Rectangle p = {v - kShift, h - kShift, v - kShift + 1, h - kShift + 1};
        // The first pixel replaces the zero box; merging with it would pull the result to the
        // origin.
        box = any ? Rectangle{std::min(box.top, p.top), std::min(box.left, p.left), std::max(box.bottom, p.bottom),
                              std::max(box.right, p.right)}
                  : p;
        any = true;
      }
    }
    return box;
  }
  bool NoPartsOverlap(Shape s) {
    std::vector<Rectangle> p = PartsOf(s);
    for (size_t i = 0; i < p.size(); i++) {
      for (size_t j = i + 1; j < p.size(); j++) {
        // Both intersections must have a positive extent, so parts that only share an edge pass.
        if (std::max(p[i].top, p[j].top) < std::min(p[i].bottom, p[j].bottom) &&
            std::max(p[i].left, p[j].left) < std::min(p[i].right, p[j].right)) {
          return false;
        }
      }
    }
    return true;
  }
  bool SortedByTop(Shape s) {
    std::vector<Rectangle> p = PartsOf(s);
    for (size_t i = 1; i < p.size(); i++) {
      if (p[i].top < p[i - 1].top) return false;
    }
    return true;
  }
};

TEST_F(ShapePixelTest, OperationsAgreeWithThePixelModel) {
  // The fixed seed repeats the same rounds on every run. Adding or reordering a draw changes all
  // the values after it.
  std::mt19937 rng(2024);
  auto random_rect = [&]() {
    int32_t t = int32_t(rng() % 24), l = int32_t(rng() % 24);
    int32_t h = int32_t(rng() % 10), w = int32_t(rng() % 10);  // zero height or width now and then
    return Rectangle{t, l, t + h, l + w};
  };
  for (int round = 0; round < 3000; round++) {
    std::vector<Rectangle> ra, rb;
    for (int n = 1 + int(rng() % 5); n > 0; n--) ra.push_back(random_rect());
    for (int n = 1 + int(rng() % 5); n > 0; n--) rb.push_back(random_rect());
    Pixels pa = Raster(ra), pb = Raster(rb);

    Shape a = sxRectToShape(g, nullptr), b = sxRectToShape(g, nullptr);
    Shape ma = sxRectToShape(g, nullptr), mb = sxRectToShape(g, nullptr);
    for (const Rectangle& r : ra) {
      sxAddRectToShape(a, &r);
      sxMergeRectToShape(ma, &r);
    }
    for (const Rectangle& r : rb) {
      sxAddRectToShape(b, &r);
      sxMergeRectToShape(mb, &r);
    }
    SCOPED_TRACE(round);
    // Merged shapes: the same pixels, no overlaps, sorted, bounds the box of the pixels.
    ASSERT_EQ(PixelsOf(ma), pa);
    ASSERT_TRUE(NoPartsOverlap(ma));
    ASSERT_TRUE(SortedByTop(ma));
    // Without pixels BoxOf has only a zero rectangle to offer, so there is nothing to compare.
    if (pa.any()) {
      Rectangle bounds;
      sxShapeBounds(ma, &bounds);
      ASSERT_TRUE(Same(bounds, BoxOf(pa)));
    }
    ASSERT_EQ(bool(sxEmptyShape(ma)), pa.none());
    // Added shapes hold the same pixels, parts overlapping or not.
    ASSERT_EQ(PixelsOf(a), pa);
    ASSERT_EQ(PixelsOf(b), pb);

    Shape out = sxRectToShape(g, nullptr);
    bool meet = sxSectShape(a, b, out);
    ASSERT_EQ(PixelsOf(out), pa & pb);
    ASSERT_EQ(meet, (pa & pb).any());
    // A null result is allowed when only the answer whether the shapes meet is wanted.
    ASSERT_EQ(bool(sxSectShape(ma, mb, nullptr)), meet);
    sxDiffShape(a, b, out);
    ASSERT_EQ(PixelsOf(out), pb & ~pa);
    sxDiffShape(mb, ma, out);
    ASSERT_EQ(PixelsOf(out), pa & ~pb);
    // From here on b holds b minus a, so later checks must not compare it with pb.
    sxDiffShape(a, b, b);  // the result may be an operand
    ASSERT_EQ(PixelsOf(b), pb & ~pa);
    sxSectShape(ma, ma, ma);
    ASSERT_EQ(PixelsOf(ma), pa);

    for (int k = 0; k < 8; k++) {
      // Coordinates run from -2 to 33, so points outside all parts are tried too.
      LongPoint p = {int32_t(rng() % 36) - 2, int32_t(rng() % 36) - 2};
      bool in = pa.test(size_t((p.v + kShift) * kGrid + p.h + kShift));
      ASSERT_EQ(sxPtInShape(a, &p, nullptr, nullptr, nullptr) != 0, in) << p.v << "," << p.h;
    }
    int32_t dh = int32_t(rng() % 9) - 4, dv = int32_t(rng() % 9) - 4;
    sxOffsetShape(mb, dh, dv);
    Pixels shifted;
    for (int v = 0; v < kGrid; v++) {
      for (int h = 0; h < kGrid; h++) {
        if (pb.test(size_t(v * kGrid + h))) shifted.set(size_t((v + dv) * kGrid + h + dh));
      }
    }
    ASSERT_EQ(PixelsOf(mb), shifted);
    Shape copy = MemoryDuplicate(ma);
    ASSERT_TRUE(sxEqualShapes(ma, copy));
    // The shift can be zero and the two areas can coincide; inequality is only required when the
    // pixels differ.
    if (PixelsOf(mb) != pa) {
      ASSERT_FALSE(sxEqualShapes(ma, mb));
    }
    for (Shape s : {a, b, ma, mb, out, copy}) sxDisposeShape(s);
  }
  ExpectTotalsConsistent();
}

}  // namespace
