// Regions: their algebra against a bitmap oracle, the tests, recording outlines, drawing regions and
// clipping by a clip region that is no rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "support/offscreen_world.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;

Rect R(int left, int top, int right, int bottom) { return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)}; }

// The area every oracle covers: wider than any test shape on all sides.
constexpr int kLow = -12, kHigh = 80, kSide = kHigh - kLow;

// A region as a set of pixels.
struct Bitmap {
  std::vector<bool> bits = std::vector<bool>(size_t(kSide * kSide));
  bool At(int h, int v) const { return bits[size_t((v - kLow) * kSide + h - kLow)]; }
  void Set(int h, int v, bool on) { bits[size_t((v - kLow) * kSide + h - kLow)] = on; }
  void Add(const Rect& r) {
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) Set(h, v, true);
  }
  Rect Box() const {
    Rect box{32767, 32767, -32767, -32767};
    for (int v = kLow; v < kHigh; ++v)
      for (int h = kLow; h < kHigh; ++h)
        if (At(h, v)) box = Rect{SInt16(std::min<int>(box.top, v)), SInt16(std::min<int>(box.left, h)),
                                 SInt16(std::max<int>(box.bottom, v + 1)), SInt16(std::max<int>(box.right, h + 1))};
    return box.top > box.bottom ? Rect{0, 0, 0, 0} : box;
  }
};

const Rect* Address(const Rect& r) { return &r; }

bool SameRect(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every pixel of the area against the oracle, and the header against the oracle's box.
void ExpectRegion(RgnHandle rgn, const Bitmap& oracle, const std::string& what) {
  int misses = 0;
  for (int v = kLow; v < kHigh; ++v)
    for (int h = kLow; h < kHigh; ++h)
      if (bool(PtInRgn(Point{SInt16(v), SInt16(h)}, rgn)) != oracle.At(h, v) && ++misses <= 3)
        ADD_FAILURE() << what << ": pixel (" << h << ", " << v << ")";
  EXPECT_EQ(misses, 0) << what;
  EXPECT_TRUE(SameRect(rgn->get()->rgnBBox, oracle.Box())) << what;
  EXPECT_EQ(+rgn->get()->rgnSize, UInt16(GetHandleSize(reinterpret_cast<Handle>(rgn)))) << what;
}

RgnHandle RegionOf(const std::vector<Rect>& rects) {
  RgnHandle all = NewRgn(), one = NewRgn();
  for (const Rect& r : rects) {
    RectRgn(one, &r);
    MacUnionRgn(all, one, all);
  }
  DisposeRgn(one);
  return all;
}

Bitmap BitmapOf(const std::vector<Rect>& rects) {
  Bitmap map;
  for (const Rect& r : rects) map.Add(r);
  return map;
}

TEST(Regions, AlgebraMatchesABitmapOracleOnRandomRectangleSets) {
  std::mt19937 random(30);
  auto coordinate = [&random] { return int(random() % 60) - 10; };
  auto rects = [&] {
    std::vector<Rect> out(1 + random() % 7);
    for (Rect& r : out) {
      const int left = coordinate(), top = coordinate();
      // Some rectangles are empty or upside down: they add nothing.
      r = R(left, top, left + int(random() % 30) - 2, top + int(random() % 30) - 2);
    }
    return out;
  };
  struct Op {
    const char* name;
    void (*call)(RgnHandle, RgnHandle, RgnHandle);
    bool (*keeps)(bool, bool);
  };
  const Op ops[] = {
      {"union", MacUnionRgn, [](bool a, bool b) { return a || b; }},
      {"sect", SectRgn, [](bool a, bool b) { return a && b; }},
      {"diff", DiffRgn, [](bool a, bool b) { return a && !b; }},
      {"xor", MacXorRgn, [](bool a, bool b) { return a != b; }},
  };
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<Rect> setA = rects(), setB = rects();
    const Bitmap mapA = BitmapOf(setA), mapB = BitmapOf(setB);
    RgnHandle a = RegionOf(setA), b = RegionOf(setB), out = NewRgn();
    ExpectRegion(a, mapA, "union of set " + std::to_string(trial));
    for (const Op& op : ops) {
      op.call(a, b, out);
      Bitmap expected;
      for (int v = kLow; v < kHigh; ++v)
        for (int h = kLow; h < kHigh; ++h) expected.Set(h, v, op.keeps(mapA.At(h, v), mapB.At(h, v)));
      ExpectRegion(out, expected, std::string(op.name) + " of trial " + std::to_string(trial));
    }
    MacCopyRgn(a, out);
    MacUnionRgn(out, b, out);  // the destination may be a source
    MacXorRgn(out, b, out);
    DiffRgn(a, b, b);  // (A + B) ^ B is A - B
    EXPECT_TRUE(MacEqualRgn(out, b)) << trial;
    DisposeRgn(a);
    DisposeRgn(b);
    DisposeRgn(out);
    if (HasFailure()) break;
  }
}

