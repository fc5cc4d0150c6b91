// How menus look: the item geometry from the menu's font (CalcMenuSize), the items of a pulled-down
// menu, and the screen pixels kept under it. Everything draws through QuickDraw on a colour port of
// the whole screen, opened for the occasion, so that a QuickDraw reset or a new screen never leaves a
// stale port behind.
#include <algorithm>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "macshim/menus/MenusInternal.h"
#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::menus {
namespace {

constexpr SInt16 kMinItemHeight = 16;
constexpr SInt16 kItemPadding = 4;      // above and below the text, together
constexpr SInt16 kMinMarkWidth = 14;
constexpr SInt16 kKeyGap = 16;          // between the text and the command key
constexpr SInt16 kRightMargin = 12;
constexpr UInt8 kCheckGlyph = 0xC3;     // Mac Roman's check-like root sign
constexpr RGBColor kBlack{0, 0, 0};
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kDimmed{0x8000, 0x8000, 0x8000};
constexpr unsigned char kKeyPrefix[] = "\x05" "Ctrl+";
constexpr unsigned char kSubmenuArrow[] = "\x01" ">";

// What stands at the right of an item: its command key, or the submenu arrow.
SInt16 KeyColumnWidth(const ItemFields& fields) {
  if (fields.key == hMenuCmd) return SInt16(kKeyGap + StringWidth(kSubmenuArrow));
  if (fields.key == 0 || (fields.key >= kFirstSpecialMenuCmd && fields.key <= kLastSpecialMenuCmd))
    return 0;
  return SInt16(kKeyGap + StringWidth(kKeyPrefix) + CharWidth(fields.key));
}

UInt8 MarkGlyph(UInt8 mark) { return mark == checkMark ? kCheckGlyph : mark; }

}  // namespace

ScreenPort::ScreenPort() {
  GetPort(&saved_);
  port_ = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));  // ports live in the arena
  if (!port_) return;
  OpenCPort(port_);
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
  TextMode(srcOr);
}

ScreenPort::~ScreenPort() {
  if (port_) {
    CloseCPort(port_);
    DisposePtr(reinterpret_cast<Ptr>(port_));
  }
  MacSetPort(saved_.get());
}

void ScreenPort::UseFont(const MenuFont& font) {
  TextFont(font.font);
  TextSize(SInt16(font.size));
  TextFace(normal);
}

ItemMetrics MetricsForCurrentFont() {
  FontInfo info{};
  GetFontInfo(&info);
  ItemMetrics metrics;
  metrics.height = std::max<SInt16>(kMinItemHeight, SInt16(info.ascent + info.descent + info.leading + kItemPadding));
  metrics.ascent = SInt16((metrics.height - info.ascent - info.descent) / 2 + info.ascent);
  metrics.markWidth = std::max<SInt16>(kMinMarkWidth, SInt16(CharWidth(kCheckGlyph) + 4));
  return metrics;
}

SInt16 ItemWidth(const Record& record, int item) {
  const UInt8* text = ItemText(record, item);
  if (!text || IsDivider(text)) return 0;
  const ItemFields fields = *ItemFieldsOf(record, item);
  TextFace(fields.style);
  const SInt16 textWidth = StringWidth(text);
  TextFace(normal);
  return SInt16(textWidth + KeyColumnWidth(fields));
}

