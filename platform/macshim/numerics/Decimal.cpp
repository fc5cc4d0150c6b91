// Decimal records: conversion from and to doubles, and scanning numbers in text.
// The C library's printf and strtod convert exactly (correctly rounded, halfway cases to even), so the
// conversions here only decide how many digits to ask for and bound every count read from a record.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "macshim/numerics/Numerics.h"

namespace {

void SetDigits(DecimalRecord* record, const char* digits, int count) {
  if (count > kDecimalDigitsMax) count = kDecimalDigitsMax;
  record->length = UInt8(count);
  std::memcpy(record->digits, digits, size_t(count));
}

void SetZero(DecimalRecord* record) {
  record->exponent = 0;
  SetDigits(record, "0", 1);
}

// Decimal exponents beyond the 16-bit field cannot occur for doubles, but keep the store defined.
SInt16 ClampExponent(long exponent) {
  if (exponent > 32767) return 32767;
  if (exponent < -32768) return -32768;
  return SInt16(exponent);
}

// |x| rounded to `significant` digits (1..20): the digits, and the exponent of the first one.
struct Scientific {
  char digits[kDecimalDigitsMax + 1];
  int count;
  int exponent;
};

Scientific ToScientific(double magnitude, int significant) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*e", significant - 1, magnitude);
  Scientific result{};
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') result.digits[result.count++] = *p;
  result.exponent = std::atoi(p + 1);
  return result;
}

// Whether |x|, whose exponent is `exponent`, is above half a unit of 10^(exponent + 1): that is,
// whether it rounds up to 10^(exponent + 1) rather than down to 0 (halfway goes to 0, the even side).
bool RoundsUpFromBelow(double magnitude, const Scientific& twenty) {
  if (twenty.digits[0] != '5') return twenty.digits[0] > '5';
  // Twenty digits starting with 5 may have been rounded up from just below; ask for every digit (a
  // double's decimal expansion has at most 767 significant ones).
  static char exact[800];
  std::snprintf(exact, sizeof exact, "%.766e", magnitude);
  if (exact[0] != '5') return exact[0] > '5';
  for (const char* p = exact + 2; *p != 'e'; ++p)
    if (*p != '0') return true;
  return false;
}

void FixedToDecimal(double magnitude, int places, DecimalRecord* record) {
  Scientific twenty = ToScientific(magnitude, kDecimalDigitsMax);
  // Twenty-digit rounding may have carried into a new leading digit; the exponent is then one too
  // high, which only moves the rounding place for values that round to a power of ten either way.
  long significant = long(twenty.exponent) + 1 + places;
  Scientific result;
  if (significant > kDecimalDigitsMax) {
    result = twenty;
  } else if (significant >= 1) {
    result = ToScientific(magnitude, int(significant));
  } else if (significant == 0 && RoundsUpFromBelow(magnitude, twenty)) {
    result = Scientific{{'1'}, 1, -places};
  } else {
    SetZero(record);
    return;
  }
  // Trailing zeros down to the requested place, as far as twenty digits allow.
  long last = long(result.exponent) - (result.count - 1);
  while (last > -places && result.count < kDecimalDigitsMax) {
    result.digits[result.count++] = '0';
    --last;
  }
  SetDigits(record, result.digits, result.count);
  record->exponent = ClampExponent(last);
}

bool IsDigit(UInt8 c) { return c >= '0' && c <= '9'; }
UInt8 Upper(UInt8 c) { return (c >= 'a' && c <= 'z') ? UInt8(c - 32) : c; }

}  // namespace

