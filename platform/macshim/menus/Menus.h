// The Menu Manager stand-in: menu records in the classic layout, the menu bar and its hierarchical
// menus, drawing the bar on the screen image, choosing by mouse (MenuSelect, PopUpMenuSelect) and by
// command key (MenuKey).
//
// A menu is a Memory Manager handle to a MenuInfo that the object code may read and write itself: the
// menu's id at offset 0, width 2, height 4, definition 6, enable flags 10 (bit 0 the whole menu, bit n
// item n; items after 31 are always enabled), then the title as a length-prefixed string and, for each
// item, its text as a length-prefixed string followed by four bytes (icon, command key, mark, style); a
// zero length byte ends the list. Item text is never empty, since an empty text would end the list:
// an empty text becomes one blank. A 'MENU' resource has the same layout, numbers in host byte order.
//
// A hierarchical item has the command key hMenuCmd (0x1B) and its submenu's id as its mark; the
// submenu is found among the hierarchical menus of the bar (InsertMenu with hierMenu).
//
// Choosing with the mouse follows the mouse and button of the Event Manager (the input script, or a
// display back end) while the button is down, pulling menus down on the screen and putting the pixels
// back afterwards. Nothing waits for a person: a choice queued by the test-control calls below is
// answered at once, and tracking stops when the button is up or when nothing is left that could
// release it (no input script pending).
//
// Custom menu definitions: a native procedure registered under an 'MDEF' id (RegisterMenuDefinition, or
// Shim_CodeResource) is a menu's definition when SetMenuDefinition or CreateCustomMenu gives it one, or
// when its 'MENU' resource names that id (the 16-bit value at offset 6). CalcMenuSize, MenuSelect and
// PopUpMenuSelect then ask it to size, place, draw, find and highlight instead of drawing items
// themselves; the kept definition lives beside the record (the menuProc field is left as it stands).
//
// Honest limits: item icons are kept and reported but not drawn; the menu colour table is stored and handed back, not drawn with; command keys are
// drawn as "Ctrl+" and the key, as menus are on the host.
#pragma once
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/fonts/QuickDrawText.h"

typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef UInt32 ItemCount;
typedef UInt8 Style;

#pragma pack(push, 2)
struct MenuInfo {
  MenuID menuID;
  SInt16 menuWidth;
  SInt16 menuHeight;
  GuestHandle menuProc;
  SInt32 enableFlags;
  Str255 menuData;  // the title, then the items (the record is as long as its handle)
};

// One entry of the menu colour table; an entry with mctID -99 ends the table.
struct MCEntry {
  MenuID mctID;
  SInt16 mctItem;
  RGBColor mctRGB1;
  RGBColor mctRGB2;
  RGBColor mctRGB3;
  RGBColor mctRGB4;
  SInt16 mctReserved;
};
#pragma pack(pop)
static_assert(offsetof(MenuInfo, menuWidth) == 2 && offsetof(MenuInfo, menuHeight) == 4);
static_assert(offsetof(MenuInfo, menuProc) == 6 && offsetof(MenuInfo, enableFlags) == 10);
static_assert(offsetof(MenuInfo, menuData) == 14 && sizeof(MenuInfo) == 270);
static_assert(sizeof(MCEntry) == 30);

typedef GuestPtr<MenuInfo>* MenuHandle;
typedef MenuHandle MenuRef;
typedef Handle MenuBarHandle;
typedef GuestPtr<MCEntry>* MCTableHandle;

enum : MenuID { hierMenu = -1, mctAllItems = -98, mctLastIDIndic = -99 };
enum : CharParameter { noMark = 0, commandMark = 0x11, checkMark = 0x12, diamondMark = 0x13, appleMark = 0x14 };
// Command keys that are not keys: a submenu, and values the host reserves.
enum : UInt8 { hMenuCmd = 0x1B, kFirstSpecialMenuCmd = 0x1B, kLastSpecialMenuCmd = 0x1F };
enum : OSStatus { menuPropertyNotFoundErr = -5603, menuNotFoundErr = -5620, menuItemNotFoundErr = -5621 };

