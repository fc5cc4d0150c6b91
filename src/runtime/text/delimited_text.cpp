#include "runtime/text/delimited_text.h"

#include <algorithm>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "macshim/session/CodePages.h"
#include "runtime/text/byte_search.h"
#include "runtime/library_table.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

ScannerState scanner;

// The FieldConversionBuffer: lib 36's converted copy of its field. Static storage lies in the object
// code's window; a field longer than it gets an arena block, kept for the next long field.
constexpr uint32_t kConversionBufferSize = 504;
alignas(4) uint8_t conversionBuffer[kConversionBufferSize];
Ptr largeConversionBuffer = nullptr;
uint32_t largeConversionSize = 0;

// Room for `length` converted bytes, or nil when the arena has none.
uint8_t* ConversionRoom(uint32_t length) {
  if (length <= kConversionBufferSize) return conversionBuffer;
  if (length > largeConversionSize) {
    Ptr bigger = NewPtr(Size(length));
    if (!bigger) return nullptr;
    if (largeConversionBuffer) DisposePtr(largeConversionBuffer);
    largeConversionBuffer = bigger;
    largeConversionSize = length;
  }
  return reinterpret_cast<uint8_t*>(largeConversionBuffer);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

FieldRules FieldRules::Current() {
  FieldRules rules;
  rules.separator = vm::GetShared8(vm::kFieldSeparator);
  rules.recordTerminator = vm::GetShared8(vm::kRecordTerminator);
  rules.openQuote = vm::GetShared8(vm::kOpenQuoteChar);
  rules.closeQuote = vm::GetShared8(vm::kCloseQuoteChar);
  return rules;
}

namespace {

// The searches of one field on their own, for a single field.
struct SingleSearch {
  const FieldRules& rules;
  const uint8_t* end;
  const uint8_t* NextStop(const uint8_t* p) const { return FindEither(p, end, rules.separator, rules.recordTerminator); }
  const uint8_t* NextQuote(const uint8_t* p) const { return FindEither(p, end, kDoubleQuote, rules.closeQuote); }
};

// Inlined into the field counter, which runs it for every field of a whole text.
template <class Search>
[[gnu::always_inline]] inline RawField ScanRaw(const FieldRules& rules, Search& search, const uint8_t* p,
                                               const uint8_t* end) {
  RawField field;
  if (p < end && rules.OpensQuote(*p)) {
    field.text = ++p;
    for (;;) {
      p = search.NextQuote(p);
      if (p == end) {  // unclosed: the field keeps every byte up to the limit
        field.textEnd = p;
        break;
      }
      if (p + 1 < end && rules.IsQuote(p[1])) {  // a doubled quote stays in the raw text
        p += 2;
        continue;
      }
      field.textEnd = p++;  // the closing quote
      if (p < end) field.terminator = *p++;
      break;
    }
  } else {
    field.text = p;
    p = search.NextStop(p);
    field.textEnd = p;
    if (p < end) field.terminator = *p++;
  }
  if (rules.separator == kSeparator18 && p < end && *p == kLineFeed) ++p;
  field.next = p;
  return field;
}
}  // namespace

RawField ScanRawField(const FieldRules& rules, const uint8_t* p, const uint8_t* end) {
  SingleSearch search{rules, end};
  return ScanRaw(rules, search, p, end);
}

RawField ScanRawField(const FieldRules& rules, FieldBlocks& blocks, const uint8_t* p, const uint8_t* end) {
  return ScanRaw(rules, blocks, p, end);
}

ScannedField ScanField(const FieldRules& rules, uint32_t cursor, uint32_t limit) {
  ScannedField field;
  if (cursor >= limit) {
    field.start = field.next = cursor;
    return field;
  }
  const uint8_t* const base = vm::HostPtr(cursor);
  const RawField raw = ScanRawField(rules, base, base + (limit - cursor));
  field.start = cursor + uint32_t(raw.text - base);
  field.length = uint32_t(raw.textEnd - raw.text);
  field.next = cursor + uint32_t(raw.next - base);
  field.terminator = raw.terminator;
  return field;
}

namespace {

// The masks of up to 64 bytes from p (n of them): a bit for each byte that is the separator (and not the
// record terminator), the record terminator, an LF, and a quote that would open a field starting there.
struct BlockMasks {
  uint64_t separators = 0, terminators = 0, lineFeeds = 0, openers = 0;
};

BlockMasks MasksOf(const FieldRules& rules, const uint8_t* p, size_t n) {
  alignas(16) uint8_t tail[64];
  const uint8_t* from = p;
  if (n < 64) {
    std::memcpy(tail, p, n);
    std::memset(tail + n, 0, 64 - n);
    from = tail;
  }
  const __m128i separator = _mm_set1_epi8(char(rules.separator));
  const __m128i terminator = _mm_set1_epi8(char(rules.recordTerminator));
  const __m128i lineFeed = _mm_set1_epi8(char(kLineFeed));
  const __m128i doubleQuote = _mm_set1_epi8(char(kDoubleQuote));
  const __m128i openQuote = _mm_set1_epi8(char(rules.openQuote));
  BlockMasks m;
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    auto bits = [&x](__m128i c) { return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, c)))); };
    m.separators |= bits(separator) << (16 * i);
    m.terminators |= bits(terminator) << (16 * i);
    m.lineFeeds |= bits(lineFeed) << (16 * i);
    m.openers |= uint64_t(uint32_t(_mm_movemask_epi8(
                     _mm_or_si128(_mm_cmpeq_epi8(x, doubleQuote), _mm_cmpeq_epi8(x, openQuote)))))
                 << (16 * i);
  }
  const uint64_t valid = n < 64 ? (uint64_t(1) << n) - 1 : ~uint64_t(0);
  m.terminators &= valid;
  m.separators &= valid & ~m.terminators;
  m.lineFeeds &= valid;
  m.openers &= valid;
  return m;
}

