// The one-column list control: its record and row index, rows of text changed through Munger, the
// visible range and scroll bar, drawing in the highlight colours, scrolling by part with a repeating
// action procedure, and clicks in single, range, toggle and drag-extend modes.
#include "services/list_control.h"

#include <algorithm>
#include <cstring>

#include "macshim/events/Events.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/textutils/TextUtils.h"
#include "services/button_faces.h"
#include "services/system_information.h"
#include "win/trace.h"

using namespace services;

namespace {

// Masks the selection bit out of an index word. What remains is a byte offset into the text.
constexpr uint32_t kOffsetBits = ~kListRowSelected;
// Compared with the whole flags byte, not tested bit by bit: 0x7D does not count as drag-extend.
constexpr int8_t kDragExtendFlags = 0x7C;
constexpr int8_t kOneRowOnly = int8_t(0x80), kNoToggling = 0x20;
constexpr int16_t kScrollBarWidth = 16;
// A tick is a sixtieth of a second: a held button waits a quarter of a second, then scrolls at
// most twenty times a second.
constexpr uint32_t kFirstRepeatTicks = 15, kRepeatTicks = 3;
// Two different negatives, so that the first turn of a click counts as a change even when the
// mouse is on no row.
constexpr int kNoRow = -1, kNotYet = -2;

struct ListGlobals {
  RGBColor highlight{0, 0, 0}, highlightText{0xFFFF, 0xFFFF, 0xFFFF};
  // The action procedure receives just a control and a part, so ClickListControl leaves the list
  // here before any tracking starts.
  ListControlHandle clicked = nullptr;  // the list being clicked, for the action procedure
  // ListScrollAction does nothing before this tick; each step it lets through moves it on.
  uint32_t repeatTick = 0;
  bool arrowsPage = false;              // an option-click in an arrow pages
} globals;

const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF}, kBlack{0, 0, 0};

// Gives null unless the handle is live and its block is large enough for a record. The pointer
// goes straight into that block, so code that has run tracking looks it up again instead of
// keeping it.
ListControlRecord* RecordOf(ListControlHandle list) {
  if (!list || !macshim::IsValidHandle(list) || GetHandleSize(list) < Size(sizeof(ListControlRecord)) || !*list)
    return nullptr;
  return reinterpret_cast<ListControlRecord*>(list->get());
}

// The row index as it stands now: valid only until the index or the text changes size.
struct RowIndex {
  // Word 0 holds the text handle's address, word row + 1 a row's start offset and selection bit,
  // and one closing word the end of the last row. Three rows therefore take five words.
  uint32_t* words = nullptr;
  Handle text = nullptr;
  int rows = 0;
  Size textSize = 0;

  // Takes a word number, not a row number: row 0 starts at Offset(1).
  uint32_t Offset(int word) const { return words[word] & kOffsetBits; }
  bool Selected(int row) const { return words[row + 1] & kListRowSelected; }
  // The row's bytes as start and length; false when its offsets do not fit the text.
  bool Bytes(int row, uint32_t* start, uint32_t* length) const {
    // A row ends where the next word's offset begins, so the closing word serves as the end of the
    // last row.
    const uint32_t from = Offset(row + 1), to = Offset(row + 2);
    if (from > to || to > uint32_t(textSize) || to - from > 0xFFFF) return false;
    *start = from;
    *length = to - from;
    return true;
  }
};

// The record's index checked against its handles; false (traced) when it does not match them.
bool ReadIndex(ListControlRecord& r, RowIndex* index) {
  *index = RowIndex{};
  // The index must hold two words more than there are rows (20 bytes for 3 rows) and must not
  // share the record's own block. The row count is tested first because that size is worked out
  // from it.
  Handle cells = r.cellData.get();
  const char* fault = nullptr;
  if (r.rowCount < 0) {
    fault = "a negative row count";
  } else if (!cells || !macshim::IsValidHandle(cells) || !*cells || cells->get() == reinterpret_cast<char*>(&r) ||
             GetHandleSize(cells) < Size(4 * (r.rowCount + 2))) {
    fault = "no row index for its rows";
  } else {
    // The text must be a handle of its own: changing it must never move the index or the record.
    uint32_t* words = reinterpret_cast<uint32_t*>(cells->get());
    Handle text = HostPointer<GuestPtr<char>>(words[0]);
    if (!words[0] || !macshim::IsValidHandle(text) || !*text || text == cells ||
        text->get() == reinterpret_cast<char*>(&r) || GetHandleSize(text) < Size(words[r.rowCount + 1] & kOffsetBits)) {
      fault = "a row index that does not match its text";
    } else {
      *index = RowIndex{words, text, r.rowCount, GetHandleSize(text)};
      return true;
    }
  }
  // The index was cleared at the top, so a caller that ignores the result sees no rows and a null
  // text.
  DebugTrace("list control: %s; read as an empty list", fault);
  return false;
}

