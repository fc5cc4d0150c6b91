// Combo boxes, pop-up buttons and three-dimensional edge lines in a flat grey look. Not built yet:
// nothing is drawn, and the pop-up answers 0, as when nothing was chosen.
#pragma once
#include <cstdint>

#include "macshim/menus/Menus.h"

// Runs a combo box's pop-up list below its rectangle: the chosen item (from 1), or 0.
uint16_t RunComboBoxPopup(MenuRef menu, const Rect* rect, uint16_t current);
void DrawComboBoxFrame(const Rect* rect, const char* text, uint16_t length);
void DrawPopUpButtonFrame(const Rect* rect);
// One line per 5-byte entry (side, grey, inset, start trim, end trim) until a side byte of 255.
void Draw3DLines(const Rect* rect, const uint8_t* lines);
