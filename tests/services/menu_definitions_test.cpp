// The host's custom menu definitions: reached through MenuSelect with a scripted mouse, the palettes'
// cells found under every pixel and marked and highlighted by exclusive-or frames, and the text menus'
// columns, width cache, truncation, separators, dimming and triangles drawn with the built-in bitmap font.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "macshim/events/Events.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/menus/Menus.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources_fixture.h"
#include "services/menu_definitions.h"
#include "vm/layer_reset.h"
#include "vm/shared_variables.h"

using namespace restest;

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF, kBlack = 0x00000000, kSeparatorGrey = 0x008A8A8A;

// One menu definition under the number that a 'MENU' resource names it by.
struct Definition {
  SInt16 id;
  MenuDefProcPtr proc;
};
// SetUp registers from this table and TearDown unregisters from it, so an entry added here is
// covered by both. The first test also derives its menu ids from these numbers.
const Definition kDefinitions[] = {{128, services::PatternMenuProc},
                                   {129, services::LineWidthMenuProc},
                                   {130, services::ColorPaletteMenuProc},
                                   {131, services::TextMenuProc}};

// Definitions are mostly called directly and draw into an offscreen world as large as the screen,
// which is the current port during a test. Pixel and Count read that world, so a test that
// switches ports must switch back before it draws again.
class MenuDefinitions : public ResourceVolume {
 protected:
  GuestPtr<CGrafPort> world = nullptr;

  void SetUp() override {
    ResourceVolume::SetUp();
    vm::ResetLayer();
    vm::InitSharedVariables();
    // Time comes from a virtual tick count, so scripted input does not depend on how fast the
    // machine runs.
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(100);
    for (const Definition& d : kDefinitions) {
      const MenuDefSpec spec{kMenuDefProcPtr, d.proc};
      RegisterMenuDefinition(d.id, &spec);
    }
    Rect bounds = macshim::ScreenRect();
    ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
    SetGWorld(world, nullptr);
  }
  void TearDown() override {
    for (const Definition& d : kDefinitions) RegisterMenuDefinition(d.id, nullptr);
    DisposeGWorld(world);
    vm::ResetLayer();
    ResourceVolume::TearDown();
  }

  UInt32 Pixel(SInt16 h, SInt16 v) const { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), h, v); }
  int Count(const Rect& r, UInt32 colour) const {
    int n = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) n += Pixel(h, v) == colour;
    return n;
  }
  void Clear() {
    const Rect all = macshim::ScreenRect();
    EraseRect(&all);
  }

  // Text menus in the built-in bitmap font: 11-pixel lines, 6-pixel characters.
  static void UseBitmapLook() {
    vm::SetShared16(vm::kMenuTextSize, UInt16(macshim::text::kBitmapFontSize));
    vm::SetShared16(vm::kMenuFont, UInt16(macshim::kBitmapFontNumber));
    // The expected pixels assume a white background, so all three components are set to full.
    for (uint32_t k : {vm::kMenuBackgroundRed, vm::kMenuBackgroundGreen, vm::kMenuBackgroundBlue}) vm::SetShared16(k, 0xFFFF);
  }
  // Leading counts twice, once above the text and once below it, which is why the baseline of the
  // first line stands at ascent plus one leading below its top.
  static constexpr SInt16 kLine = macshim::text::kBitmapAscent + macshim::text::kBitmapDescent + 2 * macshim::text::kBitmapLeading;
  static constexpr SInt16 kAdvance = macshim::text::kBitmapAdvance;

  // The items are in MacAppendMenu's notation: a semicolon separates items and a leading
  // parenthesis disables one. The definition is attached last, so adding the items does not
  // involve it.
  static MenuRef TextMenu(MenuID id, const std::string& items) {
    MenuRef menu = NewMenu(id, P(Pascal("Text")));
    if (!items.empty()) MacAppendMenu(menu, P(Pascal(items)));
    SetMenuDefinition(menu, &kTextMenu);
    return menu;
  }
  // AppendMenuItemText takes the text literally, and the numbering starts at 1 to match the item
  // numbers.
  static MenuRef ManyItems(MenuID id, int count) {
    MenuRef menu = TextMenu(id, "");
    for (int i = 1; i <= count; ++i) AppendMenuItemText(menu, P(Pascal("Item " + std::to_string(i))));
    return menu;
  }
  // Sends one message straight to a definition, without the Menu Manager in between. Messages that
  // do not use the mouse point or the data can leave them out.
  static void Call(MenuDefProcPtr proc, SInt16 message, MenuRef menu, Rect* r, void* data = nullptr, Point hit = {0, 0}) {
    proc(message, menu, r, hit, data);
  }
  static constexpr MenuDefSpec kTextMenu{kMenuDefProcPtr, services::TextMenuProc};
};