Handle IndexHandle(const ListControlRecord& r) { return r.cellData.get(); }

ControlHandle ScrollBarOf(const ListControlRecord& r) {
  ControlHandle bar = reinterpret_cast<ControlHandle>(r.scrollBar.get());
  return bar && macshim::IsLiveControl(bar) ? bar : nullptr;
}

WindowPtr WindowOf(const ListControlRecord& r) {
  GrafPtr port = r.port.get();
  return port && macshim::IsLiveWindow(port) ? port : nullptr;
}

// A new record is cleared, so a list draws nothing until SetListDrawing turns it on. A true result
// also promises that WindowOf is not null, which the drawing code relies on.
bool DrawingOn(const ListControlRecord& r) { return r.drawingOn == 1 && WindowOf(r); }

// Counts whole rows only: a view 100 high with rows of 16 gives 6. A row height of 0 or less gives
// 0 instead of a division by zero.
int RowsInView(const ListControlRecord& r) {
  if (r.rowHeight <= 0) return 0;
  return std::max(0, (r.viewRect.bottom - r.viewRect.top) / r.rowHeight);
}

// The first row of the last full page: 20 rows with 6 in view give 14, and a list shorter than its
// view gives 0.
int HighestFirstRow(const ListControlRecord& r) { return std::max(0, r.rowCount - RowsInView(r)); }

// The scroll bar takes part while the list draws.
ControlHandle DrawnScrollBar(const ListControlRecord& r) { return DrawingOn(r) ? ScrollBarOf(r) : nullptr; }

// The maximum is set before the value because a control keeps its value within its range; the
// other way round, a larger new value would be cut to the old maximum.
void UpdateScrollBar(const ListControlRecord& r) {
  if (ControlHandle bar = DrawnScrollBar(r)) {
    SetControlMaximum(bar, int16_t(std::max(0, r.rowCount - (r.lastVisibleRow - r.firstVisibleRow))));
    SetControlValue(bar, r.firstVisibleRow);
  }
}

// The last visible row is the one after the whole rows, which the view's bottom may cut: first row
// 3 with 6 in view gives 9. This must run after a change to the first row, the view height or the
// row count.
void RecomputeVisibleRange(ListControlRecord& r) {
  r.lastVisibleRow = int16_t(std::min(int(kListMaxRows), r.firstVisibleRow + RowsInView(r)));
  UpdateScrollBar(r);
}

// The text handle locked for a while, its state put back afterwards (the application may hold it locked).
class LockedText {
 public:
  // The text is null when DrawVisibleRows goes on with an index that did not match; then there is
  // nothing to lock or put back.
  explicit LockedText(Handle text) : text_(text), state_(text ? HGetState(text) : 0) {
    if (text_) HLock(text_);
  }
  ~LockedText() {
    if (text_) HSetState(text_, state_);
  }
  LockedText(const LockedText&) = delete;
  LockedText& operator=(const LockedText&) = delete;

 private:
  Handle text_;
  SInt8 state_;
};

// With the view's top at 10, rows of 16 and first visible row 3, row 5 starts at 42. The width is
// the row's own and may pass the view's right edge, so drawing relies on the clip.
Rect RowRect(const ListControlRecord& r, int row) {
  const int top = r.viewRect.top + r.rowHeight * (row - r.firstVisibleRow);
  return Rect{int16_t(top), r.viewRect.left, int16_t(top + r.rowHeight), int16_t(r.viewRect.left + r.rowWidth)};
}

// Includes the last visible row, which may be partly shown.
bool RowVisible(const ListControlRecord& r, int row) { return row >= r.firstVisibleRow && row <= r.lastVisibleRow; }

// Whether a row's text is one line that fits its box: then drawing it at the box's top left, clipped to
// the box, on the row's background gives the pixels TETextBox gives, without an edit record for each row.
bool FitsOneLine(const char* bytes, uint32_t length, const Rect& box, const FontInfo& font) {
  // The length limit keeps the 16-bit counts passed below from overflowing. Length times the
  // widest character is a cheap upper bound: 10 characters of at most 12 pixels surely fit 150, so
  // TextWidth is called only when that bound is too wide.
  const int width = box.right - box.left;
  return length <= 0x7FFF && !std::memchr(bytes, 0x0D, length) &&
         (int(length) * font.widMax <= width || TextWidth(bytes, 0, int16_t(length)) <= width);
}

