// The Menu Manager stand-in: records read directly, AppendMenu's metacharacters, enable bits that move
// with their items, menus from 'MENU' resources (damaged ones too), the bar and its menu list, command
// keys, and choosing with a scripted mouse on the screen image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "macshim/LayerReset.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Screen.h"
#include "resources_fixture.h"
#include "support/event_input.h"

namespace {

using restest::P;
using restest::Pascal;

// Str255 keeps its length in byte 0 and the characters after it, so no terminator is needed. An
// item number out of range comes back as an empty string.
std::string ItemText(MenuRef menu, int item) {
  Str255 text;
  GetMenuItemText(menu, MenuItemIndex(item), text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// With no items given the append is skipped, leaving a menu with none, which the AppendResMenu
// test then fills.
MenuRef MakeMenu(MenuID id, const std::string& title, const std::string& items) {
  const std::string t = Pascal(title), data = Pascal(items);
  MenuRef menu = NewMenu(id, P(t));
  if (!items.empty()) MacAppendMenu(menu, P(data));
  return menu;
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override { macshim::ResetLayer(); }
  void TearDown() override { macshim::ResetLayer(); }
};

TEST_F(Menus, AppendMenuMetacharactersMakeItemsTheRecordShowsDirectly) {
  MenuRef menu = MakeMenu(128, "File", "Open/O;(Close;-;Quit/Q");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(CountMItems(menu), 4);
  EXPECT_EQ(ItemText(menu, 1), "Open");
  EXPECT_EQ(ItemText(menu, 2), "Close");
  EXPECT_EQ(ItemText(menu, 3), "-");
  EXPECT_EQ(ItemText(menu, 4), "Quit");
  EXPECT_FALSE(IsMenuItemEnabled(menu, 2));
  // Item 0 stands for the menu as a whole.
  for (int item : {0, 1, 3, 4}) EXPECT_TRUE(IsMenuItemEnabled(menu, MenuItemIndex(item))) << item;

  // What the object code reads: id at 0, enable flags at 10, title at 14, then the items.
  const UInt8* bytes = reinterpret_cast<const UInt8*>(menu->get());
  SInt16 id;
  UInt32 flags;
  std::memcpy(&id, bytes + 0, 2);
  // Offset 10 is not a multiple of 4, so the flags are copied out rather than read through a
  // UInt32 pointer.
  std::memcpy(&flags, bytes + 10, 4);
  EXPECT_EQ(id, 128);
  // Bit 0 belongs to the menu and bit n to item n. Only item 2 is disabled, so only bit 2 (value
  // 4) is clear.
  EXPECT_EQ(flags, 0xFFFFFFFBu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 14), 5), "\x04" "File");
  // An item is a length byte, its text, and then icon, key, mark and style. "Open/O" takes 1 + 4 +
  // 4 = 9 bytes, and the size is given explicitly because zeros lie inside.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 19), 9), std::string("\x04" "Open\0O\0\0", 9));
  EXPECT_EQ(bytes[19 + 9 + 6 + 5 + 4 + 5 + 4], 0) << "the list ends with a zero byte";
  EXPECT_GT(GetMenuWidth(menu), 0);
  EXPECT_GT(GetMenuHeight(menu), 0);
}

TEST_F(Menus, EachMetacharacterSetsItsField) {
  // The expected text has the metacharacters and their arguments removed. The icon is the digit's
  // value, so '^3' gives 3 and not the character code, and several '<' styles add up as bits.
  struct Case {
    const char* data;
    const char* text;
    UInt8 icon, key, mark, style;
    bool enabled;
  } cases[] = {
      {"Plain", "Plain", 0, 0, 0, 0, true},
      {"Icon^3", "Icon", 3, 0, 0, 0, true},
      {"Marked!*", "Marked", 0, 0, '*', 0, true},
      {"Styled<B<U", "Styled", 0, 0, 0, bold | underline, true},
      {"(Off/k", "Off", 0, 'k', 0, 0, false},
      {"Dangling/", "Dangling", 0, 0, 0, 0, true},  // a metacharacter with nothing after it
  };
  for (const Case& c : cases) {
    MenuRef menu = MakeMenu(1, "M", c.data);
    ASSERT_EQ(CountMItems(menu), 1) << c.data;
    EXPECT_EQ(ItemText(menu, 1), c.text) << c.data;
    SInt16 icon;
    CharParameter key, mark;
    Style style;
    GetItemIcon(menu, 1, &icon);
    GetItemCmd(menu, 1, &key);
    GetItemMark(menu, 1, &mark);
    GetItemStyle(menu, 1, &style);
    EXPECT_EQ(icon, c.icon) << c.data;
    EXPECT_EQ(key, c.key) << c.data;
    EXPECT_EQ(mark, c.mark) << c.data;
    EXPECT_EQ(style, c.style) << c.data;
    EXPECT_EQ(bool(IsMenuItemEnabled(menu, 1)), c.enabled) << c.data;
    DisposeMenu(menu);
  }
  // Empty pieces become blank items: an empty text would end the list.
  MenuRef menu = MakeMenu(2, "M", "A;;B\rC");
  // A return separates items just as a semicolon does, so the string gives A, a blank item, B and
  // C.
  EXPECT_EQ(CountMItems(menu), 4);
  EXPECT_EQ(ItemText(menu, 2), " ");
  EXPECT_EQ(ItemText(menu, 4), "C");
  const std::string none = Pascal("");
  // Unlike a skipped piece, an empty text still adds an item of its own.
  AppendMenuItemText(menu, P(none));
  EXPECT_EQ(CountMItems(menu), 5);
}

TEST_F(Menus, EnableBitsMoveWithInsertedAndDeletedItems) {
  MenuRef menu = MakeMenu(5, "Edit", "A;(B;C;(D;E");
  const std::string x = Pascal("(X");
  // The new item goes after item 1, so the bits from item 2 on shift up by one and the new item's
  // own disabled state goes into the gap.
  InsertMenuItem(menu, P(x), 1);  // A X B C D E
  EXPECT_EQ(ItemText(menu, 2), "X");
  const bool expected[] = {true, false, false, true, false, true};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bool(IsMenuItemEnabled(menu, MenuItemIndex(i + 1))), expected[i]) << i + 1;