TEST_F(MenuDefinitions, AllFourAnswerTheAppearanceQueryAndAreReachedThroughMenuSelect) {
  std::string source;
  for (const Definition& d : kDefinitions) {
    // Definitions 128 to 131 get menus 300 to 303.
    const std::string id = std::to_string(d.id + 172);
    // The fourth integer names the definition, and the enable flags of -1 enable the whole menu.
    // The four zero bytes after an item's text are its icon, key, mark and style, and an empty
    // string ends the items.
    source += "resource 'MENU' " + id + " { int16 " + id + " int16 0 int16 0 int16 " + std::to_string(d.id) +
              " int16 0 int32 -1 pstring \"M" + std::to_string(d.id) + "\" " +
              "pstring \"One\" int32 0 pstring \"Two\" int32 0 pstring \"Three\" int32 0 int8 0 }\n";
  }
  Compile("Menus", source);
  ASSERT_GT(Open("Menus"), 0);
  for (const Definition& d : kDefinitions) {
    // Starts at 0, so a definition that ignores the query fails the comparison.
    SInt16 answer = 0;
    d.proc(kMenuThemeSavvyMsg, nullptr, nullptr, Point{0, 0}, &answer);
    EXPECT_EQ(answer, 0x7473) << d.id;
    MenuRef menu = MacGetMenu(SInt16(d.id + 172));
    ASSERT_NE(menu, nullptr);
    MacInsertMenu(menu, 0);
  }
  MacDrawMenuBar();
  UseBitmapLook();
  // A point inside each menu pulled down at the bar's foot, and the item the definition finds there.
  struct Case {
    // dv is measured down from the menu bar's foot and dh from the left edge of the menu's title.
    SInt16 id, dv, dh, item;
  };
  // Pattern cells repeat every 24 pixels, four to a row, so row 1, column 1 is cell 5. Colour
  // cells repeat every 9, 32 to a row, so row 1, column 3 is cell 35. Items count from 1, hence 6
  // and 36.
  const Case cases[] = {{128, 1 + 24 + 5, 1 + 24 + 5, 6},   // pattern cell 5
                        {129, 14 * 2 + 5, 10, 3},          // the third line width
                        {130, 2 + 9 + 4, 2 + 27 + 4, 36},  // colour cell 35
                        {131, 1 + kLine + 5, 12, 2}};
  for (const Case& c : cases) {
    const MenuID id = MenuID(c.id + 172);
    const Rect title = macshim::MenuTitleRect(id);
    const Point at{SInt16(macshim::kMenuBarHeight + c.dv), SInt16(title.left + c.dh)};
    std::string error;
    // The script gives h before v, the reverse of Point. The press falls on the title, and the
    // button is released over the chosen item.
    ASSERT_TRUE(macshim::SetInputScript("1 down " + std::to_string(title.left + 5) + " 10\n5 move " + std::to_string(at.h) +
                                            " " + std::to_string(at.v) + "\n5 up\n",
                                        &error))
        << error;
    EventRecord event{};
    // Takes just the press off the queue; the move and the release are left for MenuSelect to
    // track. The loop also ends when the script has run out, so a lost press cannot hang the test.
    while (macshim::InputScriptPending() && !WaitNextEvent(mDownMask, &event, 1, nullptr)) {
    }
    // The menu id is in the high word and the item in the low one: menu 300, item 6 is 0x012C0006.
    EXPECT_EQ(MenuSelect(event.where), (SInt32(id) << 16) | c.item) << c.id;
    HiliteMenu(0);
  }
}

