// The highlight's state changes as painting and editing ask for them: redrawing it, turning it off and
// hiding it for an edit. Only the caret of an insertion point is drawn here; a selected range has no
// highlight drawn yet, and these calls leave it alone.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Redraws the highlight or the caret for a state change (verb 7 after a paint: the caret is drawn
// again where it is shown).
void sxDrawHiliteState(StylerDocument* doc, int16_t verb);
// Removes the highlight, or hides the caret, with the drawing port set up around it when asked.
void sxTurnOffHilite(StylerDocument* doc, int16_t set_up_port);
// With hide set and the highlight shown, turns it off with the port set up.
void sxHideHiliteForEdit(StylerDocument* doc, int16_t hide);

}  // namespace textengine
