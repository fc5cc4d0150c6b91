/*
 * Stores the character and paragraph sheets of a document as ordinary records in its style and
 * paragraph tables, told apart by the sign of one id field. Templates over the two record types do
 * the lookup, numbering, counting, removal and matching for both kinds. Changing a sheet rewrites
 * its record, carries the new values into derived records wherever they still agreed with the old
 * sheet, then marks the affected text for layout. A successful lookup leaves its table in use, so
 * the code after it must release that table exactly once.
 */
#include "textengine/styles/style_sheets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "textengine/core/hooks.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"

namespace textengine {
namespace {

// The field widths of the two mask layouts at byte at.
int32_t StyleFieldWidth(int32_t at) { return at < kStyleShortWordsEnd ? 2 : 4; }
// A walk over the record has to start at 0 and add each returned width, or it loses the field
// boundaries.
int32_t ParFieldWidth(int32_t at) { return at < kParShortWordsEnd ? 2 : 4; }

// Clears mask in every field of the first length bytes where a and b differ (equal: true) or are equal
// (equal: false sets where they are equal, from a zero mask).
template <class Width>
void MaskFields(const void* a, const void* b, void* mask, int32_t length, Width width, bool keep_equal) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  uint8_t* m = static_cast<uint8_t*>(mask);
  for (int32_t at = 0; at < length;) {
    // The last field is cut at length, so nothing beyond it is read or written: a four-byte field
    // starting two bytes before the end is compared as two.
    const int32_t w = std::min(width(at), length - at);
    // A field counts as a whole. If 01 02 meets 01 03, both mask bytes get the same answer
    // although the first bytes agree.
    const bool equal = std::memcmp(x + at, y + at, size_t(w)) == 0;
    // This mode writes every field, while the other one only clears, so its caller has to fill the
    // mask with 0xFF beforehand.
    if (keep_equal) std::memset(m + at, equal ? 0xFF : 0, size_t(w));
    else if (!equal) std::memset(m + at, 0, size_t(w));
    at += w;
  }
}

template <class Record>
int32_t SheetIdOf(const Record& r) {
  // The branch not taken is discarded for each record type, so it may name a member which that
  // type lacks.
  if constexpr (std::is_same_v<Record, StyleInfo>) return r.style_sheet_id;
  else return r.par_sheet_id;
}
template <class Record>
MemoryRef TableOf(StylerDocument* doc) {
  if constexpr (std::is_same_v<Record, StyleInfo>) return doc->styles.get();
  else return doc->pars.get();
}

template <class Record>
Record* FindSheet(StylerDocument* doc, int16_t id, int32_t* index) {
  // Refusing zero and negative ids here keeps a lookup from ever returning a plain or derived
  // record as if it were a sheet.
  if (id <= 0) return nullptr;
  MemoryRef table = TableOf<Record>(doc);
  Record* records = static_cast<Record*>(UseMemory(table));
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++)
    if (SheetIdOf(records[i]) == id) {
      // Returning from inside the loop skips the release below; the caller now owes one
      // UnuseMemory on this table.
      if (index) *index = i;
      return &records[i];
    }
  UnuseMemory(table);
  return nullptr;
}

// Highest sheet id + 1, or 0 when the highest id is taken.
template <class Record>
int16_t NextSheetId(StylerDocument* doc) {
  MemoryRef table = TableOf<Record>(doc);
  const Record* records = static_cast<const Record*>(UseMemory(table));
  // Starting from 0 leaves negative ids without effect: records with ids 2, 5 and -9 give 6. Gaps
  // below the highest id are not filled.
  int32_t highest = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++) highest = std::max(highest, SheetIdOf(records[i]));
  UnuseMemory(table);
  return highest >= kMaxSheetId ? int16_t(0) : int16_t(highest + 1);
}

// Serves two purposes. With stop_at -1 the test in the loop never holds, so the result is the
// number of sheets, capped at kMaxSheetId. With stop_at 0 or more it is the id of that sheet in
// table order, counted from zero, or 0 when there are fewer.
template <class Record>
int16_t CountSheets(StylerDocument* doc, int32_t stop_at, Record* out) {
  MemoryRef table = TableOf<Record>(doc);
  const Record* records = static_cast<const Record*>(UseMemory(table));
  int32_t count = 0;
  int16_t id = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n; i++) {
    if (SheetIdOf(records[i]) <= 0) continue;
    // The count before the increment is compared. For ids 0, 3, -3, 8 and stop_at 1, sheet 3 is
    // number 0 and sheet 8 is number 1, so 8 is returned.
    if (count++ == stop_at) {
      id = int16_t(SheetIdOf(records[i]));
      if (out) *out = records[i];
      break;
    }
  }
  UnuseMemory(table);
  return stop_at < 0 ? int16_t(std::min(count, int32_t(kMaxSheetId))) : id;
}