// Custom definitions. The procedure is called as (message, menu, menu rectangle, hit point, item data)
// with the current port on the screen; what the item data points to depends on the message.
enum : SInt16 {
  kMenuDrawMsg = 0,
  kMenuSizeMsg = 2,
  kMenuPopUpMsg = 3,        // hit point: h holds the top, v the left; item data: the item (16-bit)
  kMenuCalcItemMsg = 5,     // item data: the item (16-bit); the rectangle comes back in the menu rectangle
  kMenuThemeSavvyMsg = 7,   // item data: receives kThemeSavvyMenuResponse (16-bit)
  kMenuFindItemMsg = 10,    // item data: MenuTrackingData
  kMenuHiliteItemMsg = 11,  // item data: HiliteMenuItemData
  kMenuDrawItemsMsg = 12,   // item data: DrawMenuItemsData
};
enum : SInt16 { kThemeSavvyMenuResponse = 0x7473 };
typedef void (*MenuDefProcPtr)(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData);
enum : UInt32 { kMenuDefProcPtr = 0 };
struct MenuDefSpec {
  UInt32 defType;  // kMenuDefProcPtr: the only kind there is
  MenuDefProcPtr defProc;
};
#pragma pack(push, 2)
struct MenuTrackingData {
  UInt32 menu;            // unused here
  SInt16 itemSelected;    // 0: none
  SInt16 itemUnderMouse;  // 0: none
  Rect itemRect;
};
struct HiliteMenuItemData {
  SInt16 previousItem;
  SInt16 newItem;
};
struct DrawMenuItemsData {
  SInt16 firstItem;
  SInt16 lastItem;
};
#pragma pack(pop)
static_assert(offsetof(MenuTrackingData, itemSelected) == 4 && offsetof(MenuTrackingData, itemRect) == 8);
typedef UInt32 MenuAttributes;

// The definition a menu is drawn by (defProc nil: the standard one), and a new one for it.
OSStatus GetMenuDefinition(MenuRef menu, MenuDefSpec* outDefSpec);
OSStatus SetMenuDefinition(MenuRef menu, const MenuDefSpec* defSpec);
// A new empty menu drawn by `defSpec`'s procedure.
OSStatus CreateCustomMenu(const MenuDefSpec* defSpec, MenuID menuID, MenuAttributes attributes, MenuRef* outMenuRef);
// Makes 'MDEF' resID stand for the procedure (nil: forgets it); menus and 'MENU' resources name it so.
void RegisterMenuDefinition(SInt16 resID, const MenuDefSpec* defSpec);
void SetMenuWidth(MenuRef menu, SInt16 width);
void SetMenuHeight(MenuRef menu, SInt16 height);

// Menus
MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle);
// A new menu from 'MENU' resource `resourceID` (nil when it is missing or damaged).
MenuRef MacGetMenu(SInt16 resourceID);
// Also takes the menu out of the menu bar, which would otherwise keep a dangling handle.
void DisposeMenu(MenuRef theMenu);
void CalcMenuSize(MenuRef theMenu);
MenuID GetMenuID(MenuRef menu);
void SetMenuID(MenuRef menu, MenuID menuID);
SInt16 GetMenuWidth(MenuRef menu);
SInt16 GetMenuHeight(MenuRef menu);
StringPtr GetMenuTitle(MenuRef menu, Str255 title);  // returns `title`
OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title);
// The font and size items are drawn in; 0, 0 is the system font in its standard size.
OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize);
OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize);

