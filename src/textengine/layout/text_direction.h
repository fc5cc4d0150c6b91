// Line pieces and text direction. A visual line is the line records (pieces) from one with LINE_START
// to one with LINE_END; a run is a maximal sequence of consecutive pieces of one line with the same
// LINE_RIGHT_TO_LEFT bit. Line building puts right-to-left runs in display order and mirrors the lines
// of right-to-left paragraphs inside their wrap rectangle; selection, hit testing and highlighting use
// the run extents and the two carets of a point where the direction changes.
//
// A paragraph's direction is the short at +2 of its ParInfo (`stored_2`): 0 follows the system
// direction, a negative value runs right to left, a positive one left to right.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The number of pieces, from piece on, that share its direction: forwards up to the line's last piece,
// or backwards down to its first; at most limit (0 = no limit).
int16_t sxRunLength(const LineStart* piece, int16_t limit, int16_t backwards);
// True when a piece from piece up to the line's last (at most limit pieces, 0 = the rest of the line)
// runs right to left.
int16_t sxLineHasRightToLeft(const LineStart* piece, int16_t limit);
// With a count, the smaller left and the larger right of the first and the count-th piece; with 0, the
// left and right of the union of the pieces up to the line's last. Either out may be NULL.
void sxRunExtent(const LineStart* piece, int16_t count, int32_t* left, int32_t* right);
// Swaps left and right when left > right; true when the width is then positive.
int16_t sxOrderRect(Rectangle* rect);
// Lays the pieces of every right-to-left run of more than one piece among [pieces, pieces + count) out
// in reverse order inside the run's own extent.
void sxReverseRightToLeftRuns(LineStart* pieces, int16_t count, const ParInfo* par);
// Moves every run among [pieces, pieces + count) by its mirror shift inside wrap.
void sxMirrorRuns(const Rectangle* wrap, LineStart* pieces, int16_t count);
// The horizontal shift that mirrors the run holding piece (from the run's start) inside wrap.
int32_t sxMirrorShift(const Rectangle* wrap, const LineStart* piece);
// -1 (right to left) or 1: the paragraph's own direction, else the system's.
int16_t sxParagraphDirection(StylerGlobals* globals, const ParInfo* par);
// Before painting: true when the system direction changed since the last check; the document then takes
// it, every block is marked TB_REMIRROR, every selection point stale and the caret memory reset.
int16_t sxCheckSystemDirection(StylerDocument* doc);
// Sets the two carets of a point located in its line record (line_index and caret_h set): they differ
// only where the text direction changes at the point's offset.
void sxDirectionCarets(StylerDocument* doc, Textblock* block, SelectPoint* point);

}  // namespace textengine
