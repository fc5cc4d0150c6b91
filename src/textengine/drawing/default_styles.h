// The defaults start-up puts into the globals: the default font, style and paragraph. This first form
// gives the default font the application font at 12 points; font measuring completes it.
#pragma once
#include "textengine/core/records.h"

namespace textengine {

void sxInitDefaultFont(StylerGlobals* globals, FontInfo* font);
// These set fields only: the records' procedures are already in place.
void sxInitDefaultStyle(StylerGlobals* globals, StyleInfo* style);
void sxInitDefaultPar(StylerGlobals* globals, ParInfo* par);

}  // namespace textengine
