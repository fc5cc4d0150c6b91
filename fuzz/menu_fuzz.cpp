// Menus ('MENU') from resource files: read, put in the menu bar, drawn, their items read back.
#include "target_support.h"
#include "macshim/menus/Menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  if (fuzz::OpenWithResource('MENU', 128, data, size) <= 0) return 0;
  MenuRef menu = MacGetMenu(128);
  if (!menu) return 0;
  MacInsertMenu(menu, 0);
  MacDrawMenuBar();
  static Str255 text;
  GetMenuTitle(menu, text);
  const SInt16 count = CountMenuItems(menu);
  for (SInt16 i = 1; i <= count && i < 64; ++i) GetMenuItemText(menu, MenuItemIndex(i), text);
  (void)GetMenuWidth(menu);
  return 0;
}
