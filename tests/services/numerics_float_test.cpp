/*
 * Drives the floating-point services through pointers, the way the application calls them: the
 * source operand comes first, and the result replaces the destination. Errors land in a shared
 * 16-bit code that later successful calls leave alone, so a test that expects a particular code
 * zeroes it before each case. Compares answer through the machine's condition cell, its pointer
 * and its width. The fixture resets the machine before each test, so neither kind of state carries
 * over.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "services/numerics.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

class FloatServices : public testing::Test {
 protected:
  void SetUp() override { vm::ResetMachine(); }
  static uint16_t ErrorCode() { return vm::GetShared16(vm::kFloatErrorCode); }
};

// Compares representations, because == would accept -0.0 for 0.0 and would reject a NaN compared
// with itself.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, 8) == 0; }

using Binary = void (*)(const double*, double*);
using Unary = void (*)(double*);

// The operands are by-value copies, so the in-place write stays local. The source comes first:
// Apply(FpSubtract, 2, 3) is 3 - 2 = 1.
double Apply(Binary f, double src, double dst) {
  f(&src, &dst);
  return dst;
}
double Apply(Unary f, double x) {
  f(&x);
  return x;
}

}  // namespace

// Rounding to a multiple takes halves away from zero: 7 / 2 = 3.5 becomes 4, giving 8, and -7
// gives -8. With a multiple of 0.25, 1.1 / 0.25 = 4.4 becomes 4, giving 1.0.
TEST_F(FloatServices, ArithmeticWorksInPlace) {
  struct Case {
    Binary f;
    double src, dst, expected;
  } cases[] = {
      {FpAdd, 2, 3, 5},
      {FpSubtract, 2, 3, 1},          // dst - src
      {FpMultiply, 2, 3, 6},
      {FpDivide, 2, 3, 1.5},          // dst / src
      {FpPower, 3, 2, 8},             // dst ^ src
      {FpAdd, 1, 1e16, 1e16},         // IEEE doubles, no extended intermediates
      {FpDivide, 0.5, INFINITY, INFINITY},
      {FpRoundToMultiple, 2, 7, 8},
      {FpRoundToMultiple, 2, -7, -8},
      {FpRoundToMultiple, 2, -7.5, -8},
      {FpRoundToMultiple, 0.25, 1.1, 1.0},
      {FpRoundToMultiple, 1, 0.49999999999999994, 1},  // q + 0.5 rounds to 1 in double arithmetic
  };
  for (const Case& c : cases) EXPECT_EQ(Apply(c.f, c.src, c.dst), c.expected) << c.src << ", " << c.dst;
  EXPECT_EQ(ErrorCode(), 0);
}

TEST_F(FloatServices, DivisionByZeroSetsFiveAndStays) {
  for (double zero : {0.0, -0.0}) {
    // The code is sticky. Without this reset the -0.0 pass would still see the 5 left by the 0.0
    // pass.
    vm::SetShared16(vm::kFloatErrorCode, 0);
    EXPECT_TRUE(SameBits(Apply(FpDivide, zero, 7), 0.0));
    EXPECT_EQ(ErrorCode(), 5);
    EXPECT_EQ(Apply(FpAdd, 1, 1), 2);  // later successful operations do not clear it
    EXPECT_EQ(ErrorCode(), 5);
  }
  // A zero multiple is a division by zero as well; the operand stays.
  vm::SetShared16(vm::kFloatErrorCode, 0);
  EXPECT_EQ(Apply(FpRoundToMultiple, 0, 7), 7);
  EXPECT_EQ(ErrorCode(), 5);
}

// A refused operand stays as it was, sign of zero included. Negative zero is a valid square root
// operand but, like zero, an invalid logarithm operand.
TEST_F(FloatServices, InvalidOperandsSetSixAndStay) {
  struct Case {
    Unary f;
    double x;
    bool invalid;
    double expected;
  } cases[] = {
      {FpSquareRoot, -4, true, -4},
      {FpSquareRoot, -INFINITY, true, -INFINITY},
      {FpSquareRoot, -0.0, false, -0.0},
      {FpSquareRoot, 16, false, 4},
      {FpNaturalLog, 0, true, 0},
      {FpNaturalLog, -0.0, true, -0.0},
      {FpNaturalLog, -1, true, -1},
      {FpNaturalLog, 1, false, 0},
      {FpNaturalLog, INFINITY, false, INFINITY},
  };
  for (const Case& c : cases) {
    vm::SetShared16(vm::kFloatErrorCode, 0);
    EXPECT_TRUE(SameBits(Apply(c.f, c.x), c.expected)) << c.x;
    EXPECT_EQ(ErrorCode(), c.invalid ? 6 : 0) << c.x;
  }
  vm::SetShared16(vm::kFloatErrorCode, 0);
  EXPECT_TRUE(std::isnan(Apply(FpSquareRoot, NAN)));  // NaNs pass through unreported
  EXPECT_TRUE(std::isnan(Apply(FpNaturalLog, NAN)));
  EXPECT_EQ(ErrorCode(), 0);
}

// Both functions go toward minus infinity, so 2.7 gives 2 and -2.5 gives -3. Near 4.5e15 doubles
// are still 0.5 apart, so that case has a real fraction to drop, while 1e300 is already whole and
// far beyond any 64-bit integer.
TEST_F(FloatServices, RoundAndTruncateGiveTheFloor) {
  const double cases[][2] = {{2.7, 2},   {2.0, 2},   {0.5, 0},           {-2.5, -3},    {-2.0, -2},
                             {-0.1, -1}, {-0.0, -0.0}, {1e300, 1e300}, {-4.5e15 - 0.5, -4.5e15 - 1}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SameBits(Apply(FpRoundToInteger, c[0]), c[1])) << c[0];
    EXPECT_TRUE(SameBits(Apply(FpTruncate, c[0]), c[1])) << c[0];
  }
  EXPECT_EQ(Apply(FpTruncate, -INFINITY), -INFINITY);
  EXPECT_TRUE(std::isnan(Apply(FpRoundToInteger, NAN)));
}

TEST_F(FloatServices, ElementaryFunctions) {
  EXPECT_TRUE(SameBits(Apply(FpNegate, 0.0), -0.0));
  EXPECT_EQ(Apply(FpNegate, -3), 3);
  EXPECT_TRUE(SameBits(Apply(FpAbsolute, -0.0), 0.0));
  EXPECT_EQ(Apply(FpAbsolute, -INFINITY), INFINITY);
  EXPECT_EQ(Apply(FpExponential, 0), 1);
  EXPECT_EQ(Apply(FpSine, 0), 0);
  EXPECT_EQ(Apply(FpCosine, 0), 1);
  EXPECT_NEAR(Apply(FpTangent, M_PI / 4), 1, 1e-15);
  EXPECT_NEAR(Apply(FpArcTangent, 1), M_PI / 4, 1e-15);
  // The seed is its own result: one call advances it in place.
  double seed = 1;
  FpRandom(&seed);
  EXPECT_EQ(seed, 16807);
}

// Halves round away from zero, and the range applies to the rounded value: 2147483647.4 fits, but
// 2147483647.5 rounds to 2147483648 and gives INT32_MIN. NaN and both infinities give INT32_MIN
// too, so a caller cannot tell them from a genuine -2147483648.
TEST_F(FloatServices, ConversionsToAndFromLong) {
  SInt32 n = -123456;
  double d = 0;
  FpLongToDouble(&n, &d);
  EXPECT_EQ(d, -123456);

  struct Case {
    double x;
    int32_t expected;
  } cases[] = {
      {2.5, 3},           {-2.5, -3},         {2.4999999999999996, 2},  {-0.0, 0},
      {2147483647.4, INT32_MAX}, {2147483647.5, INT32_MIN}, {-2147483648.4, INT32_MIN},
      {-2147483648.5, INT32_MIN}, {1e10, INT32_MIN},  {-1e300, INT32_MIN}, {INFINITY, INT32_MIN},
      {-INFINITY, INT32_MIN}, {NAN, INT32_MIN},
  };
  for (const Case& c : cases) {
    // A value no case expects, so a call that writes nothing is noticed.
    SInt32 out = 99;
    FpDoubleToLong(&c.x, &out);
    EXPECT_EQ(out, c.expected) << c.x;
  }
}

// The patterns start as integers and are checked with memcmp, since arithmetic could quiet the
// signalling NaN and NaNs never compare equal. The comp form holds the same raw eight bytes, with
// no conversion to an integer.
TEST_F(FloatServices, CopiesKeepAllEightBytes) {
  const uint64_t patterns[] = {0x7FF0000000000001ull /* signalling NaN */, 0x8000000000000000ull,
                               0x0000000000000001ull, 0x123456789ABCDEF0ull};
  for (uint64_t bits : patterns) {
    double src, comp, back, ext;
    std::memcpy(&src, &bits, 8);
    FpCopyToComp(&src, &comp);
    FpCopyExtendedToDouble(&comp, &back);
    FpCopyDoubleToExtended(&back, &ext);
    EXPECT_EQ(std::memcmp(&ext, &bits, 8), 0);
  }
}

