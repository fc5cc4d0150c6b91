// Custom menu definitions: the procedures registered under 'MDEF' ids, the one each menu is drawn by,
// and the calls that set a menu's size from them.
#include <algorithm>
#include <map>

#include "macshim/menus/MenusInternal.h"

namespace macshim::menus {
namespace {

// Maps resource ids to registered procedures, and single menus to the procedure that defines them.
// MacGetMenu looks up the first map to fill the second, and CalcMenuSize asks the second whether
// to call a procedure or measure the items itself. The second map is keyed by handle, so
// ForgetMenu must erase a menu's entry before its handle can be reused.
std::map<SInt16, MenuDefProcPtr> registered;  // outlives ResetMenus: start-up registers once
std::map<MenuRef, MenuDefProcPtr> byMenu;

}  // namespace

MenuDefProcPtr DefinitionOf(MenuRef menu) {
  auto found = byMenu.find(menu);
  return found == byMenu.end() ? nullptr : found->second;
}

MenuDefProcPtr RegisteredDefinition(SInt16 resID) {
  auto found = registered.find(resID);
  return found == registered.end() ? nullptr : found->second;
}

// A null procedure erases the entry, which returns the menu to standard sizing.
void SetDefinitionOf(MenuRef menu, MenuDefProcPtr proc) {
  if (proc)
    byMenu[menu] = proc;
  else
    byMenu.erase(menu);
}

void CallDefinition(MenuDefProcPtr proc, SInt16 message, MenuRef menu, Rect* menuRect, Point hit, void* data) {
  // Gives the procedure a fresh screen port and puts the caller's port back afterwards.
  ScreenPort port;
  proc(message, menu, menuRect, hit, data);
}

void ResetMenuDefinitions() { byMenu.clear(); }

}  // namespace macshim::menus

using namespace macshim::menus;

OSStatus GetMenuDefinition(MenuRef menu, MenuDefSpec* outDefSpec) {
  if (!RecordOf(menu) || !outDefSpec) return paramErr;
  *outDefSpec = MenuDefSpec{kMenuDefProcPtr, DefinitionOf(menu)};
  return noErr;
}

OSStatus SetMenuDefinition(MenuRef menu, const MenuDefSpec* defSpec) {
  if (!RecordOf(menu) || !defSpec || defSpec->defType != kMenuDefProcPtr) return paramErr;
  SetDefinitionOf(menu, defSpec->defProc);
  return noErr;
}

OSStatus CreateCustomMenu(const MenuDefSpec* defSpec, MenuID menuID, MenuAttributes, MenuRef* outMenuRef) {
  if (!outMenuRef) return paramErr;
  *outMenuRef = nullptr;
  if (!defSpec || defSpec->defType != kMenuDefProcPtr) return paramErr;
  MenuRef menu = NewMenu(menuID, reinterpret_cast<ConstStr255Param>("\x00"));
  if (!menu) return memFullErr;
  SetDefinitionOf(menu, defSpec->defProc);
  *outMenuRef = menu;
  return noErr;
}

// A null spec, another type or a null procedure unregisters the id; menus already made keep
// theirs.
void RegisterMenuDefinition(SInt16 resID, const MenuDefSpec* defSpec) {
  if (defSpec && defSpec->defType == kMenuDefProcPtr && defSpec->defProc)
    registered[resID] = defSpec->defProc;
  else
    registered.erase(resID);
}

// Lasts until the next CalcMenuSize, which overwrites it for a menu without a definition.
void SetMenuWidth(MenuRef menu, SInt16 width) {
  if (Record record = RecordOf(menu)) record.info()->menuWidth = width;
}

void SetMenuHeight(MenuRef menu, SInt16 height) {
  if (Record record = RecordOf(menu)) record.info()->menuHeight = height;
}
