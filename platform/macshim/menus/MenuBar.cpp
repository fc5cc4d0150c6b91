// The menu bar: its menus left to right and its hierarchical menus, the titles drawn across the top of
// the screen, the hilited title, the menu list handed to the object code and back, and the command
// keys.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "macshim/menus/MenusInternal.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::menus {
namespace {

// Keeps two ordered lists of menu handles, one for the bar and one for the hierarchical menus,
// plus the id of the hilited title. Lookups and drawing first drop handles that no longer hold a
// menu record. Title rectangles are not stored: drawing, hit testing and hiliting measure them
// afresh from the bar's list, so they agree with one another. The lists borrow their handles, so
// taking a menu out of them does not dispose it. Inserting or deleting changes no pixels;
// MacDrawMenuBar shows the result.
std::vector<MenuRef> barMenus;
std::vector<MenuRef> hierMenus;
MenuID hilited = 0;

constexpr SInt16 kFirstTitleLeft = 10;
constexpr SInt16 kTitlePadding = 6;  // on each side of a title
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kDimmed{0x8000, 0x8000, 0x8000};

// The menu list's layout (see Menus.h).
constexpr Size kListHeader = 6;
constexpr Size kListEntry = 6;
constexpr Size kHierHeader = 6;

struct Title {
  MenuRef menu;
  Rect rect;  // global; the bar's bottom line is not part of it
};

// The titles' places, measured in the system font on the current port.
std::vector<Title> LayOutTitles() {
  std::vector<Title> titles;
  SInt16 left = kFirstTitleLeft;
  for (MenuRef menu : barMenus) {
    Record record = RecordOf(menu);
    if (!record) continue;
    // Titles abut with no gap: text widths of 30 and 40 give the spans 10 to 52 and 52 to 104.
    const SInt16 width = SInt16(StringWidth(record.bytes + kTitleOffset) + 2 * kTitlePadding);
    titles.push_back({menu, Rect{0, left, SInt16(kMenuBarHeight - 1), SInt16(left + width)}});
    left = SInt16(left + width);
  }
  return titles;
}

// For callers with no screen port open. MacDrawMenuBar has one already, with the same font set,
// and calls LayOutTitles directly.
std::vector<Title> TitlesOnScreen() {
  ScreenPort port;
  port.UseFont({});
  return LayOutTitles();
}

// The record test matters for id 0, which GetMenuID also answers for a dead handle.
int IndexById(const std::vector<MenuRef>& list, MenuID id) {
  for (size_t i = 0; i < list.size(); ++i)
    if (GetMenuID(list[i]) == id && RecordOf(list[i])) return int(i);
  return -1;
}

// Inverting twice restores the pixels, so the same call both hilites a title and removes the
// hilite.
void InvertTitle(MenuID id) {
  if (id == 0) return;
  const Rect rect = MenuTitleRect(id);
  if (EmptyRect(&rect)) return;
  ScreenPort port;
  MacInvertRect(&rect);
}

// Menus whose handles went away behind the Menu Manager's back are dropped before any use.
void DropDeadMenus() {
  auto dead = [](MenuRef menu) { return !RecordOf(menu); };
  std::erase_if(barMenus, dead);
  std::erase_if(hierMenus, dead);
}

// Zero means no key, and the special range holds markers rather than characters, so typing must
// not match either.
bool IsCommandKey(UInt8 key) { return key != 0 && (key < kFirstSpecialMenuCmd || key > kLastSpecialMenuCmd); }

// Only ASCII is folded ('q' matches 'Q'); what toupper does with higher bytes depends on the
// locale.
UInt8 KeyUpper(UInt8 c) { return c < 0x80 ? UInt8(std::toupper(c)) : c; }

}  // namespace

// The bar is searched first, so its menu wins when a hierarchical one has the same id.
MenuRef FindMenuInBar(MenuID id) {
  DropDeadMenus();
  if (int i = IndexById(barMenus, id); i >= 0) return barMenus[size_t(i)];
  if (int i = IndexById(hierMenus, id); i >= 0) return hierMenus[size_t(i)];
  return nullptr;
}

// A point on a shared edge belongs to the right-hand title, and the bar's bottom line belongs to
// none.
MenuID MenuIdAtBarPoint(Point global) {
  DropDeadMenus();
  for (const Title& title : TitlesOnScreen())
    if (MacPtInRect(global, &title.rect)) return GetMenuID(title.menu);
  return 0;
}

// Records the id without drawing; HiliteMenu is the call that also inverts titles.
void SetHilitedMenu(MenuID id) { hilited = id; }

void ResetMenuBar() {
  barMenus.clear();
  hierMenus.clear();
  hilited = 0;
}

}  // namespace macshim::menus