  // Removes X and B, the two items from position 2, so the bits above shift down by two and D's
  // cleared bit lands on item 3.
  EXPECT_EQ(DeleteMenuItems(menu, 2, 2), noErr);  // A C D E
  EXPECT_EQ(ItemText(menu, 2), "C");
  EXPECT_TRUE(IsMenuItemEnabled(menu, 2));
  EXPECT_FALSE(IsMenuItemEnabled(menu, 3));
  EXPECT_EQ(DeleteMenuItems(menu, 9, 1), menuItemNotFoundErr);
  // The huge count must be cut to the items that exist. Added to the start index in 32 bits, it
  // would wrap around.
  EXPECT_EQ(DeleteMenuItems(menu, 2, 0xFFFFFFFF), noErr);  // every item from the second on
  EXPECT_EQ(CountMItems(menu), 1);
  EXPECT_EQ(ItemText(menu, 1), "A");

  // Items after 31 have no bit and stay enabled; a deletion brings item 32 down enabled.
  for (int i = 0; i < 40; ++i) AppendMenuItemText(menu, P(x));
  DisableAllMenuItems(menu);
  EXPECT_TRUE(IsMenuItemEnabled(menu, 0)) << "the menu itself stays";
  EXPECT_FALSE(IsMenuItemEnabled(menu, 31));
  EXPECT_TRUE(IsMenuItemEnabled(menu, 32));
  // With 41 items in the menu, old item 32 becomes item 31 and gets a real bit for the first time.
  // It has to be set, since the item counted as enabled before.
  DeleteMenuItem(menu, 1);
  EXPECT_TRUE(IsMenuItemEnabled(menu, 31));
  EnableAllMenuItems(menu);
  DisableMenuItem(menu, 0);
  EXPECT_FALSE(IsMenuItemEnabled(menu, 0));
  // The item still reports enabled although its menu is disabled: each query looks at its own bit
  // alone.
  EXPECT_TRUE(IsMenuItemEnabled(menu, 3));
}

