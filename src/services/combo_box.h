// Combo boxes, pop-up buttons and three-dimensional edge lines in a flat grey look, and a combo box's
// menu opened as a small scrolling window holding a list control.
#pragma once
#include <cstdint>

#include "macshim/menus/Menus.h"
#include "services/list_control.h"

// Runs a combo box's pop-up list just below its rectangle (local to the current port): the chosen item
// (from 1), or 0 when nothing was chosen or the menu is empty. The pop-up is placed from the
// application window's rectangle as it is at each call. Without any input left that could choose (a
// headless run whose input script has ended) it answers 0.
uint16_t RunComboBoxPopup(MenuRef menu, const Rect* rect, uint16_t current);
void DrawComboBoxFrame(const Rect* rect, const char* text, uint16_t length);
void DrawPopUpButtonFrame(const Rect* rect);
// One line per 5-byte entry (side, grey, inset, start trim, end trim) until a side byte of 255; entries
// with a side other than 0 to 3 are skipped.
void Draw3DLines(const Rect* rect, const uint8_t* lines);

namespace services {
// The frames' line lists.
extern const uint8_t kBorder3D[];
extern const uint8_t kButton3D[];
// The pop-up's event loop over its window and list, from the current item: the chosen item, or 0.
uint16_t ComboBoxPopupLoop(WindowPtr window, ListControlHandle list, uint16_t current);
}  // namespace services
