#include "runtime/text/text_import.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "runtime/text/delimited_text.h"
#include "runtime/library_table.h"
#include "runtime/lines/line_selection.h"
#include "runtime/lines/line_writers.h"
#include "runtime/lists/packed_items.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace runtime {

namespace {

// What closing may still add after a field's data: an item's 4-byte size header where one byte was
// reserved, and a type byte; a line's 4-byte front header where one byte was reserved, its 4-byte back
// header and the 0 byte after it.
constexpr int64_t kItemGrowth = 4;
constexpr int64_t kLineGrowth = 8;
// The largest line (both headers included) the 24-bit headers hold; its content is 8 bytes less.
constexpr int64_t kLargestLine = 0xFFFFFF;
constexpr int64_t kLargestLineContent = kLargestLine - 8;
constexpr uint8_t kEmptyItem = 1;
constexpr uint8_t kSeparator18RecordTerminator = 5;

ImportStatus lastStatus = ImportStatus::kDone;
uint32_t importOutCursor = 0;  // ImportOutCursor

// The byte tables of one set of field rules and one conversion table, rebuilt only when either changes:
// the importer runs once per record and must not pay for them each time.
struct FieldCopier {
  FieldRules rules;
  uint32_t charMapGeneration = 0;
  bool built = false;
  bool asciiSame = false;  // the table leaves 0-127 as they are, so runs of them are copied whole
  bool endsPlain[256];     // ends an unquoted field
  bool isQuote[256];       // may close a quoted field or double a quote
  uint8_t plain[256];      // unquoted text: converted, VT as CR
  uint8_t quoted[256];     // quoted text: converted
};
FieldCopier copier;

const FieldCopier& Copier() {
  const FieldRules rules = FieldRules::Current();
  const uint32_t generation = macshim::CharMapGeneration();
  if (copier.built && std::memcmp(&rules, &copier.rules, sizeof rules) == 0 &&
      generation == copier.charMapGeneration)
    return copier;
  const uint8_t* table = macshim::AnsiToMacTable();
  copier.rules = rules;
  copier.charMapGeneration = generation;
  copier.asciiSame = true;
  for (int c = 0; c < 256; ++c) {
    copier.endsPlain[c] = c == rules.separator || c == rules.recordTerminator;
    copier.isQuote[c] = rules.IsQuote(uint8_t(c));
    copier.quoted[c] = table[c];
    copier.plain[c] = c == kVerticalTab ? kReturn : table[c];
    if (c < 0x80 && table[c] != c) copier.asciiSame = false;
  }
  copier.built = true;
  return copier;
}

// Copies bytes from p to o, converted, up to the first stop byte (a separator or record terminator for
// unquoted text, a quote for quoted text), the end of the input or the end of the output. Runs of ASCII
// go 16 bytes at a time when the table keeps them and the output cannot overtake the unread input (the
// whole 16 bytes are stored, the bytes after a run's end are written over later or lie in free room
// below outEnd).
template <bool kQuoted>
void CopyRun(const FieldCopier& c, const uint8_t*& p, const uint8_t* inEnd, uint8_t*& o, uint8_t* outEnd) {
  const bool* stops = kQuoted ? c.isQuote : c.endsPlain;
  const uint8_t* table = kQuoted ? c.quoted : c.plain;
  if (c.asciiSame && (o >= inEnd || outEnd <= p)) {
    const __m128i a = _mm_set1_epi8(char(kQuoted ? kDoubleQuote : c.rules.separator));
    const __m128i b = _mm_set1_epi8(char(kQuoted ? c.rules.closeQuote : c.rules.recordTerminator));
    const __m128i vt = _mm_set1_epi8(kQuoted ? char(kDoubleQuote) : char(kVerticalTab));
    while (inEnd - p >= 16 && outEnd - o >= 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)), _mm_cmpeq_epi8(x, vt));
      const unsigned m = unsigned(_mm_movemask_epi8(special) | _mm_movemask_epi8(x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
      if (m == 0) {
        p += 16, o += 16;
        continue;
      }
      const unsigned n = unsigned(__builtin_ctz(m));
      p += n, o += n;
      if (stops[*p]) return;
      *o++ = table[*p++];
    }
  }
  for (const uint8_t* stop = p + std::min<ptrdiff_t>(inEnd - p, std::max<ptrdiff_t>(outEnd - o, 0));
       p < stop && !stops[*p];)
    *o++ = table[*p++];
}