TEST_F(Menus, ItemTextTitleAndIdChangeInPlace) {
  MenuRef menu = MakeMenu(7, "Old", "One;Two;Three");
  const std::string longer = Pascal("A much longer second item"), title = Pascal("Window");
  // Items are packed one after another, so a longer text in the middle must push the third item
  // along without damaging it.
  SetMenuItemText(menu, 2, P(longer));
  EXPECT_EQ(ItemText(menu, 2), "A much longer second item");
  EXPECT_EQ(ItemText(menu, 3), "Three");
  EXPECT_EQ(SetMenuTitle(menu, P(title)), noErr);
  Str255 out;
  // The call returns the buffer it was given, so it can be used inside an expression.
  EXPECT_EQ(GetMenuTitle(menu, out), out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), out[0]), "Window");
  EXPECT_EQ(ItemText(menu, 1), "One");
  SetMenuID(menu, 9);
  EXPECT_EQ(GetMenuID(menu), 9);
  // A check is stored in the item's ordinary mark field, which is why reading the mark gives
  // checkMark.
  MacCheckMenuItem(menu, 1, true);
  CharParameter mark;
  GetItemMark(menu, 1, &mark);
  EXPECT_EQ(mark, checkMark);
  // Out-of-range items change nothing and read as empty.
  SetMenuItemText(menu, 9, P(title));
  EXPECT_EQ(ItemText(menu, 9), "");
  EXPECT_EQ(CountMItems(menu), 3);
  // Anything but a menu handle is refused.
  char notAHandle[32] = {};
  auto stray = reinterpret_cast<MenuRef>(notAHandle);
  EXPECT_EQ(CountMItems(stray), 0);
  // There is no result to look at here; the call only has to return without touching the array as
  // if it were a menu.
  MacAppendMenu(stray, P(title));
  EXPECT_EQ(SetMenuTitle(stray, P(title)), paramErr);
}

TEST_F(Menus, HierarchicalIdsAndFonts) {
  MenuRef menu = MakeMenu(3, "Format", "Size;Plain");
  EXPECT_EQ(SetMenuItemHierarchicalID(menu, 1, 200), noErr);
  MenuID sub = -1;
  EXPECT_EQ(GetMenuItemHierarchicalID(menu, 1, &sub), noErr);
  EXPECT_EQ(sub, 200);
  // An item without a submenu is no error: it reports ID 0. Only an item number that does not
  // exist gives menuItemNotFoundErr.
  EXPECT_EQ(GetMenuItemHierarchicalID(menu, 2, &sub), noErr);
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(GetMenuItemHierarchicalID(menu, 5, &sub), menuItemNotFoundErr);

  // Both start at values other than the expected zeros, so the call has to write them.
  SInt16 font = -1;
  UInt16 size = 99;
  EXPECT_EQ(GetMenuFont(menu, &font, &size), noErr);
  EXPECT_EQ(font, 0);
  EXPECT_EQ(size, 0);
  const SInt16 widthBefore = GetMenuWidth(menu);
  EXPECT_EQ(SetMenuFont(menu, applFont, 24), noErr);
  GetMenuFont(menu, &font, &size);
  EXPECT_EQ(font, applFont);
  EXPECT_EQ(size, 24);
  EXPECT_GT(GetMenuWidth(menu), widthBefore) << "a bigger font makes a wider menu";
}

