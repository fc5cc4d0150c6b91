// The font-menu routines behind three callbacks: a menu wears the text-menu definition (menu definition
// 131) as a font menu, gets its own definition back, or is made with it.
//
// Not built yet (the Menu Manager stand-in calls no custom definition): the calls change no menu, and
// CreateFontMenu makes none and answers unimpErr (-4).
#pragma once
#include "macshim/menus/Menus.h"

namespace host {

// Keeps the menu's own definition (one kept record: a second call before the restore replaces it) and
// gives it the font-menu definition.
void InstallFontMenuDefinition(MenuRef menu);
// Gives the menu the kept definition.
void RestoreFontMenuDefinition(MenuRef menu);
// A new menu with the font-menu definition and this id into *menu; the status of its creation.
OSStatus CreateFontMenu(MenuRef* menu, uint16_t id);

}  // namespace host