// One row, in the list's port clipped to the view: white, or the highlight colour when selected, and its
// text up to the first NUL in the row inset by 2 pixels (TETextBox, left-aligned). A row past the last is
// an empty white row.
void DrawRow(const ListControlRecord& r, const RowIndex& index, int row, const FontInfo& font) {
  const Rect rowRect = RowRect(r, row);
  const bool selected = row < index.rows && index.Selected(row);
  const RGBColor& background = selected ? globals.highlight : kWhite;
  uint32_t start = 0, length = 0;
  const char* bytes = nullptr;
  if (row < index.rows && index.Bytes(row, &start, &length)) {
    // This pointer holds through the drawing calls below because DrawRows keeps the text locked.
    bytes = index.text->get() + start;
    length = uint32_t(std::find(bytes, bytes + length, '\0') - bytes);
  }
  const Rect box{rowRect.top, int16_t(rowRect.left + 2), rowRect.bottom, int16_t(rowRect.right - 2)};
  RGBBackColor(&background);
  EraseRect(&rowRect);
  if (length && box.left < box.right) {
    RGBForeColor(selected ? &globals.highlightText : &kBlack);
    Rect shown;
    if (!FitsOneLine(bytes, length, box, font)) {
      TETextBox(bytes, SInt32(length), &box, teJustLeft);
    } else if (SectRect(&box, &r.viewRect, &shown)) {
      // Narrowed to the part of the box inside the view, so that no glyph spills into the 2-pixel
      // margins.
      ClipRect(&shown);
      // QuickDraw places text by its baseline, so the pen goes down by the ascent: a box top of 40
      // and an ascent of 12 give 52.
      MoveTo(box.left, int16_t(box.top + font.ascent));
      MacDrawText(bytes, 0, int16_t(length));
      // Back to the whole view, which the next row's erase and text need.
      ClipRect(&r.viewRect);
    }
  }
  RGBForeColor(&kBlack);
  RGBBackColor(&kWhite);
}

// Rows `first` to `last` in the list's port clipped to the view, the text locked meanwhile.
void DrawRows(const ListControlRecord& r, const RowIndex& index, int first, int last) {
  // Both callers have checked DrawingOn, so there is a window here.
  WindowPortScope port(WindowOf(r));
  SavedClip clip;
  clip.Clip(r.viewRect);
  LockedText locked(index.text);
  FontInfo font;
  // Read once for the run of rows, and only after the port is set, since it describes the current
  // port's font.
  GetFontInfo(&font);
  for (int row = first; row <= last; ++row) DrawRow(r, index, row, font);
}

// The visible rows, drawn when the list draws.
void DrawVisibleRows(ListControlRecord& r) {
  RowIndex index;
  if (!DrawingOn(r) || r.rowHeight <= 0) return;
  ReadIndex(r, &index);  // an index that does not match draws empty rows
  DrawRows(r, index, r.firstVisibleRow, r.lastVisibleRow);
}

// Unlike DrawVisibleRows, this draws nothing when the index does not match, as there is no row
// state to show.
void RedrawRow(ListControlRecord& r, int row) {
  RowIndex index;
  if (DrawingOn(r) && r.rowHeight > 0 && RowVisible(r, row) && ReadIndex(r, &index)) DrawRows(r, index, row, row);
}

// Sets or clears a row's selection bit, redrawing the row when it changed.
void SetSelected(ListControlRecord& r, int row, bool on) {
  RowIndex index;
  if (row < 0 || !ReadIndex(r, &index) || row >= index.rows) return;
  uint32_t& word = index.words[row + 1];
  const uint32_t changed = on ? word | kListRowSelected : word & kOffsetBits;
  // An unchanged row is not redrawn, so a range drag can pass over the whole list on each step
  // without flicker.
  if (changed == word) return;
  // Stored before the redraw, because RedrawRow reads the index afresh to pick the colours.
  word = changed;
  RedrawRow(r, row);
}

// The view follows a scroll value: the rows' bits move, what they uncover is invalidated.
void FollowScrollValue(ListControlRecord& r, int value) {
  if (r.rowHeight <= 0 || value == r.firstVisibleRow) return;
  if (WindowPtr window = DrawingOn(r) ? WindowOf(r) : nullptr) {
    WindowPortScope port(window);
    Rect moved = r.viewRect;
    ControlHandle bar = ScrollBarOf(r);
    const bool barShown = bar && IsControlVisible(bar);
    // The bar stands inside the view's right edge: its column is left where it is.
    if (barShown) moved.right = std::min(moved.right, (*bar)->contrlRect.left);
    const int height = r.viewRect.bottom - r.viewRect.top;
    // Scrolling from row 5 to row 7 with rows of 16 gives -32: the bits move up. A jump longer
    // than the view uncovers all of it anyway, and the clamp also keeps the distance within 16
    // bits.
    const int dv = std::clamp((r.firstVisibleRow - value) * int(r.rowHeight), -height, height);
    if (RgnHandle uncovered = NewRgn()) {
      ScrollRect(&moved, 0, int16_t(dv), uncovered);
      InvalWindowRgn(window, uncovered);
      DisposeRgn(uncovered);
    }
    // With the bar hidden, its column scrolled along with the rows and is drawn again as well.
    if (bar && !barShown) InvalWindowRect(window, &(*bar)->contrlRect);
  }
  // Changed only after the scroll, whose distance is measured from the old first row. It changes
  // even when drawing is off.
  r.firstVisibleRow = int16_t(value);
  RecomputeVisibleRange(r);
}

