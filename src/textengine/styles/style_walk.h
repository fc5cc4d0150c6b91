// The style walker in its first form: set at a document offset over the document's style run table,
// it gives the run holding the offset, that run's style (cur_style, with a working copy in work_style)
// and font (cur_font), and steps into the next run. Paragraphs are not walked yet.
//
// While set, the walker keeps the run, style and font tables in use; sxEndStyleWalk lets them go.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

void sxSetStyleWalk(StylerDocument* doc, StyleWalk* walk, int32_t offset);
// Moves into the run after the current one, at its first offset; false (the walker unchanged) at the
// table's last run.
bool sxNextStyleRun(StylerDocument* doc, StyleWalk* walk);
void sxEndStyleWalk(StylerDocument* doc, StyleWalk* walk);

// The offset where the walker's current run begins.
inline int32_t WalkRunStart(const StyleWalk* walk) { return walk->cur_style_run ? walk->cur_style_run->offset : 0; }

}  // namespace textengine
