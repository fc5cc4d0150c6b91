// Every service over every pair of special values. Under the sanitizer build this shows that no
// operand, however odd, reaches undefined behaviour; the checks here pin what must hold for all.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "services/numerics.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// The values sit at the edges of the double, 32-bit and 16-bit ranges, plus NaNs, infinities and a
// subnormal. The count is taken before the loop because push_back grows the vector; each value
// then gets its negative, which also supplies -0.0 and INT32_MIN as a double.
std::vector<double> SpecialValues() {
  std::vector<double> values = {0.0,       1.0,         0.5,          2.0,          DBL_MIN,     DBL_TRUE_MIN,
                                DBL_MAX,   INFINITY,    NAN,          DBL_EPSILON,  2147483647.0, 2147483648.0,
                                2147483647.5, 4294967296.0, 9007199254740993.0, 1e-310, 1e308, 0.1,
                                std::numeric_limits<double>::signaling_NaN(), 32767.0, 32768.0, M_PI};
  size_t n = values.size();
  for (size_t i = 0; i < n; ++i) values.push_back(-values[i]);
  return values;
}

using Binary = void (*)(const double*, double*);
using Unary = void (*)(double*);

}  // namespace

// Most results here are computed and dropped, since reaching the next line is the check.
// Assertions appear where a property holds for every input.
TEST(NumericsSweep, SpecialValuesThroughEveryService) {
  vm::ResetMachine();
  const std::vector<double> values = SpecialValues();
  const Binary binaries[] = {FpAdd,        FpSubtract,   FpMultiply,   FpDivide,          FpPower,
                             FpCopyToComp, FpCopyDoubleToExtended, FpCopyExtendedToDouble, FpRoundToMultiple};
  const Unary unaries[] = {FpSquareRoot, FpRoundToInteger, FpTruncate, FpNegate,  FpAbsolute, FpNaturalLog,
                           FpExponential, FpSine,          FpCosine,   FpTangent, FpArcTangent, FpRandom};
  for (double a : values) {
    for (double b : values) {
      for (Binary f : binaries) {
        // The services overwrite their destination, so each one starts from a fresh copy of b.
        double dst = b;
        f(&a, &dst);
      }
      double result = 0;
      FpCompound(&a, &b, &result);
      FpAnnuity(&a, &b, &result);
      FpCompare(&a, &b);
      ASSERT_TRUE(vm::ConditionCell >= -1 && vm::ConditionCell <= 1);
    }
    for (Unary f : unaries) {
      double x = a;
      f(&x);
    }
    double rounded = a;
    FpRoundToInteger(&rounded);
    // Rounding never goes above the input, as with 2.7 to 2 and -2.5 to -3. NaN is let through
    // because every ordered comparison with it is false.
    ASSERT_TRUE(std::isnan(a) || rounded <= a) << a;

    SInt32 n = 0;
    FpDoubleToLong(&a, &n);
    double back = n;
    // INT32_MIN stands for NaN and for values out of range, and is also the right answer for
    // -2147483648.0. Any other result must lie within half a unit of the input.
    ASSERT_TRUE(n == INT32_MIN || std::fabs(back - a) <= 0.5) << a;

    // -1075 and 1024 lie just past the exponents of the smallest subnormal (-1074) and the largest
    // double (1023).
    for (SInt16 power : {SInt16(-32768), SInt16(-1075), SInt16(-1), SInt16(0), SInt16(1), SInt16(1024), SInt16(32767)}) {
      double x = a;
      FpScaleByPowerOfTwo(&power, &x);
    }
    for (SInt16 i : {SInt16(-32768), SInt16(-1), SInt16(0), SInt16(1), SInt16(32767)}) FpCompareInteger(&i, &a);

    // Every decimal form of every value reads back sensibly and formats within its buffer.
    for (UInt8 style : {kFloatingDecimal, kFixedDecimal}) {
      // The counts straddle the 20 digits a record can hold and include negative requests.
      for (SInt16 digits : {SInt16(-32768), SInt16(-400), SInt16(-1), SInt16(0), SInt16(1), SInt16(17), SInt16(20),
                            SInt16(21), SInt16(400), SInt16(32767)}) {
        DecimalFormat format{style, 0, digits};
        DecimalRecord record;
        FpBinaryToDecimal(&format, &a, &record);
        ASSERT_LE(record.length, kDecimalDigitsMax);
        // Even zero, NaN and infinity occupy at least one digit byte.
        ASSERT_GE(record.length, 1);
        unsigned char text[256];
        FpFormatDecimal(&format, &record, text);
        double decoded;
        FpDecimalToBinary(&record, &decoded);
        if (std::isnan(a)) {
          ASSERT_TRUE(std::isnan(decoded));
        } else if (style == kFloatingDecimal && digits >= 17) {
          // Seventeen significant digits identify a double uniquely, so only then must the value
          // come back exactly. Fixed style may drop digits at any count.
          ASSERT_EQ(decoded, a);
        }
      }
    }
    char text[64];
    FormatFloatText(a, text, sizeof text);
  }
  for (SInt32 n : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
    DecimalFormat format{kFloatingDecimal, 0, 20};
    DecimalRecord record;
    FpIntegerToDecimal(&format, &n, &record);
    double x;
    FpDecimalToBinary(&record, &x);
    // A double represents every 32-bit integer exactly, so equality is fair.
    ASSERT_EQ(x, n);
  }
}

TEST(NumericsSweep, GarbageRecordsAndStrings) {
  // Records and strings straight from the application's memory: any byte anywhere.
  std::mt19937 random(5);
  for (int i = 0; i < 20000; ++i) {
    unsigned char bytes[sizeof(DecimalRecord)];
    for (unsigned char& b : bytes) b = UInt8(random());
    // Odd passes put decimal digits into bytes 5 to 24, so the converters meet plausible digits
    // beside a random sign, exponent and length; even passes keep the noise.
    if (i % 2) {
      for (int k = 5; k < 25; ++k) bytes[k] = UInt8('0' + random() % 10);
    }
    DecimalRecord record;
    std::memcpy(&record, bytes, sizeof record);
    DecimalFormat format{UInt8(random() % 3), 0, SInt16(random())};
    unsigned char text[256];
    FpFormatDecimal(&format, &record, text);
    double x;
    FpDecimalToBinary(&record, &x);

    unsigned char string[256];
    // The literal has 25 characters, and index 25 picks its terminating zero.
    for (unsigned char& c : string) c = UInt8("0123456789+-.eEinfINFaN \t"[random() % 26]);
    // Set after the fill, which would overwrite it. Any length up to 255 stays inside the 256
    // bytes.
    string[0] = UInt8(random());
    // The start may be negative or beyond the string's end.
    SInt16 index = SInt16(random());
    SInt16 valid;
    FpScanNumber(string, &index, &record, &valid);
    ASSERT_LE(record.length, kDecimalDigitsMax);
    ASSERT_TRUE(valid == 0 || valid == 1);
  }
}