TEST_F(Menus, BarOrderHierarchicalMenusAndTheMenuList) {
  MenuRef file = MakeMenu(128, "File", "Open");
  MenuRef edit = MakeMenu(129, "Edit", "Cut");
  MenuRef view = MakeMenu(130, "View", "Zoom");
  MenuRef sub = MakeMenu(200, "Sizes", "10;12");
  // The second argument is the ID of the menu to insert before, with 0 meaning the end. The bar
  // grows as Edit, then File Edit, then File Edit View. hierMenu puts a menu into the separate
  // hierarchical list instead.
  MacInsertMenu(edit, 0);
  MacInsertMenu(file, 129);  // before Edit
  MacInsertMenu(view, 999);  // an id not there: at the end
  MacInsertMenu(file, 0);    // already there: not again
  MacInsertMenu(sub, hierMenu);
  EXPECT_EQ(macshim::MenuBarMenus(), (std::vector<MenuRef>{file, edit, view}));
  EXPECT_EQ(macshim::HierarchicalMenus(), std::vector<MenuRef>{sub});
  EXPECT_EQ(GetMenuHandle(200), sub);
  EXPECT_EQ(GetMenuHandle(5), nullptr);

  MenuBarHandle list = GetMenuBar();
  ASSERT_NE(list, nullptr);
  // Deleting only takes Edit out of the bar; the menu still exists, so the saved list can bring it
  // back. Disposing View ends the menu itself.
  MacDeleteMenu(129);
  DisposeMenu(view);  // takes itself out of the bar
  EXPECT_EQ(macshim::MenuBarMenus(), std::vector<MenuRef>{file});
  EXPECT_EQ(GetMenuHandle(130), nullptr);

  // The saved list brings Edit back; the disposed View is left out.
  SetMenuBar(list);
  EXPECT_EQ(macshim::MenuBarMenus(), (std::vector<MenuRef>{file, edit}));
  EXPECT_EQ(macshim::HierarchicalMenus(), std::vector<MenuRef>{sub});
  // A list cut short keeps what it still holds whole; an empty handle changes nothing.
  SetHandleSize(list, 6 + 6 + 3);
  SetMenuBar(list);
  EXPECT_EQ(macshim::MenuBarMenus(), std::vector<MenuRef>{file});
  Handle empty = NewHandle(0);
  SetMenuBar(empty);
  EXPECT_EQ(macshim::MenuBarMenus(), std::vector<MenuRef>{file});
  EXPECT_EQ(DisposeMenuBar(list), noErr);
  // Empties the hierarchical list as well as the bar.
  ClearMenuBar();
  EXPECT_TRUE(macshim::MenuBarMenus().empty());
  EXPECT_TRUE(macshim::HierarchicalMenus().empty());
}

TEST_F(Menus, MenuKeyFindsEnabledCommandKeys) {
  MenuRef file = MakeMenu(128, "File", "Open/O;(Close/W;-;Quit/Q");
  MenuRef edit = MakeMenu(129, "Edit", "Undo/Z;Copy/C");
  MenuRef sub = MakeMenu(200, "Sizes", "Bigger/+");
  MacInsertMenu(file, 0);
  MacInsertMenu(edit, 0);
  MacInsertMenu(sub, hierMenu);
  // The result packs the menu ID into the upper 16 bits and the item into the lower, here 128 *
  // 65536 + 4 = 8388612.
  EXPECT_EQ(MenuKey('Q'), (128 << 16) | 4);
  // A successful key leaves its menu's title hilited, as a choice with the mouse does.
  EXPECT_EQ(macshim::HilitedMenu(), 128);
  EXPECT_EQ(MenuKey('c'), (129 << 16) | 2) << "letter case is ignored";
  EXPECT_EQ(MenuKey('+'), (200 << 16) | 1) << "hierarchical menus are searched";
  EXPECT_EQ(MenuKey('W'), 0) << "a disabled item";
  EXPECT_EQ(MenuKey('X'), 0) << "no such key";
  DisableMenuItem(file, 0);
  EXPECT_EQ(MenuKey('Q'), 0) << "a disabled menu";
  // The key field doubles as the place that marks an item as having a submenu, so this value must
  // never match a typed key.
  SetItemCmd(edit, 1, hMenuCmd);
  EXPECT_EQ(MenuKey(hMenuCmd), 0) << "a submenu's marker is no key";
}

