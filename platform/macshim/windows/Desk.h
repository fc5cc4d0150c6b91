// The screen as the Window Manager and the Menu Manager share it: the menu bar across the top of the
// screen image, and the desk (the gray region) below it, where windows live.
//
// The menu bar's height is a low-memory value: the Menu Manager draws the bar in that strip, the Window
// Manager keeps windows out of it. Changing it changes the desk at once.
#pragma once
#include "macshim/quickdraw/Quickdraw.h"

// The menu bar's height in pixels (20 unless set).
SInt16 LMGetMBarHeight();
void LMSetMBarHeight(SInt16 value);
SInt16 GetMBarHeight();
// The desk: the screen less the menu bar, in global coordinates. The region belongs to the Window Manager;
// callers read it and must not dispose of it.
RgnHandle GetGrayRgn();

namespace macshim {
constexpr SInt16 kDefaultMenuBarHeight = 20;
// The menu bar's strip and the desk's bounding rectangle, global.
Rect MenuBarRect();
Rect DeskRect();
}  // namespace macshim