// Copies the field at `in` to `out`, converted, reading no further than `inEnd` and writing no further
// than `outEnd`. Moves both on and sets the terminator; false, with the field unfinished, when the
// output ran out first.
bool CopyField(const FieldCopier& c, const uint8_t*& in, const uint8_t* inEnd, uint8_t*& out, uint8_t* outEnd,
               uint8_t& terminator) {
  const uint8_t* p = in;
  uint8_t* o = out;
  terminator = 0;
  if (p < inEnd && c.rules.OpensQuote(*p)) {
    ++p;
    for (;;) {
      CopyRun<true>(c, p, inEnd, o, outEnd);
      if (p == inEnd) break;  // unclosed: every byte up to the limit is kept
      if (!c.isQuote[*p]) return false;
      if (p + 1 < inEnd && c.isQuote[p[1]]) {  // a doubled quote: one quote
        if (o >= outEnd) return false;
        *o++ = c.quoted[*p];
        p += 2;
        continue;
      }
      ++p;
      if (p < inEnd) terminator = *p++;
      break;
    }
  } else {
    CopyRun<false>(c, p, inEnd, o, outEnd);
    if (p < inEnd) {
      if (!c.endsPlain[*p]) return false;
      terminator = *p++;
    }
  }
  if (c.rules.separator == kSeparator18 && p < inEnd && *p == kLineFeed) ++p;
  in = p;
  out = o;
  return true;
}

// Copies n bytes from p to o converted: they are copied whole 16 at a time and the few that convert (any
// byte from 0x80 on, and in unquoted text VT) written again through the table. Only for a table that keeps
// 0-127. Stores run up to 15 bytes past the n when `room` (bytes free from o) allows and the input has 16
// bytes to read at each step before inEnd; the rest goes a byte at a time.
template <bool kQuoted>
[[gnu::always_inline]] inline void CopyConverted(const FieldCopier& c, const uint8_t* p, const uint8_t* inEnd,
                                                 uint8_t* o, size_t n, size_t room) {
  const uint8_t* table = kQuoted ? c.quoted : c.plain;
  const __m128i vt = _mm_set1_epi8(char(kVerticalTab));
  size_t i = 0;
  for (; i < n && room - i >= 16 && inEnd - (p + i) >= 16; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), x);
    unsigned convert = unsigned(_mm_movemask_epi8(x));
    if (!kQuoted) convert |= unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vt)));
    if (n - i < 16) convert &= (1u << (n - i)) - 1;
    for (; convert; convert &= convert - 1) {
      const unsigned k = unsigned(__builtin_ctz(convert));
      o[i + k] = table[p[i + k]];
    }
  }
  for (; i < n; ++i) o[i] = table[p[i]];
}

