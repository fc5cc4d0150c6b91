/*
 * Keeps character styles and fonts as shared table records, and reads or changes them over a
 * selection. A style run holds only an index into the style table, and a style an index into the
 * font table. A change therefore copies the run's record, merges the masked fields into the copy,
 * finds an equal record or appends one, and gives the run that index. Where no range is selected,
 * the change goes to the insertion style, which new text takes. Reading works the other way,
 * folding the record of each run into one info and one mask.
 */
#include "textengine/styles/char_styles.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/styles/record_index.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_sheets.h"
#include "win/trace.h"

namespace textengine {
namespace {

// The first record equal to style in its first 270 bytes, or -1.
int32_t FindStyle(MemoryRef styles, const StyleInfo* style) {
  // Records are stepped by their full size but compared only over kStyleCompareBytes, so styles
  // that differ only in the bytes after that share one record.
  return sxFindEqualRecord(styles, style, int32_t(sizeof(StyleInfo)), int32_t(kStyleCompareBytes));
}

// Returns the new record's index, which is the count before the append: a table of 5 records gives
// 5. The duplicate procedure runs on the stored copy, not on the caller's style.
int32_t AppendStyle(StylerDocument* doc, StylerDocument* source, int16_t reason, const StyleInfo* style) {
  MemoryRef styles = doc->styles.get();
  const int32_t n = GetMemorySize(styles);
  StyleInfo* added = static_cast<StyleInfo*>(AppendMemory(styles, 1, 0));
  std::memcpy(added, style, sizeof *added);
  // The copied count belongs to the record it came from; the new one has no users yet.
  added->use_count = 0;
  StyleProc<kStyleDuplicateProc>(added)(source, doc, reason, styles, added);
  // A sheet definition starts with one use, so it does not stand at zero while no run refers to
  // it. Other styles get a negative sheet id, 7 becoming -7, so that a search for definition 7
  // passes over styles merely based on it. The flags are cleared only after this test, or a
  // definition would be taken for a based style.
  if (added->style_flags & kStyleSheetDefinition) added->use_count = 1;
  else if (added->style_sheet_id > 0) added->style_sheet_id = -added->style_sheet_id;
  added->style_flags = 0;
  UnuseMemory(styles);
  return n;
}

// The style's own init procedure runs with its font record in use; the UnuseMemory pairs with the
// use taken inside sxUseFontRecord.
void InitStyle(StylerDocument* doc, StyleInfo* style) {
  FontInfo* font = sxUseFontRecord(doc, style->font_index);
  StyleProc<kStyleInitProc>(style)(doc, style, font);
  UnuseMemory(doc->fonts.get());
}

// ---- the word layouts of the mask rules ----

// Calls f(offset, width) for each field of the first length bytes of a StyleInfo or a FontInfo.
template <class F>
void ForEachField(bool font, int32_t length, F f) {
  // Widths follow the record layout. In a FontInfo the part before kFontShortWordsBegin goes in
  // steps of kFontNameBytes, so a whole name counts as one field; after that come 2-byte and then
  // 4-byte fields. A StyleInfo starts at once with the 2-byte ones.
  int32_t at = 0;
  while (at < length) {
    int32_t width;
    if (font) width = at < kFontShortWordsBegin ? kFontNameBytes : at < kFontShortWordsEnd ? 2 : 4;
    else width = at < kStyleShortWordsEnd ? 2 : 4;
    // Keeps the last field inside length: with 2 bytes left of a 4-byte field, f gets a width of
    // 2.
    width = std::min(width, length - at);
    f(at, width);
    at += width;
  }
}
bool IsZero(const uint8_t* p, int32_t n) {
  for (int32_t i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

// The offset of the first selection point stands for the caret; without any points it is 0.
int32_t CaretOf(StylerDocument* doc) {
  if (!doc->select_list || GetMemorySize(doc->select_list.get()) == 0) return 0;
  SelectPoint first;
  GetMemoryRecord(doc->select_list.get(), 0, &first);
  return first.offset;
}

// Returns a copy, so the result stays valid when the table grows or moves. The index is clamped:
// with 5 records, -1 reads record 0 and 9 reads record 4. The table must hold at least one record.
StyleInfo StyleRecord(StylerDocument* doc, int32_t index) {
  StyleInfo s;
  const int32_t n = GetMemorySize(doc->styles.get());
  GetMemoryRecord(doc->styles.get(), std::clamp(index, 0, n - 1), &s);
  return s;
}
StyleInfo InsertionStyleOf(StylerDocument* doc) { return StyleRecord(doc, doc->insert_style); }

// A font name's bytes as its flag says: length-prefixed, or zero-terminated.
std::pair<const uint8_t*, int32_t> NameOf(const uint8_t* name, bool c_string) {
  // Both forms are bounded by the field: a missing terminator or an oversized length byte never
  // leads past kFontNameBytes. The pointer returned still points into the caller's record.
  if (c_string) return {name, int32_t(strnlen(reinterpret_cast<const char*>(name), kFontNameBytes))};
  return {name + 1, std::min<int32_t>(name[0], kFontNameBytes - 1)};
}
bool SameName(const uint8_t* a, bool a_c, const uint8_t* b, bool b_c) {
  // Compares the characters and not the storage, so the length-prefixed bytes 3, a, b, c equal a
  // zero-terminated "abc".
  const auto x = NameOf(a, a_c), y = NameOf(b, b_c);
  return x.second == y.second && std::memcmp(x.first, y.first, size_t(x.second)) == 0;
}
bool SameFont(const FontInfo& a, const FontInfo& b) {
  // Both names must agree; no other field of the two records is compared.
  return SameName(a.name, a.font_flags & kFontNameIsCString, b.name, b.font_flags & kFontNameIsCString) &&
         SameName(a.alt_name, a.font_flags & kFontAltNameIsCString, b.alt_name, b.font_flags & kFontAltNameIsCString);
}

// ---- getting over the runs of the selection ----

// Folds one record into info and mask: the first is copied (match_any 0), then fields that differ are
// cleared; with match_any, fields equal to info's are set.
void FoldRecord(bool font, int32_t length, const void* record, void* info, void* mask, bool match_any, bool first) {
  uint8_t* in = static_cast<uint8_t*>(info);
  uint8_t* m = static_cast<uint8_t*>(mask);
  const uint8_t* r = static_cast<const uint8_t*>(record);
  if (!match_any && first) {
    std::memcpy(info, record, size_t(length));
    return;
  }
  // For point sizes 12, 12 and 14 without match_any, info keeps 12 and the third record clears
  // that field's mask, which nothing sets again. With match_any, info is the caller's question and
  // stays unchanged; one equal record is enough to set the field.
  ForEachField(font, length, [&](int32_t at, int32_t width) {
    const bool equal = std::memcmp(r + at, in + at, size_t(width)) == 0;
    if (!match_any && !equal) std::memset(m + at, 0, size_t(width));
    if (match_any && equal) std::memset(m + at, 0xFF, size_t(width));
  });
}

// Travels through the untyped context pointer of sxForEachRun. The info and mask buffers belong to
// the caller, and the font flag tells which record type they hold.
struct GetContext {
  StylerDocument* doc;
  bool font;
  bool match_any;
  void* info;
  void* mask;
  int32_t seen;
};

void FoldRun(void* context, StyleRun* run, int32_t) {
  GetContext* c = static_cast<GetContext*>(context);
  StyleInfo style = StyleRecord(c->doc, run->index);
  if (c->font) {
    FontInfo font;
    GetMemoryRecord(c->doc->fonts.get(), std::clamp<int32_t>(style.font_index, 0, GetMemorySize(c->doc->fonts.get()) - 1),
                    &font);
    FoldRecord(true, sizeof(FontInfo), &font, c->info, c->mask, c->match_any, c->seen == 0);
  } else {
    FoldRecord(false, sizeof(StyleInfo), &style, c->info, c->mask, c->match_any, c->seen == 0);
  }
  // The count runs on across ranges, so only the very first run of the selection is copied and the
  // first run of a second range is compared like the others.
  c->seen++;
}

// The common body of sxGetStyleInfo and sxGetFontInfo.
int32_t GetInfo(StylerDocument* doc, const SelectPair* pair, int16_t match_any, void* info, void* mask, bool font) {
  const int32_t length = font ? int32_t(sizeof(FontInfo)) : int32_t(sizeof(StyleInfo));
  // The two modes start from opposite ends: a full mask that differences clear, or an empty mask
  // that matches fill. Info is zeroed only in the first mode, since with match_any it carries the
  // values to look for.
  if (!match_any) {
    std::memset(info, 0, size_t(length));
    std::memset(mask, 0xFF, size_t(length));
  } else {
    std::memset(mask, 0, size_t(length));
  }
  GetContext c{doc, font, match_any != 0, info, mask, 0};
  MemoryRef list = sxSelectionRanges(doc, pair, 0, 1);
  int32_t result;
  if (list) {
    const int32_t n = GetMemorySize(list);
    std::vector<SelectPair> ranges(static_cast<size_t>(n));
    // The ranges are copied out so that the list can be disposed of before the walk over the runs
    // begins.
    std::memcpy(ranges.data(), UseMemory(list), ranges.size() * sizeof(SelectPair));
    UnuseMemory(list);
    DisposeMemory(list);
    // The first run of all is copied; every later one, of any range, is compared with it.
    for (const SelectPair& r : ranges) sxForEachRun(doc->style_runs.get(), &c, &FoldRun, r.begin, r.end);
    result = ranges.empty() ? CaretOf(doc) : ranges[0].begin;
  } else {
    // With nothing selected, a style request that names a pair reads the style at the pair's
    // start, clamped to the text; otherwise the insertion style answers.
    StyleInfo style = (pair && !font) ? StyleRecord(doc, sxStyleIndexAt(doc, std::clamp(pair->begin, 0, doc->text_size)))
                                      : InsertionStyleOf(doc);
    if (font) {
      FontInfo f;
      GetMemoryRecord(doc->fonts.get(), std::clamp<int32_t>(style.font_index, 0, GetMemorySize(doc->fonts.get()) - 1), &f);
      FoldRecord(true, length, &f, info, mask, match_any != 0, true);
    } else {
      FoldRecord(false, length, &style, info, mask, match_any != 0, true);
    }
    result = pair ? pair->begin : CaretOf(doc);
  }
  return result;
}

// ---- changing over the runs of the selection ----

uint16_t ChangeStyleRun(RunChange* change, const StyleRun* run) {
  // Returns the style index the run is to have. The old and new styles are local copies because
  // the table record may be shared with other runs.
  StylerDocument* doc = change->doc;
  StyleInfo old_style = StyleRecord(doc, run->index);
  StyleInfo new_style = old_style;
  // While a sheet is applied, the mask is chosen per run: a run based on a sheet keeps the fields it
  // overrides, a run with an embedded object takes only what the sheet sets.
  StyleInfo sheet_mask;
  const void* mask = change->mask;
  if ((doc->attributes2 & kAttr2SheetApplying) &&
      sxSheetRunMask(doc, &old_style, static_cast<const StyleInfo*>(change->info), &sheet_mask))
    mask = &sheet_mask;
  // The merge answers 0 when every field it took was already equal. The run then keeps its index,
  // nothing is added to the table and the change is not counted.
  if (!sxMergeMasked(&new_style, change->info, mask, kStyleMaskBytes)) return run->index;
  change->changed++;
  // The procedure gets the merged style before it is stored, so what it alters in that copy goes
  // into the table too.
  StyleProc<kStyleChangeProc>(&old_style)(doc, &old_style, &new_style, static_cast<StyleInfo*>(const_cast<void*>(mask)));
  return uint16_t(sxAddStyleInfo(doc, nullptr, kReasonStyleChange, &new_style));
}

// New bits are the old ones under keep, with add put in: old 0110, keep 1100 and add 0001 give
// 0101.
struct ClassChange {
  uint32_t keep;
  uint32_t add;
};
uint16_t ChangeClassRun(RunChange* change, const StyleRun* run) {
  const ClassChange* c = static_cast<const ClassChange*>(change->info);
  StyleInfo style = StyleRecord(change->doc, run->index);
  const uint32_t bits = (style.class_bits & c->keep) | c->add;
  // Equal bits leave the run alone, which avoids a table search and keeps the count of changed
  // runs true.
  if (bits == style.class_bits) return run->index;
  change->changed++;
  style.class_bits = bits;
  return uint16_t(sxAddStyleInfo(change->doc, nullptr, kReasonStyleChange, &style));
}

// Runs function over every selected range; true when there was a range.
bool ChangeRanges(StylerDocument* doc, const SelectPair* pair, RunChange* change, RunChangeFunction* function,
                  int16_t draw_mode) {
  // A false answer tells the caller that nothing was selected and that the insertion style is the
  // one to change.
  MemoryRef list = sxSelectionRanges(doc, pair, 0, 1);
  if (!list) return false;
  const int32_t n = GetMemorySize(list);
  for (int32_t k = 0; k < n; k++) {
    SelectPair r;
    GetMemoryRecord(list, k, &r);
    if (n == 1) sxApplyToRunsAndTidy(doc->style_runs.get(), change, function, r.begin, r.end);
    else sxApplyToRuns(doc->style_runs.get(), change, function, r.begin, r.end);
  }
  sxFinishRunChange(doc, change, list, 1, draw_mode);
  return true;
}

void TraceBadIndex(const char* call, int32_t index, int32_t count) {
  // One counter serves all callers, so only the first bad index since the program started is
  // traced and later ones pass silently.
  static int traced = 0;
  if (traced++ == 0)
    Trace(TraceChannel::textengine, "Text engine: %s was given record %d of a table of %d; a zeroed record answers",
          call, index, count);
}

}  // namespace

// ---- masks ----

void sxInitStyleMask(StyleInfo* mask, int16_t filler) { std::memset(mask, filler & 0xFF, sizeof *mask); }
// Only the low byte of filler counts: -1 and 255 both give a mask of all ones, 0 an empty mask.
void sxInitFontMask(FontInfo* mask, int16_t filler) { std::memset(mask, filler & 0xFF, sizeof *mask); }

// Works in two modes. With a match record, every masked word must equal it, and an empty mask
// therefore matches anything. Without one, a single nonzero masked word is enough. A null mask
// brings all words in, and a null and_mask leaves the record's bits whole.
int16_t sxMatchMasked(const void* record, const void* match, const void* mask, const void* and_mask, int32_t length) {
  const uint8_t* r = static_cast<const uint8_t*>(record);
  const uint8_t* ma = static_cast<const uint8_t*>(match);
  const uint8_t* mk = static_cast<const uint8_t*>(mask);
  const uint8_t* am = static_cast<const uint8_t*>(and_mask);
  auto word = [](const uint8_t* p, int32_t k) {
    uint16_t w;
    std::memcpy(&w, p + 2 * k, 2);
    return w;
  };
  for (int32_t k = 0; k < length / 2; k++) {
    uint16_t v = word(r, k);
    // Only the record is reduced, not the match: 0x0011 under 0x0010 equals a match of 0x0010, but
    // can never equal 0x0011.
    if (am) v &= word(am, k);
    const bool masked = !mk || word(mk, k) != 0;
    if (!masked) continue;
    if (ma && v != word(ma, k)) return 0;
    if (!ma && v != 0) return 1;
  }
  // Getting here means that no masked word differed from the match, or, without a match, that all
  // of them were zero.
  return ma ? 1 : 0;
}

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
// The processor is asked once and the answer kept. Both features are needed: the 16-bit compare,
// test and blend belong to avx512bw, the plain loads and stores to avx512f.
bool CanMergeWide() {
  static const bool can = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  return can;
}

// sxMergeMasked's first steps on processors with 64-byte vectors: 32 words a step; the bytes done.
__attribute__((target("avx512f,avx512bw"))) int32_t MergeWide(uint8_t* t, const uint8_t* s, const uint8_t* m,
                                                               int32_t length, bool* differ) {
  // Handles only whole 64-byte blocks and returns where it stopped, so for 200 bytes it answers
  // 192 and the caller merges the remaining 8.
  int32_t at = 0;
  __mmask32 differ_words = 0;
  for (; at + 64 <= length; at += 64) {
    const __m512i mask_words = _mm512_loadu_si512(m + at);
    const __mmask32 take = _mm512_test_epi16_mask(mask_words, mask_words);
    if (!take) continue;
    const __m512i t_words = _mm512_loadu_si512(t + at);
    const __m512i s_words = _mm512_loadu_si512(s + at);
    // Compares with the target words loaded before the store below; afterwards the difference
    // would be gone.
    differ_words |= _mm512_mask_cmpneq_epi16_mask(take, t_words, s_words);
    _mm512_storeu_si512(t + at, _mm512_mask_blend_epi16(take, t_words, s_words));
  }
  *differ = differ_words != 0;
  return at;
}
#endif
}  // namespace

// Answers 1 only when a taken word really changed. The mask works by whole 16-bit words, so a mask
// word of 0x0001 takes all 16 bits from the source. Each stage goes on where the last one stopped:
// 94 bytes go as 64, then 16, then 8, then three single words.
int16_t sxMergeMasked(void* target, const void* source, const void* mask, int32_t length) {
  uint8_t* t = static_cast<uint8_t*>(target);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  const uint8_t* m = static_cast<const uint8_t*>(mask);
  int16_t changed = 0;
  // Thirty-two 16-bit words at a time where the processor can, then eight, then four: a word is taken
  // where its mask word is nonzero.
  int32_t at = 0;
  bool wide_differ = false;
#if defined(__x86_64__) && defined(__GNUC__)
  if (CanMergeWide()) at = MergeWide(t, s, m, length, &wide_differ);
#endif
  const __m128i zero = _mm_setzero_si128();
  __m128i differ16 = zero;
  for (; at + 16 <= length; at += 16) {
    const __m128i mask_words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + at));
    // The sense is inverted here: keep has ones where the mask word is zero, so the and-not
    // operations below pick the words to take.
    const __m128i keep = _mm_cmpeq_epi16(mask_words, zero);
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    const __m128i t_words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
    const __m128i s_words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
    differ16 = _mm_or_si128(differ16, _mm_andnot_si128(keep, _mm_xor_si128(t_words, s_words)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + at),
                     _mm_or_si128(_mm_and_si128(keep, t_words), _mm_andnot_si128(keep, s_words)));
  }
  // Bytes of differ16 that stayed zero compare equal, so anything but 0xFFFF means that some taken
  // word differed.
  uint64_t differ = wide_differ || _mm_movemask_epi8(_mm_cmpeq_epi8(differ16, zero)) != 0xFFFF;
  constexpr uint64_t kLowBytes = 0x00FF00FF00FF00FFull, kCarries = 0x0100010001000100ull;
  for (; at + 8 <= length; at += 8) {
    uint64_t mask_word, t_word, s_word;
    std::memcpy(&mask_word, m + at, 8);
    if (mask_word == 0) continue;
    std::memcpy(&t_word, t + at, 8);
    std::memcpy(&s_word, s + at, 8);
    // Folds the high byte of each 16-bit mask word onto its low byte, leaving a value from 0 to
    // 0xFF with room above it for a carry.
    const uint64_t any = (mask_word & kLowBytes) | ((mask_word >> 8) & kLowBytes);
    // Adding 0xFF carries into bit 8 only for a nonzero word. A mask word of 0x2000 folds to 0x20,
    // the sum is 0x11F, and the carry becomes 1 and then 0xFFFF; a zero word gives 0xFF and no
    // carry. The largest sum is 0x1FE, so words never disturb their neighbours.
    const uint64_t select = (((any + kLowBytes) & kCarries) >> 8) * 0xFFFF;
    differ |= (t_word ^ s_word) & select;
    t_word = (t_word & ~select) | (s_word & select);
    std::memcpy(t + at, &t_word, 8);
  }
  if (differ) changed = 1;
  // At most three words are left here; an odd last byte is not touched.
  for (; at + 1 < length; at += 2) {
    if (!m[at] && !m[at + 1]) continue;
    if (t[at] != s[at] || t[at + 1] != s[at + 1]) changed = 1;
    t[at] = s[at];
    t[at + 1] = s[at + 1];
  }
  return changed;
}