TEST_F(Menus, HiliteAndDrawMenuBarPaintTheScreen) {
  MacInsertMenu(MakeMenu(128, "File", "Open"), 0);
  MacInsertMenu(MakeMenu(129, "Edit", "Cut"), 0);
  MacDrawMenuBar();
  const Rect bar = macshim::MenuBarRect();
  EXPECT_EQ(bar.bottom - bar.top, GetMBarHeight());
  const Rect file = macshim::MenuTitleRect(128);
  const Rect edit = macshim::MenuTitleRect(129);
  ASSERT_FALSE(EmptyRect(&file));
  EXPECT_EQ(edit.left, file.right);
  // Counts pixels that are not pure white. Reading through a null port gives the screen itself.
  auto dark = [](const Rect& r) {
    int count = 0;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) count += macshim::PortPixel(nullptr, SInt16(h), SInt16(v)) != 0xFFFFFF;
    return count;
  };
  const int titleInk = dark(file);
  EXPECT_GT(titleInk, 10) << "the title is drawn";
  EXPECT_EQ(macshim::PortPixel(nullptr, 500, SInt16(bar.bottom - 1)), 0u) << "the bar's bottom line";
  EXPECT_EQ(macshim::PortPixel(nullptr, 500, SInt16(bar.bottom)), 0xFFFFFFu);

  HiliteMenu(128);
  const int area = (file.bottom - file.top) * (file.right - file.left);
  // Inverting turns white dark and black white, so the count becomes the area less the ink. This
  // holds exactly only because the title is drawn in pure black on white.
  EXPECT_EQ(dark(file), area - titleInk) << "hiliting inverts the title";
  HiliteMenu(129);
  // Only one title is hilited at a time, so hiliting Edit puts File back to normal.
  EXPECT_EQ(dark(file), titleInk);
  MacDrawMenuBar();  // redrawing keeps the hilite
  // An inverted title is mostly dark, so half the area separates the hilited state from the plain
  // one without exact counts.
  EXPECT_GT(dark(edit), area / 2);
  HiliteMenu(0);
  EXPECT_EQ(macshim::HilitedMenu(), 0);
  EXPECT_LT(dark(edit), area / 2);
}

// ---- Menus from resources ------------------------------------------------------------------------------

class MenuResources : public restest::ResourceVolume {};

TEST_F(MenuResources, GetMenuReadsWholeItemsOfEvenADamagedResource) {
  Compile("menus.rsrc", R"(
    resource 'MENU' 128 { menu 128 "File" { item "New" key 'N' item "Open" key 'O' mark 18 item "Quit" style 1 } }
  )");
  ASSERT_GT(Open("menus.rsrc"), 0);
  MenuRef menu = MacGetMenu(128);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuID(menu), 128);
  EXPECT_EQ(CountMItems(menu), 3);
  EXPECT_EQ(ItemText(menu, 2), "Open");
  CharParameter key, mark;
  GetItemCmd(menu, 2, &key);
  GetItemMark(menu, 2, &mark);
  EXPECT_EQ(key, 'O');
  EXPECT_EQ(mark, checkMark);
  EXPECT_EQ(MacGetMenu(5), nullptr);

  // The same resource cut inside its third item, and cut inside its title.
  Handle resource = GetResource(FourCharCode("MENU"), 128);
  // The bytes are copied into a string, so the cut versions do not depend on the resource's
  // handle.
  const std::string bytes = restest::Bytes(resource);
  // The resource ends with the last item's four attribute bytes and a zero byte. Dropping four
  // leaves the third item incomplete and the list without its end.
  const std::string cut = bytes.substr(0, bytes.size() - 4);
  // The title's length byte is at offset 14, so 16 bytes hold that and one letter of "File".
  const std::string headless = bytes.substr(0, 16);
  Compile("damaged.rsrc", "resource 'MENU' 300 { hex \"" + [&] {
    std::string hex;
    char two[3];
    // Each byte becomes two digits, and the buffer has room for them and the terminator. The loop
    // variable is unsigned because a negative char would print as eight digits.
    for (unsigned char c : cut) std::snprintf(two, sizeof two, "%02x", c), hex += two;
    return hex;
  }() + "\" } resource 'MENU' 301 { hex \"" + [&] {
    std::string hex;
    char two[3];
    for (unsigned char c : headless) std::snprintf(two, sizeof two, "%02x", c), hex += two;
    return hex;
  }() + "\" }");
  ASSERT_GT(Open("damaged.rsrc"), 0);
  MenuRef damaged = MacGetMenu(300);
  ASSERT_NE(damaged, nullptr);
  // Only whole items count: the reader stops before the cut one and keeps the two in front of it.
  EXPECT_EQ(CountMItems(damaged), 2);
  EXPECT_EQ(ItemText(damaged, 2), "Open");
  EXPECT_EQ(MacGetMenu(301), nullptr);
}