// Moves the scroll value by `delta` rows within 0 and the last page, then the view follows it.
void ScrollByRows(ListControlRecord& r, int delta) {
  int value = std::clamp(r.firstVisibleRow + delta, 0, HighestFirstRow(r));
  if (ControlHandle bar = DrawnScrollBar(r)) {
    // The bar pins the sum to its own range and the pinned value is read back. At first row 12 of
    // 20 with 6 in view, a page down asks for 18 and gets 14.
    SetControlValue(bar, int16_t(std::clamp(GetControlValue(bar) + delta, -32768, 32767)));
    value = GetControlValue(bar);
  }
  FollowScrollValue(r, value);
}

void ScrollByPart(ListControlRecord& r, int part) {
  if (r.rowHeight <= 0) return;
  // A page is the number of whole rows in view, so the partly shown row at the bottom becomes the
  // first row after a page down.
  const int page = RowsInView(r);
  switch (part) {
    case kListUpArrow: return ScrollByRows(r, -1);
    case kListDownArrow: return ScrollByRows(r, 1);
    case kListPageUp: return ScrollByRows(r, -page);
    case kListPageDown: return ScrollByRows(r, page);
    default: return;
  }
}

// Inserts one empty row before `at` (0 to rows), taking the following word's offset and selection bit.
void InsertRowWord(uint32_t* words, int rows, int at) {
  // The block must already have room for the extra word. With 4 rows and `at` 1, words 2 to 5 move
  // to 3 to 6; the copy then gives the new row the same start as its follower, which makes it
  // empty.
  std::memmove(words + at + 2, words + at + 1, size_t(rows - at + 1) * 4);
  words[at + 1] = words[at + 2];
}

// A part of the thumb's: tracking from there moves the thumb to the mouse. The click point when the bar
// shows no thumb.
Point ThumbPoint(ControlHandle bar, Point click) {
  const Rect bounds = (*bar)->contrlRect;
  const int16_t h = int16_t((bounds.left + bounds.right) / 2);
  // Asks the control for its part at each height along the bar's middle line and returns the
  // centre of the thumb: hits from 40 to 55 give 47.
  int first = -1, last = -1;
  for (int v = bounds.top; v < bounds.bottom; ++v)
    if (TestControl(bar, Point{int16_t(v), h}) == kListThumb) {
      if (first < 0) first = v;
      last = v;
    }
  return first < 0 ? click : Point{int16_t((first + last) / 2), h};
}

int16_t ClickScrollBar(ListControlHandle list, ControlHandle bar, Point point, uint16_t modifiers) {
  // Part 0 means the point hit nothing active in the bar.
  int16_t part = TestControl(bar, point);
  if (!part) return 0;
  Point start = point;
  if (modifiers & optionKey) {
    if (part == kListPageUp || part == kListPageDown) {
      part = kListThumb;
      start = ThumbPoint(bar, point);
    } else if (part == kListUpArrow || part == kListDownArrow) {
      // The flag makes the action procedure page while TrackControl still reports the arrow.
      // Adding 2 turns the arrow into its page part for the final step below.
      globals.arrowsPage = true;
      part = int16_t(part + 2);
    }
  }
  if (part == kListThumb) {
    TrackControl(bar, start, nullptr);
  } else {
    // A click shorter than the delay scrolls once, by the ScrollByPart after tracking; a longer
    // hold repeats through the action procedure and then takes that last step too.
    globals.repeatTick = TickCount() + kFirstRepeatTicks;
    TrackControl(bar, start, ListScrollAction);
  }
  // Cleared here because ClickRows also calls ListScrollAction with arrow parts and wants single
  // rows.
  globals.arrowsPage = false;
  ListControlRecord* r = RecordOf(list);
  if (!r) return 0;
  if (part == kListThumb)
    FollowScrollValue(*r, std::clamp<int>(GetControlValue(bar), 0, HighestFirstRow(*r)));
  else
    ScrollByPart(*r, part);
  return 0;
}

// DragExtend lasts only until ClickRows has set its anchor to the clicked row; from then on it
// runs as Range.
enum class ClickMode { Single, Range, Toggle, DragExtend };