// ---- sharing ----

FontInfo* sxUseFontRecord(StylerDocument* doc, int32_t font_index) {
  // The font table is still in use on return, so each caller must pair this with UnuseMemory on
  // doc->fonts once done with the pointer.
  MemoryRef fonts = doc->fonts.get();
  FontInfo* base = static_cast<FontInfo*>(UseMemory(fonts));
  const int32_t n = GetMemorySize(fonts);
  // Any index outside the table falls back to record 0: with 3 fonts, both 5 and -1 give the
  // first.
  return base + (font_index > 0 && font_index < n ? font_index : 0);
}

void sxForgetStyleIndex(MemoryRef styles) { sxForgetRecordIndex(styles); }

// Alters the caller's style while preparing it: procedures, initialised fields, sheet id sign and
// small caps index are written back. The preparation comes before the search so that the style is
// compared in the form in which records are stored.
int16_t sxAddStyleInfo(StylerDocument* doc, StylerDocument* source, int16_t reason, StyleInfo* style) {
  // InitStyle calls through the init slot, so an empty set has to be replaced first.
  if (style->procs.slot[kStyleInitProc].raw == 0) style->procs = doc->globals->default_style.procs;
  InitStyle(doc, style);
  if (!(style->style_flags & kStyleSheetDefinition) && style->style_sheet_id > 0)
    style->style_sheet_id = -style->style_sheet_id;
  MemoryRef styles = doc->styles.get();
  const int32_t found = FindStyle(styles, style);
  if (found >= 0) return int16_t(found);
  // Small caps need a second record at a reduced size. It is appended first because the style must
  // hold its index: in a table of 5 the variant becomes 5 and the style 6.
  if (style->styles[kSmallCaps]) {
    StyleInfo variant = *style;
    // The slot is either -1 for the default percentage or the percentage itself.
    const int32_t percent = style->styles[kSmallCaps] == -1 ? kSmallCapsDefaultPercent : style->styles[kSmallCaps];
    // The point size keeps whole points in its upper 16 bits, and a fraction is dropped here. At
    // 75 percent, 12 points give 9 and 10 points give 7.
    const int32_t points = style->point_size ? style->point_size >> 16 : kDefaultPointSize;
    // With small caps cleared, the variant does not ask for a variant of its own.
    variant.styles[kAllCaps] = variant.styles[kAllLower] = 0;
    variant.styles[kSmallCaps] = variant.styles[kOverline] = 0;
    variant.small_caps_index = 0;
    variant.point_size = (points * percent / 100) << 16;
    InitStyle(doc, &variant);
    style->small_caps_index = AppendStyle(doc, source, reason, &variant);
  }
  return int16_t(AppendStyle(doc, source, reason, style));
}

