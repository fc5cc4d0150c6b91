// A printed page onto a Cairo surface, in the printing port's dots (the caller sets the scale to
// points and the clip to the page).
#pragma once
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "macshim/quickdraw/Quickdraw.h"

namespace macshim::printing {

// Draws the page as the picture recorded on its port (`picture`: the picture's header, then its
// opcodes) in vector form: shapes, lines, polygons and regions as paths, text as the font's glyphs,
// copied pixels as images. False, with nothing drawn, when some recorded call needs the pixels
// already on the page (inversion, the xor modes, hiliting) or cannot be read.
bool DrawPageAsVector(cairo_t* cr, const std::vector<uint8_t>& picture, const Rect& page);

// Paints the port's pixels.
void DrawPagePixels(cairo_t* cr, CGrafPtr port);

}  // namespace macshim::printing