ClickMode ModeOf(int8_t flags, uint16_t modifiers) {
  // Tested first, as this value contains the no-toggling bit and would otherwise be read by the
  // rules below.
  if (flags == kDragExtendFlags) return ClickMode::DragExtend;
  ClickMode mode = ClickMode::Single;
  if (modifiers & shiftKey)
    mode = ClickMode::Range;
  else if ((modifiers & cmdKey) && !(flags & kNoToggling))
    mode = ClickMode::Toggle;
  // Comes last so that it overrides the keys: flags 0x80 with shift held first give Range, then
  // Single.
  if (flags & kOneRowOnly) mode = ClickMode::Single;
  return mode;
}

// In range mode a mouse off the rows extends to the view's edge it passed: the last visible row below
// the rows (under the last row or below the view), the first one above.
int RangeRow(const ListControlRecord& r, int row, Point mouse) {
  if (row != kNoRow) return row;
  if (mouse.v < r.viewRect.top) return r.firstVisibleRow;
  if (mouse.v >= r.viewRect.bottom) return r.lastVisibleRow;
  const bool besideRows = mouse.h < r.viewRect.left || mouse.h >= r.viewRect.left + r.rowWidth;
  // The result may lie past the last row; the range loop in ApplyClick stops at the row count.
  return besideRows || r.rowHeight <= 0 ? kNoRow : r.lastVisibleRow;
}

void ApplyClick(ListControlRecord& r, ClickMode mode, int anchor, int row, int lastRow, Point mouse) {
  switch (mode) {
    case ClickMode::Single:
      // Only the row of the previous turn needs clearing, because ClickRows cleared the whole list
      // at the start. Both negative markers are skipped.
      if (lastRow >= 0) SetSelected(r, lastRow, false);
      if (row >= 0) SetSelected(r, row, true);
      return;
    case ClickMode::Toggle: {
      RowIndex index;
      // Flips a row when the mouse enters it, so dragging back onto it flips it again.
      if (row >= 0 && ReadIndex(r, &index) && row < index.rows) SetSelected(r, row, !index.Selected(row));
      return;
    }
    default: {
      const int to = RangeRow(r, row, mouse);
      // The anchor may be on either side: anchor 5 and mouse row 2 select rows 2 to 5, and the
      // other rows are cleared.
      const int low = std::min(anchor, to), high = std::max(anchor, to);
      for (int i = 0; i < r.rowCount; ++i) SetSelected(r, i, i >= low && i <= high);
      return;
    }
  }
}

int16_t ClickRows(ListControlHandle list, Point point, uint16_t modifiers) {
  // ClickListControl has already checked this record.
  ListControlRecord* r = RecordOf(list);
  if (RowIndex index; !ReadIndex(*r, &index)) return 0;
  ClickMode mode = ModeOf(r->selectionFlags, modifiers);
  // Set to now, so the first scroll of a drag out of the view does not wait.
  globals.repeatTick = TickCount();
  if (mode == ClickMode::Single)
    for (int i = 0; i < r->rowCount; ++i) SetSelected(*r, i, false);
  const int clicked = ListRowAt(list, point);
  int anchor = r->anchorRow;
  // A range click keeps the old anchor, so repeated shift-clicks extend from the row of the last
  // click in another mode.
  if (mode != ClickMode::Range) r->anchorRow = int16_t(clicked);
  if (mode == ClickMode::DragExtend) {
    anchor = clicked;
    mode = ClickMode::Range;
  }
  ControlHandle bar = ScrollBarOf(*r);
  int last = kNotYet;
  Point mouse = point;
  bool firstTurn = true;
  // Runs at least once, with the click point itself, so a quick click counts even if the button is
  // already up.
  do {
    if (!firstTurn) mouse = macshim::MouseInPort(r->port.get());
    firstTurn = false;
    // Out of the view the rows scroll first, so that the selection reaches the row scrolled in.
    if (mouse.v >= r->viewRect.bottom)
      ListScrollAction(bar, kListDownArrow);
    else if (mouse.v < r->viewRect.top)
      ListScrollAction(bar, kListUpArrow);
    if (!(r = RecordOf(list))) break;
    const int row = ListRowAt(list, mouse);
    const int effective = mode == ClickMode::Range ? RangeRow(*r, row, mouse) : row;
    // Nothing is applied while the mouse stays on the same row. In range mode, scrolling changes
    // the edge row, so the selection grows although the mouse stands still.
    if (effective != last) {
      ApplyClick(*r, mode, anchor, row, last, mouse);
      last = effective;
    }
    if (r->clickLoop) break;
  } while (macshim::StillTrackingMouse());
  return 0;
}

