// Marking text for layout and the selection for locating again. The selection model itself (setting,
// extending and locating points) lives with the editing code; these are the parts every edit and every
// setting of a document needs.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Marks [begin, end) for layout and the selection points at or after it stale.
void sxInvalSelect(StylerDocument* doc, int32_t begin, int32_t end);
void sxInvalSelect(StylerRef ref, int32_t begin, int32_t end);
// After a change of scaling: every selection point stale (the caret turned off first when hide_caret).
void sxMarkSelectionStale(StylerDocument* doc, int16_t hide_caret);
// Every point of the selection stale (the first alone for an insertion point).
void sxFlagSelectionStale(StylerDocument* doc);
// The offset of the first selection point.
int32_t sxSelectionStart(StylerDocument* doc);
// Empties a character-location cache entry.
void EmptyCharLocCache(CharLocCache& entry);

}  // namespace textengine
