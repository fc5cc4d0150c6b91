// Menu records: making them (new or from a 'MENU' resource), walking and editing their items within
// the handle's bounds, the metacharacters of AppendMenu, and the item and menu attributes.
//
// Layout (host byte order, 2-byte packing; see Menus.h):
//   0 menuID   2 menuWidth   4 menuHeight   6 menuProc   10 enableFlags   14 title (length-prefixed)
//   then per item: text (length-prefixed, never empty), icon, key, mark, style; then a zero byte.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/MenusInternal.h"
#include "macshim/resources/Resources.h"

namespace macshim::menus {
namespace {

// Builds and edits menus stored as one packed, variable-length block in a relocatable handle.
// RecordOf checks a handle and yields a Record, a bare pointer and size that go stale once the
// block is resized. ItemOffset and ListEnd walk the items by their length bytes, and text edits go
// through Splice, after which callers take a new Record, mend the lengths or enable bits and have
// CalcMenuSize measure again. Fonts and definitions live in side tables keyed by handle, which
// ForgetMenu clears when a menu is made or disposed.
std::map<MenuRef, MenuFont> fonts;

constexpr UInt32 kAllEnabled = 0xFFFFFFFF;

// The offset of the list's end: its zero byte, or the end of a record whose last item runs short.
Size ListEnd(const Record& record, int* count = nullptr) {
  // Title "File" puts the first item at 14 + 1 + 4 = 19; an item "Open" then takes 1 + 4 + 4
  // bytes, so the next starts at 28.
  Size at = kTitleOffset + 1 + record.bytes[kTitleOffset];
  int n = 0;
  // The order of the tests matters: a length byte is read only once it is known to lie inside the
  // record.
  while (at < record.size && record.bytes[at] != 0 && at + 1 + record.bytes[at] + 4 <= record.size) {
    at += 1 + record.bytes[at] + 4;
    ++n;
  }
  if (count) *count = n;
  return at;
}

// False when the record simply ran out or its last item is cut short; InsertItems then supplies
// the zero byte itself.
bool Terminated(const Record& record, Size end) { return end < record.size && record.bytes[end] == 0; }

// Item n's enable bit moves with its item; an item pushed past 31 keeps no bit (always enabled), one
// moving down into 31 comes in enabled.
UInt32 FlagsWithItemInserted(UInt32 flags, int item, bool enabled) {
  if (item > 31) return flags;
  // Work in 64 bits: for item 31 the shift by 32 would be undefined on a 32-bit value.
  const uint64_t wide = flags;
  const uint64_t below = wide & ((uint64_t(1) << item) - 1);
  // Flags 1011 with an enabled item inserted at 2: below is 11, above becomes 10000, and the new
  // bit 100 makes 10111.
  const uint64_t above = (wide >> item) << (item + 1);
  return UInt32(below | above | (enabled ? uint64_t(1) << item : 0));
}

UInt32 FlagsWithItemRemoved(UInt32 flags, int item) {
  if (item > 31) return flags;
  const uint64_t wide = flags;
  const uint64_t below = wide & ((uint64_t(1) << item) - 1);
  // Removing item 2 from 10111 keeps 11 below and moves the rest down to 1000, giving 1011 with
  // bit 31 set besides.
  const uint64_t above = (wide >> (item + 1)) << item;
  return UInt32(below | above | (uint64_t(1) << 31));
}

void SetEnableBit(MenuRef menu, int item, bool enabled) {
  Record record = RecordOf(menu);
  // Item 0 is the menu's own bit. Items past 31 have none, so the call leaves them as they are.
  if (!record || item < 0 || item > 31) return;
  UInt32 flags = UInt32(record.info()->enableFlags);
  flags = enabled ? flags | (1u << item) : flags & ~(1u << item);
  record.info()->enableFlags = SInt32(flags);
}

struct NewItem {
  std::string text;
  ItemFields fields{0, 0, 0, 0};
  bool enabled = true;
};

// The length byte rules, so zero bytes inside the string are kept; a null string reads as empty.
std::string TextOf(ConstStr255Param s) {
  return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

// One piece of AppendMenu's data: the metacharacters take the character after them.
NewItem ParseItem(const std::string& piece) {
  // "/QQuit" gives the key Q and the text "Quit". A metacharacter at the very end has no argument
  // and is dropped.
  NewItem item;
  for (size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    const bool hasArgument = i + 1 < piece.size();
    switch (c) {
      case '(':
        // This one takes no argument: "(Cut" is a disabled item named "Cut".
        item.enabled = false;
        continue;
      case '^':
        // The digit becomes its value, so "^3" stores 3.
        if (hasArgument) item.fields.icon = UInt8(piece[++i] - '0');
        continue;
      case '!':
        if (hasArgument) item.fields.mark = UInt8(piece[++i]);
        continue;
      case '/':
        if (hasArgument) item.fields.key = UInt8(piece[++i]);
        continue;
      case '<':
        if (hasArgument) {
          // Styles add up, so "<B<IText" is bold and italic; an unknown letter is consumed without
          // effect.
          switch (piece[++i]) {
            case 'B': item.fields.style |= bold; break;
            case 'I': item.fields.style |= italic; break;
            case 'U': item.fields.style |= underline; break;
            case 'O': item.fields.style |= outline; break;
            case 'S': item.fields.style |= shadow; break;
            default: break;
          }
        }
        continue;
      default:
        item.text += c;
    }
  }
  return item;
}

std::vector<NewItem> ParseItems(const std::string& data) {
  std::vector<NewItem> items;
  // Empty data makes no item at all, yet an empty piece between separators does: "A;;B" gives
  // three items.
  if (data.empty()) return items;
  size_t start = 0;
  for (;;) {
    const size_t stop = data.find_first_of(";\r", start);
    items.push_back(ParseItem(data.substr(start, stop == std::string::npos ? std::string::npos : stop - start)));
    if (stop == std::string::npos) break;
    start = stop + 1;
  }
  return items;
}

// Puts `items` after item `after` (clamped to the list); the enable bits move with the items.
void InsertItems(MenuRef menu, int after, const std::vector<NewItem>& items) {
  Record record = RecordOf(menu);
  if (!record || items.empty()) return;
  int count = 0;
  const Size end = ListEnd(record, &count);
  // A negative position inserts at the front, and one past the last item appends.
  after = std::clamp(after, 0, count);
  const Size offset = after < count ? ItemOffset(record, after + 1) : end;
  std::string bytes;
  for (const NewItem& item : items) {
    // A zero length byte would read as the end of the list, so an empty text is stored as one
    // space; 255 is the most the byte can hold.
    const std::string text = item.text.empty() ? std::string(" ") : item.text.substr(0, 255);
    bytes += char(text.size());
    bytes += text;
    bytes.append(reinterpret_cast<const char*>(&item.fields), sizeof item.fields);
  }
  // Without this, a record lacking its closing byte would have no marked end after the new items.
  if (offset == end && !Terminated(record, end)) bytes += '\0';
  // The flags are touched only after the bytes are in, so running out of memory leaves the menu as
  // it was.
  if (!Splice(menu, offset, 0, bytes.data(), Size(bytes.size()))) return;
  // Growing the handle may have moved its block, so the earlier pointer can't be used.
  record = RecordOf(menu);
  UInt32 flags = UInt32(record.info()->enableFlags);
  // Ascending order keeps bits and items in step: three items after item 2 take bits 3, 4 and 5 in
  // turn.
  for (size_t i = 0; i < items.size(); ++i) flags = FlagsWithItemInserted(flags, after + 1 + int(i), items[i].enabled);
  record.info()->enableFlags = SInt32(flags);
  CalcMenuSize(menu);
}

MenuRef MakeMenu(MenuID id, const std::string& title, UInt32 flags) {
  const std::string shortTitle = title.substr(0, 255);
  // "File" needs 14 + 1 + 4 + 1 = 20 bytes; the last is the empty list's closing byte, already
  // cleared.
  Handle h = NewHandleClear(Size(kTitleOffset + 1 + shortTitle.size() + 1));
  if (!h) return nullptr;
  auto menu = reinterpret_cast<MenuRef>(h);
  MenuInfo* info = menu->get();
  info->menuID = id;
  info->enableFlags = SInt32(flags);
  info->menuData[0] = UInt8(shortTitle.size());
  std::memcpy(info->menuData + 1, shortTitle.data(), shortTitle.size());
  // The handle may have belonged to an earlier menu freed by plain DisposeHandle, whose font and
  // definition would otherwise carry over.
  ForgetMenu(menu);
  return menu;
}

}  // namespace

// An empty record, which tests false, stands for a nil, dead or emptied handle or a title that
// overruns the block. Callers rely on this one check.
Record RecordOf(MenuRef menu) {
  Handle h = reinterpret_cast<Handle>(menu);
  if (!h || !IsValidHandle(h) || !*h) return {};
  const Size size = GetHandleSize(h);
  UInt8* bytes = reinterpret_cast<UInt8*>(h->get());
  if (size < kTitleOffset + 1 || kTitleOffset + 1 + bytes[kTitleOffset] > size) return {};
  return {bytes, size};
}

// Items count from 1, and -1 means no such item. The bounds must match those in ListEnd, or counts
// and offsets would disagree.
Size ItemOffset(const Record& record, int item) {
  if (!record || item < 1) return -1;
  Size at = kTitleOffset + 1 + record.bytes[kTitleOffset];
  for (int n = 1; at < record.size && record.bytes[at] != 0 && at + 1 + record.bytes[at] + 4 <= record.size; ++n) {
    if (n == item) return at;
    at += 1 + record.bytes[at] + 4;
  }
  return -1;
}

int CountItems(const Record& record) {
  if (!record) return 0;
  int count = 0;
  ListEnd(record, &count);
  return count;
}

const UInt8* ItemText(const Record& record, int item) {
  const Size at = ItemOffset(record, item);
  return at < 0 ? nullptr : record.bytes + at;
}

// Points into the menu itself, so writes take effect at once, but the pointer holds only until the
// block is resized.
ItemFields* ItemFieldsOf(const Record& record, int item) {
  const Size at = ItemOffset(record, item);
  return at < 0 ? nullptr : reinterpret_cast<ItemFields*>(record.bytes + at + 1 + record.bytes[at]);
}

bool MenuEnabled(const Record& record) { return record && (record.info()->enableFlags & 1); }

// Looks at the item's own bit alone; ItemSelectable adds the menu's bit.
bool ItemEnabled(const Record& record, int item) {
  if (!record) return false;
  return item > 31 || ((UInt32(record.info()->enableFlags) >> item) & 1);
}

// Any text that begins with a hyphen counts, not just a lone "-".
bool IsDivider(const UInt8* text) { return text && text[0] > 0 && text[1] == '-'; }

bool ItemSelectable(const Record& record, int item) {
  const UInt8* text = ItemText(record, item);
  return text && !IsDivider(text) && MenuEnabled(record) && ItemEnabled(record, item);
}

// Replaces `removed` bytes at `offset` with `count` new ones and mends no length bytes or flags.
// `bytes` must lie outside the menu's block, which can move before the copy.
bool Splice(MenuRef menu, Size offset, Size removed, const void* bytes, Size count) {
  Handle h = reinterpret_cast<Handle>(menu);
  const Size oldSize = GetHandleSize(h);
  if (offset < 0 || removed < 0 || offset + removed > oldSize) return false;
  // With 40 bytes, offset 20, 4 removed and 6 added, the tail is 16 and moves from 24 to 26 in a
  // block of 42.
  const Size tail = oldSize - offset - removed;
  const Size newSize = oldSize - removed + count;
  // Growing comes before the tail moves and shrinking after it; otherwise the tail would overrun
  // the block or be cut off.
  if (newSize > oldSize) {
    SetHandleSize(h, newSize);
    if (MemError() != noErr) return false;
  }
  // Fetched after the resize, which may relocate the block.
  char* base = h->get();
  // Source and destination can overlap, hence memmove.
  std::memmove(base + offset + count, base + offset + removed, size_t(tail));
  if (count) std::memcpy(base + offset, bytes, size_t(count));
  if (newSize < oldSize) SetHandleSize(h, newSize);
  return true;
}

MenuFont FontOf(MenuRef menu) {
  auto found = fonts.find(menu);
  return found == fonts.end() ? MenuFont{} : found->second;
}

// Kept beside the record: the classic record has no room for it.
void SetFontOf(MenuRef menu, MenuFont font) { fonts[menu] = font; }
void ForgetMenu(MenuRef menu) {
  fonts.erase(menu);
  SetDefinitionOf(menu, nullptr);
}
void ResetMenuFonts() { fonts.clear(); }

}  // namespace macshim::menus

using namespace macshim;
using namespace macshim::menus;

// ---- Menus ---------------------------------------------------------------------------------------------

MenuRef NewMenu(MenuID menuID, ConstStr255Param menuTitle) {
  // All bits set: the menu and whatever items it gets start enabled.
  MenuRef menu = MakeMenu(menuID, TextOf(menuTitle), 0xFFFFFFFF);
  return menu;
}

// The resource comes from a file: its items are copied one by one as far as they are whole, so a
// damaged resource gives the menu it still describes.
MenuRef MacGetMenu(SInt16 resourceID) {
  Handle resource = GetResource(FourCharCode("MENU"), resourceID);
  if (!resource || !*resource) return nullptr;
  // Wraps the resource in a Record so that the same walkers read it, stopping at the first item
  // that isn't whole.
  const Record source{reinterpret_cast<UInt8*>(resource->get()), GetHandleSize(resource)};
  if (source.size < kTitleOffset + 1 || kTitleOffset + 1 + source.bytes[kTitleOffset] > source.size) return nullptr;
  const MenuInfo* info = source.info();
  const std::string title(reinterpret_cast<const char*>(source.bytes + kTitleOffset + 1), source.bytes[kTitleOffset]);
  MenuRef menu = MakeMenu(info->menuID, title, UInt32(info->enableFlags));
  if (!menu) return nullptr;
  std::vector<NewItem> items;
  const int count = CountItems(source);
  for (int n = 1; n <= count; ++n) {
    const UInt8* text = ItemText(source, n);
    NewItem item;
    item.text.assign(reinterpret_cast<const char*>(text + 1), text[0]);
    item.fields = *ItemFieldsOf(source, n);
    items.push_back(item);
  }
  // InsertItems shifts the bits as though the items were new, so the resource's flags are kept to
  // be put back afterwards.
  const UInt32 flags = UInt32(info->enableFlags);
  InsertItems(menu, 0, items);
  Record record = RecordOf(menu);
  if (record) record.info()->enableFlags = SInt32(flags);  // the resource's own bits, as they stand
  SInt16 definitionID;
  // The first two of the field's four bytes hold the definition's id here; zero means the standard
  // one.
  std::memcpy(&definitionID, source.bytes + offsetof(MenuInfo, menuProc), sizeof definitionID);
  // An id nobody registered yields null, which leaves the menu with standard sizing.
  if (definitionID != 0) SetDefinitionOf(menu, RegisteredDefinition(definitionID));
  // Measured again because InsertItems did so before the definition was set, and not at all for a
  // menu without items.
  CalcMenuSize(menu);
  return menu;
}

void DisposeMenu(MenuRef theMenu) {
  if (!theMenu) return;
  // The id has to be read while the record lives, and the handle goes last, after the bar and the
  // side tables have let go of it.
  MenuID id = 0;
  if (Record record = RecordOf(theMenu)) id = record.info()->menuID;
  // Out of the bar first, but only this very handle.
  if (id != 0 && FindMenuInBar(id) == theMenu) MacDeleteMenu(id);
  ForgetMenu(theMenu);
  DisposeHandle(reinterpret_cast<Handle>(theMenu));
}

MenuID GetMenuID(MenuRef menu) {
  Record record = RecordOf(menu);
  return record ? record.info()->menuID : 0;
}

void SetMenuID(MenuRef menu, MenuID menuID) {
  if (Record record = RecordOf(menu)) record.info()->menuID = menuID;
}

SInt16 GetMenuWidth(MenuRef menu) {
  Record record = RecordOf(menu);
  return record ? record.info()->menuWidth : 0;
}

SInt16 GetMenuHeight(MenuRef menu) {
  Record record = RecordOf(menu);
  return record ? record.info()->menuHeight : 0;
}

StringPtr GetMenuTitle(MenuRef menu, Str255 title) {
  if (!title) return title;
  Record record = RecordOf(menu);
  title[0] = 0;
  // Copies the length byte along with the text, at most 256 bytes, which a Str255 holds.
  if (record) std::memcpy(title, record.bytes + kTitleOffset, size_t(record.bytes[kTitleOffset]) + 1);
  return title;
}

OSStatus SetMenuTitle(MenuRef menu, ConstStr255Param title) {
  Record record = RecordOf(menu);
  if (!record || !title) return paramErr;
  const Size oldLength = record.bytes[kTitleOffset];
  if (!Splice(menu, kTitleOffset + 1, oldLength, title + 1, title[0])) return memFullErr;
  RecordOf(menu).bytes[kTitleOffset] = title[0];
  return noErr;
}

OSStatus GetMenuFont(MenuRef menu, SInt16* outFontID, UInt16* outFontSize) {
  if (!RecordOf(menu)) return paramErr;
  const MenuFont font = FontOf(menu);
  // Either result may be left out by passing null.
  if (outFontID) *outFontID = font.font;
  if (outFontSize) *outFontSize = font.size;
  return noErr;
}

OSStatus SetMenuFont(MenuRef menu, SInt16 inFontID, UInt16 inFontSize) {
  if (!RecordOf(menu)) return paramErr;
  SetFontOf(menu, MenuFont{inFontID, inFontSize});
  CalcMenuSize(menu);
  return noErr;
}

// ---- Items ---------------------------------------------------------------------------------------------

void MacAppendMenu(MenuRef menu, ConstStr255Param data) {
  Record record = RecordOf(menu);
  if (!record) return;
  InsertItems(menu, CountItems(record), ParseItems(TextOf(data)));
}

void InsertMenuItem(MenuRef theMenu, ConstStr255Param itemString, SInt16 afterItem) {
  // "A;B" after item 1 becomes items 2 and 3 in that order.
  InsertItems(theMenu, afterItem, ParseItems(TextOf(itemString)));
}

OSStatus AppendMenuItemText(MenuRef menu, ConstStr255Param inString) {
  Record record = RecordOf(menu);
  if (!record) return paramErr;
  NewItem item;
  // The text is taken literally: "Cut/X" stays whole and sets no command key.
  item.text = TextOf(inString);
  const int before = CountItems(record);
  InsertItems(menu, before, {item});
  // InsertItems reports no error, so a larger count is the sign of success.
  return CountItems(RecordOf(menu)) > before ? noErr : memFullErr;
}

void AppendResMenu(MenuRef theMenu, ResType theType) {
  if (!RecordOf(theMenu)) return;
  std::vector<std::string> names;
  if (theType == FourCharCode("FONT") || theType == FourCharCode("FOND")) {
    // Every number the font table may hold (it can be replaced whole, so no list is kept here).
    for (int number = -32768; number <= 32767; ++number)
      if (const FontEntry* font = FindFont(SInt16(number))) names.push_back(font->name);
  } else {
    // Only names are wanted, so resource data need not be read in while the handles are walked.
    SetResLoad(false);
    const SInt16 count = CountResources(theType);
    for (SInt16 i = 1; i <= count; ++i) {
      Handle h = GetIndResource(theType, i);
      if (!h) continue;
      SInt16 id;
      ResType type;
      Str255 name;
      // If no name gets filled in, the empty one is filtered out below.
      name[0] = 0;
      GetResInfo(h, &id, &type, name);
      names.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
    }
    SetResLoad(true);
  }
  // Names starting with '.' or '%' are the system's own.
  std::erase_if(names, [](const std::string& n) { return n.empty() || n[0] == '.' || n[0] == '%'; });
  // unique drops only neighbours that are equal, so the sort must come first. It compares bytes,
  // so capitals precede small letters.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<NewItem> items;
  for (const std::string& name : names) {
    NewItem item;
    // Set directly rather than parsed, so a name holding '/' or '(' appears as it is.
    item.text = name;
    items.push_back(item);
  }
  InsertItems(theMenu, CountItems(RecordOf(theMenu)), items);
}

OSStatus DeleteMenuItems(MenuRef theMenu, MenuItemIndex firstItem, ItemCount numItems) {
  Record record = RecordOf(theMenu);
  if (!record) return paramErr;
  const int count = CountItems(record);
  if (firstItem < 1 || firstItem > count) return menuItemNotFoundErr;
  // Of five items, asking for ten from item 4 removes two. The comparison is made unsigned, before
  // the cast, so a huge count can't turn negative.
  const int removed = int(std::min<ItemCount>(numItems, ItemCount(count - firstItem + 1)));
  if (removed == 0) return noErr;
  const Size from = ItemOffset(record, firstItem);
  // A removal that reaches the last item stops at the list's end, which keeps the closing zero
  // byte.
  const Size to = firstItem + removed <= count ? ItemOffset(record, firstItem + removed) : ListEnd(record);
  if (!Splice(theMenu, from, to - from, nullptr, 0)) return memFullErr;
  record = RecordOf(theMenu);
  UInt32 flags = UInt32(record.info()->enableFlags);
  // The same position each time, because every removal brings the next item's bit down to it.
  for (int i = 0; i < removed; ++i) flags = FlagsWithItemRemoved(flags, firstItem);
  record.info()->enableFlags = SInt32(flags);
  CalcMenuSize(theMenu);
  return noErr;
}

void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item) { DeleteMenuItems(theMenu, item, 1); }

