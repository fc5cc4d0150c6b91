// The style and paragraph run tables in their first form: finding a run, shifting runs with the text,
// setting one style index over a range (the splice behind sxChangeStyleRuns), the clean-up that drops
// redundant runs, keeping the indexes of a deleted range's end, the list of selected ranges, and the
// insertion style (the style typing uses).
//
// A run table holds runs in ascending offset order; run 0 begins at 0 and the last run is a terminator
// past the text (text size + 2) repeating the last real run's index. Each record's use_count counts the
// runs that name it, the terminator included.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Document attributes read here.
constexpr int32_t kAttrTextEndsWithBreak = 0x01000000;
constexpr int32_t kAttr2KeepUnusedStyles = 0x00001000;

// Style class bits (StyleInfo::class_bits).
constexpr uint32_t kClassBreakNotCounted = 0x00000100;

// The run holding offset (run 0 for offset 0, else the last run whose offset is not greater), with its
// index through index; the table is left in use for the caller.
StyleRun* sxFindRun(MemoryRef runs, int32_t offset, int32_t* index);
// Moves the runs after p (from p when move_at_p) by n, never below 0; for a deletion (n < 0) a run
// inside the deleted text [p, p - n) lands on p.
void sxShiftRuns(MemoryRef runs, int32_t p, int32_t n, int16_t move_at_p);
// Gives [begin, end) style index `index`: splits the runs at both ends, sets the index, keeps the use
// counts and merges equal neighbours. Needs room for two more runs (see sxStyleRunRoomNeeded).
void sxChangeStyleRuns(StylerDocument* doc, int32_t begin, int32_t end, uint16_t index);
constexpr int32_t kStyleRunRoomNeeded = 2;
// The clean-up: drops empty, equal-neighbour and past-the-text runs (releasing their uses) and sets the
// terminator, in the style runs, the paragraph runs or both.
void sxNormalizeRuns(StylerDocument* doc, int16_t styles, int16_t pars);
// The style and paragraph indexes in force at offset; with keep, each record gains a use.
void sxRunIndexesAt(StylerDocument* doc, int32_t offset, uint16_t* style, uint16_t* par, int16_t keep);
// After a deletion at c: the text at c takes the kept indexes (each holding one use, given to a new run
// or released). Needs room for one more run in each table.
void sxSetRunIndexesAt(StylerDocument* doc, uint16_t style, uint16_t par, int32_t c);
// The style index of the run holding offset.
uint16_t sxStyleIndexAt(StylerDocument* doc, int32_t offset);

// The selected ranges, or the given pair, as a new list of SelectPairs: each pair ordered and clamped to
// the text, the list sorted and overlapping or touching pairs merged, empty pairs dropped (with
// whole_pars, widened to whole paragraphs, an insertion point giving its paragraph). Nil when no range
// remains. The caller disposes the list.
MemoryRef sxSelectionRanges(StylerDocument* doc, const SelectPair* pair, int16_t whole_pars, int16_t trim_blanks);

// With an insertion point, the insertion style becomes the style at the caret, then is checked.
void sxSyncInsertionStyle(StylerDocument* doc);
// The insertion style's insert-check procedure may change it (the changed style is found or added).
void sxCheckInsertionStyle(StylerDocument* doc);
// The index of a style record equal to style, added (with no use) when there is none.
uint16_t sxFindOrAddStyle(StylerDocument* doc, const StyleInfo* style, int16_t reason);

// The paragraph around offset: first just after the nearest counting paragraph break before offset (or
// 0), last just after the first counting break at or after it (or the text size). A break counts when
// its style is neither hidden nor of class 0x100. The standard procedure of hook slot 22.
void sxStandardParBoundaryProc(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last);
// The byte at offset (0 past the text).
uint8_t sxTextByteAt(StylerDocument* doc, int32_t offset);

}  // namespace textengine