TEST_F(MenuResources, AppendResMenuListsFontsAndResourceNamesSorted) {
  Compile("sounds.rsrc", R"(
    resource 'snd ' 1 "Zap" { int16 0 }
    resource 'snd ' 2 "Beep" { int16 0 }
    resource 'snd ' 3 ".Hidden" { int16 0 }
  )");
  ASSERT_GT(Open("sounds.rsrc"), 0);
  MenuRef sounds = MakeMenu(1, "Sounds", "");
  // The names come out alphabetically, not by resource ID: Beep has ID 2 but is listed first. A
  // name starting with a dot is left out.
  AppendResMenu(sounds, FourCharCode("snd "));
  ASSERT_EQ(CountMItems(sounds), 2);
  EXPECT_EQ(ItemText(sounds, 1), "Beep");
  EXPECT_EQ(ItemText(sounds, 2), "Zap");

  macshim::SetFontTable({{0, "Shim_System", {}, ""}, {3, "Geneva", {}, ""}, {1, "Arial", {}, ""}});
  MenuRef fonts = MakeMenu(2, "Font", "");
  // 'FONT' lists the names in the font table, sorted by name and not by their numbers 0, 3 and 1.
  AppendResMenu(fonts, FourCharCode("FONT"));
  ASSERT_EQ(CountMItems(fonts), 3);
  EXPECT_EQ(ItemText(fonts, 1), "Arial");
  EXPECT_EQ(ItemText(fonts, 3), "Shim_System");
}

// ---- Choosing with the mouse ---------------------------------------------------------------------------

class MenuTracking : public Menus {
 protected:
  // The menus go into the bar before it is drawn, because the tests compare the screen with this
  // drawn state. Sizes is inserted as a hierarchical menu so that its ID 200, stored in Format's
  // first item, can be found.
  void SetUp() override {
    Menus::SetUp();
    macshim::SetVirtualClock(true);
    file = MakeMenu(128, "File", "Open/O;(Close;-;Quit/Q");
    format = MakeMenu(129, "Format", "Size;Plain");
    sizes = MakeMenu(200, "Sizes", "10;12;14");
    SetMenuItemHierarchicalID(format, 1, 200);
    MacInsertMenu(file, 0);
    MacInsertMenu(format, 0);
    MacInsertMenu(sizes, hierMenu);
    MacDrawMenuBar();
  }
  // The middle of item n of a menu pulled down from title `id`, for a script.
  static std::string ItemPoint(MenuID id, int item) {
    const Rect title = macshim::MenuTitleRect(id);
    // Relies on items of equal height and on a menu that has at least one, since the count is the
    // divisor. With a bar of 20 and items of 16 pixels, item 4 would be aimed at 20 + 48 + 8 = 76.
    const int itemHeight = GetMenuHeight(GetMenuHandle(id)) / CountMItems(GetMenuHandle(id));
    const int v = macshim::kMenuBarHeight + (item - 1) * itemHeight + itemHeight / 2;
    return std::to_string(title.left + 10) + " " + std::to_string(v);
  }
  static std::string TitlePoint(MenuID id) {
    const Rect title = macshim::MenuTitleRect(id);
    return std::to_string(title.left + 5) + " 10";
  }
  // Loads the script and pulls events until the press arrives or the script runs out. The moves
  // and the release are left for MenuSelect, which reads them while it tracks. If no press
  // arrives, the zeroed event gives 0, 0 as the starting point.
  SInt32 Select(const std::string& script) {
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(script, &error)) << error;
    EventRecord event{};
    while (macshim::InputScriptPending() && !WaitNextEvent(mDownMask, &event, 1, nullptr)) {
    }
    return MenuSelect(event.where);
  }
  // Takes a snapshot of the top left 400 by 200 pixels, enough to cover the bar and the menus
  // these tests open.
  std::vector<UInt32> Screen() {
    std::vector<UInt32> pixels;
    const Rect screen = macshim::ScreenRect();
    for (int v = 0; v < 200; ++v)
      for (int h = 0; h < 400 && h < screen.right; ++h) pixels.push_back(macshim::PortPixel(nullptr, SInt16(h), SInt16(v)));
    return pixels;
  }
  MenuRef file = nullptr, format = nullptr, sizes = nullptr;
};

