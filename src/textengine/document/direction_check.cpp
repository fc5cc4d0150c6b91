/*
 * Compares the system's text direction with the document's and, when they differ, adopts it and
 * marks what was laid out for the old one.
 */
#include "textengine/document/direction_check.h"

#include "textengine/document/invalidation.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/layout/block_layout.h"

namespace textengine {

int16_t sxCheckSystemDirection(StylerDocument* doc) {
  const int32_t system = sxSystemDirection(doc->globals.get());
  // Any stored value but -1 counts as 1, so a stored 0 matches a system value of 1.
  const int32_t current = doc->direction == -1 ? -1 : 1;
  if (system == current) return 0;
  doc->direction = system;
  if (MemoryRef blocks = doc->textblocks.get()) {
    Textblock* list = static_cast<Textblock*>(UseMemory(blocks));
    for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) list[i].block_flags |= TB_REMIRROR;
    UnuseMemory(blocks);
  }
  sxFlagSelectionStale(doc);
  doc->caret_memory = LongPoint{0, 0};
  return 1;
}

}  // namespace textengine