// 2^-1074 is the smallest subnormal. 2^-1075 is half of it, and the tie goes to the even
// neighbour, zero.
TEST_F(FloatServices, ScaleByPowerOfTwo) {
  struct Case {
    SInt16 n;
    double x, expected;
  } cases[] = {
      {2, 3, 12}, {-1, 3, 1.5}, {-1074, 1, DBL_TRUE_MIN}, {-1075, 1, 0}, {1024, 1, INFINITY},
      {32767, 1e-300, INFINITY}, {-32768, 1e300, 0}, {5, -0.0, -0.0},
  };
  for (const Case& c : cases) {
    double x = c.x;
    FpScaleByPowerOfTwo(&c.n, &x);
    EXPECT_TRUE(SameBits(x, c.expected)) << c.n;
  }
}

// The cell gets 1 when the source is less, -1 when it is greater and 0 when they are equal. An
// unordered pair also gives 0, so NaN looks equal to everything here.
TEST_F(FloatServices, ComparesSetTheCondition) {
  struct Case {
    double a, b;  // a first (the source), b second (the destination)
    int32_t expected;
  } cases[] = {
      {1, 2, 1}, {2, 2, 0}, {3, 2, -1}, {0.0, -0.0, 0}, {NAN, 1, 0}, {1, NAN, 0}, {-INFINITY, INFINITY, 1},
  };
  for (const Case& c : cases) {
    // Wrong values go in first, so the checks prove that the compare sets the cell and the pointer
    // itself.
    vm::ConditionCell = 55;
    vm::ConditionPtr = 0;
    vm::ConditionWidth = vm::kWidthWord;
    FpCompare(&c.a, &c.b);
    EXPECT_EQ(vm::ConditionCell, c.expected) << c.a << " " << c.b;
    EXPECT_EQ(vm::ConditionPtr, vm::HostAddress(&vm::ConditionCell));
    EXPECT_EQ(vm::ConditionWidth, uint32_t(vm::kWidthWord));
  }
  struct IntegerCase {
    SInt16 a;
    double b;
    int32_t expected;
  } integerCases[] = {{-1, -1.0, 0}, {-1, 0.5, 1}, {32767, 32766.5, -1}, {-32768, NAN, 0}};
  // The cell is not preset here, but each expected value differs from the one before it, starting
  // from the 1 left by the last case above. The integer is compared exactly: 32767 against 32766.5
  // is greater, not equal after rounding.
  for (const IntegerCase& c : integerCases) {
    FpCompareInteger(&c.a, &c.b);
    EXPECT_EQ(vm::ConditionCell, c.expected) << c.a << " " << c.b;
  }
}

