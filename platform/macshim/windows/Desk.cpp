// The menu bar's strip and the desk below it.
#include "macshim/windows/Desk.h"

#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim {
namespace {
SInt16 menuBarHeight = kDefaultMenuBarHeight;
RgnHandle grayRgn = nullptr;
}  // namespace

Rect MenuBarRect() {
  Rect bar = ScreenRect();
  bar.bottom = SInt16(bar.top + menuBarHeight);
  return bar;
}

Rect DeskRect() {
  Rect desk = ScreenRect();
  desk.top = SInt16(desk.top + menuBarHeight);
  return desk;
}

}  // namespace macshim

using namespace macshim;

SInt16 LMGetMBarHeight() { return menuBarHeight; }

void LMSetMBarHeight(SInt16 value) {
  const SInt16 height = ScreenRect().bottom;
  menuBarHeight = value < 0 ? SInt16(0) : value > height ? height : value;
  if (wm::List().empty()) return;
  wm::Rearrange();
}

SInt16 GetMBarHeight() { return menuBarHeight; }

RgnHandle GetGrayRgn() {
  if (!grayRgn) grayRgn = NewRgn();
  const Rect desk = DeskRect();
  RectRgn(grayRgn, &desk);
  return grayRgn;
}