TEST_F(MenuDefinitions, PaletteHitTestsNameTheCellDrawnUnderEveryPixel) {
  struct Palette {
    MenuDefProcPtr proc;
    // Gives the rectangle in which cell i (from 0) is drawn, so hit testing is checked against the
    // same geometry as drawing.
    Rect (*cell)(const Rect&, int);
    int cells;
  };
  const Palette palettes[] = {{services::PatternMenuProc, services::PatternCellRect, 48},
                              {services::LineWidthMenuProc, services::LineWidthCellRect, 7},
                              {services::ColorPaletteMenuProc, services::ColorCellRect, 256}};
  MenuRef menu = NewMenu(1, P(Pascal("P")));
  for (const Palette& p : palettes) {
    Rect size{};
    Call(p.proc, kMenuSizeMsg, menu, &size);
    // The size message has just stored the width and height in the menu. The frame starts at 30,
    // 40 instead of 0, 0, so a definition that forgets the frame's origin is caught.
    const Rect frame{30, 40, SInt16(30 + GetMenuHeight(menu)), SInt16(40 + GetMenuWidth(menu))};
    int misses = 0;
    // Runs one pixel beyond the frame at the top and left. At the bottom and right the edge itself
    // already lies outside, so <= is enough.
    for (SInt16 v = SInt16(frame.top - 1); v <= frame.bottom; ++v)
      for (SInt16 h = SInt16(frame.left - 1); h <= frame.right; ++h) {
        MenuTrackingData found{};
        Rect r = frame;
        Call(p.proc, kMenuFindItemMsg, menu, &r, &found, Point{v, h});
        int drawn = 0;
        // A plain search over the cells serves as the reference. drawn stays 0 for a point outside
        // the cells, which is also the item number for nothing found.
        for (int i = 0; i < p.cells; ++i) {
          const Rect cell = p.cell(frame, i);
          if (MacPtInRect(Point{v, h}, &cell)) drawn = i + 1;
        }
        if (found.itemSelected != drawn || found.itemUnderMouse != drawn) ++misses;
        if (drawn) {
          const Rect cell = p.cell(frame, drawn - 1);
          EXPECT_TRUE(MacEqualRect(&found.itemRect, &cell));
        }
      }
    EXPECT_EQ(misses, 0);
    EXPECT_EQ(p.cell(frame, p.cells).right, 0) << "past the grid: empty";
  }
  struct Size {
    MenuDefProcPtr proc;
    SInt16 width, height;
  };
  // The sizes follow from the grids: 4 x 12 pattern cells of 24 pixels and 2 more give 98 x 290, 7
  // lines of 14 give 98 high, and 32 x 8 colour cells of 9 pixels and 5 more give 293 x 77.
  for (const Size& size : {Size{services::PatternMenuProc, 98, 290}, Size{services::LineWidthMenuProc, 48, 98},
                           Size{services::ColorPaletteMenuProc, 293, 77}}) {
    Rect r{};
    Call(size.proc, kMenuSizeMsg, menu, &r);
    EXPECT_EQ(GetMenuWidth(menu), size.width);
    EXPECT_EQ(GetMenuHeight(menu), size.height);
  }
}

