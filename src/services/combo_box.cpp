// Edge lines from line lists, the combo box and pop-up button frames with their downward triangle, and
// the combo box's pop-up: a borderless window just below the box holding a list control, with its own
// event loop (hovering selects, a click chooses, the arrow keys scroll).
#include "services/combo_box.h"

#include <algorithm>

#include "macshim/events/Events.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/session/Session.h"
#include "macshim/textedit/TextEdit.h"
#include "services/shim_settings.h"

using namespace services;

namespace services {

// Eight entries of five bytes and the end mark. The 255 in the third and fourth entries is a grey,
// not the end, because Draw3DLines tests only an entry's first byte. Dark top and left lines with
// light bottom and right ones make the box look sunken.
const uint8_t kBorder3D[] = {0, 123, 0, 0, 1, 1, 123, 0, 0, 1, 2, 255, 0, 0, 1, 3, 255, 0, 1, 0,
                             0, 0,   1, 1, 2, 1, 0,   1, 1, 2, 2, 222, 1, 1, 2, 3, 222, 1, 1, 1, 255};
// The greys run the other way from kBorder3D, light at the top and left and dark at the bottom and
// right, so the button looks raised.
const uint8_t kButton3D[] = {0, 222, 0, 0, 1, 1, 222, 0, 0, 1, 2, 0,   0, 0, 1, 3, 0,   0, 0, 0,
                             0, 255, 1, 1, 2, 1, 255, 1, 1, 2, 2, 123, 1, 1, 2, 3, 123, 1, 1, 1, 255};

}  // namespace services

namespace {

constexpr uint8_t kEndOfLines = 255;
constexpr uint16_t kButtonGrey = 0xBD00;
constexpr int kMostLines = 8;            // more items than this scroll
constexpr int16_t kScrollMargin = 16;
constexpr int16_t kPopUpWindowDefinition = altDBoxProc;
constexpr int32_t kPopUpSystemValue = 31, kPopUpSystemSetting = 96;
constexpr uint8_t kDownArrowChar = 31, kUpArrowChar = 30;

RGBColor Grey(uint16_t level) { return RGBColor{level, level, level}; }

// The downward triangle: rows of 7, 5, 3 and 1 pixels from (h, v), in the foreground colour.
void DrawDownTriangle(int h, int v) {
  // MacLineTo draws its end pixel too, hence the - 1: from h = 10 the rows cover 10 to 16, 11 to
  // 15, 12 to 14 and 13 alone.
  for (int width = 7; width > 0; width -= 2, ++h, ++v) {
    MoveTo(int16_t(h), int16_t(v));
    MacLineTo(int16_t(h + width - 1), int16_t(v));
  }
}

int16_t Height(const Rect& r) { return int16_t(r.bottom - r.top); }

}  // namespace

void Draw3DLines(const Rect* rect, const uint8_t* lines) {
  if (!rect || !lines) return;
  RGBColor saved;
  GetForeColor(&saved);
  const Rect& r = *rect;
  for (const uint8_t* entry = lines; entry[0] != kEndOfLines; entry += 5) {
    if (entry[0] > 3) continue;
    // The grey byte becomes the high byte of a 16-bit colour level: 222 gives 0xDE00.
    const RGBColor grey = Grey(uint16_t(entry[1] << 8));
    // Read as signed bytes, so an entry can also place a line outside the rectangle.
    const int inset = int8_t(entry[2]), start = int8_t(entry[3]), end = int8_t(entry[4]);
    int h1, v1, h2, v2;
    // Sides are 0 top, 1 left, 2 bottom and 3 right. A rectangle's right and bottom lie one past
    // its last pixel, hence the - 1. With left 10 and right 50, the entry {0, 123, 0, 0, 1} runs
    // from 10 to 48 and leaves column 49 to the right side's line.
    switch (entry[0]) {
      case 0: h1 = r.left + start, v1 = r.top + inset, h2 = r.right - end - 1, v2 = v1; break;
      case 1: h1 = r.left + inset, v1 = r.top + start, h2 = h1, v2 = r.bottom - end - 1; break;
      case 2: h1 = r.left + start, v1 = r.bottom - inset - 1, h2 = r.right - end - 1, v2 = v1; break;
      default: h1 = r.right - inset - 1, v1 = r.top + start, h2 = h1, v2 = r.bottom - end - 1; break;
    }
    RGBForeColor(&grey);
    MoveTo(int16_t(h1), int16_t(v1));
    MacLineTo(int16_t(h2), int16_t(v2));
  }
  // The frame functions rely on this: their triangle, drawn after the lines, takes the caller's
  // foreground colour. The pen's position is not put back.
  RGBForeColor(&saved);
}