// Bits 0 to k.
uint64_t Through(unsigned k) { return k >= 63 ? ~uint64_t(0) : (uint64_t(2) << k) - 1; }

}  // namespace

// Counted 64 bytes at a time: within a block, every field up to its last stop whose start holds no
// opening quote is counted from the masks (a population count of separators per record); a field that
// opens with a quote, runs past the block, or ends at a terminator whose following LF lies beyond the
// block, and the rare patterns the masks cannot tell (a skipped LF that is itself a stop), go through the
// field scanner one field at a time. The result is the scanner's, field for field.
uint32_t WidestRecord(const FieldRules& rules, uint32_t start, uint32_t limit, uint32_t* end) {
  uint32_t most = 0;
  const uint8_t* const base = vm::HostPtr(start);
  const uint8_t* const stop = start < limit ? base + (limit - start) : base;
  const uint8_t* p = base;
  // A stop byte of 0 reads as the end of the text, and separator 18 skips an LF after every field: the
  // masks are not used for either.
  const bool masks = rules.separator != 0 && rules.recordTerminator != 0 && rules.QuotesApply();
  SingleSearch search{rules, stop};
  uint32_t count = 0;  // fields of the record so far
  // One field through the scanner; false at the end of the text.
  auto scanOne = [&]() {
    const RawField field = ScanRaw(rules, search, p, stop);
    p = field.next;
    ++count;
    if (!rules.EndsRecord(field.terminator)) return true;
    most = std::max(most, count);
    count = 0;
    if (field.terminator == 0) return false;
    // As the import does: an LF after the record belongs to neither record (CR LF text).
    if (p < stop && *p == kLineFeed) ++p;
    return true;
  };
  for (;;) {
    if (!masks || p >= stop) {
      if (!scanOne()) break;
      continue;
    }
    const size_t n = size_t(std::min<ptrdiff_t>(stop - p, 64));
    // The count waits on each block before it knows where the next one starts: the memory well ahead is
    // asked for meanwhile (a hint only, never a read).
    __builtin_prefetch(p + 1024);
    const BlockMasks m = MasksOf(rules, p, n);
    uint64_t stops = m.separators | m.terminators;
    // A terminator followed by an LF: the LF is passed over and the next field starts after it.
    const uint64_t terminatorLF = m.terminators & (m.lineFeeds >> 1);
    if ((m.openers & 1) || stops == 0 || ((terminatorLF << 1) & stops)) {
      if (!scanOne()) break;
      continue;
    }
    // Field starts after bit 0: after each stop, or after the LF that follows a terminator.
    const uint64_t starts = ((stops & ~terminatorLF) << 1) | (terminatorLF << 2);
    if (const uint64_t quoted = starts & m.openers) stops &= (quoted & -quoted) - 1;  // up to that field
    if (stops == 0) {
      if (!scanOne()) break;
      continue;
    }
    unsigned last = 63u - unsigned(__builtin_clzll(stops));
    if ((m.terminators >> last) & 1) {
      // Whether an LF follows is known only within the block.
      if (last + 1 >= n) {
        stops &= ~(uint64_t(1) << last);
        if (stops == 0) {
          if (!scanOne()) break;
          continue;
        }
        last = 63u - unsigned(__builtin_clzll(stops));
      }
    }
    const uint64_t region = Through(last);
    uint64_t terminators = m.terminators & region;
    const uint64_t separators = m.separators & region;
    unsigned from = 0;
    while (terminators) {
      const unsigned t = unsigned(__builtin_ctzll(terminators));
      terminators &= terminators - 1;
      count += unsigned(__builtin_popcountll(separators & Through(t) & ~(Through(from) >> 1))) + 1;
      most = std::max(most, count);
      count = 0;
      from = t + 1;
    }
    count += unsigned(__builtin_popcountll(separators & ~(Through(from) >> 1)));
    p += last + 1;
    if (((m.terminators >> last) & 1) && ((m.lineFeeds >> (last + 1)) & 1)) ++p;
  }
  *end = start + uint32_t(p - base);
  return most;
}