TEST_F(MenuDefinitions, TheCurrentColourIsMarkedAndAHighlightKeepsOnlyARealCellsColour) {
  // The current colour must be in the shared variables before the draw message, which looks for
  // the cell to mark.
  vm::SetShared16(vm::kPaletteCurrentRed, 0x3333);
  vm::SetShared16(vm::kPaletteCurrentGreen, 0x6666);
  vm::SetShared16(vm::kPaletteCurrentBlue, 0x9999);
  Clear();
  Rect frame{0, 0, 77, 293};
  MenuRef menu = NewMenu(1, P(Pascal("C")));
  Call(services::ColorPaletteMenuProc, kMenuDrawMsg, menu, &frame);
  const RGBColor entry = services::PaletteColor(164);
  EXPECT_EQ(entry.red, 0x3333);
  EXPECT_EQ(entry.green, 0x6666);
  EXPECT_EQ(entry.blue, 0x9999);
  // With 32 cells to a row, both are in row 5, at columns 4 and 10. They are far enough apart that
  // marking one leaves the other's frame alone.
  const Rect marked = services::ColorCellRect(frame, 164), plain = services::ColorCellRect(frame, 170);
  // The shared frames are black but for the marked cell's, which the exclusive-or turned white.
  EXPECT_EQ(Pixel(marked.left, marked.top), kWhite);
  // right and bottom lie just outside the cell's rectangle, so the frame reaches one pixel beyond
  // it on those sides.
  EXPECT_EQ(Pixel(marked.right, marked.bottom), kWhite);
  EXPECT_EQ(Pixel(plain.left, plain.top), kBlack);
  EXPECT_EQ(Pixel(SInt16(marked.left + 4), SInt16(marked.top + 4)), 0x00336699u);

  // The values 1, 2 and 3 belong to no step of this test's colours, so a later change to them
  // would show that the highlight stored something.
  vm::SetShared16(vm::kPaletteHiliteRed, 1);
  vm::SetShared16(vm::kPaletteHiliteGreen, 2);
  vm::SetShared16(vm::kPaletteHiliteBlue, 3);
  // Item 171 is cell 170 and 0 stands for no new item. The frame was not highlighted before, so
  // the exclusive-or that normally removes a highlight turns it white here.
  HiliteMenuItemData change{171, 0};
  Call(services::ColorPaletteMenuProc, kMenuHiliteItemMsg, menu, &frame, &change);
  EXPECT_EQ(Pixel(plain.left, plain.top), kWhite) << "the previous item's frame";
  EXPECT_EQ(vm::GetShared16(vm::kPaletteHiliteRed), 1);
  EXPECT_EQ(vm::GetShared16(vm::kPaletteHiliteGreen), 2);
  EXPECT_EQ(vm::GetShared16(vm::kPaletteHiliteBlue), 3);
  // The new item 165 is cell 164, the marked one, so its colour replaces the three test values.
  change = HiliteMenuItemData{171, 165};
  Call(services::ColorPaletteMenuProc, kMenuHiliteItemMsg, menu, &frame, &change);
  EXPECT_EQ(Pixel(plain.left, plain.top), kBlack) << "a second frame removes the first";
  EXPECT_EQ(vm::GetShared16(vm::kPaletteHiliteRed), 0x3333);
  EXPECT_EQ(vm::GetShared16(vm::kPaletteHiliteBlue), 0x9999);
}

TEST_F(MenuDefinitions, PatternsComeFromTheResourceAndLineWidthsAreBarsOfTheirWidth) {
  Compile("Patterns", "resource 'PAT#' 128 { int16 2 hex \"FF FF FF FF FF FF FF FF\" hex \"00 00 00 00 00 00 00 00\" }");
  ASSERT_GT(Open("Patterns"), 0);
  Clear();
  Rect frame{0, 0, 290, 98};
  MenuRef menu = NewMenu(1, P(Pascal("P")));
  Call(services::PatternMenuProc, kMenuDrawMsg, menu, &frame);
  // A 24-pixel cell inset by 3 on each side leaves 18 x 18 pixels, clear of the black frame that
  // stands 2 pixels in.
  auto inside = [](Rect r) {
    MacInsetRect(&r, 3, 3);
    return r;
  };
  const int area = 18 * 18;
  EXPECT_EQ(Count(inside(services::PatternCellRect(frame, 0)), kBlack), 0) << "cell 0 stays empty";
  EXPECT_EQ(Count(inside(services::PatternCellRect(frame, 1)), kBlack), area) << "pattern 1: solid";
  EXPECT_EQ(Count(inside(services::PatternCellRect(frame, 2)), kBlack), 0) << "pattern 2: blank";
  Rect third = services::PatternCellRect(frame, 3);
  MacInsetRect(&third, 2, 2);
  EXPECT_EQ(Pixel(third.left, third.top), kBlack) << "past the count: the frame only";
  EXPECT_EQ(Count(inside(services::PatternCellRect(frame, 3)), kBlack), 0);

  // Line widths: item i (from 0) is a bar i pixels high, 36 wide; item 0 has none.
  Clear();
  Rect lines{0, 0, 98, 48};
  Call(services::LineWidthMenuProc, kMenuDrawMsg, menu, &lines);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Count(services::LineWidthCellRect(lines, i), kBlack), i * 36) << i;

  // Item 3 is cell 2, the blank pattern. With no previous item, only the new frame is drawn.
  HiliteMenuItemData change{0, 3};
  Call(services::PatternMenuProc, kMenuHiliteItemMsg, menu, &frame, &change);
  // A negative inset grows the rectangle by a pixel, so the corner tested lies outside the cell,
  // where the outer ring of the frame falls.
  Rect outer = services::PatternCellRect(frame, 2);
  MacInsetRect(&outer, -1, -1);
  EXPECT_EQ(Pixel(outer.left, outer.top), kBlack) << "a 2-pixel frame round the cell";
  change = HiliteMenuItemData{3, 0};
  Call(services::PatternMenuProc, kMenuHiliteItemMsg, menu, &frame, &change);
  EXPECT_EQ(Pixel(outer.left, outer.top), kWhite);
}

