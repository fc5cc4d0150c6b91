// The highlight draw proc (hook slot 7): inverts the parts of a highlight shape on the screen, each
// inside the clip of the container that holds it.
#pragma once
#include "textengine/core/records.h"
#include "textengine/layout/shapes.h"

namespace textengine {

// The hilite mode byte that makes an invert call hilite.
constexpr uint8_t kHiliteInvertMode = 50;

// Inverts r (device coordinates) with the hilite mode byte set to hilite, restoring it after.
void sxHiliteInvertRect(const Rectangle* r);
void sxStandardHiliteDrawProc(StylerDocument* doc, Shape hilite);

}  // namespace textengine