// A rectangle added to, cut from or laid over a larger region: bands above and below are kept as
// stored, and the bands at both seams join up again where they hold the same spans.
TEST(Regions, RectangleEditsKeepBandsTight) {
  struct Case {
    const char* what;
    void (*call)(RgnHandle, RgnHandle, RgnHandle);
    Rect rect;
    Rect box;
    bool rectangle;  // the result is stored as its header alone
  };
  const Case cases[] = {
      {"union fills the notch", MacUnionRgn, R(5, 10, 10, 20), R(0, 0, 10, 30), true},
      {"union below the bottom", MacUnionRgn, R(0, 30, 10, 40), R(0, 0, 10, 40), false},
      {"diff takes the notch's rows", DiffRgn, R(0, 10, 10, 20), R(0, 0, 10, 30), false},
      {"diff of everything", DiffRgn, R(-5, -5, 20, 40), R(0, 0, 0, 0), true},
      {"sect with the middle", SectRgn, R(0, 5, 10, 25), R(0, 5, 10, 25), false},
      {"sect with the top", SectRgn, R(0, 0, 10, 10), R(0, 0, 10, 10), true},
      {"xor over the notch", MacXorRgn, R(5, 10, 10, 20), R(0, 0, 10, 30), true},
  };
  for (const Case& c : cases) {
    // A 10x30 column with a notch cut from the right of rows 10 to 20.
    const Rect column = R(0, 0, 10, 30), notch = R(5, 10, 10, 20);
    RgnHandle region = NewRgn(), rect = NewRgn(), cut = NewRgn();
    RectRgn(region, &column);
    RectRgn(cut, &notch);
    DiffRgn(region, cut, region);
    RectRgn(rect, &c.rect);
    Bitmap oracle;
    for (int v = kLow; v < kHigh; ++v)
      for (int h = kLow; h < kHigh; ++h) {
        const bool inRegion = PtInRgn(Point{SInt16(v), SInt16(h)}, region);
        const bool inRect = h >= c.rect.left && h < c.rect.right && v >= c.rect.top && v < c.rect.bottom;
        oracle.Set(h, v, c.call == MacUnionRgn ? inRegion || inRect
                         : c.call == DiffRgn  ? inRegion && !inRect
                         : c.call == SectRgn  ? inRegion && inRect
                                              : inRegion != inRect);
      }
    c.call(region, rect, region);
    ExpectRegion(region, oracle, c.what);
    EXPECT_TRUE(SameRect(region->get()->rgnBBox, c.box)) << c.what;
    EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(region)) == Size(sizeof(Region)), c.rectangle) << c.what;
    if (!c.rectangle) {
      // Tight bands: a copy through the general path stores the same words.
      RgnHandle copy = NewRgn();
      MacCopyRgn(region, copy);
      MacUnionRgn(copy, region, copy);
      EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(copy)), GetHandleSize(reinterpret_cast<Handle>(region))) << c.what;
      EXPECT_TRUE(MacEqualRgn(copy, region)) << c.what;
      DisposeRgn(copy);
    }
    for (RgnHandle r : {region, rect, cut}) DisposeRgn(r);
  }
}