int16_t sxAddFontInfo(StylerDocument* doc, FontInfo* font) {
  // The hook runs first because it may fill in or change the names on which the search below
  // depends.
  Hook<kFontInitProc>(doc)(doc, font);
  // A first byte of zero means an empty name in both storage forms. A font without either name is
  // refused with -1.
  if (font->name[0] == 0 && font->alt_name[0] == 0) return -1;
  MemoryRef fonts = doc->fonts.get();
  const int32_t n = GetMemorySize(fonts);
  const FontInfo* records = static_cast<const FontInfo*>(UseMemory(fonts));
  int32_t found = -1;
  for (int32_t i = 0; i < n && found < 0; i++)
    if (SameFont(records[i], *font)) found = i;
  UnuseMemory(fonts);
  if (found >= 0) return int16_t(found);
  FontInfo* added = static_cast<FontInfo*>(AppendMemory(fonts, 1, 0));
  *added = *font;
  UnuseMemory(fonts);
  return int16_t(n);
}

// Adjusts the count of the small caps variant, not that of the style passed in, so the variant
// lives as long as the styles that point to it.
void sxAdjustStyleUse(StylerDocument* doc, const StyleInfo* style, int32_t delta) {
  if (!style->styles[kSmallCaps]) return;
  MemoryRef styles = doc->styles.get();
  const int32_t n = GetMemorySize(styles);
  const int32_t v = style->small_caps_index;
  // Index 0 stands for no variant, which is why the first record is excluded too.
  if (v <= 0 || v >= n) return;
  // Reached in place (no use taken: nothing here moves the block), the lowering noted for the watch.
  StyleInfo& variant = reinterpret_cast<StyleInfo*>(*styles + kMemoryHeaderSize)[v];
  // The count stops at zero: 1 lowered by 3 gives 0.
  variant.use_count = std::max(0, variant.use_count + delta);
  if (variant.use_count == 0 && delta < 0) sxNoteUseLowered(styles, v);
}