SInt16 CountMItems(MenuRef theMenu) { return SInt16(CountItems(RecordOf(theMenu))); }
UInt16 CountMenuItems(MenuRef theMenu) { return UInt16(CountItems(RecordOf(theMenu))); }

void SetMenuItemText(MenuRef theMenu, MenuItemIndex item, ConstStr255Param itemString) {
  Record record = RecordOf(theMenu);
  const Size at = ItemOffset(record, item);
  if (at < 0 || !itemString) return;
  std::string text = TextOf(itemString);
  // An empty text would write a zero length and end the list at this item.
  if (text.empty()) text = " ";
  const UInt8 length = UInt8(text.size());
  // Only the characters are replaced; the four field bytes travel with the tail.
  if (!Splice(theMenu, at + 1, record.bytes[at], text.data(), length)) return;
  // The block may have moved, but `at` lies before the change and remains right as an offset.
  RecordOf(theMenu).bytes[at] = length;
  CalcMenuSize(theMenu);
}

void GetMenuItemText(MenuRef theMenu, MenuItemIndex item, Str255 itemString) {
  if (!itemString) return;
  const UInt8* text = ItemText(RecordOf(theMenu), item);
  itemString[0] = 0;
  if (text) std::memcpy(itemString, text, size_t(text[0]) + 1);
}

