// The record keys: styles (6), paragraphs (7), fonts (8) and the extra tab stops (25). Reading zero-fills
// each record, reads it field by field with the version gates and gives it the globals' default
// procedures; proc addresses and references among the stored numbers are cleared when reading finishes.
#include <cstdint>
#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/files/key_contents_internal.h"

namespace textengine {
namespace {

// Turns tables of fixed-size records into a stream of packed numbers and back, one pack and unpack
// pair per key. The stream carries no field names, so a reader must take the numbers in exactly
// the order its writer emitted them. Writers emit a single layout, while the readers hold the
// version tests and leave a field an older file lacks at zero or a set default. A writer returns
// the number of records it packed through element_info, and the reader passes that number to a
// count check before looping. The key table at the end ties each pair to its key number.
constexpr int32_t kStyleMinUnpacked = 150;
constexpr int32_t kParMinUnpacked = 100;
constexpr int32_t kFontMinUnpacked = 20;
constexpr int32_t kTabStopUnpacked = 16;
// Tested against par_flags in PackPars: a paragraph with this bit is neither written nor counted.
constexpr int16_t kParNotSaved = 0x0200;
// Tested against font_flags in PackFonts, where it decides which language value and which font
// type are written.
constexpr uint16_t kFontLanguageMoved = 0x0100;

// Reaches a long by its byte offset in the record. Copying with memcpy keeps this valid at offsets
// that are not multiples of 4, such as 122 and 170 in a style. The caller must keep offset + 4
// within the record.
template <class Record>
int32_t LongOf(const Record& r, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 4);
  return v;
}
template <class Record>
void SetLong(Record* r, size_t offset, int32_t v) {
  std::memcpy(reinterpret_cast<uint8_t*>(r) + offset, &v, 4);
}
template <class Record>
int16_t ShortOf(const Record& r, size_t offset) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, 2);
  return v;
}
// Takes a full long so that an unpacked number can be passed directly, and keeps its low 16 bits:
// 65535 is stored as -1.
template <class Record>
void SetShort(Record* r, size_t offset, int32_t v) {
  const int16_t s = int16_t(v);
  std::memcpy(reinterpret_cast<uint8_t*>(r) + offset, &s, 2);
}
template <class Record>
void PackLongs(FileWalker* w, const Record& r, size_t from, int count) {
  for (int i = 0; i < count; i++) sxPackNumber(w, LongOf(r, from + 4 * size_t(i)), kTagLong);
}
// Works with any source that has Next(), so a style can be read from a prepared list or straight
// from the walker.
template <class Record, class Numbers>
void NextLongs(Numbers& in, Record* r, size_t from, int count) {
  for (int i = 0; i < count; i++) SetLong(r, from + 4 * size_t(i), in.Next());
}
template <class Record>
void UnpackLongs(FileWalker* w, Record* r, size_t from, int count) {
  for (int i = 0; i < count; i++) SetLong(r, from + 4 * size_t(i), sxUnpackNumber(w));
}

// Empties a table before records are read into it, disposing of nothing: the fresh document's records
// hold nothing of their own.
void StartTable(MemoryRef table) { SetMemorySize(table, 0); }

// The new record is still in use when it is returned. Callers fill it and then call UnuseMemory,
// so that the table is free to move when the next append grows it.
template <class Record>
Record* AppendZeroed(MemoryRef table) {
  Record* r = static_cast<Record*>(AppendMemory(table, 1, 0));
  std::memset(r, 0, sizeof(Record));
  return r;
}

// ---- key 6: styles ----

