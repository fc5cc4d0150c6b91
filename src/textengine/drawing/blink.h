// Blinking: one phase for the whole engine, 0 or 1, that inverted text follows (drawn inverted only in
// phase 1), flipped by the blink timer once a caret time has passed since the document's caret tick.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

int16_t sxBlinkPhase();
void sxSetBlinkPhase(int16_t phase);
// TRUE, with the phase flipped and the document's caret tick set to now, when at least GetCaretTime
// ticks have passed since the caret tick; otherwise FALSE and nothing changes.
int16_t sxBlinkTimer(StylerDocument* doc);

// Phase 0 again, for the engine's layer reset.
void ResetBlinkState();

}  // namespace textengine