TEST(Regions, PointRectangleEqualityAndEmptinessTests) {
  RgnHandle ell = RegionOf({R(0, 0, 10, 30), R(0, 20, 30, 30)});  // an L
  RgnHandle same = RegionOf({R(0, 20, 30, 30), R(0, 0, 10, 20)});
  RgnHandle box = NewRgn(), empty = NewRgn(), nothing = NewRgn();
  SetRectRgn(box, 0, 0, 30, 30);
  SetRectRgn(nothing, 5, 5, 5, 50);  // an empty rectangle: the empty region
  struct Case {
    const char* what;
    bool got, expected;
  } cases[] = {
      {"corner of the L", bool(PtInRgn(Point{0, 0}, ell)), true},
      {"inner corner", bool(PtInRgn(Point{19, 10}, ell)), false},
      {"right edge is outside", bool(PtInRgn(Point{25, 30}, ell)), false},
      {"last pixel", bool(PtInRgn(Point{29, 29}, ell)), true},
      {"nothing in the empty region", bool(PtInRgn(Point{0, 0}, empty)), false},
      {"rect in the notch", bool(RectInRgn(Address(R(12, 2, 28, 18)), ell)), false},
      {"rect touching the foot", bool(RectInRgn(Address(R(12, 2, 28, 21)), ell)), true},
      {"rect beside it", bool(RectInRgn(Address(R(30, 0, 40, 30)), ell)), false},
      {"empty rect", bool(RectInRgn(Address(R(5, 5, 5, 5)), ell)), false},
      {"same L built otherwise", bool(MacEqualRgn(ell, same)), true},
      {"L is not its box", bool(MacEqualRgn(ell, box)), false},
      {"empties are equal", bool(MacEqualRgn(empty, nothing)), true},
      {"L not empty", bool(EmptyRgn(ell)), false},
      {"new region empty", bool(EmptyRgn(empty)), true},
      {"empty rect region empty", bool(EmptyRgn(nothing)), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  EXPECT_TRUE(SameRect(nothing->get()->rgnBBox, R(0, 0, 0, 0)));
  Rect bounds;
  EXPECT_EQ(GetRegionBounds(ell, &bounds), &bounds);
  EXPECT_TRUE(SameRect(bounds, R(0, 0, 30, 30)));
  EXPECT_GT(+ell->get()->rgnSize, 10);
  EXPECT_EQ(+box->get()->rgnSize, 10);
  SetEmptyRgn(ell);
  EXPECT_TRUE(EmptyRgn(ell));
  EXPECT_EQ(+ell->get()->rgnSize, 10);
  for (RgnHandle r : {ell, same, box, empty, nothing}) DisposeRgn(r);
}

// Inset against the pixel rule: a pixel stays when the pen dh by dv around it lies wholly inside.
TEST(Regions, OffsetInsetAndMap) {
  const std::vector<Rect> shape = {R(0, 0, 10, 30), R(0, 20, 30, 30), R(20, 0, 30, 10)};
  const Bitmap map = BitmapOf(shape);
  RgnHandle rgn = RegionOf(shape);
  MacOffsetRgn(rgn, 5, -3);
  Bitmap moved;
  for (const Rect& r : shape) moved.Add(R(r.left + 5, r.top - 3, r.right + 5, r.bottom - 3));
  ExpectRegion(rgn, moved, "offset");
  struct Inset {
    int dh, dv;
  } insets[] = {{2, 3}, {-2, -3}, {3, -1}, {0, 5}, {6, 0}};
  for (const Inset& in : insets) {
    RgnHandle copy = RegionOf(shape);
    InsetRgn(copy, SInt16(in.dh), SInt16(in.dv));
    Bitmap expected;
    const int ah = std::abs(in.dh), av = std::abs(in.dv);
    for (int v = kLow + 8; v < kHigh - 8; ++v)
      for (int h = kLow + 8; h < kHigh - 8; ++h) {
        // Shrinking across and down are applied one after the other, as a pen would.
        auto across = [&](int y) {
          bool all = true, any = false;
          for (int x = h - ah; x <= h + ah; ++x) all = all && map.At(x, y), any = any || map.At(x, y);
          return in.dh >= 0 ? all : any;
        };
        bool all = true, any = false;
        for (int y = v - av; y <= v + av; ++y) all = all && across(y), any = any || across(y);
        expected.Set(h, v, in.dv >= 0 ? all : any);
      }
    ExpectRegion(copy, expected, "inset " + std::to_string(in.dh) + "," + std::to_string(in.dv));
    DisposeRgn(copy);
  }
  RgnHandle scaled = RegionOf(shape);
  Rect from = R(0, 0, 10, 10), to = R(0, 0, 20, 20);
  MapRgn(scaled, &from, &to);
  Bitmap doubled;
  for (const Rect& r : shape) doubled.Add(R(r.left * 2, r.top * 2, r.right * 2, r.bottom * 2));
  ExpectRegion(scaled, doubled, "mapped");
  DisposeRgn(scaled);
  DisposeRgn(rgn);
}

// The bands of the region a handle stores, written afresh from `bands`: the same size, box and words.
void ExpectStored(RgnHandle rgn, const macshim::qd::BandRegion& bands, const std::string& what) {
  RgnHandle fresh = NewRgn();
  macshim::qd::WriteRegion(fresh, bands);
  const Size size = GetHandleSize(reinterpret_cast<Handle>(fresh));
  ASSERT_EQ(GetHandleSize(reinterpret_cast<Handle>(rgn)), size) << what;
  EXPECT_EQ(std::memcmp(rgn->get(), fresh->get(), size_t(size)), 0) << what;
  DisposeRgn(fresh);
}

// Rectangles added, cut and laid over a region one call at a time, in place and into another handle, and
// many regions joined in one sweep: the same stored bands as folding the band lists pair by pair.
TEST(Regions, RectangleEditsAndManyUnionsMatchThePairwiseFold) {
  namespace qd = macshim::qd;
  std::mt19937 random(84);
  auto rect = [&random] {
    const int left = int(random() % 200) - 20, top = int(random() % 200) - 20;
    return R(left, top, left + int(random() % 50) - 2, top + int(random() % 50) - 2);  // some empty
  };
  const qd::SetOp ops[] = {qd::SetOp::Union, qd::SetOp::Union, qd::SetOp::Sect, qd::SetOp::Diff, qd::SetOp::Xor};
  void (*const calls[])(RgnHandle, RgnHandle, RgnHandle) = {MacUnionRgn, MacUnionRgn, SectRgn, DiffRgn, MacXorRgn};
  for (int trial = 0; trial < 150; ++trial) {
    const std::string what = "trial " + std::to_string(trial);
    RgnHandle region = NewRgn(), one = NewRgn(), other = NewRgn();
    qd::BandRegion folded;
    const int count = 1 + int(random() % 80);
    for (int i = 0; i < count; ++i) {
      const Rect r = rect();
      const size_t op = trial % 3 == 0 ? random() % 5 : 0;  // mostly unions, as a region is built
      folded = qd::Combine(folded, qd::BandRegion::FromRect(r), ops[op]);
      RectRgn(one, &r);
      if (random() % 2) {
        calls[op](region, one, region);
      } else {
        calls[op](region, one, other);
        std::swap(region, other);
      }
      ExpectStored(region, folded, what + " step " + std::to_string(i));
      // The object code moves the last edge of the last band far right behind the calls' backs (to a
      // place no other band's edge has, so the bands stay tight): the next edit must see the change, not
      // the bands as the last one wrote them.
      const auto size = size_t(GetHandleSize(reinterpret_cast<Handle>(region)));
      if (i % 7 == 3 && size > sizeof(Region)) {
        reinterpret_cast<SInt16*>(reinterpret_cast<char*>(region->get()) + size)[-1] = SInt16(300 + i);
        folded = qd::ReadRegion(region);
        ASSERT_TRUE(folded.Contains(299 + i, folded.bands.back().top)) << what;
      }
    }
    // The same bands as parts of one union: rectangles, and regions of several.
    std::vector<qd::BandRegion> parts;
    qd::BandRegion pairwise;
    for (int i = 0; i < count; ++i) {
      qd::BandRegion part = qd::BandRegion::FromRect(rect());
      if (random() % 3 == 0) part = qd::Combine(part, qd::BandRegion::FromRect(rect()), qd::SetOp::Xor);
      pairwise = qd::Combine(pairwise, part, qd::SetOp::Union);
      parts.push_back(std::move(part));
    }
    EXPECT_TRUE(qd::UnionAll(parts) == pairwise) << what;
    for (RgnHandle h : {region, one, other}) DisposeRgn(h);
    if (HasFailure()) break;
  }
}

// Rectangles added one at a time to combs whose bands hold from 6 to 50 edges, so that the edges a
// union counts, copies and compares 8 at a time end at every place in a block of 8; the rectangles'
// sides fall on the combs' edges, inside their spans and in their gaps, above, inside and below the
// bands, and touching them. Each step against the pixels and against the fold of the band lists.
TEST(Regions, RectangleUnionsOverManyEdgedBandsMatchABitmap) {
  namespace qd = macshim::qd;
  for (const int teeth : {3, 4, 5, 8, 9, 12, 25}) {
    const std::string comb = std::to_string(teeth) + " teeth";
    std::vector<Rect> rects;
    for (int k = 0; k < teeth; ++k) rects.push_back(R(3 * k, 10, 3 * k + 2, 40));      // columns [3k, 3k+2)
    for (int k = 0; k + 1 < teeth; ++k) rects.push_back(R(3 * k + 1, 40, 3 * k + 3, 50));  // shifted by one
    const int across = 3 * teeth - 1;
    const Rect steps[] = {
        R(2, 12, 3, 20),                  // fills a gap exactly: its sides on an end and a start edge
        R(12, 0, 14, 5),                  // above every band, a gap of rows under it
        R(-5, 5, 0, 10),                  // touches the top band and the first column's left edge
        R(7, 30, 8, 35),                  // inside a column, rows inside a band
        R(8, 20, 9, 60),                  // a gap filled down through the bottom band and beyond it
        R(-10, 60, 79, 62),               // below every band
        R(-10, 62, 79, 70),               // touches the last band with the same edges: they join
        R(1, 45, across, 46),             // across every span of one row
        R(across - 1, 38, across + 4, 42),  // over the last edge, across the seam of two bands
    };
    RgnHandle region = RegionOf(rects);
    Bitmap oracle = BitmapOf(rects);
    qd::BandRegion folded;
    for (const Rect& r : rects) folded = qd::Combine(folded, qd::BandRegion::FromRect(r), qd::SetOp::Union);
    RgnHandle one = NewRgn();
    for (size_t i = 0; i < std::size(steps); ++i) {
      const std::string what = comb + ", step " + std::to_string(i);
      RectRgn(one, &steps[i]);
      MacUnionRgn(region, one, region);
      oracle.Add(steps[i]);
      folded = qd::Combine(folded, qd::BandRegion::FromRect(steps[i]), qd::SetOp::Union);
      ExpectRegion(region, oracle, what);
      ExpectStored(region, folded, what);
    }
    DisposeRgn(one);
    DisposeRgn(region);
    if (HasFailure()) break;
  }
}

TEST(Regions, AHandleWithBrokenBandsCountsAsItsBox) {
  RgnHandle rgn = RegionOf({R(0, 0, 10, 30), R(0, 20, 30, 30)});
  char* words = reinterpret_cast<char*>(rgn->get()) + 10;
  std::memset(words, 0x7F, size_t(GetHandleSize(reinterpret_cast<Handle>(rgn)) - 10));
  EXPECT_TRUE(PtInRgn(Point{10, 25}, rgn));
  EXPECT_FALSE(PtInRgn(Point{30, 25}, rgn));
  DisposeRgn(rgn);
}

struct RegionDrawingTest : test::OffscreenWorldTest {

  void ExpectPixels(const std::function<bool(int, int)>& inked, const char* what) const {
    int misses = 0;
    for (int v = 0; v < 64; ++v)
      for (int h = 0; h < 64; ++h)
        if (macshim::PortPixel(port, SInt16(h), SInt16(v)) != (inked(h, v) ? kBlack : kWhite) && ++misses <= 3)
          ADD_FAILURE() << what << ": pixel (" << h << ", " << v << ")";
    EXPECT_EQ(misses, 0) << what;
  }
};

TEST_F(RegionDrawingTest, RecordingAFramedOvalGivesTheOvalsRegion) {
  Rect oval = R(5, 8, 45, 30);
  PaintOval(&oval);
  OpenRgn();
  FrameOval(&oval);
  Rect hole = R(15, 15, 25, 20);
  MacFrameRect(&hole);  // an outline inside another cuts a hole
  RgnHandle rgn = NewRgn();
  CloseRgn(rgn);
  EXPECT_EQ(port->pnVis, 0);
  EXPECT_TRUE(SameRect(rgn->get()->rgnBBox, oval));
  int misses = 0;
  for (int v = 0; v < 64; ++v)
    for (int h = 0; h < 64; ++h) {
      const bool inHole = h >= 15 && h < 25 && v >= 15 && v < 20;
      const bool painted = macshim::PortPixel(port, SInt16(h), SInt16(v)) == kBlack;
      misses += bool(PtInRgn(Point{SInt16(v), SInt16(h)}, rgn)) != (painted && !inHole);
    }
  EXPECT_EQ(misses, 0);
  // Nothing was drawn while recording: the oval as painted above is all there is.
  EraseRect(&port->portRect);
  PaintRgn(rgn);
  ExpectPixels([&](int h, int v) { return PtInRgn(Point{SInt16(v), SInt16(h)}, rgn); }, "painted region");
  DisposeRgn(rgn);
}

TEST_F(RegionDrawingTest, DrawingWithATwoRectangleClipTouchesOnlyPixelsInside) {
  RgnHandle clip = RegionOf({R(4, 4, 20, 40), R(30, 10, 60, 20)});
  SetClip(clip);
  auto inside = [&](int h, int v) { return bool(PtInRgn(Point{SInt16(v), SInt16(h)}, clip)); };
  PaintRect(&port->portRect);
  ExpectPixels(inside, "PaintRect");
  EraseRect(&port->portRect);
  Rect oval = R(0, 0, 64, 64);
  PaintOval(&oval);
  PenSize(3, 2);
  MoveTo(0, 63);
  MacLineTo(63, 0);
  Rect hole = R(35, 12, 40, 15);
  int strays = 0;
  for (int v = 0; v < 64; ++v)
    for (int h = 0; h < 64; ++h) strays += !inside(h, v) && macshim::PortPixel(port, SInt16(h), SInt16(v)) != kWhite;
  EXPECT_EQ(strays, 0);
  // The visible region limits too: clip and visible regions meet.
  EraseRect(&port->portRect);
  RgnHandle vis = RegionOf({R(0, 0, 64, 12), R(0, 30, 64, 64)});
  SetPortVisibleRegion(world, vis);
  RgnHandle back = NewRgn();
  EXPECT_EQ(GetPortVisibleRegion(world, back), back);
  EXPECT_TRUE(MacEqualRgn(back, vis));
  PenNormal();
  PaintRect(&port->portRect);
  MacInvertRect(&hole);
  ExpectPixels([&](int h, int v) {
    const bool in = inside(h, v) && PtInRgn(Point{SInt16(v), SInt16(h)}, vis);
    const bool inHole = h >= 35 && h < 40 && v >= 12 && v < 15;
    return in && !inHole;
  }, "clip and visible regions");
  for (RgnHandle r : {clip, vis, back}) DisposeRgn(r);
}

TEST_F(RegionDrawingTest, FramePaintEraseInvertAndFillARegion) {
  const std::vector<Rect> shape = {R(10, 10, 30, 40), R(10, 30, 50, 40)};
  RgnHandle rgn = RegionOf(shape);
  const Bitmap map = BitmapOf(shape);
  PenSize(2, 3);
  MacFrameRgn(rgn);
  ExpectPixels([&](int h, int v) {
    if (!map.At(h, v)) return false;
    for (int y = v - 3; y <= v + 3; ++y)
      for (int x = h - 2; x <= h + 2; ++x)
        if (!map.At(x, y)) return true;
    return false;
  }, "frame");
  PaintRgn(rgn);
  ExpectPixels([&](int h, int v) { return map.At(h, v); }, "paint");
  MacInvertRgn(rgn);
  ExpectPixels([](int, int) { return false; }, "invert");
  const Pattern black{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  MacFillRgn(rgn, &black);
  EraseRgn(rgn);
  ExpectPixels([](int, int) { return false; }, "fill then erase");
  DisposeRgn(rgn);
}

TEST_F(RegionDrawingTest, SetOriginMovesTheVisibleRegionWithItsShape) {
  RgnHandle vis = RegionOf({R(0, 0, 10, 10), R(20, 20, 30, 30)});
  SetPortVisibleRegion(world, vis);
  SetOrigin(100, 50);
  RgnHandle now = NewRgn();
  GetPortVisibleRegion(world, now);
  MacOffsetRgn(vis, 100, 50);
  EXPECT_TRUE(MacEqualRgn(now, vis));
  DisposeRgn(vis);
  DisposeRgn(now);
}

}  // namespace