void PackStyles(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef table = doc->styles.get();
  // Written unsigned, so -1 goes out as 65535; UnpackStyles narrows it back to -1.
  sxPackNumber(w, uint16_t(doc->insert_style), kTagShort);
  // Counts the packed records only, because the reader loops that many times. The size put in
  // *reported is that of the whole table, skipped records included.
  int32_t written = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++) {
    StyleInfo s;
    GetMemoryRecord(table, i, &s);
    if (s.class_bits & kClassNotSaved) continue;
    // The save procedure gets the local copy before any field is packed, so a field it changes
    // there reaches the stream without altering the table's record.
    StyleProc<kStyleSaveProc>(&s)(doc, &s);
    sxPackNumber(w, s.font_index, kTagShort);
    sxPackNumbers(w, &s.char_bytes, 6, kTagShort);
    sxPackNumber(w, int32_t(s.class_bits), kTagLong);
    sxPackNumber(w, s.style_sheet_id, kTagLong);
    const uint16_t fg[4] = {s.fg_color[0], s.fg_color[1], s.fg_color[2], s.fg_color[3]};
    const uint16_t bg[4] = {s.bg_color[0], s.bg_color[1], s.bg_color[2], s.bg_color[3]};
    sxPackColor(w, fg);
    sxPackColor(w, bg);
    // Twelve longs cover offsets 122 to 169. The long at 170 is packed near the end of the record
    // instead, among the numbers that readers expect only from kVersionOwnerKind on.
    PackLongs(w, s, 122, 12);
    sxPackNumber(w, s.stored_206, kTagLong);
    sxPackNumber(w, s.use_count, kTagLong);
    PackLongs(w, s, 174, 8);
    sxPackNumbers(w, s.styles, kStyleSlotCount, kTagShort);
    sxPackNumber(w, s.small_caps_index, kTagLong);
    sxPackNumber(w, LongOf(s, 170), kTagLong);
    // Elements 0, 1 and 3 are stored; element 2 is skipped here and in NextStyle, which must stay
    // in step.
    sxPackNumber(w, s.stored_78[0], kTagShort);
    sxPackNumber(w, s.stored_78[1], kTagShort);
    sxPackNumber(w, s.stored_78[3], kTagShort);
    written++;
  }
  *element_info = written;
  *reported = GetByteSize(table);
}

// A style record takes at most this many numbers in any version.
constexpr int32_t kStyleMaxNumbers = 80;

// Reads one style in the order PackStyles writes it. The record must arrive zeroed, since fields
// the file's version lacks are not touched.
template <class Numbers>
void NextStyle(StylerDocument* doc, Numbers& in, StyleInfo* s) {
  s->font_index = int16_t(in.Next());
  int16_t char_bytes[6];
  NextShorts(in, char_bytes, 6);
  std::memcpy(&s->char_bytes, char_bytes, sizeof char_bytes);
  s->class_bits = uint32_t(in.Next());
  s->style_sheet_id = in.Next();
  for (uint16_t& c : s->fg_color) c = uint16_t(in.Next());
  for (uint16_t& c : s->bg_color) c = uint16_t(in.Next());
  // Older files hold two additional longs, one on each side of the block at 122. Both must be
  // consumed or every later number would land in the wrong field.
  const bool old_face = Before(doc, kVersionAttributes2);
  if (old_face) s->face_bits = uint32_t(in.Next());
  // Without the twelfth long, the block ends at offset 165 and the long at 166 stays zero.
  NextLongs(in, s, 122, Before(doc, kVersionOwnerKind) ? 11 : 12);
  // Replaces the class_bits read earlier in the record; for these versions the later number is the
  // one that counts.
  if (old_face) s->class_bits = uint32_t(in.Next());
  s->stored_206 = in.Gated();
  s->use_count = in.Next();
  NextLongs(in, s, 174, 8);
  // Older files fill the first 16 slots only, and the rest keep their zeros.
  NextShorts(in, s->styles, Before(doc, kVersionStyleSlots32) ? 16 : kStyleSlotCount);
  if (!Before(doc, kVersionSmallCaps)) s->small_caps_index = in.Next();
  if (!Before(doc, kVersionOwnerKind)) {
    SetLong(s, 170, in.Next());
    s->stored_78[0] = int16_t(in.Next());
    s->stored_78[1] = int16_t(in.Next());
    s->stored_78[3] = int16_t(in.Next());
  }
}