// The four item fields: setters change nothing for an item that is not there, getters answer 0.
namespace {
// `resize` is for fields that affect the width. The change is made first, since CalcMenuSize reads
// the new value.
template <class Change>
void ChangeFields(MenuRef menu, int item, Change change, bool resize) {
  ItemFields* fields = ItemFieldsOf(RecordOf(menu), item);
  if (!fields) return;
  change(*fields);
  if (resize) CalcMenuSize(menu);
}
ItemFields FieldsOrZero(MenuRef menu, int item) {
  const ItemFields* fields = ItemFieldsOf(RecordOf(menu), item);
  return fields ? *fields : ItemFields{0, 0, 0, 0};
}
}  // namespace

// Marks sit in a column of fixed width, so the menu isn't measured again.
void SetItemMark(MenuRef theMenu, SInt16 item, CharParameter markChar) {
  ChangeFields(theMenu, item, [&](ItemFields& f) { f.mark = UInt8(markChar); }, false);
}
void GetItemMark(MenuRef theMenu, SInt16 item, CharParameter* markChar) {
  if (markChar) *markChar = FieldsOrZero(theMenu, item).mark;
}
void MacCheckMenuItem(MenuRef theMenu, MenuItemIndex item, Boolean checked) {
  // Unchecking clears whatever mark the item had, not just a check mark.
  SetItemMark(theMenu, SInt16(item), checked ? checkMark : noMark);
}
void SetItemCmd(MenuRef theMenu, SInt16 item, CharParameter cmdChar) {
  // The command key takes up width at the right of the item.
  ChangeFields(theMenu, item, [&](ItemFields& f) { f.key = UInt8(cmdChar); }, true);
}
void GetItemCmd(MenuRef theMenu, SInt16 item, CharParameter* cmdChar) {
  if (cmdChar) *cmdChar = FieldsOrZero(theMenu, item).key;
}
void SetItemIcon(MenuRef theMenu, SInt16 item, SInt16 iconIndex) {
  // One byte is stored, and ItemWidth does not count icons, so no new size is needed.
  ChangeFields(theMenu, item, [&](ItemFields& f) { f.icon = UInt8(iconIndex); }, false);
}
void GetItemIcon(MenuRef theMenu, SInt16 item, SInt16* iconIndex) {
  if (iconIndex) *iconIndex = FieldsOrZero(theMenu, item).icon;
}
void SetItemStyle(MenuRef theMenu, SInt16 item, StyleParameter chStyle) {
  // Text is measured in its own style, so bold can widen the menu.
  ChangeFields(theMenu, item, [&](ItemFields& f) { f.style = UInt8(chStyle); }, true);
}
void GetItemStyle(MenuRef theMenu, SInt16 item, Style* chStyle) {
  if (chStyle) *chStyle = FieldsOrZero(theMenu, item).style;
}

