// The standard procedures that draw a style's text and a paragraph's tab leaders.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct DrawPosition;

// Style slot `draw`: the piece's length bytes from text + offset at the position's start, in the
// walker's installed style (small capitals run by run), with the draw mode's transfer and the style's
// background; then the soft hyphen of a line broken there, the box frame, the underlines the engine
// draws, the strike-through (gray for shown hidden text) and, in blink phase 1, the inversion of
// inverted text. The pen's end goes back into position->to.
void sxStandardDrawTextProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                            DrawPosition* position, int32_t extra, int16_t draw_mode);

// Paragraph slot `tab_leader`: as many leader characters (the tab stop's leader) as fit in the tab
// space, ending at its right edge on its bottom (the baseline), and the style's underlines under the
// whole space.
void sxStandardTabLeaderProc(StylerDocument* doc, StyleWalk* walk, TabStop* tab, Rectangle* tab_space);

}  // namespace textengine