// Room in the row index for `rows` rows: false when memory ran out.
bool GrowIndex(ListControlRecord& r, int rows) {
  // Resizing may move the block, so index pointers read earlier are stale afterwards.
  Handle cells = IndexHandle(r);
  SetHandleSize(cells, Size(4 * (rows + 2)));
  return MemError() == noErr;
}

}  // namespace

namespace services {

int ListRowAt(ListControlHandle list, Point local) {
  const ListControlRecord* r = RecordOf(list);
  if (!r || r->rowHeight <= 0) return kNoRow;
  if (local.v < r->viewRect.top || local.v >= r->viewRect.bottom || local.h < r->viewRect.left ||
      local.h >= r->viewRect.left + r->rowWidth)
    return kNoRow;
  // With first row 3 and rows of 16, a point 40 below the view's top is on row 5.
  const int row = r->firstVisibleRow + (local.v - r->viewRect.top) / r->rowHeight;
  return row <= r->lastVisibleRow && row < r->rowCount ? row : kNoRow;
}

// Serves both TrackControl and ClickRows, which calls it directly and may pass a null control;
// that argument is not used. Calls before repeatTick return at once, which sets the scrolling
// speed.
void ListScrollAction(ControlHandle, ControlPartCode part) {
  if (TickCount() < globals.repeatTick) return;
  globals.repeatTick = TickCount() + kRepeatTicks;
  if (globals.arrowsPage && (part == kListUpArrow || part == kListDownArrow)) part = ControlPartCode(part + 2);
  ListControlRecord* r = RecordOf(globals.clicked);
  // The range test needs the four part codes to be consecutive, and it drops part 0, reported
  // while the mouse is off the pressed part.
  if (!r || part < kListUpArrow || part > kListPageDown) return;
  ScrollByPart(*r, part);
  if (WindowPtr window = DrawingOn(*r) ? WindowOf(*r) : nullptr) {
    // Scrolling only invalidated the uncovered rows, and no update event is handled during
    // tracking. Drawing between these calls fills just that area and marks it done.
    BeginUpdate(window);
    DrawVisibleRows(*r);
    EndUpdate(window);
  }
}

// The highlight colours stay, since InitListControlGlobals sets them.
void ResetListControls() {
  globals.clicked = nullptr;
  globals.repeatTick = 0;
  globals.arrowsPage = false;
}

}  // namespace services

void InitListControlGlobals() {
  macshim::RegisterControlActionProc(ListScrollAction);
  GetHighlightColors(&globals.highlight, &globals.highlightText);
}

ListControlHandle NewListControl(const Rect* view, const Rect*, Point, int16_t, WindowPtr window, uint8_t, uint8_t,
                                 uint8_t, uint8_t) {
  if (!view || !macshim::IsLiveWindow(window)) {
    DebugTrace("NewListControl: no view or no window; no list");
    return nullptr;
  }
  Handle list = NewHandleClear(sizeof(ListControlRecord));
  // Four zero bytes that belong to no row: the closing offset is 0, so row text is inserted ahead
  // of them.
  Handle text = NewHandleClear(4);
  Handle cells = NewHandle(8);
  if (!list || !text || !cells) {
    for (Handle h : {list, text, cells})
      if (h) DisposeHandle(h);
    return nullptr;
  }
  const uint32_t words[2] = {GuestAddress(text), 0};
  std::memcpy(cells->get(), words, sizeof words);
  // The block was cleared, so row height and row width are 0 and drawing is off until they are
  // set.
  ListControlRecord& r = *RecordOf(list);
  r.viewRect = *view;
  r.port = window;
  r.cellData = cells;
  // The bar takes the last 16 pixels inside the view: a right edge of 200 puts it from 184 to 200.
  const Rect barRect{view->top, int16_t(view->right - kScrollBarWidth), view->bottom, view->right};
  static const unsigned char kNoTitle[] = {0};
  r.scrollBar = NewControl(window, &barRect, kNoTitle, true, 0, 0, 1, scrollBarProc, 0);
  return list;
}

void DisposeListControl(ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  if (!r) return;
  if (ControlHandle bar = ScrollBarOf(*r)) DisposeControl(bar);
  RowIndex index;
  // The text is reachable only through word 0 of the index, so it goes before the index. When the
  // index does not match, that word is not used.
  if (ReadIndex(*r, &index)) DisposeHandle(index.text);
  if (Handle cells = IndexHandle(*r); cells && macshim::IsValidHandle(cells)) DisposeHandle(cells);
  // The record's block is not released here; emptied like this, it reads as a list without rows.
  r->scrollBar = nullptr;
  r->cellData = nullptr;
  r->rowCount = 0;
  if (globals.clicked == list) globals.clicked = nullptr;
}

