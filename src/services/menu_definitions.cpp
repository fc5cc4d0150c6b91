// The host's custom menu definitions: three fixed palettes (patterns, line widths, colours) laid out as
// grids of cells, and the text menus, which run their items down columns and truncate them when the
// columns do not fit the screen.
#include "services/menu_definitions.h"

#include <algorithm>
#include <cstring>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "vm/shared_variables.h"

namespace services {
namespace {

// ---- Palettes --------------------------------------------------------------------------------------------

// A fixed palette: `cells` cells of `width` x `height` in `columns` columns, `margin` pixels in from the
// menu's top left.
struct Grid {
  int cells, columns;
  SInt16 width, height, margin;
  SInt16 menuWidth, menuHeight;
  int Rows() const { return (cells + columns - 1) / columns; }
};
constexpr Grid kPatterns{48, 4, 24, 24, 1, 98, 290};
constexpr Grid kLineWidths{7, 1, 48, 14, 0, 48, 98};
constexpr Grid kColors{256, 32, 9, 9, 2, 293, 77};

Rect CellRect(const Grid& grid, const Rect& menu, int index) {
  if (index < 0 || index >= grid.cells) return Rect{0, 0, 0, 0};
  const SInt16 top = SInt16(menu.top + grid.margin + (index / grid.columns) * grid.height);
  const SInt16 left = SInt16(menu.left + grid.margin + (index % grid.columns) * grid.width);
  return Rect{top, left, SInt16(top + grid.height), SInt16(left + grid.width)};
}

// The cell under `hit`, or -1. The margin comes off before dividing, so the cell found is the one drawn
// under the point.
int CellAt(const Grid& grid, const Rect& menu, Point hit) {
  const int dh = hit.h - menu.left - grid.margin;
  const int dv = hit.v - menu.top - grid.margin;
  if (dh < 0 || dv < 0 || dh >= grid.columns * grid.width || dv >= grid.Rows() * grid.height) return -1;
  const int index = dh / grid.width + (dv / grid.height) * grid.columns;
  return index < grid.cells ? index : -1;
}

void AnswerAppearance(void* itemData) {
  if (itemData) {
    const SInt16 response = kThemeSavvyMenuResponse;
    std::memcpy(itemData, &response, sizeof response);
  }
}

SInt16 ItemNumber(const void* itemData, size_t offset) {
  SInt16 n = 0;
  if (itemData) std::memcpy(&n, static_cast<const UInt8*>(itemData) + offset, sizeof n);
  return n;
}

// Find: both the selected item and the item under the mouse become the cell's item (0 for none), and a
// nonzero item gets its cell's rectangle.
void FindInGrid(const Grid& grid, const Rect& menu, Point hit, void* itemData) {
  if (!itemData) return;
  auto* tracking = static_cast<MenuTrackingData*>(itemData);
  const int index = CellAt(grid, menu, hit);
  const SInt16 item = SInt16(index + 1);
  tracking->itemSelected = item;
  tracking->itemUnderMouse = item;
  if (item) tracking->itemRect = CellRect(grid, menu, index);
}

// The messages common to the palettes; false for one the palette answers itself.
bool AnswerGridMessage(const Grid& grid, SInt16 message, MenuRef menu, Rect* menuRect, Point hit, void* itemData) {
  if (message == kMenuThemeSavvyMsg) {
    AnswerAppearance(itemData);
    return true;
  }
  if (!menuRect) return true;  // every other message needs the rectangle
  switch (message) {
    case kMenuSizeMsg:
      SetMenuWidth(menu, grid.menuWidth);
      SetMenuHeight(menu, grid.menuHeight);
      return true;
    case kMenuPopUpMsg:
      // The hit point holds the top in h and the left in v.
      *menuRect = Rect{hit.h, hit.v, SInt16(hit.h + grid.menuHeight), SInt16(hit.v + grid.menuWidth)};
      return true;
    case kMenuFindItemMsg:
      FindInGrid(grid, *menuRect, hit, itemData);
      return true;
    default:
      return false;
  }
}

// The pen as it was, back at the end of a message.
class SavedPen {
 public:
  SavedPen() { GetPenState(&state_); }
  ~SavedPen() { SetPenState(&state_); }
  SavedPen(const SavedPen&) = delete;
  SavedPen& operator=(const SavedPen&) = delete;

