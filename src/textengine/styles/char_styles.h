// Character styles and fonts: the masks the get and set calls use, finding or adding style and font
// records (records are shared: equal records are one record), changing the styles of a selection through
// the run change engine, and the calls that read and change styles, fonts, class bits and style procs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The layouts the object code reads, field by field.
static_assert(offsetof(StyleInfo, font_index) == 0 && offsetof(StyleInfo, styles) == 2 &&
              offsetof(StyleInfo, descent) == 72 && offsetof(StyleInfo, leading) == 74 &&
              offsetof(StyleInfo, bottom_extra) == 142 && offsetof(StyleInfo, user_data2) == 158 &&
              offsetof(StyleInfo, embed_stored_174) == 174 && offsetof(StyleInfo, stored_206) == 206);
static_assert(offsetof(FontInfo, name) == 0 && offsetof(FontInfo, alt_name) == 64 &&
              offsetof(FontInfo, alt_family_id) == 134 && offsetof(FontInfo, stored_148) == 148);
static_assert(offsetof(StyleWalk, offset) == 0 && offsetof(StyleWalk, cur_style) == 4 &&
              offsetof(StyleWalk, cur_par) == 8 && offsetof(StyleWalk, cur_font) == 12 &&
              offsetof(StyleWalk, next_style_run) == 16 && offsetof(StyleWalk, next_par_run) == 20 &&
              offsetof(StyleWalk, cur_style_run) == 24 && offsetof(StyleWalk, cur_par_run) == 28 &&
              offsetof(StyleWalk, style_base) == 32 && offsetof(StyleWalk, par_base) == 36 &&
              offsetof(StyleWalk, cur_font_index) == 44 && offsetof(StyleWalk, text_size) == 48);
static_assert(offsetof(StyleRun, offset) == 0 && offsetof(StyleRun, index) == 4);
static_assert(offsetof(SelectPair, begin) == 0 && offsetof(SelectPair, end) == 4);
static_assert(sizeof(StyleProcs) == 15 * 4);

// Compared and masked lengths.
constexpr int32_t kStyleMaskBytes = int32_t(kStyleCompareBytes);  // 270
constexpr int32_t kFontMaskBytes = int32_t(sizeof(FontInfo));      // 184
constexpr int32_t kFontNameBytes = 64;
// The word layout of the mask rules: StyleInfo 0-101 in 16-bit words, 102-209 and 210-269 in 32-bit
// words; FontInfo names whole, 128-139 in 16-bit words, 140-183 in 32-bit words.
constexpr int32_t kStyleShortWordsEnd = 102;
constexpr int32_t kFontShortWordsBegin = 128;
constexpr int32_t kFontShortWordsEnd = 140;

// StyleInfo::style_flags
constexpr uint32_t kStyleSheetDefinition = 0x0002;
// Small caps: a slot value of -1 means this percent of the point size.
constexpr int32_t kSmallCapsDefaultPercent = 75;
constexpr int32_t kDefaultPointSize = 12;

// FontInfo::font_flags beside those of records.h
constexpr uint16_t kFontSavedAside = 0x0100;

// Reasons passed to the duplicate, dispose and notification procs (11, document disposal, and 14, new
// document, are in document.h).
enum StyleReason : int16_t {
  kReasonFormatUndo = 1,
  kReasonTypingUndo = 2,
  kReasonUndoReinsert = 3,
  kReasonFormatUndoDropped = 4,
  kReasonCopy = 5,
  kReasonPaste = 6,
  kReasonInsertionStyle = 7,
  kReasonNewSheet = 8,
  kReasonStyleChange = 9,
  kReasonPurge = 10,
  kReasonDisposeUndo = 12,
  kReasonTextDeletion = 13,
};

// Document attributes and second-flag-word bits read here.
constexpr int32_t kAttrStylesChanged = 0x00000400;
constexpr int32_t kAttr2SheetApplying = 0x00000100;

// ---- masks ----
void sxInitStyleMask(StyleInfo* mask, int16_t filler);
void sxInitFontMask(FontInfo* mask, int16_t filler);
// Word by word over length / 2 16-bit words (see the Part's rule); match NULL asks "any masked word set".
int16_t sxMatchMasked(const void* record, const void* match, const void* mask, const void* and_mask, int32_t length);
// Copies the source's words whose mask word is nonzero; true when a copied word differed.
int16_t sxMergeMasked(void* target, const void* source, const void* mask, int32_t length);

// ---- sharing ----
// Finds the record equal in its first 270 bytes or appends it (style is completed in place first: procs,
// init proc, sheet id); the small-caps variant is added with a new record. The record's index.
int16_t sxAddStyleInfo(StylerDocument* doc, StylerDocument* source, int16_t reason, StyleInfo* style);
// Finds the same font (both names) or appends it; -1 for a record with no name at all.
int16_t sxAddFontInfo(StylerDocument* doc, FontInfo* font);
// Adds delta to the use count of the style's small-caps variant, when it has small caps.
void sxAdjustStyleUse(StylerDocument* doc, const StyleInfo* style, int32_t delta);
// Drops the find-or-add index of a style table whose records were changed in place.
void sxForgetStyleIndex(MemoryRef styles);
// The font record of a font index (-1 and indexes past the table: record 0).
FontInfo* sxUseFontRecord(StylerDocument* doc, int32_t font_index);

// ---- changing ----
void sxChangeStyleRuns(StylerDocument* doc, const SelectPair* pair, StyleInfo* info, StyleInfo* mask, int16_t draw_mode);
// Lays the style sheet named by the style's sheet_overlay slot over a copy of it.
void sxOverlayStyleSheet(StylerDocument* doc, const StyleInfo* style, StyleInfo* out, FontInfo* out_font);

// ---- the calls ----
int32_t sxGetStyleInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, StyleInfo* info, StyleInfo* mask);
void sxSetStyleInfo(StylerRef ref, const SelectPair* pair, StyleInfo* info, StyleInfo* mask, int16_t draw_mode);
void sxGetStyleInfoRec(StylerRef ref, int16_t index, StyleInfo* out);
int16_t sxFindStyleInfo(StylerRef ref, int32_t* begin, int32_t* end, StyleInfo* match, StyleInfo* mask,
                        StyleInfo* and_mask);
void sxSetStyleClassInfo(StylerRef ref, const SelectPair* pair, int32_t keep_bits, int32_t add_bits,
                         int16_t draw_mode);
int32_t sxGetStyleClassInfo(StylerRef ref, int32_t offset, SelectPair* range);
void sxSetStyleProcs(StylerRef ref, const StyleProcs* procs, StyleInfo* match, StyleInfo* mask, StyleInfo* and_mask,
                     int32_t refcon_a, int32_t refcon_b, int16_t invalidate, int16_t draw_mode);
int32_t sxGetFontInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, FontInfo* info, FontInfo* mask);
void sxSetFontInfo(StylerRef ref, const SelectPair* pair, FontInfo* info, FontInfo* mask, int16_t draw_mode);
MemoryRef sxGetFontTable(StylerRef ref);
void sxGetFontInfoRec(StylerRef ref, int16_t index, FontInfo* out);
int16_t sxCrossFont(StylerRef source, StylerRef target, int16_t index);

}  // namespace textengine