// One record's fields copied as items, a field's end found through `blocks`; the fast form of the loop in
// ImportRecord for a table that keeps 0-127 and an output that cannot reach the text. `o` is where the
// first item's header goes; `dataEnd(i)` the most a field's data may reach; false when a field does not
// fit. Moves the cursor and sets the last terminator as that loop does.
template <class DataEnd>
bool CopyRecordFields(const FieldCopier& c, const uint8_t* inEnd, int64_t fields, uint32_t& cursor, uint8_t& terminator,
                      uint32_t& o, DataEnd dataEnd) {
  const FieldRules& rules = c.rules;
  const uint8_t* p = vm::HostPtr(cursor);
  const uint8_t* const start = p;
  FieldBlocks blocks(rules, p, inEnd);
  const bool pending = vm::GetShared8(vm::kPendingItemType) != 0;
  for (int64_t i = 0; i < fields; ++i) {
    if (i > 0 && rules.EndsRecord(terminator)) {  // the record has ended: the rest are empty items
      std::memset(vm::HostPtr(o), kEmptyItem, size_t(fields - i));
      o += uint32_t(fields - i);
      break;
    }
    const uint32_t data = o + 1;
    uint8_t* const q0 = vm::HostPtr(data);
    uint8_t* q = q0;
    const int64_t room = std::max<int64_t>(dataEnd(i) - data, 0);
    terminator = 0;
    if (p < inEnd && rules.OpensQuote(*p)) {
      ++p;
      for (;;) {
        const uint8_t* quote = blocks.NextQuote(p);
        const size_t n = size_t(quote - p);
        if (int64_t(q - q0) + int64_t(n) > room) return false;
        CopyConverted<true>(c, p, inEnd, q, n, size_t(room - (q - q0)));
        q += n;
        p = quote;
        if (p == inEnd) break;  // unclosed: every byte up to the limit is kept
        if (p + 1 < inEnd && c.isQuote[p[1]]) {  // a doubled quote: one quote
          if (q - q0 >= room) return false;
          *q++ = c.quoted[*p];
          p += 2;
          continue;
        }
        ++p;
        if (p < inEnd) terminator = *p++;
        break;
      }
    } else {
      const uint8_t* stop = blocks.NextStop(p);
      const size_t n = size_t(stop - p);
      if (int64_t(n) > room) return false;
      CopyConverted<false>(c, p, inEnd, q, n, size_t(room));
      q += n;
      p = stop;
      if (p < inEnd) terminator = *p++;
    }
    if (rules.separator == kSeparator18 && p < inEnd && *p == kLineFeed) ++p;
    const uint32_t length = uint32_t(q - q0);
    if (!pending && length < kLargestShortItem) {  // the one reserved byte holds the header
      q0[-1] = uint8_t(length + 1);
      o = data + length;
    } else {
      o = CloseItem(data, length);
    }
  }
  cursor += uint32_t(p - start);
  return true;
}

// How far a line's content (from its flags byte) may reach and still be closed: below the gap's end with
// the line's growth still to come, and within the largest line.
struct ContentLimit {
  int64_t room;
  int64_t size;
  int64_t End() const { return std::min(room, size); }
  ImportStatus Why() const { return room <= size ? ImportStatus::kOutputFull : ImportStatus::kTooLong; }
};
ContentLimit LimitFor(uint32_t lineFlags) {
  return {int64_t(vm::GetShared32(vm::kAfterGapLine)) - kLineGrowth, int64_t(lineFlags) + kLargestLineContent};
}

void NoteStop(ImportStatus why, uint32_t in) {
  lastStatus = why;
  Trace(TraceChannel::runtime, "Import stopped at the record at 0x%X: %s (called at %s)", in,
        why == ImportStatus::kOutputFull ? "no room below the gap's end" : "a line over 0xFFFFFF bytes",
        CallingSite());
}

struct TagField {
  uint32_t text = 0;
  uint32_t length = 0;
};
// Hook 2: three reserved words, the record position and the field index; the routine pops the last two
// and leaves the text pointer, the length and a third word.
TagField AskTagField(uint32_t record, uint32_t index) {
  vm::Push32(0), vm::Push32(0), vm::Push32(0);
  vm::Push32(record), vm::Push32(index);
  CallVMHook(2);
  TagField field;
  field.text = vm::Pop32();
  field.length = vm::Pop32();
  vm::Pop32();
  return field;
}

// Hook 3: one reserved word and the record position; the next record's position, or 0.
uint32_t AskNextTagRecord(uint32_t record) {
  vm::Push32(0);
  vm::Push32(record);
  CallVMHook(3);
  return vm::Pop32();
}

bool TagMode() { return vm::GetShared8(vm::kFieldSeparator) == kTagModeSeparator; }

}  // namespace