TEST(PatternFromList, ReadsOnlyPatternsTheCountAndTheSizeHold) {
  // Room for the 2-byte count and two patterns, 18 bytes.
  UInt8 bytes[2 + 2 * 8] = {};
  const SInt16 count = 3;  // one more than the bytes hold
  std::memcpy(bytes, &count, 2);
  // Patterns count from 1, so pattern 2 begins at 2 + (2 - 1) * 8 = 10. Pattern 3 would need bytes
  // 18 to 25, past the end, although the count admits it.
  bytes[2 + 8] = 0x5A;
  Pattern pattern{};
  EXPECT_TRUE(services::PatternFromList(bytes, sizeof bytes, 2, &pattern));
  EXPECT_EQ(pattern.pat[0], 0x5A);
  EXPECT_FALSE(services::PatternFromList(bytes, sizeof bytes, 3, &pattern)) << "past the bytes";
  EXPECT_FALSE(services::PatternFromList(bytes, sizeof bytes, 0, &pattern));
  EXPECT_FALSE(services::PatternFromList(bytes, 1, 1, &pattern));
}

TEST_F(MenuDefinitions, TextMenusRunDownColumnsAndTruncateWhenTheyDoNotFit) {
  UseBitmapLook();
  MenuRef ten = ManyItems(1, 10);
  CalcMenuSize(ten);
  EXPECT_EQ(GetMenuHeight(ten), 10 * kLine + 2) << "one column on a 768-pixel screen";
  EXPECT_EQ(GetMenuWidth(ten), 7 * kAdvance + 20 + 2) << "\"Item 10\" is the widest";

  MenuRef many = ManyItems(2, 2000);
  CalcMenuSize(many);
  // With 11-pixel lines, 22000 / 738 + 1 is 30 columns. Rounding up gives 67 rows, and 1024 / 30
  // leaves 34 pixels to a column.
  const int columns = 2000 * kLine / (768 - 30) + 1;
  const int rows = (2000 + columns - 1) / columns;
  const SInt16 columnWidth = SInt16(1024 / columns);  // 144 + 20 pixels each would not fit
  EXPECT_EQ(GetMenuWidth(many), columns * columnWidth + 2);
  EXPECT_EQ(GetMenuHeight(many), rows * kLine + 2);

  // Items run down the first column into the second; their text ends in the ellipsis.
  Rect frame{0, 0, GetMenuHeight(many), GetMenuWidth(many)};
  Clear();
  Call(services::TextMenuProc, kMenuDrawMsg, many, &frame, nullptr, Point{10, 10});
  // The calc message takes a cell index from 0 in spite of this variable's name. Index 68 is past
  // the 67 cells of column 0, so it is row 1 of column 1: left 35, top 12.
  SInt16 item = SInt16(rows + 1);
  Rect cell = frame;
  Call(services::TextMenuProc, kMenuCalcItemMsg, many, &cell, &item);
  EXPECT_EQ(cell.left, columnWidth + 1) << "cell index rows + 1 is the second one of column 1";
  EXPECT_EQ(cell.top, 1 + kLine);

  // What the first cell must show: as many characters as leave room for the ellipsis, then it.
  const int kept = (columnWidth - 10 - kAdvance - 1) / kAdvance;  // narrower than the room left
  // The expected cell is drawn with plain QuickDraw text into a second world of the same size and
  // depth, so the two can be compared pixel by pixel.
  GuestPtr<CGrafPort> reference = nullptr;
  Rect bounds = macshim::ScreenRect();
  ASSERT_EQ(NewGWorld(&reference, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(reference, nullptr);
  EraseRect(&bounds);
  // Font and size belong to the port, so they are set after the switch to the reference world.
  TextFont(macshim::kBitmapFontNumber);
  TextSize(macshim::text::kBitmapFontSize);
  MoveTo(11, SInt16(1 + macshim::text::kBitmapAscent + macshim::text::kBitmapLeading));
  const std::string start = Pascal(std::string("Item 1").substr(0, size_t(kept)));
  DrawString(P(start));
  // 0xC9 is the ellipsis in Mac Roman.
  DrawChar(0xC9);
  // Switches back before the reference world is disposed, so the current port does not vanish.
  SetGWorld(world, nullptr);
  int differing = 0;
  for (SInt16 v = 1; v < 1 + kLine; ++v)
    for (SInt16 h = 1; h < columnWidth; ++h)  // the column line stands at columnWidth
      differing += Pixel(h, v) != macshim::PortPixel(reinterpret_cast<GrafPtr>(reference.get()), h, v);
  EXPECT_EQ(differing, 0);
  DisposeGWorld(reference);

  // A column line between neighbours over the full height.
  EXPECT_EQ(Pixel(columnWidth, SInt16(frame.bottom - 2)), kBlack);
}

TEST(TextMenuColumns, ItemsRunIntoAsManyColumnsAsTheScreenNeedsAndNarrowWhenTheyDoNotFit) {
  struct Case {
    int items;
    SInt16 lineHeight, textWidth;
    int columns, rows;
    SInt16 columnWidth;
    bool truncate;
  };
  // Columns are items * line height / 738 + 1, and rows are the items over the columns, rounded
  // up. For 47 items of 16 pixels that is 752 / 738 + 1 = 2 columns and 24 rows. A column is the
  // text width plus 20 unless the screen width forces 1024 / columns.
  const Case cases[] = {
      {10, 16, 60, 1, 10, 80, false},        // 160 pixels fit the 738 usable
      {2000, 16, 144, 44, 46, 23, true},     // 44 columns of 164 pixels do not fit 1,024
      {46, 16, 60, 1, 46, 80, false},        // 736 pixels: still one column
      {47, 16, 60, 2, 24, 80, false},        // 752: two
      {0, 16, 0, 1, 1, 20, false},           // empty: one row all the same
      {5, 0, 10, 1, 5, 30, false},           // a zero line height counts as 1
  };
  for (const Case& c : cases) {
    const services::TextMenuColumns got = services::ArrangeTextMenuColumns(c.items, c.lineHeight, c.textWidth, 738, 1024);
    EXPECT_EQ(got.columns, c.columns) << c.items;
    EXPECT_EQ(got.rows, c.rows) << c.items;
    EXPECT_EQ(got.columnWidth, c.columnWidth) << c.items;
    EXPECT_EQ(got.truncate, c.truncate) << c.items;
  }
  // The height of 0 becomes 1, so 3 * 16 / 1 + 1 = 49 columns.
  EXPECT_EQ(services::ArrangeTextMenuColumns(3, 16, 10, 0, 0).columns, 49) << "no usable height: 1 pixel";
}

TEST_F(MenuDefinitions, TheWidthCacheMeasuresAnAppendedItemOnlyAndAnotherMenuAfresh) {
  UseBitmapLook();
  MenuRef first = TextMenu(1, "ab;cd");
  CalcMenuSize(first);
  EXPECT_EQ(GetMenuWidth(first), 2 * kAdvance + 22);
  // Item 1 now needs 8 characters, but the cache already holds its width of 2. The next
  // measurement looks at the appended "x" alone, so the menu stays 34 pixels wide.
  SetMenuItemText(first, 1, P(Pascal("abcdefgh")));
  MacAppendMenu(first, P(Pascal("x")));
  CalcMenuSize(first);
  EXPECT_EQ(GetMenuWidth(first), 2 * kAdvance + 22) << "only the new item was measured";
  // Has three items, as the first menu now does, so the item count alone cannot tell the two
  // apart.
  MenuRef second = TextMenu(2, "abcdefgh;cd;x");
  CalcMenuSize(second);
  EXPECT_EQ(GetMenuWidth(second), 8 * kAdvance + 22);
  // Measuring the second menu displaced the first one's widths. All its items are measured again
  // and the longer text shows: 8 * 6 + 22 = 70.
  CalcMenuSize(first);
  EXPECT_EQ(GetMenuWidth(first), 8 * kAdvance + 22) << "another menu was measured in between";

  MenuRef empty = TextMenu(3, "");
  // No rectangle is checked here; the two calls just have to return for a menu without items,
  // inside and beyond its one empty row.
  SInt16 item = 0;
  Rect r{0, 0, 10, 10};
  Call(services::TextMenuProc, kMenuCalcItemMsg, empty, &r, &item);
  item = 3;
  Call(services::TextMenuProc, kMenuCalcItemMsg, empty, &r, &item);
  CalcMenuSize(empty);
  EXPECT_EQ(GetMenuHeight(empty), kLine + 2) << "one row at least";
}

TEST_F(MenuDefinitions, SeparatorsDimmingAndTrianglesDrawWhereTheySay) {
  UseBitmapLook();
  // A leading dash makes a separator even when text follows it, and the first and last items are
  // disabled by their parenthesis.
  MenuRef menu = TextMenu(1, "(-;-x;Sub;Checked;(Dim");
  // This command character marks the item as having a submenu, which is what brings up the
  // triangle.
  SetItemCmd(menu, 3, hMenuCmd);
  SetItemMark(menu, 4, checkMark);
  CalcMenuSize(menu);
  Rect frame{0, 0, GetMenuHeight(menu), GetMenuWidth(menu)};
  Clear();
  Call(services::TextMenuProc, kMenuDrawMsg, menu, &frame);
  // The message wants an index from 0, and turns the whole frame passed in into the rectangle of
  // that cell.
  auto cellOf = [&](SInt16 item) {
    Rect r = frame;
    SInt16 index = SInt16(item - 1);
    Call(services::TextMenuProc, kMenuCalcItemMsg, menu, &r, &index);
    return r;
  };
  const Rect disabledLine = cellOf(1), enabledLine = cellOf(2);
  const SInt16 lineV = SInt16(disabledLine.top + kLine / 2);
  EXPECT_EQ(Count(disabledLine, kBlack), 0) << "no text";
  // The count over the whole cell shows that the line is one pixel thick and two pixels shorter
  // than the cell.
  EXPECT_EQ(Count(disabledLine, kSeparatorGrey), disabledLine.right - disabledLine.left - 2);
  EXPECT_EQ(Pixel(disabledLine.left, lineV), kSeparatorGrey);
  EXPECT_GT(Count(enabledLine, kBlack), 0) << "its text";
  EXPECT_EQ(Pixel(enabledLine.left, SInt16(enabledLine.top + kLine / 2)), kSeparatorGrey);

  const Rect sub = cellOf(3), checked = cellOf(4), dim = cellOf(5);
  // For 11-pixel lines s is 4, so the two submenu probes lie 5 and 1 pixels in from the right edge
  // on the same row, one within the triangle and one beyond it.
  const SInt16 s = kLine / 2 - 1;
  EXPECT_EQ(Pixel(SInt16(sub.right - s - 1), SInt16(sub.bottom - s)), kBlack) << "the submenu triangle";
  EXPECT_EQ(Pixel(SInt16(sub.right - 1), SInt16(sub.bottom - s)), kWhite);
  EXPECT_EQ(Pixel(SInt16(checked.left + 1), SInt16(checked.bottom - kLine / 2)), kBlack) << "the check triangle";
  EXPECT_EQ(Pixel(SInt16(checked.left + kLine / 2 + 1), SInt16(checked.bottom - kLine / 2)), kWhite);
  // Taken now because the same cell is erased and drawn enabled further down.
  const int dimmed = Count(dim, kBlack);

  // Find: a disabled item is under the mouse but not selected; highlight inverts the cell.
  MenuTrackingData found{};
  Rect r = frame;
  Call(services::TextMenuProc, kMenuFindItemMsg, menu, &r, &found, Point{SInt16(dim.top + 2), SInt16(dim.left + 2)});
  EXPECT_EQ(found.itemUnderMouse, 5);
  EXPECT_EQ(found.itemSelected, 0);
  Call(services::TextMenuProc, kMenuFindItemMsg, menu, &r, &found, Point{SInt16(sub.top + 2), SInt16(sub.left + 2)});
  EXPECT_EQ(found.itemSelected, 3);
  HiliteMenuItemData change{0, 2};
  Call(services::TextMenuProc, kMenuHiliteItemMsg, menu, &r, &change);
  EXPECT_EQ(Pixel(SInt16(enabledLine.right - 2), SInt16(enabledLine.top + 1)), kBlack);
  EXPECT_EQ(Pixel(SInt16(enabledLine.right - 1), SInt16(enabledLine.top + 1)), kWhite) << "right edge moved in";

  // The same text is drawn again in the same cell, this time without the dimming, for comparison.
  MacEnableMenuItem(menu, 5);
  Clear();
  Call(services::TextMenuProc, kMenuDrawMsg, menu, &frame);
  // Without this check an item that was not drawn at all would pass the next comparison.
  EXPECT_GT(dimmed, 0);
  EXPECT_LT(dimmed, Count(dim, kBlack)) << "the grey pattern cleared part of the text";
}

}  // namespace
