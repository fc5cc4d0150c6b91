// The questions the object code asks about its text: the offset under a point, where a character is
// drawn, the type and bytes of a character, the next character of a kind, how far the laid-out text
// reaches, and which ranges are selected or highlighted. Each call takes the StylerRef first, holds the
// document locked for the call and clamps its offsets; only sxSetSelectionList changes anything.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

int32_t sxPtToChar(StylerRef ref, LongPoint* point, LongPoint* offset_extra);
// range_out: the style run holding the offset and where the next begins (at most the text size).
int32_t sxPtToStyleInfo(StylerRef ref, LongPoint* point, int16_t point_flags, StyleInfo* style_out, int32_t* range_out);
// The rectangle of the character at offset in its line (zero wide at the text end); the line's baseline.
int16_t sxCharacterRect(StylerRef ref, int32_t offset, int16_t want_scroll, int16_t want_scaled, Rectangle* out);
void sxMaxTextBounds(StylerRef ref, Rectangle* out, int16_t paginate);
int32_t sxCharType(StylerRef ref, int32_t offset, int32_t mask);
// The bytes of the character at offset, at most one character: char_bytes + 1 bytes for a style of
// fixed-width characters, 2 for Script Manager text, else 1. out may be nil.
int16_t sxCharByte(StylerRef ref, int32_t offset, uint8_t* out);
int32_t sxFindCharType(StylerRef ref, int32_t char_type, int32_t* offset, uint8_t* char_out);
// A new list of SelectPairs of the selected ranges (nil for an insertion point); the caller disposes it.
MemoryRef sxGetSelectionList(StylerRef ref, int16_t whole_paragraphs);
// The pairs of list (8-byte records), moved by offset_extra, ordered, clamped to the text, sorted and
// merged (empty pairs dropped), become the selection.
void sxSetSelectionList(StylerRef ref, MemoryRef list, int32_t offset_extra, int16_t show_hilite);
// The highlight of range, of a list of pairs, or of the selection, in window coordinates without the
// scroll; TRUE when it is not empty.
int16_t sxGetHiliteRgn(StylerRef ref, const int32_t* range, MemoryRef select_list, Shape result);

}  // namespace textengine
