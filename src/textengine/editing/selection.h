// The selection model: the document's list of select points (an insertion point, or ranges of an
// anchor and an active end), set and read by offsets, widened to words, paragraphs, lines, control
// words or style classes, moved by characters, tidied when mouse tracking ends, and the unit a click
// lies in. The flags and modifiers are declared with SelectPoint; marking points stale lives with the
// invalidation code and locating a point with the containers.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// begin..end becomes the selection (with ADD_SELECTION a further range); offsets are clamped, -1 is the
// selection start. The widening modifiers widen each end (the first of 0x02, 0x04, 0x08, 0x80, 0x40),
// except an end given as -1 with EXTEND_SELECTION. An insertion point takes the style at the caret as
// the insertion style.
void sxSetSelectionOf(StylerDocument* doc, int32_t begin, int32_t end, int16_t modifiers);
// The clamped offset becomes the insertion point; returns 0.
int16_t sxCollapseSelection(StylerDocument* doc, int32_t offset);
// Moves the active end by amount characters: the selection becomes the ordered pair of the moved end
// and the anchor.
void sxExtendSelectionOf(StylerDocument* doc, int32_t amount, int16_t modifiers);
// The lowest and highest offsets of the selection points.
void sxSelectionBounds(StylerDocument* doc, int32_t* begin, int32_t* end);
// True when a range of at least one character is selected.
bool sxHasSelectedRange(StylerDocument* doc);
// Clears SELECT_LINE_END on the first point.
void sxClearLineEnd(StylerDocument* doc);

// Moves a point off hidden text (under kAttrHideHidden) and off the inside of a multibyte character;
// TRUE when it moved (the caller locates it again).
int16_t sxAdjustSelectPoint(StylerDocument* doc, SelectPoint* point);
// The word, paragraph, line, style class or control word around offset, as mouse tracking widens by
// units; offset itself for no unit or several.
void sxUnitBounds(StylerDocument* doc, int16_t modifiers, int32_t offset, int32_t* begin, int32_t* end,
                  int16_t prefer_left);
// 0 when the ranges need no tidying; else the number of records (2, or 1 for the only range) to delete
// at *index, where two neighbouring points share an offset; num_selections is already lowered.
int16_t sxTidySelection(StylerDocument* doc, int16_t* index);
// TRUE when a selection point in use is stale.
int16_t sxSelectionStale(StylerDocument* doc);
// The last range's first point (the insertion point without ranges), the list left in use.
SelectPoint* sxLastSelectPair(StylerDocument* doc);

// The calls of the object code.
void sxSetSelection(StylerRef ref, int32_t begin, int32_t end, int16_t modifiers, int16_t draw_mode);
void sxGetSelection(StylerRef ref, int32_t* begin, int32_t* end);
int16_t sxNumSelections(StylerRef ref);
void sxExtendSelection(StylerRef ref, int32_t amount, int16_t modifiers, int16_t draw_mode);

}  // namespace textengine