const ScannerState& Scanner() { return scanner; }
void SetScanCursor(uint32_t cursor) { scanner.cursor = cursor; }

ScannedField ScanNextField(uint32_t cursor, uint32_t limit) {
  const ScannedField field = ScanField(FieldRules::Current(), cursor, limit);
  scanner = {field.next, field.start, field.length, field.terminator};
  return field;
}

ScannedField ScanTextField(uint32_t text) { return ScanNextField(text, vm::GetShared32(vm::kDataEnd)); }

TextField GetTextFieldN(uint32_t n, uint32_t text) {
  const uint32_t limit = vm::GetShared32(vm::kDataEnd);
  const uint8_t recordTerminator = vm::GetShared8(vm::kRecordTerminator);
  ScannedField field = ScanNextField(text, limit);
  TextField result{field.start, field.length};
  while (n != 0) {
    if (field.next >= limit || field.terminator == 0 || field.terminator == recordTerminator) {
      result = {};
      break;
    }
    --n;
    field = ScanNextField(field.next, limit);
    result = {field.start, field.length};
  }
  if (vm::GetShared8(vm::kNoAnsiConversion) != 0) return result;
  // Every field is converted, whatever its length, so that its code page never depends on its size.
  uint8_t* room = ConversionRoom(result.length);
  if (!room) return result;
  if (result.length) macshim::AnsiToMacBytes(vm::HostPtr(result.start), room, result.length);
  return {vm::HostAddress(room), result.length};
}

uint32_t SkipTextRecord(uint32_t text) {
  const uint32_t limit = vm::GetShared32(vm::kDataEnd);
  const FieldRules rules = FieldRules::Current();
  ScannedField field;
  uint32_t cursor = text;
  do {
    field = ScanNextField(cursor, limit);
    cursor = field.next;
  } while (!rules.EndsRecord(field.terminator));
  if (cursor < limit && rules.recordTerminator == kReturn && vm::Read8(cursor) == kLineFeed) ++cursor;
  scanner.cursor = cursor;
  return cursor < limit ? cursor : 0;
}

DigitSplit SplitTrailingDigits(uint32_t text, uint32_t length) {
  uint32_t digits = text + length;
  while (digits > text && IsDigit(vm::Read8(digits - 1))) --digits;
  return {digits - text, digits, text + length - digits};
}

void ResetDelimitedText() {
  scanner = {};
  // The arena may have been reset under the large buffer: forget it rather than dispose of it.
  largeConversionBuffer = nullptr;
  largeConversionSize = 0;
}

}  // namespace runtime

void lib::ScanTextField() {
  auto [text] = lib::frames::ScanTextField::Arguments();
  const runtime::ScannedField field = runtime::ScanTextField(text);
  lib::frames::ScanTextField::Return(field.next, field.terminator, field.start, field.length);
}

void lib::GetTextFieldN() {
  auto [n, text] = lib::frames::GetTextFieldN::Arguments();
  const runtime::TextField field = runtime::GetTextFieldN(n, text);
  lib::frames::GetTextFieldN::Return(field.start, field.length, 0);
}

void lib::SkipTextRecord() {
  auto [text] = lib::frames::SkipTextRecord::Arguments();
  lib::frames::SkipTextRecord::Return(runtime::SkipTextRecord(text));
}

void lib::SplitTrailingDigits() {
  auto [length, text] = lib::frames::SplitTrailingDigits::Arguments();
  const runtime::DigitSplit split = runtime::SplitTrailingDigits(text, length);
  lib::frames::SplitTrailingDigits::Return(text, split.prefixLength, split.digits, split.digitCount);
}
