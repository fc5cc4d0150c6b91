#include "runtime/text/delimited_text.h"

#include <algorithm>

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

uint32_t WidestRecord(const FieldRules& rules, uint32_t start, uint32_t limit, uint32_t* end) {
  uint32_t most = 0;
  const uint8_t* const base = vm::HostPtr(start);
  const uint8_t* const stop = start < limit ? base + (limit - start) : base;
  const uint8_t* p = base;
  FieldBlocks blocks(rules, base, stop);
  for (;;) {
    uint32_t count = 0;
    RawField field;
    do {
      field = ScanRaw(rules, blocks, p, stop);
      p = field.next;
      ++count;
    } while (!rules.EndsRecord(field.terminator));
    most = std::max(most, count);
    if (field.terminator == 0) break;
    // As the import does: an LF after the record belongs to neither record (CR LF text).
    if (p < stop && *p == kLineFeed) ++p;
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
