// The floating-point and 64-bit integer services.
// SSE2 arithmetic keeps every intermediate an IEEE double, as the object code expects; the x87 default
// of a 32-bit build would carry extended precision and round twice (floor(q + 0.5) differs, for one).
#pragma GCC target("sse2,fpmath=sse")

#include "services/numerics.h"

#include <cmath>
#include <cstring>

#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// The application's operands may sit at any address: copy, never dereference.
template <typename T>
T Load(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
template <typename T>
void Store(void* p, T value) {
  // The value is passed by copy, so an operation's operands are all read before its result is
  // written; source and destination may be the same double.
  std::memcpy(p, &value, sizeof value);
}

// The code stays in the shared variable until something overwrites it: the operations here set it
// on failure and do not clear it on success.
void SetFloatError(uint16_t code) { vm::SetShared16(vm::kFloatErrorCode, code); }

// Runs a function on an operand in place, with no domain check and no error code. Square root and
// logarithm make their own checks instead.
void Apply(double* x, double (*f)(double)) { Store(x, f(Load<double>(x))); }

// The sign tells where b stands relative to a: a = 5 with b = 3 gives -1, and a = 3 with b = 5
// gives 1. The pointer is aimed at the cell again on each compare.
void SetCondition(double a, double b) {
  vm::ConditionCell = b < a ? -1 : (b > a ? 1 : 0);  // unordered falls through to 0
  vm::ConditionPtr = vm::HostAddress(&vm::ConditionCell);
}

// The low word comes first: the words {1, 2} read as 0x0000000200000001. Store64 writes the same
// order.
uint64_t Load64(const uint32_t* words) {
  return uint64_t(Load<uint32_t>(words)) | (uint64_t(Load<uint32_t>(words + 1)) << 32);
}
void Store64(uint32_t* words, uint64_t value) {
  Store(words, uint32_t(value));
  Store(words + 1, uint32_t(value >> 32));
}

// Appends to a length-prefixed string, dropping what passes 255 characters.
struct PascalWriter {
  // Byte 0 is the length, so the limit of 255 is also what that byte can hold.
  unsigned char text[256] = {0};
  void Put(char c) {
    if (text[0] < 255) text[++text[0]] = UInt8(c);
  }
  void Put(const char* s) {
    while (*s) Put(*s++);
  }
  // A zero or negative count adds nothing, which FpFormatDecimal relies on when it pads. The loop
  // ends once the string is full, so a large count costs no more than 255 turns.
  void Repeat(char c, long count) {
    for (; count > 0 && text[0] < 255; --count) Put(c);
  }
  void PutDecimal(unsigned long value) {
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are put back in reverse. Testing after the first digit
    // makes zero print as "0".
    do digits[n++] = char('0' + value % 10); while ((value /= 10) != 0);
    while (n > 0) Put(digits[--n]);
  }
};

}  // namespace

// ---- Arithmetic ---------------------------------------------------------------------------------------------

void FpAdd(const double* src, double* dst) { Store(dst, Load<double>(dst) + Load<double>(src)); }
void FpSubtract(const double* src, double* dst) { Store(dst, Load<double>(dst) - Load<double>(src)); }
void FpMultiply(const double* src, double* dst) { Store(dst, Load<double>(dst) * Load<double>(src)); }

// A zero divisor, -0 included, reports the error and stores 0 rather than an infinity or NaN, even
// for 0 / 0. A NaN divisor is not equal to 0 and passes through the division.
void FpDivide(const double* src, double* dst) {
  double divisor = Load<double>(src);
  if (divisor == 0) {
    SetFloatError(kFloatDivideByZero);
    Store(dst, 0.0);
    return;
  }
  Store(dst, Load<double>(dst) / divisor);
}

// The destination holds the base and the source the exponent. What pow yields is stored as it is,
// with no error code: a negative base with a fractional exponent gives NaN.
void FpPower(const double* src, double* dst) { Store(dst, std::pow(Load<double>(dst), Load<double>(src))); }

void FpScaleByPowerOfTwo(const SInt16* n, double* dst) {
  // ldexp scales exactly, underflowing into denormals the way repeated halving would.
  Store(dst, std::ldexp(Load<double>(dst), Load<SInt16>(n)));
}

