// The floating-point and 64-bit integer services: the bodies of the floating-point traps, of the
// callbacks multiply64 and divide64, and the text of a double for the console and the debug log.
//
// Every floating-point operand is an 8-byte IEEE double in the application's memory, whatever the
// application calls it (extended, double, comp). The bodies work in place through the pointers the
// application passes; those need not be aligned, so every access copies bytes.
//
// Errors: FloatErrorCode (shared variable 77) becomes 5 on a division by zero and 6 on an invalid
// operand; nothing here ever clears it.
#pragma once
#include <cstdint>

#include "macshim/numerics/Numerics.h"

enum : uint16_t { kFloatDivideByZero = 5, kFloatInvalidOperand = 6 };

// ---- Arithmetic: dst := dst op src --------------------------------------------------------------------
void FpAdd(const double* src, double* dst);
void FpSubtract(const double* src, double* dst);
void FpMultiply(const double* src, double* dst);
// A zero source (either sign) sets FloatErrorCode to 5 and dst to 0.
void FpDivide(const double* src, double* dst);
// dst := dst to the power src.
void FpPower(const double* src, double* dst);
// dst := dst × 2^n, n a 16-bit integer.
void FpScaleByPowerOfTwo(const SInt16* n, double* dst);
// dst := sign(dst) × floor(|dst ÷ src| + 0.5) × src. A zero source sets FloatErrorCode to 5 and leaves
// dst as it was.
void FpRoundToMultiple(const double* src, double* dst);

// ---- Conversions ---------------------------------------------------------------------------------------
void FpLongToDouble(const SInt32* src, double* dst);
// The double rounded half away from zero; NaN and values outside the 32-bit range give 0x80000000.
void FpDoubleToLong(const double* src, SInt32* dst);
// Extended, double and comp are the same 8 bytes: these copy them unchanged.
void FpCopyToComp(const double* src, double* dst);
void FpCopyDoubleToExtended(const double* src, double* dst);
void FpCopyExtendedToDouble(const double* src, double* dst);

// ---- In place: x := f(x) ---------------------------------------------------------------------------------
// A negative x stays and sets FloatErrorCode to 6.
void FpSquareRoot(double* x);
// Both give the floor (2.7 gives 2, -2.5 gives -3).
void FpRoundToInteger(double* x);
void FpTruncate(double* x);
void FpNegate(double* x);
void FpAbsolute(double* x);
// An x of 0 or less stays and sets FloatErrorCode to 6.
void FpNaturalLog(double* x);
void FpExponential(double* x);
void FpSine(double* x);
void FpCosine(double* x);
void FpTangent(double* x);
void FpArcTangent(double* x);
// The seed becomes the generator's next value.
void FpRandom(double* seed);

// ---- The floating-point environment: not kept; these read and write nothing -------------------------------
void FpSetEnvironment(void* environment);
void FpGetEnvironment(void* environment);
void FpSetHaltVector(void* vector);

// ---- Financial functions: result := f(rate, periods) ----------------------------------------------------------
void FpCompound(const double* rate, const double* periods, double* result);
void FpAnnuity(const double* rate, const double* periods, double* result);

// ---- Decimal records -----------------------------------------------------------------------------------------
void FpBinaryToDecimal(const DecimalFormat* format, const double* value, DecimalRecord* record);
void FpExtendedToDecimal(const DecimalFormat* format, const double* value, DecimalRecord* record);
void FpIntegerToDecimal(const DecimalFormat* format, const SInt32* value, DecimalRecord* record);
void FpDecimalToBinary(const DecimalRecord* record, double* dst);
void FpDecimalToExtended(const DecimalRecord* record, double* dst);
// Scans a number in a length-prefixed string from *index on (see macshim::str2dec).
void FpScanNumber(ConstStringPtr text, SInt16* index, DecimalRecord* record, SInt16* validPrefix);
// The record as a length-prefixed string in fixed or scientific notation, at most 255 characters.
void FpFormatDecimal(const DecimalFormat* format, const DecimalRecord* record, StringPtr text);

// ---- Compares: the machine's condition cell := -1, 0 or +1 ------------------------------------------------------
// -1 when b < a, +1 when b > a, 0 when equal or unordered; ConditionPtr then points at the cell and
// ConditionWidth is left as it was.
void FpCompare(const double* a, const double* b);
void FpCompareInteger(const SInt16* a, const double* b);

// ---- 64-bit integers: two 32-bit words, low word first ---------------------------------------------------------
// result := the exact signed product a × b.
void Multiply32To64(int32_t a, int32_t b, uint32_t* result);
// The signed 32-bit quotient of two signed 64-bit values; also sets Divide64Remainder (shared
// variable 1) to the low word of the remainder's magnitude and Divide64Rounding (2) to 0 or ±1.
// Negative operands are negated in place; afterwards the dividend holds the remainder's magnitude and
// the divisor its own magnitude. A zero divisor, or a quotient that does not fit, gives 0x80000000.
int32_t Divide64By64(uint32_t* dividend, uint32_t* divisor);

// ---- Text of a double ------------------------------------------------------------------------------------------
// The shortest decimal text that reads back as the same double, in scientific notation ("1.5e+0",
// "-2.5e-3", "0e+0", "INF", "NAN"). Writes at most `capacity` - 1 characters and a 0 byte; returns
// the length.
int FormatFloatText(double x, char* text, int capacity);
// The host writes this text into TypeLine and the debug log (host::FormatFloatToTypeLine,
// host::BugLogFloat).
