// Text menus: a 2,000-item menu pulled down and drawn by the text-menu definition (in columns, truncated)
// against the Menu Manager's standard drawing of a 2,000-item menu in the same run, per item (the
// target: no slower).
#include <cstdio>
#include <string>

#include "macshim/LayerReset.h"
#include "macshim/menus/Menus.h"
#include "rate.h"
#include "services/menu_definitions.h"
#include "vm/shared_variables.h"

using bench::Rate;

namespace {

MenuRef ManyItems(MenuID id, int count) {
  MenuRef menu = NewMenu(id, reinterpret_cast<ConstStr255Param>("\x04" "Many"));
  for (int i = 1; i <= count; ++i) {
    const std::string text = std::string(1, char(0)) + "Helvetica Condensed Black " + std::to_string(i);
    std::string pascal = text;
    pascal[0] = char(text.size() - 1);
    AppendMenuItemText(menu, reinterpret_cast<ConstStr255Param>(pascal.data()));
  }
  return menu;
}

}  // namespace

int main() {
  constexpr int kItems = 2000;
  macshim::ResetLayer();
  vm::InitSharedVariables();
  MenuRef standard = ManyItems(1, kItems);
  MenuRef text = ManyItems(2, kItems);
  const MenuDefSpec definition{kMenuDefProcPtr, services::TextMenuProc};
  SetMenuDefinition(text, &definition);
  CalcMenuSize(text);

  // With no mouse input PopUpMenuSelect draws the menu, finds the button up and puts the screen back.
  const double standardRate = Rate([&](int) { PopUpMenuSelect(standard, 40, 40, 1); });
  const double textRate = Rate([&](int) { PopUpMenuSelect(text, 40, 40, 1); });
  std::printf("standard menu, %d items   %10.0f items/s\n", kItems, standardRate * kItems);
  std::printf("text menu, %d items       %10.0f items/s   %.2f of the standard menu's rate (target >= 1)\n",
              kItems, textRate * kItems, textRate / standardRate);
  std::printf("text menu: %d x %d pixels\n", GetMenuWidth(text), GetMenuHeight(text));
  return 0;
}
