// The List Manager's drawing: the text definition's cells and inverted selection inside the view, a
// registered definition's messages, the drawing mode, updates by region, scrolling the view's bits
// (checked against a full redraw), activation, sizes, LAutoScroll, and a list whose window goes away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/lists/Lists.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

using macshim::PortPixel;

const Rect kView{10, 10, 110, 110};
constexpr SInt16 kRowHeight = 20;

// Unlike a fixture with one shared list, this leaves each test to make its own, because row count,
// row height, definition and drawing mode differ. Results are judged by reading pixels back from
// the window.
class ListDrawing : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    MacSetPort(window);
  }

  // Each row's text is one W longer than the row above: row 0 is "Row W" (5 bytes), row 1 "Row WW"
  // (6 bytes). Rows therefore look different, and a row drawn in the wrong place changes the
  // pixels.
  ListHandle MakeList(SInt16 rows, bool drawIt = true, SInt16 definition = 0, SInt16 rowHeight = kRowHeight) {
    const ListBounds bounds{0, 0, rows, 1};
    ListHandle list = LNew(&kView, &bounds, Point{rowHeight, 100}, definition, window, drawIt, false, false, true);
    for (SInt16 v = 0; v < rows; ++v) {
      const std::string text = "Row " + std::string(size_t(v + 1), 'W');
      LSetCell(text.data(), SInt16(text.size()), Cell{v, 0}, list);
    }
    return list;
  }
  // Reads row by row, leaving out the right and bottom edges as QuickDraw rectangles do. Two
  // results for the same rectangle can be compared directly; kView gives 100 x 100 values.
  std::vector<UInt32> Pixels(const Rect& r) const {
    std::vector<UInt32> out;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h) out.push_back(PortPixel(window, h, v));
    return out;
  }
  static Rect RowRect(ListHandle list, SInt16 row) {
    Rect r;
    LRect(&r, Cell{row, 0}, list);
    return r;
  }
  // Darkens the whole view, so that places a later update draws or erases can be told from those
  // it leaves alone.
  void PaintView() {
    MacSetPort(window);
    PaintRect(&kView);
  }

  test::VirtualEventClock clock{500};
};

TEST_F(ListDrawing, TextCellsAndTheirSelectionStayInsideTheView) {
  ListHandle list = MakeList(8, true, 0, 30);  // three rows and a part of a fourth in view
  LUpdate(nullptr, list);
  const Rect row0 = RowRect(list, 0);
  const int text = DarkPixels(row0);
  EXPECT_GT(text, 10) << "the text is drawn";
  EXPECT_LT(text, (row0.bottom - row0.top) * (row0.right - row0.left) / 3);
  // The fourth row runs from 100 to 130 while the view ends at 110, so unclipped drawing could
  // reach this strip.
  const Rect below{kView.bottom, kView.left, SInt16(kView.bottom + 12), kView.right};
  EXPECT_EQ(DarkPixels(below), 0) << "the partly shown row is clipped to the view";

  LSetSelect(true, Cell{1, 0}, list);
  const Rect row1 = RowRect(list, 1);
  const int area = (row1.bottom - row1.top) * (row1.right - row1.left);
  EXPECT_GT(DarkPixels(row1), area * 2 / 3) << "selected: inverted";
  EXPECT_EQ(DarkPixels(row0), text) << "the other cells stay";
  // Selection is shown by inverting, and inverting twice restores the original, so a repeated
  // select must not invert again.
  LSetSelect(true, Cell{1, 0}, list);
  EXPECT_GT(DarkPixels(row1), area * 2 / 3) << "selecting again changes nothing";
  LSetSelect(false, Cell{1, 0}, list);
  EXPECT_LT(DarkPixels(row1), area / 3);
}

// What a registered definition was sent.
struct Sent {
  SInt16 message;
  bool selected;
  Rect rect;
  Cell cell;
  SInt16 offset, length;
};
// Shared by the definition function and the test, so it is cleared before each step whose messages
// are checked.
std::vector<Sent> sent;
void RecordingDefinition(SInt16 message, Boolean selected, Rect* rect, Cell cell, SInt16 offset, SInt16 length,
                         ListHandle) {
  // The rectangle is copied here, so later checks do not depend on the caller's memory after the
  // call returns.
  sent.push_back(Sent{message, selected != 0, *rect, cell, offset, length});
}

