// The highlight shape of ranges on laid-out lines (one line, two lines, whole lines, column ranges, text
// that is never highlighted), the text rectangle of a range, the lazy highlight of a range reaching into
// text not laid out, and the pixels of a highlighted two-container page against the raster of its shape.
#include <string>
#include <vector>

#include "../editing/view_support.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/layout/block_layout.h"

namespace {

using namespace textengine;

// Ten-character paragraphs, one a line: line k is 10 pixels high from 10k, 6 pixels a character.
const std::string kLines = "abcdefghij\rklmnopqrst\ruvwxyzabcd\refghijklmn\r";

class Highlight : public enginetest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Show(kLines);
  }
  // The shape of one range, through the same path as the selection's.
  std::vector<bool> RangeMask(int32_t begin, int32_t end, uint16_t flags = 0) {
    Select(begin, end);
    SelectPoint* p = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
    p[0].select_flags |= flags;
    p[1].select_flags |= flags;
    UnuseMemory(doc->select_list.get());
    Shape shape = SelectionShape();
    last_parts = Parts(shape);
    std::vector<bool> mask = Raster(shape);
    sxDisposeShape(shape);
    return mask;
  }
  std::vector<bool> RectsMask(const std::vector<Rectangle>& rects) {
    Shape shape = sxRectToShape(g, nullptr);
    for (const Rectangle& r : rects) sxAddRectToShape(shape, &r);
    std::vector<bool> mask = Raster(shape);
    sxDisposeShape(shape);
    return mask;
  }
  std::vector<Rectangle> last_parts;
};