void FpRoundToMultiple(const double* src, double* dst) {
  double y = Load<double>(src);
  double x = Load<double>(dst);
  if (y == 0) {
    // A zero multiple would give NaN with no report; report it as the division it is.
    SetFloatError(kFloatDivideByZero);
    // Unlike FpDivide, this leaves the destination as it was.
    return;
  }
  // For a positive multiple, halves go away from zero, because the magnitude is rounded and the
  // sign put back after: x = -7 with y = 2 gives 3.5, then 4, then 8, and stores -8.
  double rounded = std::floor(std::fabs(x / y) + 0.5) * y;
  Store(dst, x < 0 ? -rounded : rounded);
}

// ---- Conversions ----------------------------------------------------------------------------------------------

void FpLongToDouble(const SInt32* src, double* dst) { Store(dst, double(Load<SInt32>(src))); }

void FpDoubleToLong(const double* src, SInt32* dst) {
  // Rounding comes before the range test, so 2147483647.4 still fits. A value out of range and NaN
  // both store INT32_MIN, which a caller cannot tell from a real -2147483648.
  double r = macshim::round(Load<double>(src));
  // NaN fails both tests; the bounds are exact doubles.
  bool fits = r >= -2147483648.0 && r <= 2147483647.0;
  Store(dst, fits ? SInt32(r) : SInt32(INT32_MIN));
}

// This and the next two copies move the 8 bytes unchanged, without conversion or rounding, and
// memmove lets the operands overlap.
void FpCopyToComp(const double* src, double* dst) { std::memmove(dst, src, 8); }
void FpCopyDoubleToExtended(const double* src, double* dst) { std::memmove(dst, src, 8); }
void FpCopyExtendedToDouble(const double* src, double* dst) { std::memmove(dst, src, 8); }

// ---- In place ---------------------------------------------------------------------------------------------------

void FpSquareRoot(double* x) {
  double value = Load<double>(x);
  // A negative operand is left as it was; the error code is the sole sign of the failure.
  if (value < 0) {  // -0 and NaN are not below 0: their roots are themselves
    SetFloatError(kFloatInvalidOperand);
    return;
  }
  Store(x, std::sqrt(value));
}

void FpRoundToInteger(double* x) { Apply(x, std::floor); }
void FpTruncate(double* x) { Apply(x, std::floor); }
void FpNegate(double* x) { Store(x, -Load<double>(x)); }
void FpAbsolute(double* x) { Apply(x, std::fabs); }

void FpNaturalLog(double* x) {
  double value = Load<double>(x);
  // Zero is refused along with the negatives, so the operand stays unchanged instead of becoming
  // minus infinity. NaN fails the test and goes through log.
  if (value <= 0) {
    SetFloatError(kFloatInvalidOperand);
    return;
  }
  Store(x, std::log(value));
}

void FpExponential(double* x) { Apply(x, std::exp); }
void FpSine(double* x) { Apply(x, std::sin); }
void FpCosine(double* x) { Apply(x, std::cos); }
void FpTangent(double* x) { Apply(x, std::tan); }
void FpArcTangent(double* x) { Apply(x, std::atan); }

// The operand is both the generator's state and its result, so a caller continues a sequence by
// passing the same storage again.
void FpRandom(double* seed) {
  double value = Load<double>(seed);
  macshim::randomx(&value);
  Store(seed, value);
}

void FpSetEnvironment(void*) {}
void FpGetEnvironment(void*) {}
void FpSetHaltVector(void*) {}

// ---- Financial functions -------------------------------------------------------------------------------------------

void FpCompound(const double* rate, const double* periods, double* result) {
  Store(result, macshim::compound(Load<double>(rate), Load<double>(periods)));
}

void FpAnnuity(const double* rate, const double* periods, double* result) {
  Store(result, macshim::annuity(Load<double>(rate), Load<double>(periods)));
}

// ---- Decimal records ------------------------------------------------------------------------------------------------

void FpBinaryToDecimal(const DecimalFormat* format, const double* value, DecimalRecord* record) {
  DecimalFormat f = Load<DecimalFormat>(format);
  DecimalRecord r;
  macshim::num2dec(&f, Load<double>(value), &r);
  Store(record, r);
}

void FpExtendedToDecimal(const DecimalFormat* format, const double* value, DecimalRecord* record) {
  FpBinaryToDecimal(format, value, record);
}

void FpIntegerToDecimal(const DecimalFormat* format, const SInt32* value, DecimalRecord* record) {
  // Every 32-bit integer is exact in a double, so the widening loses nothing before the
  // conversion.
  double x = Load<SInt32>(value);
  FpBinaryToDecimal(format, &x, record);
}