TEST_F(ListDrawing, ARegisteredDefinitionGetsTheClassicMessages) {
  // Registered before the list is made, so that the definition also receives the init message.
  macshim::RegisterListDefinition(132, RecordingDefinition);
  sent.clear();
  ListHandle list = MakeList(3, true, 132);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0].message, lInitMsg);
  LSetSelect(true, Cell{1, 0}, list);
  sent.clear();
  LUpdate(nullptr, list);
  std::vector<Sent> draws;
  for (const Sent& s : sent)
    if (s.message == lDrawMsg) draws.push_back(s);
  ASSERT_EQ(draws.size(), 3u) << "one per cell; the empty rows below are erased";
  EXPECT_EQ(draws[1].cell.v, 1);
  EXPECT_TRUE(draws[1].selected);
  EXPECT_FALSE(draws[0].selected);
  // Cell texts lie one after another in the list's data: row 0 takes bytes 0 to 4, so row 1 starts
  // at 5.
  EXPECT_EQ(draws[1].offset, 5) << "\"Row W\" comes first";
  EXPECT_EQ(draws[1].length, 6);
  const Rect row2 = RowRect(list, 2);
  EXPECT_TRUE(MacEqualRect(&draws[2].rect, &row2));

  sent.clear();
  LSetSelect(false, Cell{1, 0}, list);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, lHiliteMsg);
  sent.clear();
  LDispose(list);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].message, lCloseMsg);

  ListHandle unknown = MakeList(2, true, 77);
  EXPECT_EQ(macshim::ListDefinitionID(unknown), 77);
  LUpdate(nullptr, unknown);
  EXPECT_GT(DarkPixels(RowRect(unknown, 0)), 10) << "an unregistered number draws as text";
  // The registration is not tied to a list and would outlast this test, so it is replaced with
  // null.
  macshim::RegisterListDefinition(132, nullptr);
}

TEST_F(ListDrawing, WithDrawingOffNothingIsDrawnUntilItIsOn) {
  ListHandle list = MakeList(0, false);
  ControlHandle bar = GetListVerticalScrollBar(list);
  EXPECT_FALSE(IsControlVisible(bar)) << "made hidden";
  LAddRow(9, 0, list);
  LSetCell("Text", 4, Cell{0, 0}, list);
  LSetSelect(true, Cell{1, 0}, list);
  LUpdate(nullptr, list);
  EXPECT_EQ(DarkPixels(kView), 0);
  // With 9 rows and 5 shown the maximum would be 4, but it stays at 0 until drawing is turned on.
  EXPECT_EQ(GetControlMaximum(bar), 0) << "the bar waits";

  LSetDrawingMode(true, list);
  EXPECT_TRUE(IsControlVisible(bar));
  EXPECT_EQ(GetControlMaximum(bar), 4) << "9 rows, 5 shown";
  EXPECT_EQ(DarkPixels(kView), 0) << "the cells wait for the update";
  LUpdate(nullptr, list);
  EXPECT_GT(DarkPixels(RowRect(list, 0)), 10);
}

TEST_F(ListDrawing, UpdatesDrawWhatTheRegionMeetsAndEraseBelowTheRows) {
  ListHandle list = MakeList(2);
  PaintView();
  RgnHandle area = NewRgn();
  const Rect row1 = RowRect(list, 1);
  RectRgn(area, &row1);
  LUpdate(area, list);
  const Rect row0 = RowRect(list, 0);
  // Row 0 is still wholly dark from PaintView, which shows that the update drew nothing there.
  EXPECT_EQ(DarkPixels(row0), (row0.bottom - row0.top) * (row0.right - row0.left)) << "outside the region";
  EXPECT_LT(DarkPixels(row1), (row1.bottom - row1.top) * (row1.right - row1.left) / 3);
  LUpdate(nullptr, list);
  const Rect empty{SInt16(kView.top + 2 * kRowHeight), kView.left, kView.bottom, kView.right};
  EXPECT_EQ(DarkPixels(empty), 0) << "the view below the last row is erased";
  DisposeRgn(area);

  (**list).visible = Rect{-32768, -32768, 32767, 32767};  // written over by the object code
  LUpdate(nullptr, list);
  EXPECT_EQ((**list).visible.top, 0) << "recomputed before drawing";
  // The bottom comes from the view's height, 100 / 20 = 5, and not from the list's 2 rows.
  EXPECT_EQ((**list).visible.bottom, 5);
}

