// The selection by offsets, in its first form: setting it, collapsing it to an insertion point and
// moving its active end, without widening to units and without drawing the highlight (an insertion
// point's caret is hidden and drawn again when drawing is asked).
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Selection modifiers.
constexpr int16_t kExtendSelection = 0x01;
constexpr int16_t kAddSelection = 0x20;

constexpr uint16_t SELECT_LINE_END = 0x0002;

// begin..end becomes the selection (with kAddSelection a further range); offsets are clamped, -1 is the
// selection start. An insertion point takes the style at the caret as the insertion style.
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

// The calls of the object code.
void sxSetSelection(StylerRef ref, int32_t begin, int32_t end, int16_t modifiers, int16_t draw_mode);
void sxGetSelection(StylerRef ref, int32_t* begin, int32_t* end);
int16_t sxNumSelections(StylerRef ref);
void sxExtendSelection(StylerRef ref, int32_t amount, int16_t modifiers, int16_t draw_mode);

}  // namespace textengine