// ---- changing ----

void sxChangeStyleRuns(StylerDocument* doc, const SelectPair* pair, StyleInfo* info, StyleInfo* mask, int16_t draw_mode) {
  // Tries the selected ranges first; only when there are none does the change go to the insertion
  // style.
  RunChange change;
  sxInitRunChange(&change, doc, info, mask, 0);
  if (ChangeRanges(doc, pair, &change, &ChangeStyleRun, draw_mode)) return;
  const int32_t caret = CaretOf(doc);
  if (pair && pair->begin != caret) return;  // an empty pair away from the caret
  StyleInfo style = InsertionStyleOf(doc);
  sxMergeMasked(&style, info, mask, kStyleMaskBytes);
  // Has to come before the style is added, since the procedure may still change it.
  StyleProc<kStyleInsertCheckProc>(&style)(doc, &style, caret);
  const int16_t index = sxAddStyleInfo(doc, nullptr, kReasonStyleChange, &style);
  doc->insert_style = index;
  // In an empty document the run at offset 0 gets the same index, so that the run table and the
  // insertion style agree.
  if (doc->text_size == 0 && !style.embed_ref && style.char_bytes == 0) {
    RunChange single;
    sxInitRunChange(&single, doc, &index, nullptr, 0);
    // A lambda without captures converts to the plain function pointer wanted here, so the index
    // travels in the change's info instead.
    sxApplyToRuns(doc->style_runs.get(), &single, [](RunChange* c, const StyleRun*) {
      return uint16_t(*static_cast<const int16_t*>(c->info));
    }, 0, 0);
    sxNormalizeRuns(doc, 1, 0);
  }
}

