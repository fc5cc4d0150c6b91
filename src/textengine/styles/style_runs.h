// The style and paragraph run tables: finding a run (binary search), shifting runs with the text, the
// change engine that applies a change to the runs of a range, the clean-up that merges runs and purges
// unused records, keeping the indexes of a deleted range's end, the list of selected ranges, and the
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
constexpr int32_t kAttrKeepParAtTextEnd = kAttrTextEndsWithBreak;

// Run tables: records grow by this many, are purged at this priority, and end in a terminator this far
// past the text.
constexpr int16_t kRunTableExtend = 4;
constexpr int16_t kRunTablePurgePriority = 160;
constexpr int32_t kRunTerminatorPad = 2;

// The character classes of a trailing blank, and the query that asks for them.
constexpr int32_t kBlankQuery = 0x3041;
constexpr int32_t kBlankClass = 0x0001;
constexpr int32_t kBlankNotClass = 0x0040;

// The change engine's context: the document, the new values and mask, the count of changed runs and the
// union of the changed ranges, and whether paragraph runs are changed. `extra` is the caller's.
struct RunChange {
  StylerDocument* doc;
  const void* info;
  const void* mask;
  int32_t changed;
  int32_t union_begin;  // -1 = none yet
  int32_t union_end;
  int16_t pars;
  void* extra;
  int16_t tidied;  // the runs were cleaned up with the change (sxApplyToRunsAndTidy)
};
void sxInitRunChange(RunChange* change, StylerDocument* doc, const void* info, const void* mask, int16_t pars);
// The record index the text of run should have after the change.
typedef uint16_t RunChangeFunction(RunChange* change, const StyleRun* run);
// Applies the change to the runs of [begin, end) (runs split at both ends, uses moved).
void sxApplyToRuns(MemoryRef runs, RunChange* change, RunChangeFunction* function, int32_t begin, int32_t end);
// sxApplyToRuns for a change of one range, with the clean-up sxFinishRunChange would make after it done
// at once (the runs after the range move once).
void sxApplyToRunsAndTidy(MemoryRef runs, RunChange* change, RunChangeFunction* function, int32_t begin, int32_t end);
// Disposes list, cleans up, and when anything changed marks, counts and repaints.
void sxFinishRunChange(StylerDocument* doc, RunChange* change, MemoryRef list, int16_t invalidate, int16_t draw_mode);
// function(context, run, i) for each run from the one holding begin while its offset is below end.
typedef void RunVisitFunction(void* context, StyleRun* run, int32_t i);
void sxForEachRun(MemoryRef runs, void* context, RunVisitFunction* function, int32_t begin, int32_t end);

// The run holding offset (run 0 for offset 0, else the last run whose offset is not greater), with its
// index through index; the table is left in use for the caller.
StyleRun* sxFindRun(MemoryRef runs, int32_t offset, int32_t* index);
StyleRun* sxFindStyleRun(StylerDocument* doc, int32_t offset, int32_t* index);
StyleRun* sxFindParRun(StylerDocument* doc, int32_t offset, int32_t* index);
// The record in force at offset, its table left in use for the caller.
StyleInfo* sxStyleAtOffset(StylerDocument* doc, int32_t offset);
ParInfo* sxParAtOffset(StylerDocument* doc, int32_t offset);
// Moves the runs after p (from p when move_at_p) by n, never below 0; for a deletion (n < 0) a run
// inside the deleted text [p, p - n) lands on p.
void sxShiftRuns(MemoryRef runs, int32_t p, int32_t n, int16_t move_at_p);
// Gives [begin, end) style index `index`: splits the runs at both ends, sets the index, keeps the use
// counts and merges equal neighbours. Needs room for two more runs (see sxStyleRunRoomNeeded).
void sxChangeStyleRuns(StylerDocument* doc, int32_t begin, int32_t end, uint16_t index);
constexpr int32_t kStyleRunRoomNeeded = 2;
// The clean-up: drops empty, equal-neighbour and past-the-text runs (releasing their uses), sets the
// terminator, and purges records no run uses (unless attributes2 has 0x1000), renumbering the indexes
// above them; in the style runs, the paragraph runs or both.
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
// The whole paragraphs around pair (ordered and inside the text first), through hooks slot 22: the range
// sxSelectionRanges gives for one pair with whole_pars set.
SelectPair sxWholeParRange(StylerDocument* doc, SelectPair pair);

// With an insertion point, the insertion style becomes the style at the caret, then is checked.
void sxSyncInsertionStyle(StylerDocument* doc);
// The insertion style's insert-check procedure may change it (the changed style is found or added).
void sxCheckInsertionStyle(StylerDocument* doc);
// The index of a style record equal to style, added (with no use) when there is none (sxAddStyleInfo).
uint16_t sxFindOrAddStyle(StylerDocument* doc, const StyleInfo* style, int16_t reason);
// The given style (or the insertion style) with the given font becomes the insertion style.
void sxSetInsertionStyles(StylerRef ref, const StyleInfo* style, const FontInfo* font);

// The paragraph around offset: first just after the nearest counting paragraph break before offset (or
// 0), last just after the first counting break at or after it (or the text size). A break counts when
// its style is neither hidden nor of class 0x100. The standard procedure of hook slot 22: TRUE when the
// paragraph begins at offset; with neither first nor last, TRUE when the caret is at 0 or just after a
// counting break.
int16_t sxStandardParBoundaryProc(StylerDocument* doc, int32_t offset, int32_t* first, int32_t* last);
// The byte at offset (0 past the text).
uint8_t sxTextByteAt(StylerDocument* doc, int32_t offset);

}  // namespace textengine