void FpDecimalToBinary(const DecimalRecord* record, double* dst) {
  DecimalRecord r = Load<DecimalRecord>(record);
  Store(dst, macshim::dec2num(&r));
}

void FpDecimalToExtended(const DecimalRecord* record, double* dst) { FpDecimalToBinary(record, dst); }

// The index goes both ways: scanning starts at the caller's value and the updated one is written
// back. All three results are written whatever the scan finds.
void FpScanNumber(ConstStringPtr text, SInt16* index, DecimalRecord* record, SInt16* validPrefix) {
  SInt16 i = Load<SInt16>(index);
  SInt16 valid = 0;
  DecimalRecord r;
  macshim::str2dec(text, &i, &r, &valid);
  Store(index, i);
  Store(record, r);
  Store(validPrefix, valid);
}

void FpFormatDecimal(const DecimalFormat* format, const DecimalRecord* record, StringPtr text) {
  DecimalFormat f = Load<DecimalFormat>(format);
  DecimalRecord r = Load<DecimalRecord>(record);
  // The record comes from the application: at most 20 digits, and none reads as the digit "0".
  int n = r.length > kDecimalDigitsMax ? kDecimalDigitsMax : r.length;
  const UInt8* digits = r.digits;
  if (n == 0) {
    digits = reinterpret_cast<const UInt8*>("0");
    n = 1;
  }
  long e = r.exponent;
  // The record's value is its digits, read as an integer, times ten to the e. With digits "12345"
  // and e = -2, a is 3: three digits stand before the point.
  long a = n + e;  // exponent of the first digit, plus one
  long places = f.digits;

  PascalWriter out;
  if (r.sign != 0) out.Put('-');
  // Infinity and NaN are marked by a letter in the first digit and must be caught before the
  // exponent is used. The sign is already out, so "-INF" is possible.
  if (digits[0] == 'I' || digits[0] == 'N') {
    out.Put(digits[0] == 'I' ? "INF" : "NAN");
  } else if (f.style != kFixedDecimal || e < -15 || e > 12) {
    // Floating style, and fixed style with an exponent outside -15 to 12, put one digit before the
    // point. Digits "123" with e = -2 give a = 1 and "1.23e+0"; "5" with e = -1 gives "5e-1".
    out.Put(char(digits[0]));
    if (n > 1) {
      out.Put('.');
      for (int i = 1; i < n; ++i) out.Put(char(digits[i]));
    }
    out.Put('e');
    out.Put(a > 0 ? '+' : '-');
    out.PutDecimal(a > 0 ? a - 1 : 1 - a);
  } else if (e == 0 && n == 1 && digits[0] == '0') {
    out.Put('0');
    if (places > 0) {
      out.Put('.');
      out.Repeat('0', places);
    }
  } else if (e >= 0) {
    for (int i = 0; i < n; ++i) out.Put(char(digits[i]));
    out.Repeat('0', e);
  } else if (-e < n) {
    // Here a lies between 1 and n - 1, so the point has a digit on both sides: "12345" with e = -2
    // becomes "123.45", and four places then add "00".
    for (int i = 0; i < n; ++i) {
      if (i == a) out.Put('.');
      out.Put(char(digits[i]));
    }
    out.Repeat('0', places - (-e));
  } else {
    // The digits all lie after the point, with -a zeros ahead of them: "5" with e = -3 gives a =
    // -2 and "0.005".
    out.Put("0.");
    out.Repeat('0', -a);
    for (int i = 0; i < n; ++i) out.Put(char(digits[i]));
  }
  // Copies the length byte and the characters in use, leaving the rest of the caller's buffer
  // untouched.
  std::memcpy(text, out.text, size_t(out.text[0]) + 1);
}

// ---- Compares --------------------------------------------------------------------------------------------------------

void FpCompare(const double* a, const double* b) { SetCondition(Load<double>(a), Load<double>(b)); }

void FpCompareInteger(const SInt16* a, const double* b) { SetCondition(Load<SInt16>(a), Load<double>(b)); }

// ---- 64-bit integers ---------------------------------------------------------------------------------------------------