void DrawComboBoxFrame(const Rect* rect, const char* text, uint16_t length) {
  if (!rect) return;
  RGBColor savedBack;
  GetBackColor(&savedBack);
  const RGBColor white = Grey(0xFFFF), buttonGrey = Grey(kButtonGrey);
  // EraseRect and TETextBox both fill with the background colour, so it has to be white before
  // either runs.
  RGBBackColor(&white);
  EraseRect(rect);
  Draw3DLines(rect, kBorder3D);
  // The text ends 20 pixels from the right edge, two short of the button, which covers the columns
  // from right - 18 to right - 3.
  const Rect box{int16_t(rect->top + 3), int16_t(rect->left + 4), int16_t(rect->bottom - 4), int16_t(rect->right - 20)};
  if (text && length) TETextBox(text, length, &box, teJustLeft);
  const int16_t buttonRight = int16_t(rect->right - 2);
  const Rect button{int16_t(rect->top + 2), int16_t(buttonRight - 16), int16_t(rect->bottom - 2), buttonRight};
  RGBBackColor(&buttonGrey);
  EraseRect(&button);
  RGBBackColor(&white);
  Draw3DLines(&button, kButton3D);
  // The triangle's four rows start two above the middle: a box from 0 to 20 has its button from 2
  // to 18, so they fall on 8 to 11.
  DrawDownTriangle(button.left + 4, button.top + Height(button) / 2 - 2);
  RGBBackColor(&savedBack);
}

void DrawPopUpButtonFrame(const Rect* rect) {
  if (!rect) return;
  RGBColor saved;
  GetForeColor(&saved);
  const RGBColor buttonGrey = Grey(kButtonGrey);
  // PaintRect fills with the foreground colour, so the grey goes there; it is put back before the
  // triangle is drawn.
  RGBForeColor(&buttonGrey);
  PaintRect(rect);
  RGBForeColor(&saved);
  Draw3DLines(rect, kButton3D);
  DrawDownTriangle(rect->left + 4, rect->top + Height(*rect) / 2 - 2);
  RGBForeColor(&saved);
}

uint16_t RunComboBoxPopup(MenuRef menu, const Rect* rect, uint16_t current) {
  if (!rect) return 0;
  GuestPtr<GrafPort> noted;
  GetPort(&noted);
  FontInfo info;
  GetFontInfo(&info);
  // The pop-up is a new port with a font of its own, so the caller's font and size are noted here
  // and set again there. The row height is measured from the same font.
  const int16_t font = GetPortTextFont(reinterpret_cast<CGrafPtr>(noted.get()));
  const int16_t size = GetPortTextSize(reinterpret_cast<CGrafPtr>(noted.get()));
  const int lineHeight = info.ascent + info.descent + info.leading;
  const int items = CountMItems(menu);
  // Nothing has been created or changed yet, so this return needs no clean-up.
  if (items <= 0 || lineHeight <= 0) return 0;
  const int16_t margin = items > kMostLines ? kScrollMargin : 0;
  const int lines = std::min(items, kMostLines);

  // Just below the box, in the application window's coordinates as they are now (the frame may have moved).
  Point corner{rect->top, rect->left};
  LocalToGlobal(&corner);
  const Rect app = Shim_GetAppWinRect();
  // The distance from the port's local coordinates to the application window's. With rect->left
  // 20, a global corner at 320 and the application window at 100, dh is 200 and the pop-up's left
  // edge becomes 20 + 200 + 1 = 221.
  const int dh = corner.h - rect->left - app.left, dv = corner.v - rect->top - app.top;
  const int top = rect->bottom + dv + 1;
  const Rect bounds{int16_t(top), int16_t(rect->left + dh + 1), int16_t(top + lineHeight * lines),
                    int16_t(rect->right + dh - 1)};
  static const unsigned char kNoTitle[] = {0};
  // The call hands back the earlier value, which is restored straight after the window is made,
  // before the null test, so that a failed creation restores it as well.
  const int32_t oldSetting = Shim_SystemValue(1, kPopUpSystemValue, kPopUpSystemSetting);
  WindowPtr window = NewCWindow(nullptr, &bounds, kNoTitle, true, kPopUpWindowDefinition,
                                reinterpret_cast<WindowPtr>(-1L), false, 0);
  Shim_SystemValue(1, kPopUpSystemValue, oldSetting);
  if (!window) return 0;
  MacSetPort(window);
  SelectWindow(window);
  TextFont(font);
  TextSize(size);

  Rect local;
  GetWindowPortBounds(window, &local);
  uint16_t chosen = 0;
  if (ListControlHandle list = NewListControl(&local, nullptr, Point{0, 0}, 0, window, 0, 0, 0, 1)) {
    ListControlRecord& r = *reinterpret_cast<ListControlRecord*>(list->get());
    r.rowHeight = int16_t(lineHeight);
    // The loop reads this width back to tell a point over the rows from one over the scroll bar.
    r.rowWidth = int16_t(local.right - local.left - margin);
    // Nothing to scroll: the rows take the bar's column.
    if (!margin) HideControl(reinterpret_cast<ControlHandle>(r.scrollBar.get()));
    // Rows are added in menu order so that item n stands in row n - 1; the loop's answer of row +
    // 1 depends on it.
    for (int item = 1; item <= items; ++item) {
      Str255 text;
      GetMenuItemText(menu, MenuItemIndex(item), text);
      const int16_t row = InsertListRows(1, kListMaxRows, list);
      SetListCell(text + 1, text[0], Point{row, 0}, list);
    }
    SetListDrawing(1, list);
    chosen = ComboBoxPopupLoop(window, list, current);
    // The list goes before the window that holds it, and its contents before the handle itself.
    DisposeListControl(list);
    DisposeHandle(list);
  }
  DisposeWindow(window);
  MacSetPort(noted.get());
  // What the pop-up covered, redrawn by the window under it.
  if (macshim::IsLiveWindow(noted.get())) {
    // The pop-up's place again, but in the noted port's own coordinates, so without dh and dv, and
    // four pixels larger at the bottom and right.
    const Rect covered{int16_t(rect->bottom + 1), int16_t(rect->left + 1), int16_t(rect->bottom + 1 + lineHeight * lines + 4),
                       int16_t(rect->right - 1 + 4)};
    InvalWindowRect(noted.get(), &covered);
  }
  return chosen;
}