// Builds a resolved copy for the caller and adds no record to the table. A zero field in the sheet
// means that it does not set that field, so the style's own value remains.
void sxOverlayStyleSheet(StylerDocument* doc, const StyleInfo* style, StyleInfo* out, FontInfo* out_font) {
  *out = *style;
  const int16_t sheet_id = style->styles[kSheetOverlay];
  if (sheet_id > 0) {
    MemoryRef styles = doc->styles.get();
    const int32_t n = GetMemorySize(styles);
    const StyleInfo* records = static_cast<const StyleInfo*>(UseMemory(styles));
    const StyleInfo* sheet = nullptr;
    // Definitions keep a positive id and based styles a negative one, so this finds only the
    // definition.
    for (int32_t i = 0; i < n && !sheet; i++)
      if (records[i].style_sheet_id == sheet_id) sheet = &records[i];
    if (sheet) {
      if (sheet->font_index != -1) out->font_index = sheet->font_index;
      for (int k = 0; k < kStyleSlotCount; k++) {
        if (k == kSheetOverlay) continue;
        // A sheet value of -1 toggles: 0 becomes -1 and -1 becomes 0. Other nonzero values replace
        // the style's.
        if (sheet->styles[k] == -1) out->styles[k] = int16_t(~out->styles[k]);
        else if (sheet->styles[k]) out->styles[k] = sheet->styles[k];
      }
      if (sheet->point_size) out->point_size = sheet->point_size;
      if (sheet->sheet_taken_122) out->sheet_taken_122 = sheet->sheet_taken_122;
      if (sheet->top_extra) out->top_extra = sheet->top_extra;
      if (sheet->bottom_extra) out->bottom_extra = sheet->bottom_extra;
      if (sheet->space_extra) out->space_extra = sheet->space_extra;
      if (sheet->char_extra) out->char_extra = sheet->char_extra;
      if (!IsZero(reinterpret_cast<const uint8_t*>(sheet->fg_color), 8)) std::memcpy(out->fg_color, sheet->fg_color, 8);
      if (!IsZero(reinterpret_cast<const uint8_t*>(sheet->bg_color), 8)) std::memcpy(out->bg_color, sheet->bg_color, 8);
    }
    UnuseMemory(styles);
  }
  // The sheet has been worked in, so its id is dropped and the copy cannot be overlaid twice. The
  // small caps variant was made for the style without the sheet and no longer fits.
  out->styles[kSheetOverlay] = 0;
  out->small_caps_index = 0;
  if (out->font_index == -1) out->font_index = 0;
  FontInfo* font = sxUseFontRecord(doc, out->font_index);
  // Initialised last, when the final font and size are known.
  StyleProc<kStyleInitProc>(out)(doc, out, font);
  if (out_font) *out_font = *font;
  UnuseMemory(doc->fonts.get());
}

