// The desk below the menu bar.
#include "macshim/windows/Desk.h"

#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim {
namespace {
RgnHandle grayRgn = nullptr;
}  // namespace

Rect DeskRect() {
  Rect desk = ScreenRect();
  desk.top = MenuBarRect().bottom;
  return desk;
}

}  // namespace macshim

using namespace macshim;

RgnHandle GetGrayRgn() {
  if (!grayRgn) grayRgn = NewRgn();
  const Rect desk = DeskRect();
  RectRgn(grayRgn, &desk);
  return grayRgn;
}