// Items. `data` holds items separated by ';' or Return, with the metacharacters ^ (icon number), !
// (mark), < (style: B I U O S), / (command key) followed by their character, and ( (disabled).
void MacAppendMenu(MenuRef menu, ConstStr255Param data);
void InsertMenuItem(MenuRef theMenu, ConstStr255Param itemString, SInt16 afterItem);  // 0: first
OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param inString);  // the text as it stands
// Font names for 'FONT' or 'FOND', otherwise the names of the resources of that type, sorted.
void AppendResMenu(MenuRef theMenu, ResType theType);
void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item);
// Removes up to numItems items from firstItem on; a count past the end stops at the last item.
OSStatus DeleteMenuItems(MenuRef theMenu, MenuItemIndex firstItem, ItemCount numItems);
SInt16 CountMItems(MenuRef theMenu);
UInt16 CountMenuItems(MenuRef theMenu);
void SetMenuItemText(MenuRef theMenu, MenuItemIndex item, ConstStr255Param itemString);
void GetMenuItemText(MenuRef theMenu, MenuItemIndex item, Str255 itemString);
void SetItemMark(MenuRef theMenu, SInt16 item, CharParameter markChar);
void GetItemMark(MenuRef theMenu, SInt16 item, CharParameter* markChar);
void MacCheckMenuItem(MenuRef theMenu, MenuItemIndex item, Boolean checked);
void SetItemCmd(MenuRef theMenu, SInt16 item, CharParameter cmdChar);
void GetItemCmd(MenuRef theMenu, SInt16 item, CharParameter* cmdChar);
void SetItemIcon(MenuRef theMenu, SInt16 item, SInt16 iconIndex);
void GetItemIcon(MenuRef theMenu, SInt16 item, SInt16* iconIndex);
void SetItemStyle(MenuRef theMenu, SInt16 item, StyleParameter chStyle);
void GetItemStyle(MenuRef theMenu, SInt16 item, Style* chStyle);
OSStatus SetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID inHierID);
OSStatus GetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID* outHierID);

// Enabling; item 0 stands for the whole menu.
void DisableMenuItem(MenuRef theMenu, MenuItemIndex item);
void MacEnableMenuItem(MenuRef theMenu, MenuItemIndex item);
Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);
void DisableAllMenuItems(MenuRef theMenu);  // the items, not the menu
void EnableAllMenuItems(MenuRef theMenu);

// The menu bar
SInt16 GetMBarHeight();
// Before the menu with id beforeID, at the end for 0 or an id not in the bar, among the hierarchical
// menus for hierMenu. A menu whose id is already there is not inserted again.
void MacInsertMenu(MenuRef theMenu, MenuID beforeID);
void MacDeleteMenu(MenuID menuID);
void ClearMenuBar();
void MacDrawMenuBar();
// The menu with this id, in the bar or among the hierarchical menus; nil when there is none.
MenuRef GetMenuHandle(MenuID menuID);
// A copy of the menu list in a new handle, and back. The list: int16 offset of the last menu entry
// (6 per menu), int16 right edge of the last title, int16 0; 6-byte entries {menu handle, title's
// left}; then the hierarchical part: int16 6 per menu, 4 bytes 0, 6-byte entries {menu handle, 0}.
MenuBarHandle GetMenuBar();
void SetMenuBar(MenuBarHandle mbar);
OSStatus DisposeMenuBar(MenuBarHandle inMbar);
void HiliteMenu(MenuID menuID);  // 0: none

// Choosing: (menu id << 16) | item, or 0 for no choice.
SInt32 MenuSelect(Point startPt);
SInt32 PopUpMenuSelect(MenuRef menu, SInt16 top, SInt16 left, SInt16 popUpItem);
// The first enabled item of an enabled menu with this command key (letter case ignored); its title
// is hilited.
SInt32 MenuKey(CharParameter ch);

// The menu colour table: a copy out, a copy in, and a copy disposed.
MCTableHandle GetMCInfo();
void SetMCInfo(MCTableHandle menuCTbl);
void DisposeMCInfo(MCTableHandle menuCTbl);

namespace macshim {

constexpr SInt16 kMenuBarHeight = 20;

// The menu bar's rectangle in global coordinates: the top of the screen, kMenuBarHeight high. The
// Window Manager's desk starts below it.
Rect MenuBarRect();
// The title rectangle of a menu in the bar (empty when it is not there).
Rect MenuTitleRect(MenuID menuID);
// The menu whose title is hilited, 0 for none.
MenuID HilitedMenu();
// The menus of the bar, left to right, and the hierarchical menus.
std::vector<MenuRef> MenuBarMenus();
std::vector<MenuRef> HierarchicalMenus();

// Test control: the answers of the next MenuSelect and PopUpMenuSelect calls, first in first out; a
// call with none queued follows the mouse.
void QueueMenuChoice(SInt32 choice);

// Back to the start: an empty bar, nothing hilited, no queued answers, the default colour table.
void ResetMenus();

}  // namespace macshim