OSStatus SetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID inHierID) {
  ItemFields* fields = ItemFieldsOf(RecordOf(inMenu), inItem);
  if (!fields) return menuItemNotFoundErr;
  // A submenu reuses two fields: the key becomes a marker and the mark holds the id. Passing 0
  // clears both and detaches the submenu.
  fields->key = inHierID ? hMenuCmd : 0;
  // One byte is kept, so an id from 1 to 255 reads back unchanged.
  fields->mark = UInt8(inHierID);
  CalcMenuSize(inMenu);
  return noErr;
}

OSStatus GetMenuItemHierarchicalID(MenuRef inMenu, MenuItemIndex inItem, MenuID* outHierID) {
  const ItemFields* fields = ItemFieldsOf(RecordOf(inMenu), inItem);
  if (!fields) return menuItemNotFoundErr;
  // Without the marker in the key field, the mark is an ordinary mark and the answer is 0.
  if (outHierID) *outHierID = fields->key == hMenuCmd ? MenuID(fields->mark) : 0;
  return noErr;
}

// ---- Enabling ------------------------------------------------------------------------------------------

void DisableMenuItem(MenuRef theMenu, MenuItemIndex item) { SetEnableBit(theMenu, item, false); }
void MacEnableMenuItem(MenuRef theMenu, MenuItemIndex item) { SetEnableBit(theMenu, item, true); }

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
  Record record = RecordOf(menu);
  if (!record) return false;
  // An item is judged by its own bit, so it can answer enabled inside a disabled menu.
  return item == 0 ? MenuEnabled(record) : ItemEnabled(record, item);
}

void DisableAllMenuItems(MenuRef theMenu) {
  // Keeps bit 0, the menu's own. Items past 31 have no bit to clear and stay enabled.
  if (Record record = RecordOf(theMenu)) record.info()->enableFlags &= 1;
}

void EnableAllMenuItems(MenuRef theMenu) {
  // Sets bits 1 to 31 and leaves bit 0, so a disabled menu remains disabled.
  if (Record record = RecordOf(theMenu)) record.info()->enableFlags |= SInt32(0xFFFFFFFE);
}
