// The defaults start-up puts into the globals: the default font, style and paragraph. This first form
// gives the default font the application font at 12 points; font measuring completes it.
#pragma once
#include "textengine/core/records.h"

namespace textengine {

void sxInitDefaultFont(StylerGlobals* globals, FontInfo* font);
// These set fields only: the records' procedures are already in place.
void sxInitDefaultStyle(StylerGlobals* globals, StyleInfo* style);
void sxInitDefaultPar(StylerGlobals* globals, ParInfo* par);
// -1 when the system script runs right to left, else 1. First form: 1.
int16_t sxSystemDirection(StylerGlobals* globals);

}  // namespace textengine