void SetListDrawing(uint8_t drawIt, ListControlHandle list) {
  if (ListControlRecord* r = RecordOf(list)) {
    r->drawingOn = drawIt ? 1 : 0;
    // Bar updates are skipped while drawing is off, so it catches up here, after the flag is set.
    // The rows are not drawn.
    if (drawIt) UpdateScrollBar(*r);
  }
}

int16_t InsertListRows(int16_t count, int16_t row, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (count <= 0 || !r || !ReadIndex(*r, &index)) return -1;
  // Fills up to the limit: with room for 3, a count of 10 adds 3.
  const int adding = std::min<int>(count, kListMaxRows - r->rowCount);
  if (adding <= 0) return int16_t(r->rowCount - 1);  // full: the last valid row
  if (!GrowIndex(*r, r->rowCount + adding)) return -1;
  int last = -1;
  for (int i = 0; i < adding; ++i) {
    const int rows = r->rowCount;
    int at = row + i;
    if (at < 0 || at > rows) at = rows;
    // The pointer is fetched again because GrowIndex may have moved the block that `index` points
    // into.
    InsertRowWord(reinterpret_cast<uint32_t*>(IndexHandle(*r)->get()), rows, at);
    r->rowCount = int16_t(rows + 1);
    RecomputeVisibleRange(*r);
    last = at;
  }
  return int16_t(last);
}

void DeleteListRows(int16_t count, int16_t row, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  if (!r) return;
  // A count of 0 means all rows, and the view returns to the top.
  if (count == 0) r->firstVisibleRow = 0;
  RowIndex index;
  int from = 0, to = 0;  // the rows [from, to) go
  if (ReadIndex(*r, &index) && row >= 0 && row <= index.rows) {
    if (count == 0) {
      to = index.rows;
    } else if (count > 0 && row < index.rows) {
      from = row;
      // Cut at the end of the list: row 8 with count 5 in a list of 10 removes rows 8 and 9.
      to = std::min<int>(index.rows, row + count);
    }
  }
  if (to > from) {
    const uint32_t cutFrom = index.Offset(from + 1), cutTo = index.Offset(to + 1);
    uint32_t removed = 0;
    if (cutFrom <= cutTo && cutTo <= uint32_t(index.textSize)) {
      static const char kNothing = 0;
      // With no search text, Munger replaces the given stretch. The replacement must be a real
      // pointer of length 0 to delete; a null one would only search. On failure `removed` stays 0,
      // so the offsets still fit the text.
      if (Munger(index.text, SInt32(cutFrom), nullptr, SInt32(cutTo - cutFrom), &kNothing, 0) >= 0)
        removed = cutTo - cutFrom;
    } else {
      DebugTrace("DeleteListRows: rows %d-%d have offsets outside their text; their bytes stay", from, to - 1);
    }
    const int rows = index.rows, gone = to - from;
    // The closing word moves too: removing rows 1 and 2 of 5 shifts words 4 to 6 down to 2 to 4,
    // and those are then lowered by the bytes removed.
    std::memmove(index.words + from + 1, index.words + to + 1, size_t(rows - to + 1) * 4);
    for (int w = from + 1; w <= rows - gone + 1; ++w) {
      const uint32_t offset = index.words[w] & kOffsetBits;
      // An offset smaller than the bytes removed becomes 0 instead of wrapping round to a huge
      // one.
      index.words[w] = (index.words[w] & kListRowSelected) | (offset >= removed ? offset - removed : 0);
    }
    r->rowCount = int16_t(rows - gone);
    SetHandleSize(IndexHandle(*r), Size(4 * (r->rowCount + 2)));
  }
  RecomputeVisibleRange(*r);
}

void SetListCell(const void* data, int16_t length, Point cell, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  uint32_t start = 0, old = 0;
  if (!r || cell.v < 0 || length < 0 || (!data && length > 0) || !ReadIndex(*r, &index) || cell.v >= index.rows) return;
  if (!index.Bytes(cell.v, &start, &old)) {
    DebugTrace("SetListCell: row %d has offsets outside its text; left as it is", cell.v);
    return;
  }
  static const char kNothing = 0;
  // Null data with length 0 empties the row. When Munger fails, the offsets are left alone.
  if (Munger(index.text, SInt32(start), nullptr, SInt32(old), data ? data : &kNothing, length) < 0) return;
  const int32_t delta = int32_t(length) - int32_t(old);
  // The row's own start stays; later starts and the closing word shift. Replacing 5 bytes by 8
  // adds 3 to each, and the selection bit is carried over.
  for (int w = cell.v + 2; w <= index.rows + 1; ++w)
    index.words[w] = (index.words[w] & kListRowSelected) | ((index.words[w] + uint32_t(delta)) & kOffsetBits);
}

