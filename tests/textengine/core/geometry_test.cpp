/*
 * Checks the text engine's fixed-point arithmetic, origin-based scaling and rectangle routines
 * against worked values and a second implementation of the arithmetic. The model functions compute
 * ratio, product and quotient in 64 bits, and ModelScaleLong chains them to apply a packed scale
 * to a long. One test feeds seeded random operands to library and model and stops at the first
 * difference. The others pin down edge behaviour by hand: rounding of halves, saturation against
 * wrapping, half-open rectangles, and which empty rectangles a union ignores.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "macshim/fixedmath/FixMath.h"
#include "textengine/core/geometry.h"

using namespace textengine;

namespace {

bool Same(const Rectangle& a, const Rectangle& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// Reference model of the fixed-point rules, written from their definitions in plain 64-bit
// arithmetic: floor division instead of shifts, and rounding to nearest as (2x + y) / 2y.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  // C++ division truncates toward zero, so an inexact quotient of operands with unlike signs is
  // one too high: -1 / 65536 gives 0 and becomes -1.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Going through unsigned types keeps the low 32 bits modulo 2^32, which is how the tests expect
// sums and products to wrap.
int32_t Low32(int64_t x) { return int32_t(uint32_t(uint64_t(x))); }

int32_t ModelRatio(int16_t n, int16_t m) {
  // Equality is tested before the zero denominator, so 0/0 is 1.0 rather than a saturated value.
  if (n == m) return 65536;
  if (m == 0) return n < 0 ? int32_t(0x80000001) : 0x7FFFFFFF;
  int64_t q = int64_t(n) * 65536 / m;
  // With 16-bit operands the quotient leaves the 32-bit range in one case, -32768 / -1, which
  // gives 2^31. The negative end, -32768 / 1, is exactly -2^31 and still fits.
  return q > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(q);
}

// Adding half a unit before flooring sends halves upward: 0x18000 * -1 is -98304, plus 32768 is
// -65536, which floors to -1.
int32_t ModelMul(int32_t ratio, int32_t d) { return Low32(FloorDiv(int64_t(ratio) * d + 32768, 65536)); }

int32_t ModelDiv(int32_t d, int32_t ratio) {
  // The shortcut matters for 0x80000000: its magnitude shifted right by 15 is 65536, so the
  // saturation test below would turn it into 0x80000001.
  if (ratio == 65536) return d;
  int64_t md = d < 0 ? -int64_t(d) : d, mr = ratio < 0 ? -int64_t(ratio) : ratio;
  bool negative = (d < 0) != (ratio < 0);
  // A zero ratio is caught here too, since a shifted magnitude is at least 0, so the next line
  // cannot divide by zero. Past this test the quotient's magnitude fits in 31 bits.
  if ((md >> 15) >= mr) return negative ? int32_t(0x80000001) : 0x7FFFFFFF;
  int64_t q = (2 * md * 65536 + mr) / (2 * mr);
  // The sign goes on after the magnitude is rounded, so halves move away from zero: -3 over 2.0 is
  // 1.5, rounded to 2, then -2.
  return Low32(negative ? -q : q);
}

// A positive scale multiplies by high word over low word; a negative one divides by the ratio of
// its negation; zero leaves the value alone. Scaling 30 about 10 by 0x00020001 takes 20, doubles
// it and adds 10 back, giving 50.
int32_t ModelScaleLong(int32_t scale, int32_t origin, int32_t value) {
  if (scale == 0) return value;
  int64_t o = value < 0 ? -int64_t(origin) : origin;
  int32_t d = Low32(int64_t(value) - o);
  if (scale > 0) {
    d = ModelMul(ModelRatio(int16_t(scale >> 16), int16_t(scale & 0xFFFF)), d);
  } else {
    int64_t s = -int64_t(scale);
    d = ModelDiv(d, ModelRatio(int16_t(Low32(s) >> 16), int16_t(s & 0xFFFF)));
  }
  return Low32(int64_t(d) + o);
}

}  // namespace

TEST(FixedPoint, RulesAtTheirEdges) {
  EXPECT_EQ(FixRatio(7, 7), fixed1);
  EXPECT_EQ(FixRatio(0, 0), fixed1);
  EXPECT_EQ(FixRatio(1, 3), 21845);
  EXPECT_EQ(FixRatio(-1, 3), -21845);  // truncated toward zero
  EXPECT_EQ(FixRatio(5, 0), 0x7FFFFFFF);
  EXPECT_EQ(FixRatio(-5, 0), int32_t(0x80000001));
  EXPECT_EQ(FixRatio(-32768, -1), 0x7FFFFFFF);

  EXPECT_EQ(FixMul(0x8000, 1), 1);    // +0.5 rounds up
  EXPECT_EQ(FixMul(0x8000, -1), 0);   // -0.5 rounds up as well
  EXPECT_EQ(FixMul(0x18000, -1), -1);  // -1.5 -> -1
  EXPECT_EQ(FixMul(0x7FFFFFFF, 0x7FFFFFFF), int32_t(0xFFFF0000));  // low 32 bits, no saturation

  EXPECT_EQ(FixDiv(3, 2 * fixed1), 2);   // 1.5 -> 2, away from zero
  EXPECT_EQ(FixDiv(-3, 2 * fixed1), -2);
  EXPECT_EQ(FixDiv(0x7FFFFFFF, fixed1), 0x7FFFFFFF);  // 1.0 passes the value through
  EXPECT_EQ(FixDiv(65536, 2), 0x7FFFFFFF);             // |x| >> 15 >= |y|
  EXPECT_EQ(FixDiv(-65536, 2), int32_t(0x80000001));
  EXPECT_EQ(FixDiv(5, 0), 0x7FFFFFFF);
  EXPECT_EQ(FixDiv(-5, 0), int32_t(0x80000001));
  EXPECT_EQ(FixDiv(int32_t(0x80000000), 3), int32_t(0x80000001));
  EXPECT_EQ(FixDiv(32767, 1), 0x7FFF0000);
}

TEST(FixedPoint, MillionRandomCasesMatchTheModel) {
  std::mt19937 rng(1234);
  auto pick = [&](int kind) -> int32_t {
    switch (kind % 4) {
      case 0: return int32_t(rng());                                   // anywhere
      case 1: return int32_t(rng() % 2001) - 1000;                     // small
      case 2: return int32_t(rng() % 0x40000) - 0x20000;               // around ±2.0
      default: {                                                       // ± small << k
        uint32_t x = (rng() % 0x10) << (rng() % 28);
        return rng() & 1 ? int32_t(x) : WrapNeg(int32_t(x));
      }
    }
  };
  for (int i = 0; i < 1000000; i++) {
    // The two kinds come from different bits of i, so sixteen consecutive rounds pair every kind
    // of a with every kind of b.
    int32_t a = pick(i), b = pick(i >> 2);
    int16_t n = int16_t(rng()), m = int16_t(i & 8 ? rng() % 9 : rng());
    ASSERT_EQ(FixRatio(n, m), ModelRatio(n, m)) << n << "/" << m;
    ASSERT_EQ(FixMul(a, b), ModelMul(a, b)) << a << "*" << b;
    ASSERT_EQ(FixDiv(a, b), ModelDiv(a, b)) << a << "/" << b;
    // Odd rounds use any 32-bit scale; even ones build both words from 0 to 8, so zero scales,
    // zero denominators and 1.0 turn up often.
    int32_t scale = (i & 1) ? int32_t(rng()) : int32_t((uint32_t(rng() % 9) << 16) | (rng() % 9));
    if (i & 2) scale = -scale;
    int32_t origin = pick(i >> 1), value = pick(i >> 3);
    int32_t scaled = value;
    sxScaleLong(scale, origin, &scaled);
    ASSERT_EQ(scaled, ModelScaleLong(scale, origin, value)) << scale << " " << origin << " " << value;
  }
}

TEST(Scaling, LongsAboutAnOrigin) {
  struct Case {
    int32_t scale, origin, value, expected;
  } cases[] = {
      {0x00020001, 10, 30, 50},   {0x00020001, 10, -30, -50},  // origin mirrored for negatives
      {0x00010002, 0, 3, 2},      {0x00010002, 0, -3, -1},     // FixMul rounds halves up
      {-0x00020001, 0, 3, 2},     {-0x00020001, 0, -3, -2},    // FixDiv rounds halves away from 0
      {0x00030003, 5, 1234, 1234}, {0, 99, 1234, 1234},
  };
  for (const Case& c : cases) {
    int32_t v = c.value;
    sxScaleLong(c.scale, c.origin, &v);
    EXPECT_EQ(v, c.expected) << std::hex << c.scale << std::dec << " " << c.origin << " " << c.value;
  }
}

TEST(Scaling, PointsAndRectangles) {
  ScaleFactor doubled = {100, 10, 0x00020001};
  LongPoint p = {110, 15};
  sxScalePt(&doubled, nullptr, &p);
  EXPECT_EQ(p.v, 120);  // v about the first origin long
  EXPECT_EQ(p.h, 20);

  // The extra comes out, the point is scaled, and the extra goes back scaled about 0.
  ScaleFactor about_zero = {0, 0, 0x00020001};
  LongPoint extra = {1, 3};
  // For v, 11 - 1 is 10, doubled to 20, plus the extra 1 doubled to 2 makes 22; for h, 10 doubled
  // plus 6 makes 26.
  p = {11, 13};
  sxScalePt(&about_zero, &extra, &p);
  EXPECT_EQ(p.v, 22);
  EXPECT_EQ(p.h, 26);

  ScaleFactor none = {5, 5, 0};
  Rectangle r = {1, 2, 3, 4};
  sxScaleRect(&none, &extra, &r);
  EXPECT_TRUE(Same(r, {1, 2, 3, 4}));
  ScaleFactor unit = {5, 5, 0x00070007};
  sxScaleRect(&unit, &extra, &r);
  EXPECT_TRUE(Same(r, {1, 2, 3, 4}));

  Rectangle target;
  LongPoint move = {10, 20};
  // The offset is scaled along with the rectangle: top is (1 + 10) * 2 = 22. With no scale factor,
  // as in the next call, it is simply added.
  sxScaleRectToRect(&about_zero, &r, &target, &move);
  EXPECT_TRUE(Same(target, {22, 44, 26, 48}));
  sxScaleRectToRect(nullptr, &r, &target, &move);
  EXPECT_TRUE(Same(target, {11, 22, 13, 24}));

  Rect small = {1, 2, 3, 9000};
  ScaleRect(&about_zero, &small);
  EXPECT_EQ(small.top, 2);
  EXPECT_EQ(small.left, 4);
  EXPECT_EQ(small.right, 16380);  // narrowed back with the pin
}

TEST(Conversions, NarrowingPinsAndNeverWraps) {
  Rect r = {-5, -32768, 32767, 7};
  Rectangle wide;
  RectToRectangle(&r, &wide);
  EXPECT_TRUE(Same(wide, {-5, -32768, 32767, 7}));

  Rectangle far = {-100000, 16381, 0x7FFFFFFF, 40000};
  // left and right also overflow 32 bits once this h is added, so the pin must act on the true
  // sum.
  LongPoint offset = {10, 0x7FFFFFFF};
  Rect out;
  RectangleToRect(&far, &offset, &out);
  EXPECT_EQ(out.top, -16380);
  EXPECT_EQ(out.left, 16380);
  EXPECT_EQ(out.bottom, 16380);  // 0x7FFFFFFF + 10 pins, it does not wrap negative
  EXPECT_EQ(out.right, 16380);
  EXPECT_EQ(sxClampToShort(int32_t(0x80000000)), -16380);
  EXPECT_EQ(sxClampToShort(-16380), -16380);
  EXPECT_EQ(sxClampToShort(123), 123);
}

TEST(RectangleTests, EmptinessAndUnion) {
  // A bottom smaller than the top counts as neither empty nor zero-size; point has no extent
  // either way, which is what makes a union skip it.
  Rectangle inverted = {10, 10, 5, 20}, point = {5, 7, 5, 7}, other = {1, 2, 3, 4};
  EXPECT_FALSE(sxEmptyRect(&inverted));
  EXPECT_FALSE(sxZeroSizeRect(&inverted));
  EXPECT_TRUE(sxZeroSizeRect(&point));
  Rectangle out;
  sxUnionRect(&point, &other, &out);
  EXPECT_TRUE(Same(out, other));
  sxUnionRect(&other, &point, &out);
  EXPECT_TRUE(Same(out, other));
  Rectangle grow = {0, 0, 10, 10};
  sxUnionRect(&grow, &other, &grow);  // out may alias an argument
  EXPECT_TRUE(Same(grow, {0, 0, 10, 10}));
  Rectangle line = {20, 0, 20, 30};  // empty but not zero-size: a union still reaches it
  sxUnionRect(&grow, &line, &out);
  EXPECT_TRUE(Same(out, {0, 0, 20, 30}));

  // An ordinary union would give {0, 0, 5, 50}.
  Rectangle bounds = {0, 0, 0, 50};  // empty bounds are replaced, not widened
  Rectangle piece = {3, 4, 5, 6};
  sxAccumulateRect(&piece, &bounds, &bounds);
  EXPECT_TRUE(Same(bounds, piece));
  sxAccumulateRect(&point, &bounds, &bounds);
  EXPECT_TRUE(Same(bounds, piece));
}

TEST(RectangleTests, IntersectAndTouch) {
  Rectangle a = {0, 0, 10, 10}, side = {0, 10, 10, 20}, below = {10, 0, 20, 10}, out = {};
  EXPECT_FALSE(sxIntersectRect(&a, &side, &out));
  EXPECT_FALSE(sxIntersectRect(&a, &below, &out));
  EXPECT_TRUE(Same(out, {}));  // untouched on FALSE
  Rectangle c = {5, 5, 15, 15};
  EXPECT_TRUE(sxIntersectRect(&a, &c, &out));
  EXPECT_TRUE(Same(out, {5, 5, 10, 10}));
  EXPECT_TRUE(sxIntersectRect(&a, &c, nullptr));
  EXPECT_TRUE(sxIntersectRect(nullptr, &c, &out));
  EXPECT_TRUE(Same(out, c));
  EXPECT_TRUE(sxIntersectRect(&a, nullptr, &out));
  EXPECT_TRUE(Same(out, a));

  // Touching yields a zero-width rectangle on the shared edge, a case sxIntersectRect reports as
  // FALSE above.
  EXPECT_TRUE(sxSectOrTouchRect(&a, &side, &out));
  EXPECT_TRUE(Same(out, {0, 10, 10, 10}));
  EXPECT_TRUE(sxSectOrTouchRect(&side, &a, &out));
  EXPECT_TRUE(Same(out, {0, 10, 10, 10}));  // the shared edge whichever side comes first
  EXPECT_FALSE(sxSectOrTouchRect(&a, &below, &out));  // bottom and top edges do not count
  EXPECT_TRUE(sxSectOrTouchRect(&a, &c, &out));
  EXPECT_TRUE(Same(out, {5, 5, 10, 10}));
}

TEST(RectangleTests, PointsOffsetsInsetsAndContainment) {
  Rectangle r = {0, 0, 10, 20};
  struct {
    int32_t v, h;
    bool in;
  } points[] = {{0, 0, true}, {9, 19, true}, {10, 5, false}, {5, 20, false}, {-1, 5, false}};
  for (auto& p : points) {
    LongPoint lp = {p.v, p.h};
    EXPECT_EQ(bool(sxPtInRect(&lp, &r)), p.in) << p.v << "," << p.h;
  }
  LongPoint p = {15, 35};
  ScaleFactor doubled = {0, 0, 0x00020001};
  EXPECT_TRUE(sxPtInScaledRect(&p, &r, nullptr, &doubled));
  LongPoint inset = {1, 6};
  EXPECT_FALSE(sxPtInScaledRect(&p, &r, &inset, &doubled));  // right edge now at 34

  // Arguments run h then v, the reverse of LongPoint: 5 moves left and right, -3 moves top and
  // bottom.
  sxOffsetRect(&r, 5, -3);
  EXPECT_TRUE(Same(r, {-3, 5, 7, 25}));
  sxInsetRect(&r, -2, 1);
  EXPECT_TRUE(Same(r, {-2, 3, 6, 27}));
  Rectangle huge = {0, 0x7FFFFFF0, 1, 0x7FFFFFFF};
  sxOffsetRect(&huge, 0x20, 0);  // wraps, defined
  EXPECT_EQ(huge.left, int32_t(0x80000010));

  Rectangle outer = {0, 0, 10, 10}, inner = {0, 0, 10, 10}, out_of = {0, 0, 11, 10};
  EXPECT_TRUE(sxRectInRect(&outer, &inner));
  EXPECT_FALSE(sxRectInRect(&outer, &out_of));
}

TEST(SmallRoutines, ValuesAndBlocks) {
  int32_t a = 9, b = 4;
  sxOrderLongs(&a, &b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(sxAbsLong(-7), 7);
  EXPECT_EQ(sxAbsLong(int32_t(0x80000000)), int32_t(0x80000000));

  const unsigned char x[] = {1, 2, 3, 4, 5, 0}, y[] = {1, 2, 3, 4, 9, 0};
  EXPECT_TRUE(sxEqualBytes(x, y, 5));  // the odd last byte is not compared
  EXPECT_FALSE(sxEqualBytes(x, y, 6));
  // A length of 1 holds no complete pair, so nothing is compared and unequal first bytes pass.
  EXPECT_TRUE(sxEqualBytes(x, y + 1, 1));
  const unsigned char zeros[] = {0, 0, 0, 7};
  EXPECT_TRUE(sxZeroWords(zeros, 3));
  EXPECT_FALSE(sxZeroWords(zeros, 4));
  EXPECT_EQ(sxCStrLength("abc"), 3);
  RGBColor c1 = {1, 2, 3}, c2 = {};
  sxCopyColor(&c1, &c2);
  EXPECT_EQ(c2.blue, 3);
}
