// Buttons drawn from pictures and colour icons, pictures stretched in nine parts, and windows resized
// live while the mouse is down. Not built yet: nothing is drawn or tracked and every result is 0.
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

// Button messages: 1 draw, 2 draw with the title, 3 track, 4 invalidate. Result: for 3 the new value,
// else 0.
int16_t HandlePictureButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t pictureId,
                            const unsigned char* title);
int16_t HandleIconButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t kind, uint16_t iconId,
                         uint16_t markId, const unsigned char* title);
// Draws a picture into `destination`, its corners at their size and the rest stretched; the inner
// rectangle (picture coordinates, negative bottom and right counted from the far edges) is resolved in
// place.
void DrawNinePartPicture(Handle picture, Rect* inner, const Rect* destination);
// Resizes a window live from the grow box of `part` within the limits (minimum height and width, maximum
// height and width).
void TrackWindowGrow(WindowPtr window, int32_t part, Rect* limits);
// The same from the lower-right corner: (height << 16) + width of the last size set.
int32_t TrackWindowResize(WindowPtr window, uint32_t point, const Rect* limits);