TEST_F(MenuTracking, ReleaseOverAnItemChoosesItAndPutsTheScreenBack) {
  const std::vector<UInt32> before = Screen();
  EXPECT_EQ(Select("1 down " + TitlePoint(128) + "\n5 move " + ItemPoint(128, 1) + "\n5 move " + ItemPoint(128, 4) +
                   "\n5 up\n"),
            (128 << 16) | 4);
  EXPECT_EQ(macshim::HilitedMenu(), 128) << "the title stays hilited for the object code";
  // The title is still inverted after a choice, so it has to be cleared before the screen can
  // match the snapshot.
  HiliteMenu(0);
  EXPECT_EQ(Screen(), before) << "the pulled-down menu leaves no trace";
  EventRecord event;
  // MenuSelect must take the release out of the queue, or the program would see a mouse-up without
  // its press.
  EXPECT_FALSE(GetNextEvent(mUpMask, &event)) << "the release was the tracking's";
}

TEST_F(MenuTracking, NoChoiceOverDisabledItemsDividersOrOutside) {
  // In order: the disabled Close, the divider, a point away from the menus, and the title of the
  // other menu, which opens but has no item chosen.
  const std::string cases[] = {ItemPoint(128, 2), ItemPoint(128, 3), "600 400", TitlePoint(129)};
  for (const std::string& release : cases) {
    EXPECT_EQ(Select("1 down " + TitlePoint(128) + "\n5 move " + release + "\n5 up\n"), 0) << release;
    EXPECT_EQ(macshim::HilitedMenu(), 0) << release;
  }
}

TEST_F(MenuTracking, SubmenusOpenBesideTheirItem) {
  const Rect title = macshim::MenuTitleRect(129);
  const int itemHeight = GetMenuHeight(format) / 2;
  // Twelve pixels past the right edge of Format's menu is inside the submenu. The submenu's first
  // item is level with the item that opened it, so one item height further down is its second.
  const int subLeft = title.left + GetMenuWidth(format) + 12;
  const int v = macshim::kMenuBarHeight + itemHeight / 2;
  const std::string script = "1 down " + TitlePoint(129) + "\n5 move " + ItemPoint(129, 1) + "\n5 move " +
                             std::to_string(subLeft) + " " + std::to_string(v + itemHeight) + "\n5 up\n";
  // The result names the submenu that owns the item, while the hilited title is that of the bar
  // menu it was reached from.
  EXPECT_EQ(Select(script), (200 << 16) | 2);
  EXPECT_EQ(macshim::HilitedMenu(), 129);
  // Released on the item that only opens the submenu: nothing.
  HiliteMenu(0);
  EXPECT_EQ(Select("1 down " + TitlePoint(129) + "\n5 move " + ItemPoint(129, 1) + "\n5 up\n"), 0);
}