void UnpackStyles(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  // Comes before the records in the stream, so it is read from the walker even when the records
  // themselves come from the list. It is set even if no styles follow.
  doc->insert_style = int16_t(uint16_t(sxUnpackNumber(w)));
  const bool listed = NumbersListable(doc);
  ListedNumbers numbers;
  WalkerNumbers walker{doc, w};
  // The limit on listed numbers is multiplied in 64 bits, so a large element_info cannot overflow
  // it.
  const int32_t n = listed ? CheckedCountAndNumbers(doc, w, element_info, kStyleMinUnpacked,
                                                    int64_t(element_info) * kStyleMaxNumbers, &numbers)
                           : CheckedCount(doc, w, element_info, kStyleMinUnpacked);
  if (n == 0) return;
  MemoryRef table = doc->styles.get();
  StartTable(table);
  SetMemorySize(table, n);  // room for every record at once; the appends below fill it
  SetMemorySize(table, 0);
  const StyleProcs procs = doc->globals->default_style.procs;
  for (int32_t i = 0; i < n; i++) {
    StyleInfo s{};
    if (listed) NextStyle(doc, numbers, &s);
    else NextStyle(doc, walker, &s);
    s.procs = procs;
    *AppendZeroed<StyleInfo>(table) = s;
    UnuseMemory(table);
  }
  // Files before this version get one added use on the first style. The return on a zero count
  // above keeps this from touching an empty table.
  if (Before(doc, kVersionDocInfoRefs)) {
    static_cast<StyleInfo*>(UseMemory(table))->use_count++;
    UnuseMemory(table);
  }
}

// ---- key 7: paragraphs ----

void PackPars(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef table = doc->pars.get();
  int32_t written = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++) {
    ParInfo p;
    GetMemoryRecord(table, i, &p);
    if (p.par_flags & kParNotSaved) continue;
    sxPackNumber(w, p.justification, kTagShort);
    sxPackNumber(w, p.stored_2, kTagShort);
    // The short tag does not cut the value: sxPackNumber writes all its digits, and the reader
    // stores the number without narrowing. The tag decides whether the number counts as 2 or 4
    // bytes in the unpacked size.
    sxPackNumber(w, p.par_sheet_id, kTagShort);
    PackLongs(w, p, 536, 3);
    PackLongs(w, p, 548, 12);
    sxPackNumber(w, ShortOf(p, 12), kTagShort);
    sxPackNumber(w, LongOf(p, 632), kTagLong);
    sxPackNumber(w, p.use_count, kTagLong);
    PackLongs(w, p, 600, 8);
    // Clamped to 0 through kMaxTabs so that the loop stays inside p.tabs and the count written
    // matches the stops that follow it.
    const int32_t tabs = p.num_tabs < 0 ? 0 : p.num_tabs > kMaxTabs ? kMaxTabs : p.num_tabs;
    sxPackNumber(w, uint16_t(tabs), kTagShort);
    for (int32_t t = 0; t < tabs; t++) PackTabStop(w, p.tabs[t]);
    sxPackNumber(w, p.def_tab_space, kTagLong);
    sxPackNumber(w, p.par_flags, kTagShort);
    sxPackNumber(w, LongOf(p, 596), kTagLong);
    for (size_t at : {6, 8, 10}) sxPackNumber(w, ShortOf(p, at), kTagShort);
    written++;
  }
  *element_info = written;
  *reported = GetByteSize(table);
}