TEST_F(ListDrawing, ScrollingMovesTheBitsAsAFullRedrawWouldDrawThem) {
  ListHandle list = MakeList(12);
  // Row 4 is selected so that an inverted cell is also moved, scrolled out of view and drawn again
  // on its return.
  LSetSelect(true, Cell{4, 0}, list);
  LUpdate(nullptr, list);
  ControlHandle bar = GetListVerticalScrollBar(list);
  struct Step {
    SInt16 rows;
    SInt16 top;
  } steps[] = {{2, 2}, {1, 3}, {-2, 1}, {100, 7}, {-100, 0}, {4, 4}};
  for (const Step& step : steps) {
    LScroll(0, step.rows, list);
    EXPECT_EQ((**list).visible.top, step.top) << "by " << step.rows;
    EXPECT_EQ(GetControlValue(bar), step.top);
    // Taken before LUpdate, so these are the pixels LScroll itself left behind.
    const std::vector<UInt32> scrolled = Pixels(kView);
    LUpdate(nullptr, list);
    EXPECT_TRUE(scrolled == Pixels(kView)) << "by " << step.rows << ": the view differs from a full redraw";
  }
}

TEST_F(ListDrawing, DeactivatedListsHideTheSelectionAndDimTheirBars) {
  ListHandle list = MakeList(3);
  LSetSelect(true, Cell{0, 0}, list);
  const Rect row0 = RowRect(list, 0);
  // The count for the inverted row; once the inversion is gone only the text is dark, well under
  // half of this.
  const int shown = DarkPixels(row0);
  LActivate(false, list);
  EXPECT_FALSE(GetListActive(list));
  EXPECT_LT(DarkPixels(row0), shown / 2);
  EXPECT_EQ(GetControlHilite(GetListVerticalScrollBar(list)), kControlInactivePart);
  LUpdate(nullptr, list);
  EXPECT_LT(DarkPixels(row0), shown / 2) << "redrawn unselected while inactive";
  LActivate(true, list);
  EXPECT_EQ(DarkPixels(row0), shown);
  EXPECT_EQ(GetControlHilite(GetListVerticalScrollBar(list)), 0);
}

TEST_F(ListDrawing, SizesMoveTheBarsAndAutoScrollBringsTheSelectionIn) {
  ListHandle list = MakeList(10);
  // The width comes first, then the height. A height of 60 shows 3 rows of 20, so the bar's
  // maximum becomes 10 - 3 = 7.
  LSize(150, 60, list);
  Rect view, place;
  GetListViewBounds(list, &view);
  EXPECT_EQ(view.right, kView.left + 150);
  EXPECT_EQ(view.bottom, kView.top + 60);
  GetControlBounds(GetListVerticalScrollBar(list), &place);
  EXPECT_EQ(place.left, view.right);
  EXPECT_EQ(place.bottom, view.bottom + 1);
  EXPECT_EQ((**list).visible.bottom, 3);
  EXPECT_EQ(GetControlMaximum(GetListVerticalScrollBar(list)), 7);

  // Here the vertical size comes first. Rows of 30 leave 2 in view and a maximum of 8, and the
  // zero width becomes the view's 150.
  LCellSize(Point{30, 0}, list);
  Point size;
  GetListCellSize(list, &size);
  EXPECT_EQ(size.v, 30);
  EXPECT_EQ(size.h, 150) << "0 takes the default";
  EXPECT_EQ(GetControlMaximum(GetListVerticalScrollBar(list)), 8);

  LSetSelect(true, Cell{9, 0}, list);
  LAutoScroll(list);
  EXPECT_EQ((**list).visible.top, 8) << "as far as the last page goes";
  // Row 9 stays selected, but row 1 now comes first, so it is the one brought to the top.
  LSetSelect(true, Cell{1, 0}, list);
  LAutoScroll(list);
  EXPECT_EQ((**list).visible.top, 1) << "the first selected cell";
  LAutoScroll(list);
  EXPECT_EQ((**list).visible.top, 1);
}

TEST_F(ListDrawing, AListOutlivesItsWindowWithoutDrawing) {
  ListHandle list = MakeList(3);
  DisposeWindow(window);
  // The window is gone, so the fixture's pointer must not keep referring to it.
  window = nullptr;
  EXPECT_TRUE(macshim::IsLiveList(list));
  EXPECT_EQ(GetListVerticalScrollBar(list), nullptr) << "the bar went with the window";
  LSetCell("still", 5, Cell{0, 0}, list);
  LSetSelect(true, Cell{1, 0}, list);
  LUpdate(nullptr, list);
  LScroll(0, 1, list);
  char out[8];
  // On entry this is the room in `out`; LGetCell changes it to the number of bytes copied, here 5.
  SInt16 length = 8;
  LGetCell(out, &length, Cell{0, 0}, list);
  EXPECT_EQ(std::string(out, size_t(length)), "still");
  LDispose(list);
  EXPECT_EQ(macshim::CountLists(), 0);
}

}  // namespace