namespace services {

uint16_t ComboBoxPopupLoop(WindowPtr window, ListControlHandle list, uint16_t current) {
  // Each way out of the loop must call SetNormalEventMode: the click outside, the choice and the
  // end of input all do.
  SetFastEventMode();
  // Items count from 1 and rows from 0: item 3 selects row 2.
  SelectListRow(1, Point{int16_t(current - 1), 0}, list);
  AutoScrollList(list);
  const int16_t rowWidth = reinterpret_cast<ListControlRecord*>(list->get())->rowWidth;
  constexpr int kNoneYet = -2;
  int hovered = kNoneYet;
  // The mouse at a global point: in the pop-up's content (and then where, locally)?
  auto inPopUp = [&](Point global, Point* local) {
    GuestPtr<GrafPort> under;
    if (MacFindWindow(global, &under) != inContent || under.get() != window) return false;
    *local = global;
    // GlobalToLocal converts for the current port, so the pop-up's port is set for the call and
    // the earlier one put back.
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(window);
    GlobalToLocal(local);
    MacSetPort(saved.get());
    return true;
  };
  for (;;) {
    EventRecord event;
    // A tick between null events, as the mouse is followed for hovering.
    if (!WaitNextEvent(everyEvent, &event, 1, nullptr)) {
      Point local;
      if (inPopUp(event.where, &local) && local.h < rowWidth) {
        const int row = ListRowAt(list, local);
        // The list is clicked only when the row under the mouse changes, not at each tick while
        // the mouse rests.
        if (row != hovered) {
          hovered = row;
          ClickListControl(local, 0, list);
        }
      }
      if (!macshim::InputMayArrive()) break;
      continue;
    }
    switch (event.what) {
      case mouseDown: {
        Point local;
        if (!inPopUp(event.where, &local)) {
          SetNormalEventMode();
          return 0;
        }
        // To the right of the rows lies the scroll bar: the list handles the click and the pop-up
        // stays open.
        if (local.h >= rowWidth) {
          ClickListControl(local, event.modifiers, list);
          break;
        }
        SetNormalEventMode();
        // The row last hovered is the one shown selected, so it wins. The point is looked up only
        // when no null event has yet found the mouse over the rows. A row of -1 would give 0, the
        // answer for no choice.
        const int row = hovered != kNoneYet ? hovered : ListRowAt(list, local);
        return uint16_t(row + 1);
      }
      case keyDown:
      case autoKey: {
        const uint8_t c = uint8_t(event.message & 0xFF);
        if (c == kDownArrowChar) ScrollListPart(list, kListDownArrow);
        if (c == kUpArrowChar) ScrollListPart(list, kListUpArrow);
        break;
      }
      case updateEvt: {
        WindowPtr updated = HostPointer<GrafPort>(event.message);
        // Other windows' updates pass through here as well: BeginUpdate clears the update region,
        // without which the same event would keep coming back. Only the pop-up's list is drawn.
        BeginUpdate(updated);
        if (updated == window) UpdateListControl(nullptr, list);
        EndUpdate(updated);
        break;
      }
      default: break;
    }
  }
  SetNormalEventMode();
  return 0;
}

}  // namespace services