// A sheet's id becomes 0 and it gives up its own use; derived records keep their negative id.
template <class Record>
void RemoveSheet(StylerRef ref, int16_t id) {
  StylerDocument* doc = UseDocument(ref);
  Record* sheet = FindSheet<Record>(doc, id, nullptr);
  if (sheet) {
    sheet->use_count = std::max(0, sheet->use_count - 1);
    if constexpr (std::is_same_v<Record, StyleInfo>) sheet->style_sheet_id = 0;
    else sheet->par_sheet_id = 0;
    // Balances the use that FindSheet left behind; the sheet pointer must not be used after this.
    UnuseMemory(TableOf<Record>(doc));
    if constexpr (std::is_same_v<Record, StyleInfo>) sxForgetStyleIndex(doc->styles.get());
    else sxForgetParIndex(doc->pars.get());
  }
  doc->change_ctr++;
  UnuseDocument(ref);
}

// Returns the id of the first sheet in table order that agrees with compare under the mask, or 0.
// Only the first length bytes take part.
template <class Record>
int16_t FindMatchingSheet(StylerRef ref, const Record* compare, const Record* mask, int32_t length) {
  StylerDocument* doc = UseDocument(ref);
  Record m;
  if (mask) m = *mask;
  else std::memset(&m, 0xFF, sizeof m);
  MemoryRef table = TableOf<Record>(doc);
  const Record* records = static_cast<const Record*>(UseMemory(table));
  int16_t id = 0;
  for (int32_t i = 0, n = GetMemorySize(table); i < n && id == 0; i++)
    if (SheetIdOf(records[i]) > 0 && sxMatchMasked(&records[i], compare, &m, nullptr, length))
      id = int16_t(SheetIdOf(records[i]));
  UnuseMemory(table);
  UnuseDocument(ref);
  return id;
}

// After a sheet change: the text that uses the sheet is marked for layout and, with a draw mode,
// the whole text repainted.
void RelayOutSheetText(StylerDocument* doc, int16_t paragraphs, int16_t id, int16_t draw_mode) {
  doc->change_ctr++;
  SelectPair range;
  sxSheetRange(doc, paragraphs, id, &range);
  // Also catches a sheet that no run uses, since its range comes back with begin at the text size
  // and end at 0. The change counter has already been raised by then.
  if (range.begin >= range.end) return;
  sxInvalSelect(doc, range.begin, range.end);
  if (draw_mode != 0)
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, draw_mode == kDrawDefault ? int16_t(kDrawBanded) : draw_mode, 1);
}

}  // namespace

StyleInfo* sxFindStyleSheetRec(StylerDocument* doc, int16_t id, int32_t* index) {
  return FindSheet<StyleInfo>(doc, id, index);
}
ParInfo* sxFindParStyleRec(StylerDocument* doc, int16_t id, int32_t* index) { return FindSheet<ParInfo>(doc, id, index); }

// Finds one span from the first matching run to the last, including unrelated text between them:
// matches at 10 to 20 and 40 to 60 give 10 to 60.
void sxSheetRange(StylerDocument* doc, int16_t paragraphs, int16_t id, SelectPair* out) {
  *out = SelectPair{doc->text_size, 0};
  MemoryRef runs = paragraphs ? doc->par_runs.get() : doc->style_runs.get();
  MemoryRef table = paragraphs ? doc->pars.get() : doc->styles.get();
  const int32_t count = GetMemorySize(runs), records = GetMemorySize(table);
  const StyleRun* r = static_cast<const StyleRun*>(UseMemory(runs));
  const uint8_t* base = static_cast<const uint8_t*>(UseMemory(table));
  // Each run ends where the next begins, so the last record serves only as an end and is never
  // tested itself.
  for (int32_t k = 0; k + 1 < count; k++) {
    if (r[k].index >= records) continue;
    const int32_t sheet = paragraphs ? reinterpret_cast<const ParInfo*>(base)[r[k].index].par_sheet_id
                                     : reinterpret_cast<const StyleInfo*>(base)[r[k].index].style_sheet_id;
    const int16_t s = int16_t(sheet);
    if (s != id && s != int16_t(-id)) continue;
    const int32_t begin = r[k].offset, end = r[k + 1].offset;  // copies: run records are packed
    out->begin = std::min(out->begin, begin);
    // The final run may end beyond the text, so its end is cut to the text size.
    out->end = std::max(out->end, std::min(end, doc->text_size));
  }
  UnuseMemory(table);
  UnuseMemory(runs);
}

