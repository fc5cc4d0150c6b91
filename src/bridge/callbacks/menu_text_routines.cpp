// Callback bodies over menus and text: the menu of a text's marks, the text box, submenu items.
#include <algorithm>
#include <cstring>

#include "bridge/callbacks/callback_bodies.h"
#include "macshim/memory/Memory.h"

namespace bridge {

namespace {

constexpr char kMarkStart[] = "//[--";
constexpr char kMarkEnd[] = "--]";
constexpr SInt32 kMarkStartLength = sizeof kMarkStart - 1;
constexpr SInt32 kMarkEndLength = sizeof kMarkEnd - 1;
constexpr int kLongestMarkName = 30;
// The first item a scan replaces: the items before it are the menu's own.
constexpr MenuItemIndex kFirstMarkItem = 3;

// Where `pattern` begins in the text at or after `from` and wholly before `end`, or -1.
SInt32 FindInText(Handle text, SInt32 from, SInt32 end, const char* pattern, SInt32 length) {
  if (from > end) return -1;
  const SInt32 at = Munger(text, from, pattern, length, nullptr, 0);
  return at >= 0 && at + length <= end ? at : -1;
}

}  // namespace

void ScanMarksIntoMenu(TEHandle text, int16_t menuID, int16_t* offsets, int32_t count) {
  MenuRef menu = GetMenuHandle(menuID);
  if (!menu) return;
  const UInt16 items = CountMenuItems(menu);
  if (items >= kFirstMarkItem) DeleteMenuItems(menu, kFirstMarkItem, items - kFirstMarkItem + 1);
  if (!text || !*text) return;
  Handle bytes = (*text)->hText;
  if (!bytes) return;
  const SInt32 end = std::min<SInt32>((*text)->teLength, GetHandleSize(bytes));
  SInt32 position = 0;
  for (int32_t found = 0; found < count && position < end; ++found) {
    const SInt32 start = FindInText(bytes, position, end, kMarkStart, kMarkStartLength);
    if (start < 0) break;
    const SInt32 nameStart = start + kMarkStartLength;
    const SInt32 close = FindInText(bytes, nameStart, end, kMarkEnd, kMarkEndLength);
    if (close < 0) break;
    const int16_t offset = int16_t(start);
    std::memcpy(offsets + found, &offset, sizeof offset);
    Str255 name;
    name[0] = UInt8(std::min<SInt32>(close - nameStart, kLongestMarkName));
    std::memcpy(name + 1, *bytes + nameStart, name[0]);
    AppendMenuItemText(menu, name);
    position = close + kMarkEndLength;
  }
}

void DrawTextBox(const Rect* box, const char* text, int32_t length, uint32_t, uint16_t) {
  Rect r;
  std::memcpy(&r, box, sizeof r);
  if (r.top < r.bottom && r.left < r.right) TETextBox(text, length, &r, 0);
}

void SetItemSubMenuID(MenuRef menu, uint16_t item, uint16_t subMenuID) {
  SetMenuItemHierarchicalID(menu, item, MenuID(subMenuID));
}

}  // namespace bridge