// Other rows keep their state, and a row outside the list is ignored by SetSelected.
void SelectListRow(uint8_t select, Point cell, ListControlHandle list) {
  if (ListControlRecord* r = RecordOf(list)) SetSelected(*r, cell.v, select != 0);
}

void SetListViewHeight(int16_t, int16_t height, ListControlHandle list) {
  if (ListControlRecord* r = RecordOf(list)) {
    r->viewRect.bottom = int16_t(r->viewRect.top + height);
    RecomputeVisibleRange(*r);
  }
}

void UpdateListControl(RgnHandle, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  if (!r || !DrawingOn(*r) || r->rowHeight <= 0) return;
  // Recomputed without touching the bar, in case the row height or first row was changed in the
  // record directly.
  r->lastVisibleRow = int16_t(std::min(int(kListMaxRows), r->firstVisibleRow + RowsInView(*r)));
  DrawVisibleRows(*r);
  // Drawn after the rows, which are clipped to the whole view and can paint over its column.
  if (ControlHandle bar = ScrollBarOf(*r)) Draw1Control(bar);
}

void AutoScrollList(ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (!r || r->rowHeight <= 0 || !ReadIndex(*r, &index)) return;
  int row = 0;
  while (row < index.rows && !index.Selected(row)) ++row;
  // The last visible row counts as out of view here because it may be cut off. The selected row
  // then moves to the top, as far as the last page allows.
  if (row == index.rows || (row >= r->firstVisibleRow && row < r->lastVisibleRow)) return;
  ScrollByRows(*r, row - r->firstVisibleRow);
}

int16_t ClickListControl(Point point, uint16_t modifiers, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  if (!r) return 0;
  globals.clicked = list;
  ControlHandle bar = ScrollBarOf(*r);
  // Tested before the rows because the bar lies inside the view, where a wide row would claim the
  // same point.
  if (bar && IsControlVisible(bar) && MacPtInRect(point, &(*bar)->contrlRect))
    return ClickScrollBar(list, bar, point, modifiers);
  return ClickRows(list, point, modifiers);
}

void GetListCellRect(Rect* rect, Point cell, ListControlHandle list) {
  if (!rect) return;
  const ListControlRecord* r = RecordOf(list);
  *rect = r && RowVisible(*r, cell.v) ? RowRect(*r, cell.v) : Rect{0, 0, 0, 0};
}

int16_t SearchListRows(const void* data, int16_t length, uint32_t, Point* cell, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (!cell || !r || !ReadIndex(*r, &index)) return 0;
  LockedText locked(index.text);
  // Starts at the given cell itself and also tries the place after the last row as empty text, so
  // a search for nothing can end there.
  for (int row = std::max<int>(0, cell->v); row <= index.rows; ++row) {
    uint32_t start = 0, bytes = 0;
    const bool hasBytes = row < index.rows && index.Bytes(row, &start, &bytes);
    const char* text = hasBytes ? index.text->get() + start : "";
    if (IdenticalText(data, text, data ? length : 0, SInt32(hasBytes ? bytes : 0), nullptr) == 0) {
      *cell = Point{int16_t(row), 0};
      return 1;
    }
  }
  return 0;
}

int16_t GetListSelection(uint8_t next, Point* cell, ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (!cell || !r || !ReadIndex(*r, &index) || cell->v < 0 || cell->v >= index.rows) return 0;
  if (!next) return index.Selected(cell->v) ? 1 : 0;
  // The given row counts too, so to go on after a hit the caller must pass the row below it.
  for (int row = cell->v; row < index.rows; ++row)
    if (index.Selected(row)) {
      *cell = Point{int16_t(row), 0};
      return 1;
    }
  return 0;
}

const void* GetListCellData(ListControlHandle list, int16_t row, int16_t* length) {
  if (length) *length = 0;
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  uint32_t start = 0, bytes = 0;
  // The unsigned cast turns a negative row into a large one: -1 becomes 65535 and is refused.
  if (!r || !ReadIndex(*r, &index) || uint16_t(row) >= uint32_t(index.rows) || !index.Bytes(row, &start, &bytes))
    return nullptr;
  if (length) *length = int16_t(bytes);
  // Points into the text block itself, so it holds only until the text moves or changes;
  // LockListData keeps it in place.
  return index.text->get() + start;
}

void LockListData(ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (r && ReadIndex(*r, &index)) HLock(index.text);
}

// The lock is a flag and not a count, so one call here undoes several locks.
void UnlockListData(ListControlHandle list) {
  ListControlRecord* r = RecordOf(list);
  RowIndex index;
  if (r && ReadIndex(*r, &index)) HUnlock(index.text);
}

void ScrollListPart(ListControlHandle list, int16_t part) {
  // Uncovered rows are only invalidated here and appear with the next update.
  if (ListControlRecord* r = RecordOf(list)) ScrollByPart(*r, part);
}