void DrawItem(const Record& record, int item, const Rect& itemRect, bool hilited) {
  const UInt8* text = ItemText(record, item);
  if (!text) return;
  const ItemFields fields = *ItemFieldsOf(record, item);
  const ItemMetrics metrics = MetricsForCurrentFont();
  EraseRect(&itemRect);
  if (IsDivider(text)) {
    RGBForeColor(&kDimmed);
    const SInt16 middle = SInt16((itemRect.top + itemRect.bottom) / 2);
    MoveTo(itemRect.left, middle);
    MacLineTo(SInt16(itemRect.right - 1), middle);
    RGBForeColor(&kBlack);
    return;
  }
  const bool dimmed = !MenuEnabled(record) || !ItemEnabled(record, item);
  RGBForeColor(dimmed ? &kDimmed : &kBlack);
  const SInt16 baseline = SInt16(itemRect.top + metrics.ascent);
  if (fields.mark != 0 && fields.key != hMenuCmd) {
    MoveTo(SInt16(itemRect.left + 2), baseline);
    DrawChar(MarkGlyph(fields.mark));
  }
  MoveTo(SInt16(itemRect.left + metrics.markWidth), baseline);
  TextFace(fields.style);
  DrawString(text);
  TextFace(normal);
  if (const SInt16 keyWidth = KeyColumnWidth(fields); keyWidth > 0) {
    MoveTo(SInt16(itemRect.right - kRightMargin - (keyWidth - kKeyGap)), baseline);
    if (fields.key == hMenuCmd) {
      DrawString(kSubmenuArrow);
    } else {
      DrawString(kKeyPrefix);
      DrawChar(fields.key);
    }
  }
  RGBForeColor(&kBlack);
  if (hilited) MacInvertRect(&itemRect);
}

SavedBits SaveScreenBits(const Rect& rect) {
  const PixMap* screen = qd::ScreenPixMap()->get();
  SavedBits saved;
  if (!SectRect(&rect, &screen->bounds, &saved.rect)) return saved;
  const int width = saved.rect.right - saved.rect.left;
  const size_t rowBytes = size_t(screen->rowBytes & 0x3FFF);
  for (int v = saved.rect.top; v < saved.rect.bottom; ++v) {
    const auto* row = reinterpret_cast<const UInt32*>(screen->baseAddr.get() + size_t(v - screen->bounds.top) * rowBytes);
    const UInt32* from = row + (saved.rect.left - screen->bounds.left);
    saved.pixels.insert(saved.pixels.end(), from, from + width);
  }
  return saved;
}

void RestoreScreenBits(const SavedBits& saved) {
  const PixMap* screen = qd::ScreenPixMap()->get();
  Rect rect;
  // A screen made anew meanwhile (another size) keeps its own pixels.
  if (!SectRect(&saved.rect, &screen->bounds, &rect) || !MacEqualRect(&rect, &saved.rect)) return;
  const int width = rect.right - rect.left;
  const size_t rowBytes = size_t(screen->rowBytes & 0x3FFF);
  const UInt32* from = saved.pixels.data();
  for (int v = rect.top; v < rect.bottom; ++v, from += width) {
    auto* row = reinterpret_cast<UInt32*>(screen->baseAddr.get() + size_t(v - screen->bounds.top) * rowBytes);
    std::memcpy(row + (rect.left - screen->bounds.left), from, size_t(width) * 4);
  }
}

}  // namespace macshim::menus

using namespace macshim;
using namespace macshim::menus;

void CalcMenuSize(MenuRef theMenu) {
  Record record = RecordOf(theMenu);
  if (!record) return;
  if (MenuDefProcPtr definition = DefinitionOf(theMenu)) {
    Rect menuRect{};
    CallDefinition(definition, kMenuSizeMsg, theMenu, &menuRect, Point{0, 0}, nullptr);
    return;
  }
  ScreenPort port;
  port.UseFont(FontOf(theMenu));
  const ItemMetrics metrics = MetricsForCurrentFont();
  const int count = CountItems(record);
  SInt16 widest = 0;
  for (int item = 1; item <= count; ++item) widest = std::max(widest, ItemWidth(record, item));
  // The port's drawing may have moved nothing, but the record is read afresh all the same.
  record = RecordOf(theMenu);
  record.info()->menuWidth = count ? SInt16(metrics.markWidth + widest + kRightMargin) : 0;
  record.info()->menuHeight = SInt16(count * metrics.height);
}