ImportStatus LastImportStatus() { return lastStatus; }

ImportedField ImportField(uint32_t out, uint32_t in) {
  const uint32_t inEnd = vm::GetShared32(vm::kImportEnd);
  lastStatus = ImportStatus::kDone;
  importOutCursor = out;
  SetScanCursor(in);
  // Room to close the field as an item of a line of its own.
  const ContentLimit limit = LimitFor(out);
  const int64_t outEnd = std::max<int64_t>(limit.End() - kItemGrowth, out);
  const uint8_t* p = vm::HostPtr(in);
  uint8_t* o = vm::HostPtr(out);
  uint8_t terminator = 0;
  const uint8_t* inStop = in < inEnd ? vm::HostPtr(inEnd) : p;
  if (!CopyField(Copier(), p, inStop, o, o + (outEnd - out), terminator)) {
    NoteStop(limit.Why(), in);
    return {in, 0, out};
  }
  const uint32_t next = in + uint32_t(p - vm::HostPtr(in));
  importOutCursor = out + uint32_t(o - vm::HostPtr(out));
  SetScanCursor(next);
  return {next, terminator, importOutCursor};
}

SkippedField SkipImportField(uint32_t in) {
  const ScannedField field = ScanNextField(in, vm::GetShared32(vm::kImportEnd));
  return {field.next, field.terminator};
}

void DetectImportSeparators(uint32_t text) {
  const uint32_t end = vm::GetShared32(vm::kImportEnd);
  for (uint32_t p = text; p < end; ++p) {
    const uint8_t c = vm::Read8(p);
    if (c == kReturn) return;
    if (c == kLineFeed) {
      vm::SetShared8(vm::kRecordTerminator, kLineFeed);
      return;
    }
    if (c == '\t') {
      vm::SetShared8(vm::kFieldSeparator, '\t');
    } else if (c == kSeparator18 && p + 1 < end && vm::Read8(p + 1) == kLineFeed) {
      vm::SetShared8(vm::kFieldSeparator, kSeparator18);
      vm::SetShared8(vm::kRecordTerminator, kSeparator18RecordTerminator);
      return;
    }
  }
}