namespace macshim {

void num2dec(const DecimalFormat* format, double x, DecimalRecord* record) {
  record->sign = std::signbit(x) ? 1 : 0;
  record->unused = 0;
  record->unused2 = 0;
  if (std::isnan(x) || std::isinf(x)) {
    record->exponent = 0;
    SetDigits(record, std::isnan(x) ? "N" : "I", 1);
    return;
  }
  double magnitude = std::fabs(x);
  if (magnitude == 0) {
    SetZero(record);
    return;
  }
  if (format->style == kFixedDecimal) {
    FixedToDecimal(magnitude, format->digits, record);
    return;
  }
  int significant = format->digits;
  if (significant < 1) significant = 1;
  if (significant > kDecimalDigitsMax) significant = kDecimalDigitsMax;
  Scientific result = ToScientific(magnitude, significant);
  SetDigits(record, result.digits, result.count);
  record->exponent = ClampExponent(long(result.exponent) - (result.count - 1));
}

double dec2num(const DecimalRecord* record) {
  int count = record->length;
  if (count > kDecimalDigitsMax) count = kDecimalDigitsMax;
  bool negative = record->sign != 0;
  if (count == 0) return negative ? -0.0 : 0.0;
  UInt8 first = Upper(record->digits[0]);
  if (first == 'I') return negative ? -INFINITY : INFINITY;
  if (first == 'N') return negative ? -NAN : NAN;
  char text[48];
  int length = 0;
  if (negative) text[length++] = '-';
  for (int i = 0; i < count; ++i) {
    if (!IsDigit(record->digits[i])) return NAN;
    text[length++] = char(record->digits[i]);
  }
  std::snprintf(text + length, sizeof text - size_t(length), "e%d", int(record->exponent));
  return std::strtod(text, nullptr);
}

void str2dec(ConstStringPtr text, SInt16* index, DecimalRecord* record, SInt16* validPrefix) {
  const int end = text[0] + 1;  // one past the last character
  int start = *index;
  if (start < 1) start = 1;
  if (start > end) start = end;
  auto at = [&](int i) -> UInt8 { return i < end ? text[i] : 0; };

  record->sign = 0;
  record->unused = 0;
  record->unused2 = 0;
  record->exponent = 0;
  SetDigits(record, "N", 1);

  int i = start;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';

  // The text is a valid prefix when the scan stops only because the characters ran out.
  auto finish = [&](int stop, bool found) {
    if (found) *index = SInt16(stop);
    *validPrefix = stop >= end ? 1 : 0;
  };

  // INF and NAN, matched as far as the string goes.
  for (const char* word : {"INF", "NAN"}) {
    int k = 0;
    while (word[k] && i + k < end && Upper(text[i + k]) == UInt8(word[k])) ++k;
    if (k == 0) continue;
    if (word[k] == 0) {
      record->sign = negative ? 1 : 0;
      SetDigits(record, word[0] == 'I' ? "I" : "N", 1);
      finish(i + k, true);
    } else {
      finish(i + k, false);
    }
    return;
  }

  char digits[kDecimalDigitsMax];
  int kept = 0;
  long exponent = 0;  // exponent of the last kept digit, before the written exponent
  bool sawDigit = false;
  int p = i;
  for (bool point = false;; ++p) {
    UInt8 c = at(p);
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (!IsDigit(c)) break;
    sawDigit = true;
    if (c == '0' && kept == 0) {  // leading zeros carry no digit
      if (point) --exponent;
      continue;
    }
    if (kept < kDecimalDigitsMax) {
      digits[kept++] = char(c);
      if (point) --exponent;
    } else if (!point) {
      ++exponent;  // digits past the twentieth are dropped
    }
  }
  if (!sawDigit) {
    finish(p, false);
    return;
  }
  // The number ends after its digits, or after the exponent when digits follow the "e".
  int stop = p;
  int scanned = p;
  if (Upper(at(p)) == 'E') {
    int q = p + 1;
    bool minus = false;
    if (at(q) == '+' || at(q) == '-') minus = at(q++) == '-';
    long written = 0;
    bool any = false;
    for (; IsDigit(at(q)); ++q, any = true)
      if (written < 100000) written = written * 10 + (at(q) - '0');
    if (any) {
      exponent += minus ? -written : written;
      stop = q;
    }
    scanned = q;
  }
  record->sign = negative ? 1 : 0;
  if (kept == 0) {
    SetZero(record);
  } else {
    SetDigits(record, digits, kept);
    record->exponent = ClampExponent(exponent);
  }
  *index = SInt16(stop);
  *validPrefix = scanned >= end ? 1 : 0;
}

}  // namespace macshim
