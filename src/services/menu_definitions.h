// The host's custom menu definitions, which the Menu Manager calls natively: a palette of patterns, one
// of line widths, one of 256 colours, and text menus laid out in columns when they are too long for the
// screen (the font menus among them). Each is registered under its 'MDEF' id at start-up.
//
// All four answer the appearance query, size the menu, draw it, find the item under a point and
// highlight; they keep no state per menu except the text menus' width cache, which remembers the last
// menu measured.
#pragma once
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Quickdraw.h"

namespace services {

void PatternMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData);
void LineWidthMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData);
void ColorPaletteMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData);
void TextMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData);

// Pattern `n` (from 1) of a 'PAT#' resource's bytes (a 16-bit count, then 8-byte patterns): false when
// the count or the size does not hold it.
bool PatternFromList(const UInt8* bytes, Size size, int n, Pattern* out);

// Entry `index` (0 to 255) of the colour palette: the standard 256-colour system palette.
RGBColor PaletteColor(int index);
// The rectangle of cell `index` (from 0) of a fixed palette drawn in `menuRect`; empty outside the grid.
Rect PatternCellRect(const Rect& menuRect, int index);
Rect LineWidthCellRect(const Rect& menuRect, int index);
Rect ColorCellRect(const Rect& menuRect, int index);

// How a text menu of `items` lines, its widest text `textWidth` pixels, is arranged on a screen's usable
// area: items run down `rows` rows per column; columns too wide for the screen narrow and truncate.
struct TextMenuColumns {
  int columns = 1, rows = 1;
  SInt16 columnWidth = 0;
  bool truncate = false;
};
TextMenuColumns ArrangeTextMenuColumns(int items, SInt16 lineHeight, SInt16 textWidth, SInt16 usableHeight,
                                       SInt16 usableWidth);

// Forgets the text menus' width cache (a reset to the program's start).
void ForgetTextMenuWidths();

}  // namespace services
