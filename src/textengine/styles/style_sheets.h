// Style sheets: a character sheet is a style record with a positive style_sheet_id, a paragraph sheet a
// paragraph record with a positive par_sheet_id; records made from a sheet carry its id negated. The
// calls that make, remove, change, apply, query and find sheets of both kinds, and the mask by which a
// run's style takes a sheet while it is applied.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The highest id a sheet may have: when it is taken, no further sheet of that kind is made.
constexpr int32_t kMaxSheetId = 0x7FFF;

// The sheet record of id and its index through index, its table left in use for the caller; NULL
// (nothing in use) when there is none or id is 0.
StyleInfo* sxFindStyleSheetRec(StylerDocument* doc, int16_t id, int32_t* index);
ParInfo* sxFindParStyleRec(StylerDocument* doc, int16_t id, int32_t* index);
// The text covered by runs whose record has id or -id; begin not below end when none.
void sxSheetRange(StylerDocument* doc, int16_t paragraphs, int16_t id, SelectPair* out);
// The mask by which the style of a run takes the sheet being applied (see sxSetStyleSheet): built into
// mask; false when the caller's mask applies unchanged.
bool sxSheetRunMask(StylerDocument* doc, const StyleInfo* run_style, const StyleInfo* sheet, StyleInfo* mask);

int16_t sxNewStyle(StylerRef ref, const StyleInfo* style, FontInfo* font);
void sxRemoveStyle(StylerRef ref, int16_t id);
int16_t sxNumStyles(StylerRef ref);
int16_t sxGetStyle(StylerRef ref, int16_t id, StyleInfo* out);
void sxChangeStyle(StylerRef ref, int16_t id, const StyleInfo* style, FontInfo* font, int16_t draw_mode);
void sxSetStyleSheet(StylerRef ref, const SelectPair* pair, int16_t id, int16_t draw_mode);
int16_t sxGetStyleSheet(StylerRef ref, const SelectPair* pair, int16_t* id);
int16_t sxFindStyleSheet(StylerRef ref, const StyleInfo* compare, const StyleInfo* mask);
int16_t sxGetIndStyleSheet(StylerRef ref, int16_t index, StyleInfo* out);

int16_t sxNewParStyle(StylerRef ref, const ParInfo* par);
void sxRemoveParStyle(StylerRef ref, int16_t id);
int16_t sxNumParStyles(StylerRef ref);
int16_t sxGetParStyle(StylerRef ref, int16_t id, ParInfo* out);
void sxChangeParStyle(StylerRef ref, int16_t id, const ParInfo* par, int16_t draw_mode);
void sxSetParStyleSheet(StylerRef ref, const SelectPair* pair, int16_t id, int16_t draw_mode);
int16_t sxGetParStyleSheet(StylerRef ref, const SelectPair* pair, int16_t* id);
int16_t sxFindParStyleSheet(StylerRef ref, const ParInfo* compare, const ParInfo* mask);
int16_t sxGetIndParStyleSheet(StylerRef ref, int16_t index, ParInfo* out);

}  // namespace textengine