TEST_F(MenuTracking, QueuedChoicesAnswerFirstAndAReleasedButtonEndsAtOnce) {
  // A queued choice is returned without any tracking, whatever the mouse does, and is used up by
  // one call: the second MenuSelect returns 0.
  macshim::QueueMenuChoice((129 << 16) | 2);
  EXPECT_EQ(MenuSelect(Point{5, 5}), (129 << 16) | 2);
  EXPECT_EQ(macshim::HilitedMenu(), 129);
  HiliteMenu(0);
  // The button is already up and no script runs: nothing is chosen, nothing waits.
  EXPECT_EQ(MenuSelect(Point{5, 5}), 0);
  // Held down with nothing left to release it: tracking ends where the mouse is.
  macshim::MoveMouseTo(Point{5, 5});
  macshim::PressButton();
  EXPECT_EQ(MenuSelect(Point{5, 5}), 0);
}

TEST_F(MenuTracking, PopUpMenusPutTheirItemUnderTheMouse) {
  // This menu is never inserted into the bar, as PopUpMenuSelect is handed the menu itself.
  MenuRef popup = MakeMenu(300, "", "Left;Centre;Right");
  macshim::QueueMenuChoice((300 << 16) | 3);
  EXPECT_EQ(PopUpMenuSelect(popup, 100, 100, 2), (300 << 16) | 3);
  const std::vector<UInt32> before = Screen();
  std::string error;
  // The pop-up opens with item 2 at 100, 100: the item below it lies one item height further down.
  const int itemHeight = GetMenuHeight(popup) / 3;
  // The script gives horizontal before vertical. The press at 110, 105 is just inside item 2, and
  // moving down by one item height reaches item 3, "Right".
  ASSERT_TRUE(macshim::SetInputScript("1 down 110 105\n5 move 110 " + std::to_string(105 + itemHeight) + "\n5 up\n", &error));
  EventRecord event;
  // Takes the press off the queue, so that PopUpMenuSelect starts with the button down and only
  // the move and the release to come.
  while (!WaitNextEvent(mDownMask, &event, 1, nullptr)) {
  }
  EXPECT_EQ(PopUpMenuSelect(popup, 100, 100, 2), (300 << 16) | 3);
  EXPECT_EQ(Screen(), before);
}

TEST_F(Menus, ColourTablesTravelInCopies) {
  MCTableHandle start = GetMCInfo();
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(GetHandleSize(reinterpret_cast<Handle>(start)), Size(sizeof(MCEntry)));
  // With nothing set, the table is a single entry that only marks the end.
  EXPECT_EQ(start->get()->mctID, mctLastIDIndic);
  Handle table = NewHandleClear(3 * sizeof(MCEntry));
  auto* entries = reinterpret_cast<MCEntry*>(table->get());
  entries[0].mctID = 128;
  entries[0].mctRGB1 = RGBColor{1, 2, 3};
  entries[1].mctID = mctLastIDIndic;
  entries[2].mctID = 77;  // after the end: not taken
  SetMCInfo(reinterpret_cast<MCTableHandle>(table));
  MCTableHandle copy = GetMCInfo();
  // The copy stops at the end marker: of three entries, the coloured one and the marker are taken.
  ASSERT_EQ(GetHandleSize(reinterpret_cast<Handle>(copy)), Size(2 * sizeof(MCEntry)));
  const MCEntry* got = copy->get();
  EXPECT_EQ(got[0].mctID, 128);
  EXPECT_EQ(got[0].mctRGB1.blue, 3);
  EXPECT_EQ(got[1].mctID, mctLastIDIndic);
  // Each handle from GetMCInfo is the caller's own copy and is disposed separately; the menu
  // colours in use are not affected.
  DisposeMCInfo(copy);
  DisposeMCInfo(start);
  EXPECT_FALSE(macshim::IsValidHandle(reinterpret_cast<Handle>(copy)));
}

}  // namespace