 private:
  PenState state_;
};

void XorFrame(Rect r, SInt16 outset, SInt16 penSize) {
  MacInsetRect(&r, SInt16(-outset), SInt16(-outset));
  PenSize(penSize, penSize);
  PenMode(patXor);
  MacFrameRect(&r);
  PenNormal();
}

// ---- Patterns ----

void DrawPatternCells(const Rect& menu, int first, int end) {
  Handle patterns = GetResource(FourCharCode("PAT#"), 128);
  for (int i = std::max(first, 1); i < std::min(end, kPatterns.cells); ++i) {
    Rect cell = CellRect(kPatterns, menu, i);
    MacInsetRect(&cell, 2, 2);
    Pattern pattern;
    if (patterns && *patterns &&
        PatternFromList(reinterpret_cast<const UInt8*>(patterns->get()), GetHandleSize(patterns), i, &pattern))
      MacFillRect(&cell, &pattern);
    MacFrameRect(&cell);
  }
}

// An exclusive-or frame of a 2 x 2 pen round the cell: a second one removes it.
void HilitePatternCell(const Rect* cell) { XorFrame(*cell, 1, 2); }

// ---- Line widths ----

void DrawLineWidthCells(const Rect& menu, int first, int end) {
  for (int i = std::max(first, 1); i < std::min(end, kLineWidths.cells); ++i) {
    Rect cell = CellRect(kLineWidths, menu, i);
    MacInsetRect(&cell, 2, 2);
    MacInsetRect(&cell, 4, 0);
    const SInt16 top = SInt16(cell.top + 7 - i / 2);
    const Rect bar{top, cell.left, SInt16(top + i), cell.right};
    PaintRect(&bar);
  }
}

// The pattern and line-width palettes, which differ only in how cells are drawn and highlighted; the
// calculate-item message takes the number as the cell index, as the drawn-range message does.
void AnswerCellPalette(const Grid& grid, void (*drawCells)(const Rect& menu, int first, int end),
                       void (*hiliteCell)(const Rect* cell), SInt16 message, MenuRef menu, Rect* menuRect, Point hit,
                       void* itemData) {
  if (AnswerGridMessage(grid, message, menu, menuRect, hit, itemData)) return;
  SavedPen pen;
  switch (message) {
    case kMenuDrawMsg:
      drawCells(*menuRect, 0, grid.cells);
      break;
    case kMenuCalcItemMsg:
      *menuRect = CellRect(grid, *menuRect, ItemNumber(itemData, 0));
      break;
    case kMenuHiliteItemMsg:
      for (size_t offset : {size_t(0), size_t(2)})
        if (const SInt16 item = ItemNumber(itemData, offset)) {
          const Rect cell = CellRect(grid, *menuRect, item - 1);
          hiliteCell(&cell);
        }
      break;
    case kMenuDrawItemsMsg:
      drawCells(*menuRect, ItemNumber(itemData, 0), ItemNumber(itemData, 2));
      break;
  }
}

// ---- Colours ----

Rect SharedColorCell(const Rect& menu, int index) {
  Rect cell = CellRect(kColors, menu, index);
  ++cell.right;  // neighbours share their frame
  ++cell.bottom;
  return cell;
}

RGBColor SharedColor(uint32_t red, uint32_t green, uint32_t blue) {
  return RGBColor{vm::GetShared16(red), vm::GetShared16(green), vm::GetShared16(blue)};
}

bool SameColor(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

void DrawColorCells(const Rect& menu) {
  const RGBColor black{0, 0, 0};
  int current = -1;
  const RGBColor wanted = SharedColor(vm::kPaletteCurrentRed, vm::kPaletteCurrentGreen, vm::kPaletteCurrentBlue);
  for (int i = 0; i < kColors.cells; ++i) {
    const Rect cell = SharedColorCell(menu, i);
    const RGBColor colour = PaletteColor(i);
    RGBForeColor(&colour);
    PaintRect(&cell);
    RGBForeColor(&black);
    MacFrameRect(&cell);
    if (current < 0 && SameColor(colour, wanted)) current = i;
  }
  if (current >= 0) XorFrame(SharedColorCell(menu, current), 0, 1);
}

// ---- Text menus --------------------------------------------------------------------------------------------

constexpr int kFixedWidthItems = 120;  // above this many items the text width is not measured
constexpr SInt16 kFixedTextWidth = 144;
constexpr SInt16 kTextInset = 10;
constexpr SInt16 kColumnPadding = 20;
constexpr UInt8 kEllipsis = 0xC9;
constexpr unsigned char kAlpine[] = "\x06" "Alpine";

// The text width measured last, and for which menu and item count.
struct WidthCache {
  MenuRef menu = nullptr;
  int count = -1;
  SInt16 width = 0;
};
WidthCache widthCache;

// The port's font, size, face and colours, put back when the message ends.
class SavedTextPort {
 public:
  SavedTextPort() {
    GuestPtr<GrafPort> port;
    GetPort(&port);
    port_ = reinterpret_cast<CGrafPtr>(port.get());
    if (port_) {
      font_ = GetPortTextFont(port_);
      size_ = GetPortTextSize(port_);
      face_ = GetPortTextFace(port_);
    }
    GetForeColor(&foreground_);
    GetBackColor(&background_);
  }
  ~SavedTextPort() {
    if (port_) {
      TextFont(font_);
      TextSize(size_);
      TextFace(face_);
    }
    RGBForeColor(&foreground_);
    RGBBackColor(&background_);
    PenNormal();
  }
  SavedTextPort(const SavedTextPort&) = delete;
  SavedTextPort& operator=(const SavedTextPort&) = delete;

 private:
  CGrafPtr port_ = nullptr;
  SInt16 font_ = 0, size_ = 0;
  UInt8 face_ = 0;
  RGBColor foreground_{}, background_{};
};

// The screen the menu is on: the first screen device holding the point, else the last one looked at;
// without any device, a 640 x 480 screen.
Rect ScreenAt(Point hit) {
  Rect last{0, 0, 480, 640};
  for (GDHandle device = GetDeviceList(); device && *device; device = GetNextDevice(device)) {
    const GDevice& d = **device;
    if (!((d.gdFlags >> 13) & 1)) continue;  // not a screen
    last = d.gdRect;
    if (MacPtInRect(hit, &last)) break;
  }
  return last;
}

// A menu's items as the text menus draw them.
struct TextMenuLayout {
  Rect screen{};
  SInt16 usableHeight = 1, usableWidth = 1;
  SInt16 lineHeight = 1, ascent = 0, leading = 0;
  SInt16 columnWidth = 0;
  int items = 0, columns = 1, rows = 1;
  bool truncate = false;
  bool eraseBackground = false;

  Rect Cell(const Rect& menu, int index) const {
    const int row = index % rows, column = index / rows;
    const SInt16 top = SInt16(menu.top + lineHeight * row + 1);
    const SInt16 left = SInt16(menu.left + columnWidth * column + 1);
    return Rect{top, left, SInt16(top + lineHeight), SInt16(left + columnWidth)};
  }
  SInt16 Width() const { return SInt16(columns * columnWidth + 2); }
  SInt16 Height() const { return SInt16(rows * lineHeight + 2); }
};

// Sets the port's font, size and colours to the menus' look: the one the object code chose (shared
// variables MenuTextSize to MenuTextBlue), or "Alpine" at 9 or 10 points in black.
bool ApplyTextMenuLook(int items) {
  const UInt16 size = vm::GetShared16(vm::kMenuTextSize);
  if (size == 0) {
    SInt16 alpine = 0;
    GetFNum(kAlpine, &alpine);
    TextFont(alpine);
    TextFace(0);
    TextSize(items > 100 ? 9 : 10);
    ForeColor(blackColor);
    return false;
  }
  TextFont(SInt16(vm::GetShared16(vm::kMenuFont)));
  TextSize(SInt16(size));
  const RGBColor text = SharedColor(vm::kMenuTextRed, vm::kMenuTextGreen, vm::kMenuTextBlue);
  RGBForeColor(&text);
  const RGBColor background = SharedColor(vm::kMenuBackgroundRed, vm::kMenuBackgroundGreen, vm::kMenuBackgroundBlue);
  if (background.red == 0xFFFF && background.green == 0xFFFF && background.blue == 0xFFFF) return false;
  RGBBackColor(&background);
  return true;
}

void ItemText(MenuRef menu, int item, Str255 text) {
  text[0] = 0;
  GetMenuItemText(menu, MenuItemIndex(item), text);
}

// The widest item text, measured as little as the cache allows; it is kept only for the same menu.
SInt16 TextWidthOf(MenuRef menu, int items) {
  WidthCache& cache = widthCache;
  if (cache.menu == menu && cache.count == items) return cache.width;
  Str255 text;
  SInt16 width = 0;
  if (items > kFixedWidthItems) {
    width = kFixedTextWidth;
  } else if (cache.menu == menu && items == cache.count + 1) {
    ItemText(menu, items, text);
    width = std::max(items == 1 ? SInt16(0) : cache.width, StringWidth(text));
  } else {
    for (int item = 1; item <= items; ++item) {
      ItemText(menu, item, text);
      width = std::max(width, StringWidth(text));
    }
  }
  cache = WidthCache{menu, items, width};
  return width;
}

TextMenuLayout LayOutTextMenu(MenuRef menu, Point hit) {
  TextMenuLayout layout;
  layout.screen = ScreenAt(hit);
  layout.usableHeight = SInt16(std::max(1, layout.screen.bottom - layout.screen.top - 30));
  layout.usableWidth = SInt16(std::max(1, layout.screen.right - layout.screen.left));
  layout.items = CountMenuItems(menu);
  layout.eraseBackground = ApplyTextMenuLook(layout.items);
  FontInfo font;
  GetFontInfo(&font);
  layout.ascent = font.ascent;
  layout.leading = font.leading;
  layout.lineHeight = SInt16(std::max(1, font.ascent + font.descent + 2 * font.leading));
  const TextMenuColumns columns = ArrangeTextMenuColumns(layout.items, layout.lineHeight, TextWidthOf(menu, layout.items),
                                                         layout.usableHeight, layout.usableWidth);
  layout.columns = columns.columns;
  layout.rows = columns.rows;
  layout.columnWidth = columns.columnWidth;
  layout.truncate = columns.truncate;
  return layout;
}

// How many of the text's characters fit before `limit`: the longest start narrower than it (widths
// grow with the length, so halving finds it).
int FittingLength(const unsigned char* text, SInt16 limit) {
  int low = 0, high = text[0];
  if (TextWidth(text + 1, 0, SInt16(high)) < limit) return high;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (TextWidth(text + 1, 0, SInt16(middle)) < limit)
      low = middle;
    else
      high = middle - 1;
  }
  return low;
}

void DrawItemText(const TextMenuLayout& layout, const Rect& cell, Str255 text) {
  MoveTo(SInt16(cell.left + kTextInset), SInt16(cell.top + layout.ascent + layout.leading));
  if (layout.truncate) {
    const SInt16 limit = SInt16(layout.columnWidth - kTextInset - CharWidth(kEllipsis));
    const int length = FittingLength(text, limit);
    if (length < text[0]) {
      text[0] = UInt8(length);
      DrawString(text);
      DrawChar(kEllipsis);
      return;
    }
  }
  DrawString(text);
}

// A right-pointing triangle of half height s whose lower left corner is at (left, bottom).
void PaintTriangle(SInt16 left, SInt16 bottom, SInt16 s) {
  PolyHandle triangle = OpenPoly();
  MoveTo(left, bottom);
  Line(s, SInt16(-s));
  Line(SInt16(-s), SInt16(-s));
  MacLineTo(left, bottom);
  ClosePoly();
  if (triangle) {
    PaintPoly(triangle);
    KillPoly(triangle);
  }
}

void DrawTextMenuItem(MenuRef menu, const TextMenuLayout& layout, const Rect& cell, int item) {
  Str255 text;
  ItemText(menu, item, text);
  CharParameter mark = 0, command = 0;
  GetItemMark(menu, SInt16(item), &mark);
  GetItemCmd(menu, SInt16(item), &command);
  const bool enabled = IsMenuItemEnabled(menu, MenuItemIndex(item));
  const bool separator = text[0] > 0 && text[1] == '-';
  if (enabled || !separator) DrawItemText(layout, cell, text);
  const SInt16 height = SInt16(cell.bottom - cell.top);
  if (command == hMenuCmd) {
    const SInt16 s = SInt16(height / 2 - 1);
    PaintTriangle(SInt16(cell.right - s - 2), cell.bottom, s);
  } else if (mark == checkMark) {
    PaintTriangle(cell.left, cell.bottom, SInt16(height / 2));
  } else if (mark != 0) {
    MoveTo(SInt16(cell.left + 2), SInt16(cell.bottom - 2));
    DrawChar(mark);
  }
  if (separator) {
    RGBColor text_colour;
    GetForeColor(&text_colour);
    const RGBColor grey{0x8A00, 0x8A00, 0x8A00};
    RGBForeColor(&grey);
    const SInt16 v = SInt16(cell.top + layout.lineHeight / 2);
    MoveTo(cell.left, v);
    MacLineTo(SInt16(cell.left + (cell.right - cell.left) - 3), v);
    RGBForeColor(&text_colour);
  } else if (!enabled) {
    static const Pattern kGrey{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
    PenPat(&kGrey);
    PenMode(patBic);
    PaintRect(&cell);
  }
  PenNormal();
}

void DrawTextMenu(MenuRef menu, const TextMenuLayout& layout, const Rect& menuRect) {
  if (layout.eraseBackground) EraseRect(&menuRect);
  for (int column = 1; column < layout.columns; ++column) {
    const SInt16 h = SInt16(menuRect.left + layout.columnWidth * column);
    MoveTo(h, menuRect.top);
    MacLineTo(h, SInt16(menuRect.bottom - 1));
  }
  for (int index = 0; index < layout.items; ++index) DrawTextMenuItem(menu, layout, layout.Cell(menuRect, index), index + 1);
}

void FindTextMenuItem(MenuRef menu, const TextMenuLayout& layout, const Rect& menuRect, Point hit, void* itemData) {
  if (!itemData) return;
  auto* tracking = static_cast<MenuTrackingData*>(itemData);
  const int dv = hit.v - menuRect.top - 1, dh = hit.h - menuRect.left - 1;
  int item = 0;
  if (dv >= 0 && dh >= 0 && dv < layout.rows * layout.lineHeight && dh < layout.columns * layout.columnWidth) {
    const int index = dv / layout.lineHeight + (dh / layout.columnWidth) * layout.rows;
    if (index < layout.items) item = index + 1;
  }
  tracking->itemSelected = SInt16(item && IsMenuItemEnabled(menu, MenuItemIndex(item)) ? item : 0);
  tracking->itemUnderMouse = SInt16(item);
  if (item) tracking->itemRect = layout.Cell(menuRect, item - 1);
}

void HiliteTextMenuItem(const TextMenuLayout& layout, const Rect& menuRect, SInt16 item) {
  if (item < 1 || item > layout.items) return;
  Rect cell = layout.Cell(menuRect, item - 1);
  --cell.right;
  MacInvertRect(&cell);
}

}  // namespace

// ---- The procedures ------------------------------------------------------------------------------------

TextMenuColumns ArrangeTextMenuColumns(int items, SInt16 lineHeight, SInt16 textWidth, SInt16 usableHeight,
                                       SInt16 usableWidth) {
  lineHeight = std::max<SInt16>(lineHeight, 1);
  usableHeight = std::max<SInt16>(usableHeight, 1);
  TextMenuColumns c;
  c.columnWidth = SInt16(textWidth + kColumnPadding);
  c.columns = lineHeight * items / usableHeight + 1;
  c.rows = std::max(1, items / c.columns + (items % c.columns ? 1 : 0));
  if (c.columns * c.columnWidth > usableWidth) {
    c.columnWidth = SInt16(usableWidth / c.columns);
    c.truncate = true;
  }
  return c;
}

bool PatternFromList(const UInt8* bytes, Size size, int n, Pattern* out) {
  if (!bytes || size < 2) return false;
  SInt16 count;
  std::memcpy(&count, bytes, sizeof count);  // resources keep the host's byte order
  const Size offset = 2 + Size(n - 1) * 8;
  if (n < 1 || n > count || offset + 8 > size) return false;
  std::memcpy(out->pat, bytes + offset, 8);
  return true;
}

RGBColor PaletteColor(int index) {
  static constexpr UInt16 kRamp[10] = {0xEEEE, 0xDDDD, 0xBBBB, 0xAAAA, 0x8888, 0x7777, 0x5555, 0x4444, 0x2222, 0x1111};
  if (index < 0 || index >= 255) return RGBColor{0, 0, 0};
  if (index < 215) {
    auto level = [](int step) { return UInt16(0xFFFF - 0x3333 * step); };
    return RGBColor{level(index / 36), level((index / 6) % 6), level(index % 6)};
  }
  const UInt16 v = kRamp[(index - 215) % 10];
  switch ((index - 215) / 10) {
    case 0: return RGBColor{v, 0, 0};
    case 1: return RGBColor{0, v, 0};
    case 2: return RGBColor{0, 0, v};
    default: return RGBColor{v, v, v};
  }
}

Rect PatternCellRect(const Rect& menuRect, int index) { return CellRect(kPatterns, menuRect, index); }
Rect LineWidthCellRect(const Rect& menuRect, int index) { return CellRect(kLineWidths, menuRect, index); }
Rect ColorCellRect(const Rect& menuRect, int index) { return CellRect(kColors, menuRect, index); }

void PatternMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData) {
  AnswerCellPalette(kPatterns, DrawPatternCells, HilitePatternCell, message, menu, menuRect, hitPt, itemData);
}

void LineWidthMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData) {
  AnswerCellPalette(kLineWidths, DrawLineWidthCells, MacInvertRect, message, menu, menuRect, hitPt, itemData);
}

void ColorPaletteMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData) {
  if (AnswerGridMessage(kColors, message, menu, menuRect, hitPt, itemData)) return;
  SavedPen pen;
  RGBColor foreground;
  GetForeColor(&foreground);
  switch (message) {
    case kMenuDrawMsg:
      DrawColorCells(*menuRect);
      break;
    case kMenuHiliteItemMsg: {
      const SInt16 previous = ItemNumber(itemData, 0), next = ItemNumber(itemData, 2);
      if (previous) XorFrame(SharedColorCell(*menuRect, previous - 1), 0, 1);
      if (next) XorFrame(SharedColorCell(*menuRect, next - 1), 0, 1);
      // Only a real cell's colour is kept: item 0 (none) leaves the last one.
      if (next >= 1 && next <= kColors.cells) {
        const RGBColor colour = PaletteColor(next - 1);
        vm::SetShared16(vm::kPaletteHiliteRed, colour.red);
        vm::SetShared16(vm::kPaletteHiliteGreen, colour.green);
        vm::SetShared16(vm::kPaletteHiliteBlue, colour.blue);
      }
      break;
    }
  }
  RGBForeColor(&foreground);
}


void TextMenuProc(SInt16 message, MenuRef menu, Rect* menuRect, Point hitPt, void* itemData) {
  if (message == kMenuThemeSavvyMsg) return AnswerAppearance(itemData);
  if (!menuRect || !menu) return;
  SavedTextPort saved;
  const TextMenuLayout layout = LayOutTextMenu(menu, hitPt);
  switch (message) {
    case kMenuDrawMsg:
      DrawTextMenu(menu, layout, *menuRect);
      break;
    case kMenuSizeMsg:
      SetMenuWidth(menu, layout.Width());
      SetMenuHeight(menu, layout.Height());
      break;
    case kMenuPopUpMsg: {
      // The hit point holds the top in h and the left in v; the menu stays on the screen.
      Rect r{hitPt.h, hitPt.v, SInt16(hitPt.h + layout.Height()), SInt16(hitPt.v + layout.Width())};
      MacOffsetRect(&r, SInt16(-std::max(0, r.right - layout.screen.right)), SInt16(-std::max(0, r.bottom - layout.screen.bottom)));
      *menuRect = r;
      break;
    }
    case kMenuCalcItemMsg:
      *menuRect = layout.Cell(*menuRect, ItemNumber(itemData, 0));
      break;
    case kMenuFindItemMsg:
      FindTextMenuItem(menu, layout, *menuRect, hitPt, itemData);
      break;
    case kMenuHiliteItemMsg:
      HiliteTextMenuItem(layout, *menuRect, ItemNumber(itemData, 0));
      HiliteTextMenuItem(layout, *menuRect, ItemNumber(itemData, 2));
      break;
  }
}

void ForgetTextMenuWidths() { widthCache = WidthCache{}; }

}  // namespace services