void Multiply32To64(int32_t a, int32_t b, uint32_t* result) {
  // Magnitudes are unsigned: |-2^31| does not fit a signed 32-bit word.
  uint32_t ua = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  uint32_t ub = b < 0 ? 0u - uint32_t(b) : uint32_t(b);
  // Adds the first factor shifted to each set bit of the second: for -3 times 5 the bits 1 and 4
  // give 3 + 12 = 15, negated at the end because the signs differ.
  uint64_t product = 0;
  uint64_t addend = ua;
  for (; ub != 0; ub >>= 1, addend <<= 1)
    if (ub & 1) product += addend;
  if ((a < 0) != (b < 0)) product = 0 - product;
  Store64(result, product);
}

// Returns the signed quotient, cut toward zero, and leaves the remainder's magnitude in the
// dividend's words. A negative divisor is overwritten with its magnitude. INT32_MIN means no
// quotient, and the shared remainder and rounding then keep their former values.
int32_t Divide64By64(uint32_t* dividend, uint32_t* divisor) {
  constexpr int32_t kNoQuotient = INT32_MIN;
  uint64_t n = Load64(dividend);
  uint64_t d = Load64(divisor);
  if (d == 0) return kNoQuotient;
  if (n == 0) {
    vm::SetShared32(vm::kDivide64Remainder, 0);
    vm::SetShared32(vm::kDivide64Rounding, 0);
    return 0;
  }
  // The sign must be taken before both operands become magnitudes. Negating -2^63 wraps to the
  // same bits, which read unsigned are the right magnitude.
  bool negative = ((n ^ d) >> 63) != 0;
  if (n >> 63) Store64(dividend, n = 0 - n);
  if (d >> 63) Store64(divisor, d = 0 - d);

  // Double the divisor past the dividend, counting the quotient bit; `carry` is its 65th bit, so a
  // divisor of 2^63 doubles without wrapping.
  uint64_t shifted = d;
  bool carry = false;
  uint32_t bit = 1;
  while (!carry && shifted <= n) {
    if (bit == 0x80000000u) return kNoQuotient;  // the quotient needs more than 31 bits
    carry = (shifted >> 63) != 0;
    shifted <<= 1;
    bit <<= 1;
  }
  // Shift and subtract back down to the divisor itself.
  uint32_t quotient = 0;
  // For 7 / 2 the doubling stopped at 8 with bit 4; going down, 4 fits (quotient 2, rest 3), then
  // 2 fits (quotient 3, rest 1).
  while (bit != 1) {
    shifted = (shifted >> 1) | (uint64_t(carry) << 63);
    // The 65th bit returns with the first halving and must not be put in again.
    carry = false;
    bit >>= 1;
    if (n >= shifted) {
      n -= shifted;
      quotient |= bit;
    }
  }
  Store64(dividend, n);
  uint32_t remainder = uint32_t(n);
  // Adding this to the quotient rounds it to nearest, halves away from zero: -7 / 2 gives -3 with
  // rounding -1. It is 0 for divisors of 2^32 or more. The remainder is widened so that doubling
  // cannot wrap.
  int32_t rounding = (d >> 32) == 0 && uint32_t(d) <= 2 * uint64_t(remainder) ? 1 : 0;
  if (negative) {
    quotient = 0u - quotient;
    rounding = -rounding;
  }
  vm::SetShared32(vm::kDivide64Remainder, remainder);
  vm::SetShared32(vm::kDivide64Rounding, uint32_t(rounding));
  return int32_t(quotient);
}

// ---- Text of a double ------------------------------------------------------------------------------------------------------

int FormatFloatText(double x, char* text, int capacity) {
  // The fewest significant digits that read back as x; 17 always do.
  DecimalFormat format{kFloatingDecimal, 0, 1};
  DecimalRecord record;
  for (;; ++format.digits) {
    macshim::num2dec(&format, x, &record);
    // NaN equals nothing, itself included, so it needs its own way out. The 17-digit limit ends
    // the search for other values.
    if (format.digits >= 17 || std::isnan(x) || macshim::dec2num(&record) == x) break;
  }
  unsigned char pascal[256];
  FpFormatDecimal(&format, &record, pascal);
  // One byte is kept for the terminator, and the result counts the characters stored, not those
  // needed: "1e-1" with a capacity of 4 becomes "1e-" and returns 3. With no capacity, text is not
  // touched.
  int length = capacity > 0 ? (pascal[0] < capacity ? pascal[0] : capacity - 1) : 0;
  if (capacity > 0) {
    std::memcpy(text, pascal + 1, size_t(length));
    text[length] = 0;
  }
  return length;
}
