// First forms until the Menu Manager stand-in calls custom menu definitions (see font_menus.h).
#include "host/startup/font_menus.h"

#include "services/pending_calls.h"

namespace host {

void InstallFontMenuDefinition(MenuRef menu) { services::NotePending("InstallFontMenuDefinition", menu); }

void RestoreFontMenuDefinition(MenuRef menu) { services::NotePending("RestoreFontMenuDefinition", menu); }

OSStatus CreateFontMenu(MenuRef* menu, uint16_t id) {
  services::NotePending("CreateFontMenu", menu, id);
  return -4;  // unimpErr: the call is not implemented
}

}  // namespace host