TEST_F(FloatServices, FinancialFunctionsAndEnvironment) {
  double rate = 0.05, periods = 10, result = 0;
  // Compound is (1 + rate)^periods, here 1.05^10. Annuity is (1 - 1.05^-10) / 0.05.
  FpCompound(&rate, &periods, &result);
  EXPECT_NEAR(result, 1.628894626777442, 1e-15);
  FpAnnuity(&rate, &periods, &result);
  EXPECT_NEAR(result, 7.721734929184818, 1e-14);

  // The environment is not kept: nothing is read or written through the pointer.
  unsigned char environment[8];
  std::memset(environment, 0xA5, sizeof environment);
  FpSetEnvironment(environment);
  FpGetEnvironment(environment);
  FpSetHaltVector(environment);
  for (unsigned char byte : environment) EXPECT_EQ(byte, 0xA5);
  FpSetEnvironment(nullptr);
  FpGetEnvironment(nullptr);
}

TEST_F(FloatServices, OperandsAtOddAddresses) {
  // The application's records may put a double at any address.
  alignas(8) unsigned char memory[64] = {};
  // These pointers are only handed to the services. The test itself goes through memcpy, as
  // dereferencing a misaligned double is undefined.
  auto at = [&](int offset) { return reinterpret_cast<double*>(memory + offset); };
  double two = 2, three = 3;
  std::memcpy(memory + 1, &two, 8);
  std::memcpy(memory + 11, &three, 8);
  FpAdd(at(1), at(11));
  double sum;
  std::memcpy(&sum, memory + 11, 8);
  EXPECT_EQ(sum, 5);
  FpCompare(at(1), at(11));
  EXPECT_EQ(vm::ConditionCell, 1);
  SInt16 n = 3;
  std::memcpy(memory + 21, &n, 2);
  // 2 * 2^3 = 16, written back at offset 1.
  FpScaleByPowerOfTwo(reinterpret_cast<SInt16*>(memory + 21), at(1));
  std::memcpy(&sum, memory + 1, 8);
  EXPECT_EQ(sum, 16);
  DecimalFormat format{kFixedDecimal, 0, 2};
  std::memcpy(memory + 31, &format, sizeof format);
  FpBinaryToDecimal(reinterpret_cast<DecimalFormat*>(memory + 31), at(1), reinterpret_cast<DecimalRecord*>(memory + 37));
  // Offset 11 still holds the 5 from the addition, so reading 16 there shows that the value made
  // the trip through the decimal record.
  FpDecimalToBinary(reinterpret_cast<DecimalRecord*>(memory + 37), at(11));
  std::memcpy(&sum, memory + 11, 8);
  EXPECT_EQ(sum, 16);
}