namespace macshim {

Rect MenuBarRect() {
  const Rect screen = ScreenRect();
  return Rect{screen.top, screen.left, SInt16(screen.top + kMenuBarHeight), screen.right};
}

// Hierarchical and unknown ids give an empty rectangle, which InvertTitle takes as nothing to
// draw.
Rect MenuTitleRect(MenuID menuID) {
  menus::DropDeadMenus();
  for (const menus::Title& title : menus::TitlesOnScreen())
    if (GetMenuID(title.menu) == menuID) return title.rect;
  return Rect{0, 0, 0, 0};
}

MenuID HilitedMenu() { return menus::hilited; }

// Hands out a copy, so a caller may insert or delete menus while walking it.
std::vector<MenuRef> MenuBarMenus() {
  menus::DropDeadMenus();
  return menus::barMenus;
}

std::vector<MenuRef> HierarchicalMenus() {
  menus::DropDeadMenus();
  return menus::hierMenus;
}

}  // namespace macshim

using namespace macshim;
using namespace macshim::menus;

SInt16 GetMBarHeight() { return kMenuBarHeight; }

void MacInsertMenu(MenuRef theMenu, MenuID beforeID) {
  Record record = RecordOf(theMenu);
  if (!record) return;
  DropDeadMenus();
  const MenuID id = record.info()->menuID;
  std::vector<MenuRef>& list = beforeID == hierMenu ? hierMenus : barMenus;
  // An id may stand once in each list; a second insertion into the same list is ignored.
  if (IndexById(list, id) >= 0) return;
  // With 128, 129, 130 in the bar, a beforeID of 129 gives index 1, so the menu lands between 128
  // and 129. Zero or an id not found appends.
  const int before = beforeID == hierMenu || beforeID == 0 ? -1 : IndexById(list, beforeID);
  list.insert(before < 0 ? list.end() : list.begin() + before, theMenu);
}

// Removes one entry per call: if both lists hold the id, the hierarchical one stays.
void MacDeleteMenu(MenuID menuID) {
  DropDeadMenus();
  if (int i = IndexById(barMenus, menuID); i >= 0) {
    if (hilited == menuID) hilited = 0;
    barMenus.erase(barMenus.begin() + i);
  } else if (int j = IndexById(hierMenus, menuID); j >= 0) {
    hierMenus.erase(hierMenus.begin() + j);
  }
}

void ClearMenuBar() {
  barMenus.clear();
  hierMenus.clear();
  hilited = 0;
}

MenuRef GetMenuHandle(MenuID menuID) { return FindMenuInBar(menuID); }

void MacDrawMenuBar() {
  DropDeadMenus();
  ScreenPort port;
  port.UseFont({});
  const Rect bar = MenuBarRect();
  EraseRect(&bar);
  MoveTo(bar.left, SInt16(bar.bottom - 1));
  MacLineTo(SInt16(bar.right - 1), SInt16(bar.bottom - 1));
  FontInfo info{};
  GetFontInfo(&info);
  // Centres the text in the rows above the bottom line: with 19 rows, ascent 12 and descent 3, the
  // baseline is (19 - 15) / 2 + 12 = 14.
  const SInt16 baseline = SInt16((kMenuBarHeight - 1 - info.ascent - info.descent) / 2 + info.ascent);
  for (const Title& title : LayOutTitles()) {
    Record record = RecordOf(title.menu);
    RGBForeColor(MenuEnabled(record) ? &kBlack : &kDimmed);
    MoveTo(SInt16(title.rect.left + kTitlePadding), baseline);
    DrawString(record.bytes + kTitleOffset);
  }
  RGBForeColor(&kBlack);
  // The erase above wiped any inversion, so a hilite that still has its menu is applied again
  // here.
  if (hilited != 0 && IndexById(barMenus, hilited) < 0) hilited = 0;
  if (hilited != 0)
    for (const Title& title : LayOutTitles())
      if (GetMenuID(title.menu) == hilited) MacInvertRect(&title.rect);
}

void HiliteMenu(MenuID menuID) {
  DropDeadMenus();
  // Needed because a second inversion of the same title would remove its hilite.
  if (menuID == hilited) return;
  InvertTitle(hilited);
  // Zero or an id outside the bar ends with nothing hilited.
  hilited = IndexById(barMenus, menuID) >= 0 ? menuID : 0;
  InvertTitle(hilited);
}