ImportedRecord ImportRecord(uint32_t out, uint32_t in) {
  const uint32_t inEnd = vm::GetShared32(vm::kImportEnd);
  lastStatus = ImportStatus::kDone;
  importOutCursor = out;
  SetScanCursor(in);
  if (in >= inEnd) return {in, 0, out};

  const bool tagMode = TagMode();
  const int64_t fields = vm::GetShared32(vm::kImportFieldCount);
  const uint32_t flags = out + 1;  // after the byte reserved for the front header
  ContentLimit limit = LimitFor(flags);
  // The smallest line: flags, tag and an empty item per field.
  if (int64_t(flags) + 3 + fields > limit.End()) {
    NoteStop(limit.Why(), in);
    return {in, 0, out};
  }
  const uint8_t saved = vm::Read8(out);  // the 0 byte that ends the lines written so far
  auto refuse = [&](ImportStatus why) {
    vm::Write8(out, saved);
    NoteStop(why, in);
    SetScanCursor(in);
    return ImportedRecord{in, 0, out};
  };
  std::memset(vm::HostPtr(out), 0, 4);
  uint32_t o = flags + 3;

  const FieldCopier* c = tagMode ? nullptr : &Copier();
  uint32_t cursor = in;
  uint8_t terminator = 0;
  // The fast copy needs stores that may run past a field's end to land only in free room, never in the
  // text still to be read.
  const bool fast = c && c->asciiSame && (out >= inEnd || limit.End() <= int64_t(in));
  if (fast) {
    auto dataEnd = [&](int64_t i) { return limit.End() - kItemGrowth - (fields - 1 - i); };
    if (!CopyRecordFields(*c, vm::HostPtr(inEnd), fields, cursor, terminator, o, dataEnd)) return refuse(limit.Why());
  }
  for (int64_t i = 0; !fast && i < fields; ++i) {
    const int64_t after = fields - 1 - i;  // each at least one byte
    if (c && c->rules.EndsRecord(terminator) && i > 0) {  // the record has ended: the rest are empty items
      std::memset(vm::HostPtr(o), kEmptyItem, size_t(fields - i));
      o += uint32_t(fields - i);
      break;
    }
    const uint32_t data = o + 1;
    uint32_t end = data;
    if (tagMode) {
      const TagField field = AskTagField(cursor, uint32_t(i));
      limit = LimitFor(flags);  // the object code ran
      if (field.text != 0) {
        if (int64_t(data) + field.length + kItemGrowth + after > limit.End()) return refuse(limit.Why());
        std::memmove(vm::HostPtr(data), vm::HostPtr(field.text), field.length);
        end = data + field.length;
      }
    } else {
      const int64_t dataEnd = limit.End() - kItemGrowth - after;
      const uint8_t* p = vm::HostPtr(cursor);
      uint8_t* q = vm::HostPtr(data);
      const uint8_t* inStop = cursor < inEnd ? vm::HostPtr(inEnd) : p;
      if (!CopyField(*c, p, inStop, q, q + std::max<int64_t>(dataEnd - data, 0), terminator))
        return refuse(limit.Why());
      cursor += uint32_t(p - vm::HostPtr(cursor));
      end = data + uint32_t(q - vm::HostPtr(data));
    }
    o = CloseItem(data, end - data);
  }
  const uint32_t lineEnd = CloseLine(flags, o - flags);
  importOutCursor = lineEnd;
  if (cursor < inEnd && vm::Read8(cursor) == kLineFeed) ++cursor;
  CountLine(out);

  uint32_t more = terminator;
  if (tagMode) {
    // The object code finds the next record with the scanner, whose limit is DataEnd.
    const uint32_t dataEnd = vm::GetShared32(vm::kDataEnd);
    vm::SetShared32(vm::kDataEnd, inEnd);
    cursor = AskNextTagRecord(cursor);
    vm::SetShared32(vm::kDataEnd, dataEnd);
    more = cursor != 0 ? 1 : 0;
  }
  SetScanCursor(cursor);
  return {cursor, more, lineEnd};
}

void CountImportFields() {
  const uint32_t start = vm::GetShared32(vm::kImportStart);
  if (TagMode()) {
    uint32_t count = 0;
    for (uint32_t record = start; record != 0; record = AskNextTagRecord(record))
      for (count = 1; AskTagField(record, count).text != 0;) ++count;
    vm::SetShared32(vm::kImportFieldCount, count);
    return;
  }
  uint32_t end = start;
  const uint32_t most = WidestRecord(FieldRules::Current(), start, vm::GetShared32(vm::kImportEnd), &end);
  SetScanCursor(end);
  vm::SetShared32(vm::kImportFieldCount, most);
}

void ResetTextImport() {
  lastStatus = ImportStatus::kDone;
  importOutCursor = 0;
  copier.built = false;
}

}  // namespace runtime

void lib::ImportField() {
  auto [out, in] = lib::frames::ImportField::Arguments();
  const runtime::ImportedField field = runtime::ImportField(out, in);
  lib::frames::ImportField::Return(field.in, field.terminator, field.out);
}

void lib::SkipImportField() {
  auto [in] = lib::frames::SkipImportField::Arguments();
  const runtime::SkippedField field = runtime::SkipImportField(in);
  lib::frames::SkipImportField::Return(field.in, field.terminator);
}

void lib::DetectImportSeparators() { runtime::DetectImportSeparators(vm::RegisterFile[0]); }

void lib::ImportRecord() {
  auto [out, in] = lib::frames::ImportRecord::Arguments();
  const runtime::ImportedRecord record = runtime::ImportRecord(out, in);
  lib::frames::ImportRecord::Return(record.in, record.more, record.out);
}

void lib::CountImportFields() { runtime::CountImportFields(); }