// ---- the calls ----

int32_t sxGetStyleInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, StyleInfo* info, StyleInfo* mask) {
  StylerDocument* doc = UseDocument(ref);
  const int32_t result = GetInfo(doc, pair, match_any, info, mask, false);
  UnuseDocument(ref);
  return result;
}

void sxSetStyleInfo(StylerRef ref, const SelectPair* pair, StyleInfo* info, StyleInfo* mask, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  // The caller's mask is changed only for the length of the call and gets its font field back
  // below.
  const int16_t font_mask = mask->font_index;
  mask->font_index = 0;  // fonts change through sxSetFontInfo only
  sxChangeStyleRuns(doc, pair, info, mask, draw_mode);
  mask->font_index = font_mask;
  UnuseDocument(ref);
}

namespace {
// Record index of table into out (-1 means 0); an index past the table gives a zeroed record and a trace.
template <typename Record>
void ReadRecordOrZero(MemoryRef table, int16_t index, const char* call, Record* out) {
  const int32_t n = GetMemorySize(table);
  const int32_t i = index == -1 ? 0 : index;
  if (i < 0 || i >= n) {
    TraceBadIndex(call, index, n);
    std::memset(out, 0, sizeof *out);
  } else {
    GetMemoryRecord(table, i, out);
  }
}
}  // namespace