TEST_F(Highlight, RangesCoverTheirTextAndTheContainerAreaBetween) {
  struct Case {
    const char* name;
    int32_t begin, end;
    std::vector<Rectangle> covered;
  } cases[] = {
      {"inside one line: caret to caret", 2, 5, {{0, 12, 10, 30}}},
      {"middle to middle of the next: to the container's right, then from its left", 5, 14,
       {{0, 30, 10, 300}, {10, 0, 20, 18}}},
      {"whole lines start at the container's left", 11, 33, {{10, 0, 30, 300}}},
      {"three lines: the middle one whole", 3, 25, {{0, 18, 10, 300}, {10, 0, 20, 300}, {20, 0, 30, 18}}},
      {"backwards is the same range", 14, 5, {{0, 30, 10, 300}, {10, 0, 20, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RangeMask(c.begin, c.end), RectsMask(c.covered)) << Describe(last_parts);
  }
}

TEST_F(Highlight, AColumnRangeIsOneRectangleWhateverLinesLieBetween) {
  const std::vector<bool> mask = RangeMask(2, 25, SELECT_COLUMN);
  EXPECT_EQ(last_parts.size(), 1u) << Describe(last_parts);
  EXPECT_EQ(mask, RectsMask({{0, 12, 30, 18}}));
  // A point on each side of the same position: the column is two pixels wide around it.
  EXPECT_EQ(RangeMask(2, 24, SELECT_COLUMN), RectsMask({{0, 11, 30, 13}}));
}

TEST_F(Highlight, TextOfANeverHighlightedStyleIsLeftOut) {
  const uint16_t never = AddStyle([](StyleInfo& s) { s.class_bits |= kClassNeverHighlighted; });
  SetTable(doc->style_runs.get(), {{0, 0}, {3, never}, {6, 0}, {doc->text_size + 2, 0}});
  EXPECT_EQ(RangeMask(0, 10), RectsMask({{0, 0, 10, 18}, {0, 36, 10, 60}}));
  // A range that misses the style loses nothing.
  EXPECT_EQ(RangeMask(11, 14), RectsMask({{10, 0, 20, 18}}));
}

TEST_F(Highlight, TheTextRectOfARange) {
  Rectangle r;
  const int32_t empty[2] = {13, 13};
  const int16_t baseline = sxTextRectOf(doc, empty, 0, 0, &r);
  EXPECT_EQ(Describe({r}), Describe({{10, 12, 20, 12}}));  // the line, zero width at the caret
  EXPECT_GT(baseline, 0);
  const int32_t one_line[2] = {2, 5};
  sxTextRectOf(doc, one_line, 0, 0, &r);
  EXPECT_EQ(Describe({r}), Describe({{0, 12, 10, 30}}));
  const int32_t two_lines[2] = {5, 14};
  sxTextRectOf(doc, two_lines, 0, 0, &r);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(r.left, 0);
  // Scrolled: moved by minus the scroll.
  doc->logical_scroll = LongPoint{10, 0};
  sxTextRectOf(doc, one_line, 1, 0, &r);
  EXPECT_EQ(Describe({r}), Describe({{-10, 12, 0, 30}}));
}

TEST_F(Highlight, ARangeIntoTextNotLaidOutIsHighlightedOnlyDownToTheVisibleBottom) {
  std::string text;
  while (text.size() < 40000) text += "the quick brown fox jumps over the lazy dog again\r";
  Put(text, 0);
  const int32_t blocks = GetMemorySize(doc->textblocks.get());
  ASSERT_GT(blocks, 6);
  sxInvalSelect(doc, 0, doc->text_size);
  Select(5, doc->text_size - 3);
  Shape shape = SelectionShape();
  Rectangle bounds;
  sxShapeBounds(shape, &bounds);
  EXPECT_GE(bounds.bottom, 200);  // reaches the visible bottom
  Textblock last;
  GetMemoryRecord(doc->textblocks.get(), blocks - 1, &last);
  EXPECT_TRUE(last.block_flags & TB_REBUILD) << "the last block was laid out";
  sxDisposeShape(shape);
}

TEST_F(Highlight, AHighlightedTwoContainerPageShowsItsShapeInverted) {
  const Rectangle left{0, 0, 60, 145}, right{0, 155, 200, 300};
  sxSetShapeRect(doc->page_area.get(), &left);
  sxAddRectToShape(doc->page_area.get(), &right);
  sxUpdateVisRegion(doc, 1, 1, 1, 1);
  Put("The left column holds the start of the text, the right column the rest of it. "
      "Highlighting a range that crosses from one column into the other fills the left "
      "column to its bottom and starts again at the top of the right one.\r",
      0);
  sxInvalSelect(doc, 0, doc->text_size);
  Repaint();
  const std::vector<uint32_t> plain = Image();
  sxSetSelection(ref, 30, 330, 0, 1);  // drawn
  Shape shape = SelectionShape();
  EXPECT_EQ(Image(), Hilited(plain, Raster(shape))) << Describe(Parts(shape));
  bool right_column = false;
  for (const Rectangle& r : Parts(shape)) right_column |= r.left >= 155;
  EXPECT_TRUE(right_column) << Describe(Parts(shape));
  WritePng("textengine_highlight_two_containers.png");
  // Turning the highlight off gives the plain page back.
  sxTurnOffHilite(doc, 1);
  EXPECT_EQ(Image(), plain);
  sxDisposeShape(shape);
}

}  // namespace

namespace {

using namespace textengine;

class RightToLeftHighlight : public enginetest::ViewTest {
 protected:
  int32_t CaretX(int32_t offset) {
    Rectangle r;
    sxCaretPositionOf(doc, offset, &r);
    return r.left;
  }
};

TEST_F(RightToLeftHighlight, FillsOfARightToLeftParagraphGoToTheOtherSides) {
  Par()->stored_2 = -1;
  UnuseMemory(doc->pars.get());
  Show(kLines);
  Select(5, 14);
  Shape shape = SelectionShape();
  // The lines are mirrored to the container's right (234..300, the break included). The begin line runs
  // from the begin's caret to the line's right and is filled from the container's left to the line; the
  // end line runs from its left edge to the end's caret, its leading fill (from the line's right to the
  // container's right) being empty.
  EXPECT_EQ(CaretX(5), 264);
  EXPECT_EQ(CaretX(14), 252);
  EXPECT_EQ(Describe(Parts(shape)), Describe({{0, 0, 10, 234}, {0, 264, 10, 300}, {10, 234, 20, 252}}));
  sxDisposeShape(shape);
}

}  // namespace
