// Buttons drawn from pictures and colour icons, pictures stretched in nine parts, and windows resized
// live while the mouse is down. The button face's layout is button_faces.h's.
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

// Button messages: 1 draw, 2 draw with the title, 3 track, 4 invalidate. Result: for 3 the new value,
// else 0. A picture button draws 'PICT' id (off) or id + 1 (on); ids 1 and 2 stand for the pictures in
// shared variables 255 and 256, ids above 2200 show id + 2 or id + 3 while the mouse is inside.
int16_t HandlePictureButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t pictureId,
                            const unsigned char* title);
// Kind 514: 'cicn' icon + 2 (frame), icon (face; icon + 4 pressed) and mark + (value & 1); kind 516:
// icon + (value & 1).
int16_t HandleIconButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t kind, uint16_t iconId,
                         uint16_t markId, const unsigned char* title);
// Draws a picture into `destination`, its corners at their size and the rest stretched; the inner
// rectangle (picture coordinates, negative bottom and right counted from the far edges) is resolved in
// place.
void DrawNinePartPicture(Handle picture, Rect* inner, const Rect* destination);
// Resizes a window live while the mouse is down, within the limits (minimum height and width, maximum
// height and width): from the lower-left corner for part 4, else from the lower-right one.
void TrackWindowGrow(WindowPtr window, int32_t part, Rect* limits);
// The same from the lower-right corner, sized from where the mouse started each turn: (height << 16) +
// width of the last size set, or of the port when the mouse never moved.
int32_t TrackWindowResize(WindowPtr window, uint32_t point, const Rect* limits);