// Reads each paragraph straight from the walker. A count of zero returns before the table is
// emptied, leaving it as it was.
void UnpackPars(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, kParMinUnpacked);
  if (n == 0) return;
  MemoryRef table = doc->pars.get();
  StartTable(table);
  const ParProcs procs = doc->globals->default_par.procs;
  const bool v10010 = !Before(doc, kVersionOwnerKind);
  for (int32_t i = 0; i < n; i++) {
    ParInfo p{};
    p.justification = int16_t(sxUnpackNumber(w));
    p.stored_2 = int16_t(sxUnpackNumber(w));
    p.par_sheet_id = sxUnpackNumber(w);
    UnpackLongs(w, &p, 536, 3);
    for (size_t at = 548; at < 596; at += 4) {
      // The fourth long of this block (548 + 3 * 4) is absent from older files. Skipping it
      // without reading leaves it zero and keeps the following longs at their own offsets.
      if (at == 560 && Before(doc, kVersionAttributes2)) continue;
      SetLong(&p, at, sxUnpackNumber(w));
    }
    if (v10010) SetShort(&p, 12, sxUnpackNumber(w));
    SetLong(&p, 632, UnpackGatedLong(doc, w));
    p.use_count = sxUnpackNumber(w);
    UnpackLongs(w, &p, 600, 8);
    const int32_t tabs = uint16_t(sxUnpackNumber(w));
    // Every stop in the stream is read, even those beyond kMaxTabs, so that the walker ends at the
    // next field. With kMaxTabs + 2 stops, the last two are read and dropped, and num_tabs becomes
    // kMaxTabs.
    for (int32_t t = 0; t < tabs; t++) {
      TabStop tab{};
      UnpackTabStop(doc, w, &tab);
      if (t < kMaxTabs) p.tabs[t] = tab;
    }
    p.num_tabs = int16_t(tabs > kMaxTabs ? kMaxTabs : tabs);
    if (!Before(doc, kVersionDefTabSpace)) p.def_tab_space = sxUnpackNumber(w);
    if (!Before(doc, kVersionEmbedRecord3)) p.par_flags = int16_t(sxUnpackNumber(w));
    if (v10010) {
      SetLong(&p, 596, sxUnpackNumber(w));
      for (size_t at : {6, 8, 10}) SetShort(&p, at, sxUnpackNumber(w));
    }
    p.procs = procs;
    *AppendZeroed<ParInfo>(table) = p;
    UnuseMemory(table);
  }
  if (Before(doc, kVersionDocInfoRefs)) {
    static_cast<ParInfo*>(UseMemory(table))->use_count++;
    UnuseMemory(table);
  }
}

// ---- key 8: fonts ----

void PackFonts(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef table = doc->fonts.get();
  int32_t written = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++) {
    FontInfo f;
    GetMemoryRecord(table, i, &f);
    if (f.font_flags & kFontNotSaved) continue;
    const bool moved = f.font_flags & kFontLanguageMoved;
    sxPackBytes(w, f.name, 64);
    sxPackBytes(w, f.alt_name, 64);
    sxPackNumber(w, f.font_flags, kTagShort);
    sxPackNumber(w, f.stored_130, kTagShort);
    sxPackNumber(w, f.family_id, kTagShort);
    sxPackNumber(w, f.script, kTagShort);
    sxPackNumber(w, f.stored_138, kTagLong);
    // For a font with the moved flag, a nonzero stored_148[5] is written in place of language:
    // with 7 there, 7 goes out. If it is zero, or the flag is clear, language itself is written.
    sxPackNumber(w, moved && f.stored_148[5] != 0 ? f.stored_148[5] : f.language, kTagLong);
    // Element 8 goes out ahead of elements 0 to 7, and UnpackFonts reads them in that same order.
    sxPackNumber(w, f.stored_148[8], kTagLong);
    sxPackNumbers(w, f.stored_148, 8, kTagLong);
    // Without the moved flag the type is written as 1, the same value UnpackFonts assumes for
    // files that have no type.
    sxPackNumber(w, moved ? f.font_type : 1, kTagLong);
    sxPackNumber(w, f.alt_family_id, kTagShort);
    written++;
  }
  *element_info = written;
  *reported = GetByteSize(table);
}

