// Pixels the host holds in its own memory, drawn into ports, and pictures played with an answer: the
// seams the imaging stand-ins draw and read images through.
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"

namespace macshim {

// width x height 32-bit pixels (0x00RRGGBB in the low bytes, row by row) copied onto dstRect of the
// current port, scaled pixel by pixel, as CopyBits copies in srcCopy mode but in the pixels' own
// colours: clipped by the port's regions and by maskRgn (destination coordinates) when given, and
// recorded when the port records a picture.
void CopyHostPixels(const uint32_t* pixels, int32_t width, int32_t height, const Rect* dstRect, RgnHandle maskRgn);

// DrawPicture, answering whether the whole picture played (false for a picture that is damaged, cut
// short or holds an opcode the player does not know; what came before that opcode is drawn).
bool PlayPicture(PicHandle picture, const Rect* dstRect);

}  // namespace macshim
