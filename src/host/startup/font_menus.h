// The host's custom menu and list definitions as start-up registers them, and the font-menu routines
// behind three callbacks: a menu wears the text-menu definition ('MDEF' 131) as a font menu, gets its
// own definition back, or is made with it.
#pragma once
#include "macshim/menus/Menus.h"

namespace host {

// Registers the seven definitions as code resources, then the four menu definitions by id.
void InstallCustomDefinitions();

// Keeps the menu's own definition (one kept record: a second call before the restore replaces it) and
// gives it the font-menu definition.
void InstallFontMenuDefinition(MenuRef menu);
// Gives the menu the kept definition.
void RestoreFontMenuDefinition(MenuRef menu);
// A new menu with the font-menu definition and this id into *menu (the object code's 4-byte slot; nil
// on failure); the status of its creation.
OSStatus CreateFontMenu(GuestPtr<GuestPtr<MenuInfo>>* menu, uint16_t id);

}  // namespace host
