// The style walker, a cursor through the text that points at the style, paragraph and font in force:
// the calls of the object code (sxPrepareStyleWalk ... sxSetWalkStyle), and the engine's own first form
// used by layout and drawing: set at a document offset over the document's style run table,
// it gives the run holding the offset, that run's style (cur_style, with a working copy in work_style)
// and font (cur_font), and steps into the next run. Paragraphs are not walked yet: UseParagraphAt
// finds the paragraph of an offset from the paragraph runs.
//
// While set, the walker keeps the run, style and font tables in use; sxEndStyleWalk lets them go.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// With a walker: sets it at offset (locking the style, font and run tables, and with include_pars the
// paragraph ones); with NULL: ends the walk, unlocking what the preparation locked.
void sxPrepareStyleWalk(StylerDocument* doc, int32_t offset, StyleWalk* walk, int16_t include_pars);
// Moves by amount, kept within [0, text size] (never onto the terminator); true when a run changed.
int16_t sxWalkStyle(StyleWalk* walk, int32_t amount);
// To the next run's start; false when the next run lies past the text.
int16_t sxWalkNextStyle(StyleWalk* walk);
// To the last offset of the previous run; false at the first run.
int16_t sxWalkPreviousStyle(StyleWalk* walk);
// To offset; false when the walker is there already.
int16_t sxSetWalkStyle(StyleWalk* walk, int32_t offset);

void sxSetStyleWalk(StylerDocument* doc, StyleWalk* walk, int32_t offset);
// Moves into the run after the current one, at its first offset; false (the walker unchanged) at the
// table's last run.
bool sxNextStyleRun(StylerDocument* doc, StyleWalk* walk);
void sxEndStyleWalk(StylerDocument* doc, StyleWalk* walk);

// The offset where the walker's current run begins.
inline int32_t WalkRunStart(const StyleWalk* walk) { return walk->cur_style_run ? walk->cur_style_run->offset : 0; }
// Where the walker's current run ends: the next run's offset, or past the text at the last run.
int32_t WalkRunEnd(const StyleWalk* walk);
// Puts a set walker into the run holding offset (forward by runs, backward by setting it again) and
// at offset.
void MoveStyleWalk(StylerDocument* doc, StyleWalk* walk, int32_t offset);
// The style of the run holding offset, read through a set walker's run table without moving it, and
// that run's bounds.
const StyleInfo* WalkStyleAt(const StyleWalk* walk, int32_t offset, int32_t* run_begin, int32_t* run_end);

// The paragraph record of offset, with the paragraph table in use: the caller unuses doc->pars.
ParInfo* UseParagraphAt(StylerDocument* doc, int32_t offset);

}  // namespace textengine