// An embed run gets a mask made from the sheet's own values. Any other run must derive from a
// sheet that still exists; its mask selects the fields in which it agrees with that sheet. A run
// with size 18 over a sheet with size 12 thus keeps 18 when another sheet is applied.
bool sxSheetRunMask(StylerDocument* doc, const StyleInfo* run_style, const StyleInfo* sheet, StyleInfo* mask) {
  if (run_style->embed_ref) {
    // Only what the new sheet sets to nonzero values.
    std::memset(mask, 0, sizeof *mask);
    std::memcpy(mask->styles, sheet->styles, sizeof mask->styles);
    mask->font_index = sheet->font_index;
    mask->style_sheet_id = sheet->style_sheet_id;
    mask->small_caps_index = sheet->small_caps_index;
    std::memcpy(mask->fg_color, sheet->fg_color, sizeof mask->fg_color);
    std::memcpy(mask->bg_color, sheet->bg_color, sizeof mask->bg_color);
    mask->top_extra = sheet->top_extra;
    mask->bottom_extra = sheet->bottom_extra;
    mask->space_extra = sheet->space_extra;
    mask->char_extra = sheet->char_extra;
    return true;
  }
  // Zero and positive ids mean the run derives from no sheet. The upper limit keeps the narrowing
  // to int16_t below from changing the id.
  if (run_style->style_sheet_id >= 0 || -run_style->style_sheet_id > kMaxSheetId) return false;
  const StyleInfo* current = sxFindStyleSheetRec(doc, int16_t(-run_style->style_sheet_id), nullptr);
  if (!current) return false;
  // The fields the run shares with its current sheet take the new sheet; those it overrides stay.
  StyleInfo now = *current;
  UnuseMemory(doc->styles.get());
  // The run holds the negated id and the sheet the positive one; copying it over keeps that from
  // counting as an override.
  now.style_sheet_id = run_style->style_sheet_id;
  std::memset(mask, 0, sizeof *mask);
  MaskFields(run_style, &now, mask, kStyleMaskBytes, &StyleFieldWidth, true);
  // The id field is selected whatever the comparison found.
  mask->style_sheet_id = -1;
  return true;
}

// ---- character sheets ----

int16_t sxNewStyle(StylerRef ref, const StyleInfo* style, FontInfo* font) {
  // When the ids are used up nothing is added and 0 is returned. With no font given, the font
  // index in style is kept.
  StylerDocument* doc = UseDocument(ref);
  const int16_t id = NextSheetId<StyleInfo>(doc);
  if (id != 0) {
    StyleInfo sheet = *style;
    sheet.style_sheet_id = id;
    sheet.style_flags = kStyleSheetDefinition;
    if (font) sheet.font_index = sxAddFontInfo(doc, font);
    sxAddStyleInfo(doc, nullptr, kReasonNewSheet, &sheet);
    doc->change_ctr++;
  }
  UnuseDocument(ref);
  return id;
}

void sxRemoveStyle(StylerRef ref, int16_t id) { RemoveSheet<StyleInfo>(ref, id); }

int16_t sxNumStyles(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  const int16_t n = CountSheets<StyleInfo>(doc, -1, nullptr);
  UnuseDocument(ref);
  return n;
}

// Copies the sheet out while its table is in use; out stays untouched when the id has no sheet.
int16_t sxGetStyle(StylerRef ref, int16_t id, StyleInfo* out) {
  StylerDocument* doc = UseDocument(ref);
  const StyleInfo* sheet = sxFindStyleSheetRec(doc, id, nullptr);
  if (sheet) {
    *out = *sheet;
    UnuseMemory(doc->styles.get());
  }
  UnuseDocument(ref);
  return sheet ? 1 : 0;
}

