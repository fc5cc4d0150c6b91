// The highlight's state changes as painting, editing and activation ask for them: redrawing it (inverting
// the document's highlight shape, or sending the caret its verb), turning it off and hiding it for an edit.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Redraws the highlight or the caret for a state change. With ranges the current highlight shape is
// brought up to date and inverted (verb 5 also sends the caret verb 5); for an insertion point verb 7
// first sends the caret verb 8, then the caret gets the verb.
void sxDrawHiliteState(StylerDocument* doc, int16_t verb);
// Removes the highlight (ranges) or hides the caret, with the drawing port set up around it when asked.
void sxTurnOffHilite(StylerDocument* doc, int16_t set_up_port);
// With hide set and the highlight shown, turns it off with the port set up.
void sxHideHiliteForEdit(StylerDocument* doc, int16_t hide);
// 0 when inactive; else 1 with ranges, else the caret-shown bit.
int16_t sxHiliteShown(StylerDocument* doc);

}  // namespace textengine
