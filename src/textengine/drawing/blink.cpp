#include "textengine/drawing/blink.h"

#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"

namespace textengine {
namespace {
int16_t gBlinkPhase = 0;
}  // namespace

int16_t sxBlinkPhase() { return gBlinkPhase; }
void sxSetBlinkPhase(int16_t phase) { gBlinkPhase = phase ? 1 : 0; }

int16_t sxBlinkTimer(StylerDocument* doc) {
  const uint32_t now = TickCount();
  // Ticks are compared as the unsigned count they are, so the difference stays right across a wrap.
  if (now - uint32_t(doc->caret_tick) < GetCaretTime()) return 0;
  gBlinkPhase = gBlinkPhase ? 0 : 1;
  doc->caret_tick = int32_t(now);
  return 1;
}

void ResetBlinkState() { gBlinkPhase = 0; }

}  // namespace textengine
