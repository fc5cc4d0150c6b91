/*
 * Checks the 32-by-32 multiply and the 64-by-64 divide against hand-worked cases and against the
 * compiler's own 64-bit arithmetic. Operands travel as pairs of 32-bit words, which Words converts
 * to and from int64_t. The divide answers in several places at once: it returns the quotient,
 * overwrites its operands, and leaves a remainder and a rounding hint in shared cells that the
 * fixture reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "services/numerics.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// The low word comes first. Going through uint64_t keeps the shifts well defined for negative
// values.
struct Words {
  uint32_t w[2];
  Words(int64_t v = 0) : w{uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32)} {}
  int64_t Value() const { return int64_t(uint64_t(w[0]) | (uint64_t(w[1]) << 32)); }
};

class IntegerServices : public testing::Test {
 protected:
  void SetUp() override { vm::ResetMachine(); }
  static uint32_t Remainder() { return vm::GetShared32(vm::kDivide64Remainder); }
  static int32_t Rounding() { return int32_t(vm::GetShared32(vm::kDivide64Rounding)); }
  // Fills both cells with recognisable values, so a test can tell a cell the divide wrote from one
  // it left alone.
  static void Mark() {
    vm::SetShared32(vm::kDivide64Remainder, 0xDEAD);
    vm::SetShared32(vm::kDivide64Rounding, 0xBEEF);
  }
};

int64_t Product(int32_t a, int32_t b) {
  // The pattern exposes a result word that the multiply fails to write.
  Words result(0x5555555555555555);
  Multiply32To64(a, b, result.w);
  return result.Value();
}

// Subtracting in unsigned arithmetic gives 2^63 for INT64_MIN, where -v would overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - uint64_t(v) : uint64_t(v); }

}  // namespace

TEST_F(IntegerServices, MultiplyGivesTheExactProduct) {
  const int32_t cases[][2] = {{-1, INT32_MIN}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX},
                              {0, INT32_MIN},  {-7, 6},               {7, -6},              {-7, -6}};
  for (const auto& c : cases) EXPECT_EQ(Product(c[0], c[1]), int64_t(c[0]) * c[1]) << c[0] << " × " << c[1];
  EXPECT_EQ(Product(-1, INT32_MIN), 2147483648);
}

TEST_F(IntegerServices, MultiplyAgreesWithTheReferenceOnRandomInputs) {
  std::mt19937 random(16);
  for (int i = 0; i < 200000; ++i) {
    // The random shift varies the magnitude, so small operands turn up as well as full-width ones.
    int32_t a = int32_t(random()) >> (random() % 32);
    int32_t b = int32_t(random()) >> (random() % 32);
    ASSERT_EQ(Product(a, b), int64_t(a) * b) << a << " × " << b;
  }
}

// The division works on magnitudes, leaving the remainder in the dividend and the absolute divisor
// in the divisor. Rounding is 1 when twice the remainder reaches the divisor, negated when the
// signs differ: -7 / 2 gives -3, remainder 1, and 2 >= 2 makes the rounding -1.
TEST_F(IntegerServices, DivideEdgeCases) {
  struct Case {
    int64_t dividend, divisor;
    int32_t quotient;
    uint32_t remainder;
    int32_t rounding;
    int64_t dividendAfter, divisorAfter;
  } cases[] = {
      {7, 2, 3, 1, 1, 1, 2},
      {-7, 2, -3, 1, -1, 1, 2},
      {7, -2, -3, 1, -1, 1, 2},
      {-7, -2, 3, 1, 1, 1, 2},
      {1, 3, 0, 1, 0, 1, 3},
      {2, 3, 0, 2, 1, 2, 3},
      {-2, 3, 0, 2, -1, 2, 3},          // a negative zero quotient still negates the rounding
      {INT64_MIN, INT64_MIN, 1, 0, 0, 0, INT64_MIN},  // 2^63 doubles past 64 bits without wrapping
      {0x7FFFFFFFll * 5 + 4, 5, INT32_MAX, 4, 1, 4, 5},
      {0x100000005ll, 0x100000000ll, 1, 5, 0, 5, 0x100000000ll},  // a divisor above 32 bits never rounds
      {1000, 7, 142, 6, 1, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dividend << " / " << c.divisor);
    Mark();
    Words dividend(c.dividend), divisor(c.divisor);
    EXPECT_EQ(Divide64By64(dividend.w, divisor.w), c.quotient);
    EXPECT_EQ(Remainder(), c.remainder);
    EXPECT_EQ(Rounding(), c.rounding);
    EXPECT_EQ(dividend.Value(), c.dividendAfter);
    EXPECT_EQ(divisor.Value(), c.divisorAfter);
  }
}

TEST_F(IntegerServices, DivideByZeroAndZeroDividend) {
  Mark();
  Words dividend(-7), divisor(0);
  EXPECT_EQ(Divide64By64(dividend.w, divisor.w), INT32_MIN);
  EXPECT_EQ(dividend.Value(), -7);  // nothing else changes
  EXPECT_EQ(Remainder(), 0xDEADu);
  EXPECT_EQ(Rounding(), 0xBEEF);

  // A zero dividend does clear both cells, which still hold the marks from above, and the divisor
  // keeps its sign.
  Words zero(0), negative(-5);
  EXPECT_EQ(Divide64By64(zero.w, negative.w), 0);
  EXPECT_EQ(Remainder(), 0u);
  EXPECT_EQ(Rounding(), 0);
  EXPECT_EQ(negative.Value(), -5);
}

// INT32_MIN is returned once the quotient's magnitude exceeds 0x7FFFFFFF, so -0x80000000 / 1
// yields the marker and the true quotient alike.
TEST_F(IntegerServices, QuotientsPastThirtyOneBitsGiveTheMarker) {
  const int64_t cases[][2] = {{0x80000000ll, 1}, {-0x80000000ll, 1}, {INT64_MIN, -1}, {INT64_MAX, 1}, {INT64_MIN, 2}};
  for (const auto& c : cases) {
    Words dividend(c[0]), divisor(c[1]);
    EXPECT_EQ(Divide64By64(dividend.w, divisor.w), INT32_MIN) << c[0] << " / " << c[1];
    EXPECT_EQ(uint64_t(dividend.Value()), Magnitude(c[0]));  // negated before the quotient was found
  }
  Words justFits(0x7FFFFFFFll), one(1);
  EXPECT_EQ(Divide64By64(justFits.w, one.w), INT32_MAX);
}

TEST_F(IntegerServices, DivideAgreesWithTheReferenceOnRandomInputs) {
  std::mt19937 random(64);
  auto random64 = [&] {
    int64_t v = int64_t((uint64_t(random()) << 32) | random());
    return v >> (random() % 64);
  };
  int fitting = 0;
  for (int i = 0; i < 200000; ++i) {
    int64_t n = random64(), d = random64();
    // Zero operands follow their own rules, tested above.
    if (d == 0 || n == 0) continue;
    uint64_t un = Magnitude(n), ud = Magnitude(d);
    uint64_t q = un / ud, r = un % ud;
    Words dividend(n), divisor(d);
    int32_t got = Divide64By64(dividend.w, divisor.w);
    if (q > 0x7FFFFFFF) {
      ASSERT_EQ(got, INT32_MIN) << n << " / " << d;
      continue;
    }
    ++fitting;
    bool negative = (n < 0) != (d < 0);
    // With the divisor's high word zero the remainder fits 32 bits, so the cast loses nothing and
    // the 64-bit doubling cannot wrap. Divisor 7 with remainder 6 gives 7 <= 12, so 1.
    int32_t rounding = (ud >> 32) == 0 && ud <= 2 * uint64_t(uint32_t(r)) ? 1 : 0;
    ASSERT_EQ(got, negative ? -int32_t(q) : int32_t(q)) << n << " / " << d;
    ASSERT_EQ(uint64_t(dividend.Value()), r) << n << " / " << d;
    ASSERT_EQ(uint64_t(divisor.Value()), ud) << n << " / " << d;
    ASSERT_EQ(Remainder(), uint32_t(r)) << n << " / " << d;
    ASSERT_EQ(Rounding(), negative ? -rounding : rounding) << n << " / " << d;
  }
  EXPECT_GT(fitting, 50000);  // the random shifts give every quotient size, not only overflows
}
