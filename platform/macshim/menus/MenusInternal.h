// What the Menu Manager's files share: reading and editing a menu record within its handle's bounds,
// an item's layout as it is drawn, and drawing on the screen image through a port of the menus' own.
#pragma once
#include <vector>

#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Quickdraw.h"

namespace macshim::menus {

// ---- The record ----------------------------------------------------------------------------------------
// A menu's bytes: nil for anything but a live handle holding at least the header and a title byte.
// The object code may have written into the record, so every walk stays inside `size`.
struct Record {
  UInt8* bytes = nullptr;
  Size size = 0;
  MenuInfo* info() const { return reinterpret_cast<MenuInfo*>(bytes); }
  explicit operator bool() const { return bytes != nullptr; }
};
Record RecordOf(MenuRef menu);

constexpr Size kTitleOffset = offsetof(MenuInfo, menuData);

// The four bytes after an item's text.
struct ItemFields {
  UInt8 icon;
  UInt8 key;
  UInt8 mark;
  UInt8 style;
};

// Where item n (from 1) starts, or -1; the offset of the list's end (its zero byte, or the end of a
// damaged record) for n = count + 1.
Size ItemOffset(const Record& record, int item);
int CountItems(const Record& record);
// The item's text (length-prefixed) and fields, nil when there is no such item.
const UInt8* ItemText(const Record& record, int item);
ItemFields* ItemFieldsOf(const Record& record, int item);

bool ItemEnabled(const Record& record, int item);  // its own bit (items after 31: always)
bool MenuEnabled(const Record& record);
bool IsDivider(const UInt8* text);                 // a text that starts with '-'
// Can be chosen: an enabled item of an enabled menu, not a divider.
bool ItemSelectable(const Record& record, int item);

// Replaces `removed` bytes at `offset` by `count` bytes; false when memory ran out (nothing changed).
bool Splice(MenuRef menu, Size offset, Size removed, const void* bytes, Size count);

// ---- Fonts ---------------------------------------------------------------------------------------------
struct MenuFont {
  SInt16 font = 0;
  UInt16 size = 0;
};
MenuFont FontOf(MenuRef menu);
void SetFontOf(MenuRef menu, MenuFont font);
void ForgetMenu(MenuRef menu);  // its font and definition; called when a handle becomes a new menu or goes

// ---- Custom definitions --------------------------------------------------------------------------------
MenuDefProcPtr DefinitionOf(MenuRef menu);  // nil: the standard definition
MenuDefProcPtr RegisteredDefinition(SInt16 resID);
void SetDefinitionOf(MenuRef menu, MenuDefProcPtr proc);
// Calls the definition with a screen port current (the port that was current comes back).
void CallDefinition(MenuDefProcPtr proc, SInt16 message, MenuRef menu, Rect* menuRect, Point hit, void* data);

// ---- Drawing -------------------------------------------------------------------------------------------
// A colour port on the whole screen, current while it lives; the port that was current comes back.
class ScreenPort {
 public:
  ScreenPort();
  ~ScreenPort();
  ScreenPort(const ScreenPort&) = delete;
  ScreenPort& operator=(const ScreenPort&) = delete;
  void UseFont(const MenuFont& font);

 private:
  CGrafPtr port_ = nullptr;
  GuestPtr<GrafPort> saved_ = nullptr;
};

// Item geometry for the current port's font.
struct ItemMetrics {
  SInt16 height;    // of one item and of a divider
  SInt16 ascent;
  SInt16 markWidth; // the column before the text
};
ItemMetrics MetricsForCurrentFont();
SInt16 ItemWidth(const Record& record, int item);  // the text, its style, and the key column

// Draws one item of a pulled-down menu in `itemRect` (global), hilited or not.
void DrawItem(const Record& record, int item, const Rect& itemRect, bool hilited);

// Pixels under a pulled-down menu, kept to put back.
struct SavedBits {
  Rect rect{};
  std::vector<UInt32> pixels;
};
SavedBits SaveScreenBits(const Rect& rect);
void RestoreScreenBits(const SavedBits& saved);

// The bar's state that tracking needs.
MenuRef FindMenuInBar(MenuID id);       // bar or hierarchical
MenuID MenuIdAtBarPoint(Point global);  // 0 when no title lies there
void SetHilitedMenu(MenuID id);

void ResetMenuFonts();
void ResetMenuDefinitions();
void ResetMenuBar();
void ResetMenuColors();
void ResetMenuTracking();

}  // namespace macshim::menus
