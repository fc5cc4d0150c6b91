// The standard procedures that draw: a style's text.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct DrawPosition;

// Style slot `draw`: the piece's length bytes from text + offset at the position's start, in the
// walker's installed style, with the draw mode's transfer; the pen's end goes back into position->to.
void sxStandardDrawTextProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                            DrawPosition* position, int32_t extra, int16_t draw_mode);

}  // namespace textengine
