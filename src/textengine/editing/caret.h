// The caret: the standard cursor proc (hook slot 10) that shows, hides and flips it, and the drawing of
// its two halves (the primary caret above, the secondary one at a direction boundary below).
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Cursor proc verbs.
enum : int16_t {
  kCaretFlip = 1,
  kCaretShow = 3,
  kCaretHide = 4,
  kCaretHideForEdit = 5,
  kCaretRestartBlink = 6,
  kCaretRedrawOr = 7,
  kCaretDrawIfShown = 8,
  kCaretRecordPoint = 9,
};

void sxStandardCursorProc(StylerDocument* doc, SelectPoint* point, int16_t verb);
void sxDrawCaret(StylerDocument* doc, SelectPoint* point, int16_t verb);

}  // namespace textengine
