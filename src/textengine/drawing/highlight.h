// Highlighting: the shape that shows a selected range (partial first and last lines, whole lines and the
// container area between them, runs of either direction, column ranges), the document's cached highlight
// shape with the text of never-highlighted styles left out, and the bounding rectangle of a range.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"
#include "textengine/layout/shapes.h"

namespace textengine {

// Text blocks whose pieces are highlighted one by one (no run logic).
constexpr uint16_t TB_PIECES_APART = 0x1000;
// info_flags: highlight fills reach the visible area's edges instead of the container's.
constexpr int32_t kInfoHiliteToVisEdges = 0x0080;

// Hook slot 6: result := the highlight of every pair (pairs holds 2 * num_pairs points).
Shape sxStandardHiliteShapeProc(StylerDocument* doc, SelectPoint* pairs, int16_t num_pairs, Shape result);
// The highlight of the pairs through slot 6, minus the text of styles that are never highlighted; empty
// for no pairs.
void sxSelectionHiliteShape(StylerDocument* doc, SelectPoint* pairs, int16_t num_pairs, Shape result);
// Brings the document's current highlight shape up to date (emptied for an insertion point).
void sxUpdateHiliteShape(StylerDocument* doc);
// Adds the highlight of one range.
void sxHiliteRange(StylerDocument* doc, Shape result, SelectPoint* pair);
// Adds the rectangles of one visual line: from begin (or the line's leading edge) to end (or the trailing
// edge, with the fill to the container). end_offset is the range's end.
void sxAddLineHilite(StylerDocument* doc, Textblock* block, Shape result, SelectPoint* begin, SelectPoint* end,
                     int32_t top, const Rectangle* container, int32_t end_offset);
// The rectangle of container n (from 0) of the page shape's parts, moved to its page repetition.
void sxRepeatedPartRect(StylerDocument* doc, Shape parts, int16_t n, Rectangle* out);
// Sets point_h of both points of a column range.
void sxColumnEdges(StylerDocument* doc, SelectPoint* pair);
// The union of the line rectangles of a range (NULL: the selection); returns the first line's baseline.
int16_t sxTextRect(StylerRef ref, const int32_t* range, int16_t want_scroll, int16_t want_scaled, Rectangle* out);
int16_t sxTextRectOf(StylerDocument* doc, const int32_t* range, int16_t want_scroll, int16_t want_scaled,
                     Rectangle* out);
// Adds one range to out; *baseline takes the first line's baseline when still 0.
void sxRangeRect(StylerDocument* doc, const int32_t* range, Rectangle* out, int16_t* baseline);

}  // namespace textengine