void UnpackFonts(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, kFontMinUnpacked);
  if (n == 0) return;
  MemoryRef table = doc->fonts.get();
  StartTable(table);
  for (int32_t i = 0; i < n; i++) {
    FontInfo f{};
    // sxUnpackBytes zero-fills after a shorter block and drops what exceeds 64 bytes, while still
    // stepping over the whole block.
    sxUnpackBytes(w, f.name, 64);
    if (!Before(doc, kVersionAltFontName)) sxUnpackBytes(w, f.alt_name, 64);
    f.font_flags = uint16_t(sxUnpackNumber(w));
    f.stored_130 = int16_t(sxUnpackNumber(w));
    f.family_id = int16_t(sxUnpackNumber(w));
    f.script = int16_t(sxUnpackNumber(w));
    if (!Before(doc, kVersionOwnerKind)) f.stored_138 = int16_t(sxUnpackNumber(w));
    f.language = sxUnpackNumber(w);
    f.stored_148[8] = UnpackGatedLong(doc, w);
    sxUnpackNumbers(w, f.stored_148, 8, kTagLong);
    if (Before(doc, kVersionFontType)) {
      f.font_type = 1;
      f.alt_family_id = 0;
      f.font_flags = uint16_t(f.font_flags & ~kFontDefaultSubstituted);
    } else {
      f.font_type = sxUnpackNumber(w);
      f.alt_family_id = int16_t(sxUnpackNumber(w));
    }
    // Unlike the Before tests, this one includes kVersionDocInfoRefs itself. It needs font_type
    // settled first: with type 1 the mask gives zero, so a language of 0x0412 becomes 0x12, while
    // a type with any of bits 8 to 27 set keeps the language whole.
    if (doc->version <= kVersionDocInfoRefs && !(f.font_type & 0x0FFFFF00)) f.language &= 0xFF;
    // Names end inside their 64 bytes, whichever form they have.
    if (f.font_flags & kFontNameIsCString) f.name[63] = 0;
    else if (f.name[0] > 63) f.name[0] = 63;
    // The alternate name has its own form flag. In the counted form byte 0 is the length, so a
    // length of 200 becomes 63, which with the length byte fills the 64 bytes exactly.
    if (f.font_flags & kFontAltNameIsCString) f.alt_name[63] = 0;
    else if (f.alt_name[0] > 63) f.alt_name[0] = 63;
    *AppendZeroed<FontInfo>(table) = f;
    UnuseMemory(table);
  }
}

// ---- key 25: extra tab stops ----

void PackExtraTabs(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->sub_refs[kExtraTabsSubRef].get();
  // A missing list counts as empty. In both cases nothing is packed, and *element_info and
  // *reported keep the values the caller gave them.
  const int32_t n = list ? GetMemorySize(list) : 0;
  if (n == 0) return;
  const TabStop* tabs = static_cast<const TabStop*>(UseMemory(list));
  for (int32_t i = 0; i < n; i++) PackTabStop(w, tabs[i]);
  UnuseMemory(list);
  *element_info = n;
  *reported = n * int32_t(sizeof(TabStop));
}

// Unlike the table readers, this one acts on a count of zero too: it creates the list if there is
// none and sets its size to 0, dropping earlier stops.
void UnpackExtraTabs(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, kTabStopUnpacked);
  MemoryRef list = doc->sub_refs[kExtraTabsSubRef].get();
  if (!list) {
    list = sxAllocateNewRef(MemOf(doc), sizeof(TabStop), 0, 4, 0);
    doc->sub_refs[kExtraTabsSubRef] = list;
  }
  SetMemorySize(list, n);
  if (n == 0) return;
  // The pointer is taken only after the resize, which may move the list, and the stops are then
  // decoded in place.
  TabStop* tabs = static_cast<TabStop*>(UseMemory(list));
  for (int32_t i = 0; i < n; i++) UnpackTabStop(doc, w, &tabs[i]);
  UnuseMemory(list);
}

}  // namespace

// Each row gives the key, its writer and its reader, in that order.
const KeyContents kRecordKeyContents[] = {
    {6, PackStyles, UnpackStyles},
    {7, PackPars, UnpackPars},
    {8, PackFonts, UnpackFonts},
    {25, PackExtraTabs, UnpackExtraTabs},
};
const int kRecordKeyCount = int(std::size(kRecordKeyContents));

}  // namespace textengine
