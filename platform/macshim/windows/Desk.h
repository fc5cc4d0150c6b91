// The desk (the gray region): the screen image below the Menu Manager's menu bar, where windows live.
#pragma once
#include "macshim/quickdraw/Quickdraw.h"

// The desk in global coordinates. The region belongs to the Window Manager; callers read it and must not
// dispose of it.
RgnHandle GetGrayRgn();

namespace macshim {
// The desk's bounding rectangle, global.
Rect DeskRect();
}  // namespace macshim