void sxGetStyleInfoRec(StylerRef ref, int16_t index, StyleInfo* out) {
  StylerDocument* doc = UseDocument(ref);
  ReadRecordOrZero(doc->styles.get(), index, "sxGetStyleInfoRec", out);
  UnuseDocument(ref);
}

// Finds the first matching run, starting with the one that holds *begin, and joins the matching
// runs after it. With runs at 0, 10 and 20, a text of 30 and the last two matching, a start of 12
// gives 10 to 30, so *begin can move back. Without a match both outs keep their values.
int16_t sxFindStyleInfo(StylerRef ref, int32_t* begin, int32_t* end, StyleInfo* match, StyleInfo* mask,
                        StyleInfo* and_mask) {
  StylerDocument* doc = UseDocument(ref);
  int16_t found = 0;
  if (*begin >= 0 && *begin < doc->text_size) {
    MemoryRef runs = doc->style_runs.get();
    int32_t k = 0;
    // Stepping back by k gives the first run, so that r can be indexed from the start of the
    // table.
    const StyleRun* r = sxFindRun(runs, *begin, &k) - k;
    const int32_t count = GetMemorySize(runs);
    auto matches = [&](int32_t i) {
      const StyleInfo s = StyleRecord(doc, r[i].index);
      return sxMatchMasked(&s, match, mask, and_mask, kStyleMaskBytes) != 0;
    };
    // The last record only marks where the run before it ends, so it is never tested.
    for (; k < count - 1 && r[k].offset < doc->text_size; k++)
      if (matches(k)) {
        found = 1;
        *begin = r[k].offset;
        int32_t last = k;
        while (last + 1 < count - 1 && r[last + 1].offset < doc->text_size && matches(last + 1)) last++;
        if (end) *end = std::min(int32_t{r[last + 1].offset}, doc->text_size);
        break;
      }
    UnuseMemory(runs);
  }
  UnuseDocument(ref);
  return found;
}

void sxSetStyleClassInfo(StylerRef ref, const SelectPair* pair, int32_t keep_bits, int32_t add_bits, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  ClassChange bits{uint32_t(keep_bits), uint32_t(add_bits)};
  RunChange change;
  sxInitRunChange(&change, doc, &bits, nullptr, 0);
  if (!ChangeRanges(doc, pair, &change, &ChangeClassRun, draw_mode)) {
    // With nothing selected, the same keep and add rule is applied to the insertion style.
    StyleInfo style = InsertionStyleOf(doc);
    style.class_bits = (style.class_bits & bits.keep) | bits.add;
    doc->insert_style = sxAddStyleInfo(doc, nullptr, kReasonStyleChange, &style);
  }
  UnuseDocument(ref);
}

int32_t sxGetStyleClassInfo(StylerRef ref, int32_t offset, SelectPair* range) {
  StylerDocument* doc = UseDocument(ref);
  offset = sxClampOffset(doc, offset);
  MemoryRef runs = doc->style_runs.get();
  int32_t k = 0;
  const StyleRun* run = sxFindRun(runs, offset, &k);
  const StyleInfo style = StyleRecord(doc, run->index);
  if (range) {
    range->begin = run->offset;
    // A run ends where the next one starts, but never past the text.
    range->end = k + 1 < GetMemorySize(runs) ? std::min(int32_t{run[1].offset}, doc->text_size) : doc->text_size;
  }
  UnuseMemory(runs);
  UnuseDocument(ref);
  return int32_t(style.class_bits);
}

