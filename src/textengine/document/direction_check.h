// Keeping a document's lines mirrored for the system's text direction: before painting, a change of
// the system direction since the last check marks every text block for re-mirroring.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// True when the system direction changed since the last check: the document takes the new direction,
// every block is marked TB_REMIRROR, every selection point stale and the caret memory reset.
int16_t sxCheckSystemDirection(StylerDocument* doc);

}  // namespace textengine
