/*
 * Repaints the runs of text whose style has the inverted slot set, once for each blink verb. A
 * scan of the style table comes first, so a document without such a style returns before its runs
 * are walked.
 */
#include "textengine/editing/idle.h"

#include <algorithm>

#include "textengine/core/memory.h"
#include "textengine/drawing/painting.h"

namespace textengine {

namespace {

bool Inverted(const StyleInfo& style) { return style.styles[kInverted] != 0; }

bool AnyInvertedStyle(StylerDocument* doc) {
  MemoryRef styles = doc->styles.get();
  for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
    StyleInfo style;
    GetMemoryRecord(styles, i, &style);
    if (Inverted(style)) return true;
  }
  return false;
}

}  // namespace

void sxStandardIdleProc(StylerDocument* doc, int16_t verb) {
  if (verb != kIdleBlink) return;
  if ((doc->attributes & kAttrInactive) && !(doc->attributes2 & kAttr2BlinkWhenInactive)) return;
  if (!AnyInvertedStyle(doc)) return;
  MemoryRef runs = doc->style_runs.get();
  MemoryRef styles = doc->styles.get();
  const int32_t num_styles = GetMemorySize(styles);
  for (int32_t i = 0; i < GetMemorySize(runs); i++) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    // A run starting at or past the text's end has nothing to paint, so an empty document stops at
    // run 0.
    if (run.offset >= doc->text_size) break;
    if (run.index >= num_styles) continue;
    StyleInfo style;
    GetMemoryRecord(styles, run.index, &style);
    if (!Inverted(style)) continue;
    int32_t end = doc->text_size;
    if (i + 1 < GetMemorySize(runs)) {
      StyleRun next;
      GetMemoryRecord(runs, i + 1, &next);
      // Runs at 0 and 12 in a text of 10 bytes give the range 0 to 10.
      end = std::min(next.offset, doc->text_size);
    }
    sxPaintDocument(doc, nullptr, run.offset, end, nullptr, nullptr, kDrawDefault, 1);
    i++;  // the run after a repainted one is not looked at
  }
}

}  // namespace textengine