// Replaces the sheet's values and updates the records derived from it. If the size goes from 12 to
// 14, a derived record with 12 becomes 14, while one with 18 keeps its 18.
void sxChangeStyle(StylerRef ref, int16_t id, const StyleInfo* style, FontInfo* font, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  int32_t index = 0;
  if (!sxFindStyleSheetRec(doc, id, &index)) {
    UnuseDocument(ref);
    return;
  }
  // Only the index is kept across the font call; the record is fetched again from the table
  // afterwards.
  UnuseMemory(doc->styles.get());
  const int16_t font_index = font ? sxAddFontInfo(doc, font) : int16_t(0);
  MemoryRef styles = doc->styles.get();
  StyleInfo* records = static_cast<StyleInfo*>(UseMemory(styles));
  StyleInfo& sheet = records[index];
  // Must be copied before the overwrite, because the loop below needs the old values to tell
  // inherited fields from overridden ones.
  const StyleInfo old_sheet = sheet;
  std::memcpy(&sheet, style, kStyleCompareBytes);
  // The caller's style may carry another id, so the sheet's own is put back after the copy.
  sheet.style_sheet_id = id;
  if (font) sheet.font_index = font_index;
  FontInfo* sheet_font = sxUseFontRecord(doc, sheet.font_index);
  StyleProc<kStyleInitProc>(&sheet)(doc, &sheet, sheet_font);
  UnuseMemory(doc->fonts.get());
  // Taken after the init procedure, so derived records receive the values it left in the sheet.
  const StyleInfo new_sheet = sheet;
  for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
    StyleInfo& r = records[i];
    // The sheet itself has the positive id and is passed over here, as are embed records.
    if (r.style_sheet_id != -id || r.embed_ref) continue;
    StyleInfo mask;
    std::memset(&mask, 0xFF, sizeof mask);
    MaskFields(&r, &old_sheet, &mask, kStyleMaskBytes, &StyleFieldWidth, false);
    // Keeps the derived record's negative id; merging the sheet's positive one would turn it into
    // a second sheet.
    mask.style_sheet_id = 0;
    if (!sxMergeMasked(&r, &new_sheet, &mask, kStyleMaskBytes)) continue;
    // Metrics and face follow the fields the record now holds.
    FontInfo* f = sxUseFontRecord(doc, r.font_index);
    StyleProc<kStyleInitProc>(&r)(doc, &r, f);
    UnuseMemory(doc->fonts.get());
  }
  UnuseMemory(styles);
  sxForgetStyleIndex(styles);
  RelayOutSheetText(doc, 0, id, draw_mode);
  UnuseDocument(ref);
}

void sxSetStyleSheet(StylerRef ref, const SelectPair* pair, int16_t id, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  const StyleInfo* found = sxFindStyleSheetRec(doc, id, nullptr);
  if (found) {
    // Works on a copy, since the table is released before the runs are changed.
    StyleInfo sheet = *found, mask;
    UnuseMemory(doc->styles.get());
    sxInitStyleMask(&mask, -1);
    const int32_t old = doc->attributes2;
    doc->attributes2 |= kAttr2SheetApplying;
    sxChangeStyleRuns(doc, pair, &sheet, &mask, draw_mode);
    // Restores just this one bit to its earlier state, so other attribute changes made during the
    // call survive.
    doc->attributes2 = (doc->attributes2 & ~kAttr2SheetApplying) | (old & kAttr2SheetApplying);
  }
  UnuseDocument(ref);
}

int16_t sxGetStyleSheet(StylerRef ref, const SelectPair* pair, int16_t* id) {
  StyleInfo info, mask;
  sxGetStyleInfo(ref, pair, 0, &info, &mask);
  // Derived text reports its id negated, so -5 is returned as sheet 5.
  if (id) *id = int16_t(std::abs(int32_t(int16_t(info.style_sheet_id))));
  return mask.style_sheet_id != 0 ? 1 : 0;
}

int16_t sxFindStyleSheet(StylerRef ref, const StyleInfo* compare, const StyleInfo* mask) {
  return FindMatchingSheet<StyleInfo>(ref, compare, mask, kStyleMaskBytes);
}

int16_t sxGetIndStyleSheet(StylerRef ref, int16_t index, StyleInfo* out) {
  // A negative index has to stop here, because CountSheets takes it as a request for the number of
  // sheets.
  if (index < 0) return 0;
  StylerDocument* doc = UseDocument(ref);
  const int16_t id = CountSheets<StyleInfo>(doc, index, out);
  UnuseDocument(ref);
  return id;
}

// ---- paragraph sheets ----

