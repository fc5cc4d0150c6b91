// Delimited text: tab- or comma-separated exports, records ended by CR or LF, quoted fields with doubled
// quotes. The field rules below are shared by the scanner (lib 35, 36, 37, limit DataEnd) and the import
// (text_import.h, limit ImportEnd).
//
// Field rules, with the separators and quotes of shared variables 41, 42, 48 and 49:
//   - A field is quoted when the separator is not 18 and its first byte is OpenQuoteChar or the double
//     quote. Its text starts after that quote. CloseQuoteChar or the double quote followed by either of
//     them is a doubled quote and part of the text; a closing quote followed by any other byte ends the
//     field and that byte is consumed as the terminator; a closing quote at the limit ends it with
//     terminator 0. An unclosed quoted field runs to the limit, every byte kept, terminator 0.
//   - Any other field runs to the first separator or record terminator, consumed as its terminator, or to
//     the limit (terminator 0).
//   - After every field, with separator 18 an LF that follows is skipped.
// Nothing is read at or beyond the limit.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace runtime {

constexpr uint8_t kDoubleQuote = 34;
constexpr uint8_t kSeparator18 = 18;  // with it quotes mean nothing and an LF after a field is skipped
constexpr uint8_t kTagModeSeparator = '<';
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kVerticalTab = 11;

// The separators and quotes in force, read from the shared variables.
struct FieldRules {
  uint8_t separator = 9;
  uint8_t recordTerminator = kReturn;
  uint8_t openQuote = kDoubleQuote;
  uint8_t closeQuote = kDoubleQuote;

  static FieldRules Current();
  bool QuotesApply() const { return separator != kSeparator18; }
  bool IsQuote(uint8_t c) const { return c == kDoubleQuote || c == closeQuote; }
  bool OpensQuote(uint8_t c) const { return QuotesApply() && (c == kDoubleQuote || c == openQuote); }
  bool EndsRecord(uint8_t terminator) const { return terminator == 0 || terminator == recordTerminator; }
};

// One field as the scanner finds it: the raw text (a quoted field's without its quotes, doubled quotes
// still doubled) and where the next field starts.
struct ScannedField {
  uint32_t start = 0;
  uint32_t length = 0;
  uint32_t next = 0;  // after the field, its terminator and a skipped LF
  uint8_t terminator = 0;
};

// The field at `cursor`, read no further than `limit`.
ScannedField ScanField(const FieldRules& rules, uint32_t cursor, uint32_t limit);

// The ends of fields found 64 bytes at a time over one stretch of text: for each block a bit for every
// byte that ends an unquoted field (separator, record terminator) and for every quote, so a field's search
// goes on in the block the last one ended in instead of starting afresh. A block is read from where a
// search first needs it; the last one, short of the end, through a copy, so nothing at or beyond the
// end is read.
class FieldBlocks {
 public:
  FieldBlocks(const FieldRules& rules, const uint8_t* begin, const uint8_t* end)
      : end_(end),
        block_(begin),
        separator_(_mm_set1_epi8(char(rules.separator))),
        recordTerminator_(_mm_set1_epi8(char(rules.recordTerminator))),
        doubleQuote_(_mm_set1_epi8(char(kDoubleQuote))),
        closeQuote_(_mm_set1_epi8(char(rules.closeQuote))) {}

  // The first separator or record terminator at or after p (p within the text); end when there is none.
  [[gnu::always_inline]] const uint8_t* NextStop(const uint8_t* p) { return Next<false>(p); }
  // The first quote (the double quote or CloseQuoteChar) at or after p; end when there is none.
  [[gnu::always_inline]] const uint8_t* NextQuote(const uint8_t* p) { return Next<true>(p); }