MenuBarHandle GetMenuBar() {
  DropDeadMenus();
  // Three bar menus and one hierarchical take 6 + 18 + 6 + 6 = 36 bytes, with the second header at
  // 24.
  const Size size = kListHeader + kListEntry * Size(barMenus.size()) + kHierHeader + kListEntry * Size(hierMenus.size());
  Handle list = NewHandleClear(size);
  if (!list) return nullptr;
  auto* bytes = reinterpret_cast<UInt8*>(list->get());
  // Copied bytewise because six-byte entries leave the four-byte addresses off their natural
  // alignment.
  auto put16 = [&](Size at, SInt16 value) { std::memcpy(bytes + at, &value, 2); };
  auto putMenu = [&](Size at, MenuRef menu) {
    const UInt32 address = GuestAddress(menu);
    std::memcpy(bytes + at, &address, 4);
  };
  // Dead menus were dropped above, so there is one title for each bar entry counted in the size.
  const std::vector<Title> titles = TitlesOnScreen();
  put16(0, SInt16(kListEntry * Size(barMenus.size())));
  put16(2, titles.empty() ? 0 : titles.back().rect.right);
  Size at = kListHeader;
  for (const Title& title : titles) {
    putMenu(at, title.menu);
    put16(at + 4, title.rect.left);
    at += kListEntry;
  }
  put16(at, SInt16(kListEntry * Size(hierMenus.size())));
  // The header bytes and entry fields not written here stay zero from NewHandleClear.
  at += kHierHeader;
  for (MenuRef menu : hierMenus) {
    putMenu(at, menu);
    at += kListEntry;
  }
  return list;
}

// The list may come from anywhere the object code got it: counts are checked against the handle's
// size and only live menus are taken.
void SetMenuBar(MenuBarHandle mbar) {
  if (!mbar || !IsValidHandle(mbar) || !*mbar) return;
  const Size size = GetHandleSize(mbar);
  const auto* bytes = reinterpret_cast<const UInt8*>(mbar->get());
  if (size < kListHeader) return;
  auto get16 = [&](Size at) {
    SInt16 value;
    std::memcpy(&value, bytes + at, 2);
    return value;
  };
  auto readMenus = [&](Size first, Size countBytes, std::vector<MenuRef>* out) {
    // Stops at the announced count or the handle's real end, whichever comes first, and skips a
    // partial entry: 20 bytes give three entries.
    for (Size at = first; at + kListEntry <= first + countBytes && at + kListEntry <= size; at += kListEntry) {
      UInt32 address;
      std::memcpy(&address, bytes + at, 4);
      MenuRef menu = HostPointer<GuestPtr<MenuInfo>>(address);
      // RecordOf vets the address before the menu is used; a repeated id keeps its first entry.
      if (RecordOf(menu) && IndexById(*out, GetMenuID(menu)) < 0) out->push_back(menu);
    }
  };
  std::vector<MenuRef> bar, hier;
  // A negative count is read as an empty list.
  const Size barBytes = std::max<Size>(0, get16(0));
  readMenus(kListHeader, barBytes, &bar);
  const Size hierAt = kListHeader + barBytes;
  if (hierAt + kHierHeader <= size) readMenus(hierAt + kHierHeader, std::max<Size>(0, get16(hierAt)), &hier);
  // Both lists are complete before either replaces the current one.
  barMenus = bar;
  hierMenus = hier;
  if (IndexById(barMenus, hilited) < 0) hilited = 0;
}

// Frees the list alone; the menus named in it stay alive.
OSStatus DisposeMenuBar(MenuBarHandle inMbar) {
  if (!inMbar || !IsValidHandle(inMbar)) return paramErr;
  DisposeHandle(inMbar);
  return MemError();
}

SInt32 MenuKey(CharParameter ch) {
  DropDeadMenus();
  const UInt8 key = KeyUpper(UInt8(ch));
  // Bar menus come first, so their command keys win over the same keys in hierarchical menus.
  std::vector<MenuRef> all = barMenus;
  all.insert(all.end(), hierMenus.begin(), hierMenus.end());
  for (MenuRef menu : all) {
    Record record = RecordOf(menu);
    const int count = CountItems(record);
    for (int item = 1; item <= count; ++item) {
      const ItemFields* fields = ItemFieldsOf(record, item);
      if (!IsCommandKey(fields->key) || KeyUpper(fields->key) != key) continue;
      // A disabled match does not end the search; a later enabled item with the same key can still
      // answer.
      if (!ItemSelectable(record, item)) continue;
      const MenuID id = record.info()->menuID;
      // A submenu's choice hilites nothing: its title is not in the bar.
      HiliteMenu(id);
      // Menu 129, item 3 gives 0x00810003. The UInt16 step keeps a negative id from spreading its
      // sign.
      return SInt32((UInt32(UInt16(id)) << 16) | UInt32(item));
    }
  }
  return 0;
}