int16_t sxNewParStyle(StylerRef ref, const ParInfo* par) {
  StylerDocument* doc = UseDocument(ref);
  const int16_t id = NextSheetId<ParInfo>(doc);
  if (id != 0) {
    ParInfo sheet = *par;
    sheet.par_sheet_id = id;
    sheet.par_record_flags = kParSheetDefinition;
    sxAddParInfo(doc, nullptr, kReasonNewSheet, &sheet);
    doc->change_ctr++;
  }
  UnuseDocument(ref);
  return id;
}

void sxRemoveParStyle(StylerRef ref, int16_t id) { RemoveSheet<ParInfo>(ref, id); }

int16_t sxNumParStyles(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  const int16_t n = CountSheets<ParInfo>(doc, -1, nullptr);
  UnuseDocument(ref);
  return n;
}

int16_t sxGetParStyle(StylerRef ref, int16_t id, ParInfo* out) {
  StylerDocument* doc = UseDocument(ref);
  const ParInfo* sheet = sxFindParStyleRec(doc, id, nullptr);
  if (sheet) {
    *out = *sheet;
    UnuseMemory(doc->pars.get());
  }
  UnuseDocument(ref);
  return sheet ? 1 : 0;
}

// Works like sxChangeStyle, but without a font or an init procedure: fields equal to the old sheet
// follow the new one, overridden ones stay.
void sxChangeParStyle(StylerRef ref, int16_t id, const ParInfo* par, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  ParInfo* sheet = sxFindParStyleRec(doc, id, nullptr);
  if (!sheet) {
    UnuseDocument(ref);
    return;
  }
  MemoryRef pars = doc->pars.get();
  // The lookup's use of the table is still held, so the sheet pointer stays good through these
  // copies.
  const ParInfo old_sheet = *sheet;
  std::memcpy(sheet, par, kParCompareBytes);
  sheet->par_sheet_id = id;
  const ParInfo new_sheet = *sheet;
  ParInfo* records = static_cast<ParInfo*>(UseMemory(pars));
  for (int32_t i = 0, n = GetMemorySize(pars); i < n; i++) {
    ParInfo& r = records[i];
    if (r.par_sheet_id != -id) continue;
    ParInfo mask;
    std::memset(&mask, 0xFF, sizeof mask);
    MaskFields(&r, &old_sheet, &mask, kParMaskBytes, &ParFieldWidth, false);
    // Derived paragraphs keep their negated id.
    mask.par_sheet_id = 0;
    sxMergeMasked(&r, &new_sheet, &mask, kParMaskBytes);
  }
  // Two releases for two uses: one from the lookup, one from the UseMemory before the loop.
  UnuseMemory(pars);
  UnuseMemory(pars);
  sxForgetParIndex(pars);
  RelayOutSheetText(doc, 1, id, draw_mode);
  UnuseDocument(ref);
}

void sxSetParStyleSheet(StylerRef ref, const SelectPair* pair, int16_t id, int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  const ParInfo* found = sxFindParStyleRec(doc, id, nullptr);
  ParInfo sheet{};
  if (found) {
    sheet = *found;
    UnuseMemory(doc->pars.get());
  }
  UnuseDocument(ref);
  // The table is already released, so found serves only as a null test; the values come from the
  // copy.
  if (!found) return;
  ParInfo mask;
  sxInitParMask(&mask, -1);
  sxSetParInfo(ref, pair, &sheet, &mask, draw_mode);
}

int16_t sxGetParStyleSheet(StylerRef ref, const SelectPair* pair, int16_t* id) {
  ParInfo info, mask;
  sxGetParInfo(ref, pair, 0, &info, &mask);
  if (id) *id = int16_t(std::abs(int32_t(int16_t(info.par_sheet_id))));
  return mask.par_sheet_id != 0 ? 1 : 0;
}

int16_t sxFindParStyleSheet(StylerRef ref, const ParInfo* compare, const ParInfo* mask) {
  return FindMatchingSheet<ParInfo>(ref, compare, mask, kParMaskBytes);
}

int16_t sxGetIndParStyleSheet(StylerRef ref, int16_t index, ParInfo* out) {
  // As with character sheets, -1 would return a count in place of an id.
  if (index < 0) return 0;
  StylerDocument* doc = UseDocument(ref);
  const int16_t id = CountSheets<ParInfo>(doc, index, out);
  UnuseDocument(ref);
  return id;
}

}  // namespace textengine