 private:
  template <bool kQuote>
  [[gnu::always_inline]] const uint8_t* Next(const uint8_t* p) {
    for (;;) {
      if (p >= end_) return end_;
      if (p < block_ || p - block_ >= 64 || !loaded_) Load(p);
      const uint64_t found = (kQuote ? quotes_ : stops_) & (~uint64_t(0) << (p - block_));
      if (found) return block_ + __builtin_ctzll(found);
      p = block_ + 64;
    }
  }

  static uint64_t Bits(__m128i x, __m128i a, __m128i b) {
    return uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b))));
  }

  void Load(const uint8_t* p) {
    block_ = p;
    loaded_ = true;
    const uint8_t* from = p;
    alignas(16) uint8_t tail[64];
    uint64_t valid = ~uint64_t(0);
    if (end_ - p < 64) {
      const size_t n = size_t(end_ - p);
      std::memcpy(tail, p, n);
      std::memset(tail + n, 0, 64 - n);
      valid = (uint64_t(1) << n) - 1;
      from = tail;
    }
    stops_ = quotes_ = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
      stops_ |= Bits(x, separator_, recordTerminator_) << (16 * i);
      quotes_ |= Bits(x, doubleQuote_, closeQuote_) << (16 * i);
    }
    stops_ &= valid;
    quotes_ &= valid;
  }

  const uint8_t* end_;
  const uint8_t* block_;
  bool loaded_ = false;
  uint64_t stops_ = 0, quotes_ = 0;
  __m128i separator_, recordTerminator_, doubleQuote_, closeQuote_;
};

// The same on host memory: the field at p, read no further than end.
struct RawField {
  const uint8_t* text = nullptr;
  const uint8_t* textEnd = nullptr;
  const uint8_t* next = nullptr;
  uint8_t terminator = 0;
};
RawField ScanRawField(const FieldRules& rules, const uint8_t* p, const uint8_t* end);
// The same with the searches made through `blocks`, which covers [p, end).
RawField ScanRawField(const FieldRules& rules, FieldBlocks& blocks, const uint8_t* p, const uint8_t* end);

// The most fields a record of [start, limit) has; an LF after a record's terminator is passed over, as
// the import does. *end is where the scan stopped.
uint32_t WidestRecord(const FieldRules& rules, uint32_t start, uint32_t limit, uint32_t* end);

// The scanner's state as the routines leave it: ScanCursor, and the field last scanned.
struct ScannerState {
  uint32_t cursor = 0;
  uint32_t fieldStart = 0;
  uint32_t fieldLength = 0;
  uint8_t terminator = 0;
};
const ScannerState& Scanner();
// ScanCursor := cursor.
void SetScanCursor(uint32_t cursor);
// ScanCursor := cursor; scans one field with the limit and keeps it as the field last scanned.
ScannedField ScanNextField(uint32_t cursor, uint32_t limit);

// Lib 35: the field at `text`, limit DataEnd.
ScannedField ScanTextField(uint32_t text);

struct TextField {
  uint32_t start = 0;
  uint32_t length = 0;
};
// Lib 36: field n (0-based) of the record at `text`, limit DataEnd; start 0 and length 0 when the record
// has fewer fields. Unless NoAnsiConversion (187) is set, the field comes back converted to Mac Roman in
// the FieldConversionBuffer (504 bytes; a longer field gets a larger block of the arena), valid until the
// next call; a missing field is then the buffer with length 0.
TextField GetTextFieldN(uint32_t n, uint32_t text);

// Lib 37: the start of the record after the one at `text`, or 0 at DataEnd. With CR as the record
// terminator an LF after it is skipped.
uint32_t SkipTextRecord(uint32_t text);

struct DigitSplit {
  uint32_t prefixLength = 0;
  uint32_t digits = 0;  // first byte of the trailing ASCII digits (the text's end when there are none)
  uint32_t digitCount = 0;
};
// Lib 132: the run of '0'-'9' at the end of the text.
DigitSplit SplitTrailingDigits(uint32_t text, uint32_t length);

// The scanner's state and the conversion buffer back to the program's start.
void ResetDelimitedText();

}  // namespace runtime