// Edits matching records in place, so all runs that share them get the new procedures without a
// change of index.
void sxSetStyleProcs(StylerRef ref, const StyleProcs* procs, StyleInfo* match, StyleInfo* mask, StyleInfo* and_mask,
                     int32_t refcon_a, int32_t refcon_b, int16_t invalidate, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  MemoryRef styles = doc->styles.get();
  StyleInfo* records = static_cast<StyleInfo*>(UseMemory(styles));
  bool any = false;
  for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
    if (!sxMatchMasked(&records[i], match, mask, and_mask, kStyleMaskBytes)) continue;
    records[i].procs = *procs;
    records[i].user_data2 = refcon_a;  // +158
    records[i].user_data = refcon_b;   // +154
    any = true;
  }
  UnuseMemory(styles);
  if (any) {
    // The records changed behind the search index, which must be dropped or later searches would
    // rely on outdated contents.
    sxForgetStyleIndex(styles);
    if (invalidate) sxInvalSelect(doc, 0, doc->text_size);
    if (draw_mode != 0)
      sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, draw_mode == kDrawDefault ? kDrawBanded : draw_mode, 1);
  }
  UnuseDocument(ref);
}

int32_t sxGetFontInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, FontInfo* info, FontInfo* mask) {
  StylerDocument* doc = UseDocument(ref);
  const int32_t result = GetInfo(doc, pair, match_any, info, mask, true);
  // Done after the folding, so the caller reads the name in use while the mask still tells about
  // the original name field.
  if (info->font_flags & kFontAltNameInUse) std::memcpy(info->name, info->alt_name, kFontNameBytes);
  UnuseDocument(ref);
  return result;
}

// Builds one complete font and gives it to the whole selection. Unmasked fields come from font
// record 0, not from the fonts of the runs.
void sxSetFontInfo(StylerRef ref, const SelectPair* pair, FontInfo* info, FontInfo* mask, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  FontInfo font;
  GetMemoryRecord(doc->fonts.get(), 0, &font);
  // The merge goes by 16-bit words, so a name mask is widened to the full field to bring the name
  // over whole. An unmasked name is emptied, not inherited from record 0.
  if (mask->name[0]) std::memset(mask->name, 0xFF, kFontNameBytes);
  else std::memset(font.name, 0, kFontNameBytes);
  if (mask->alt_name[0]) std::memset(mask->alt_name, 0xFF, kFontNameBytes);
  else std::memset(font.alt_name, 0, kFontNameBytes);
  sxMergeMasked(&font, info, mask, kFontMaskBytes);
  StyleInfo style, style_mask;
  std::memset(&style, 0, sizeof style);
  std::memset(&style_mask, 0, sizeof style_mask);
  style.font_index = sxAddFontInfo(doc, &font);
  // Only the font index is masked in, so every other style field of the runs stays.
  style_mask.font_index = -1;
  sxChangeStyleRuns(doc, pair, &style, &style_mask, draw_mode);
  UnuseDocument(ref);
}

// Hands out the document's own table and not a copy, so the caller must not dispose of it.
MemoryRef sxGetFontTable(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  MemoryRef fonts = doc->fonts.get();
  UnuseDocument(ref);
  return fonts;
}

void sxGetFontInfoRec(StylerRef ref, int16_t index, FontInfo* out) {
  StylerDocument* doc = UseDocument(ref);
  ReadRecordOrZero(doc->fonts.get(), index, "sxGetFontInfoRec", out);
  UnuseDocument(ref);
}

// Translates a font index of one document into the index of the same-named font in another, or -1
// when the index is bad or no name matches. The font is copied out so that the source is released
// before the target is opened.
int16_t sxCrossFont(StylerRef source, StylerRef target, int16_t index) {
  StylerDocument* from = UseDocument(source);
  const int32_t n = GetMemorySize(from->fonts.get());
  const int32_t i = index == -1 ? 0 : index;
  FontInfo font;
  const bool ok = i >= 0 && i < n;
  if (ok) GetMemoryRecord(from->fonts.get(), i, &font);
  else TraceBadIndex("sxCrossFont", index, n);
  UnuseDocument(source);
  if (!ok) return -1;
  StylerDocument* to = UseDocument(target);
  MemoryRef fonts = to->fonts.get();
  const FontInfo* records = static_cast<const FontInfo*>(UseMemory(fonts));
  int16_t found = -1;
  for (int32_t k = 0, m = GetMemorySize(fonts); k < m && found < 0; k++)
    if (std::memcmp(records[k].name, font.name, kFontNameBytes) == 0) found = int16_t(k);
  UnuseMemory(fonts);
  UnuseDocument(target);
  return found;
}

}  // namespace textengine
