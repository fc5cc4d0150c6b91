// The Menu Manager back to the program's start, for tests.
#include "macshim/menus/MenusInternal.h"

namespace macshim {
void ResetMenus() {
  menus::ResetMenuBar();
  menus::ResetMenuFonts();
  menus::ResetMenuDefinitions();
  menus::ResetMenuColors();
  menus::ResetMenuTracking();
}
}  // namespace macshim
