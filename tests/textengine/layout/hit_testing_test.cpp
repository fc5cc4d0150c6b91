// The first form of hit testing: a point to a selection point by the line under it and the nearest
// boundary (or the one at or left of it), across two columns and at a wrapped line's end; and window
// points to the part of a repeating page area that holds them.
#include "../editing/edit_support.h"
#include "textengine/document/containers.h"
#include "textengine/document/document.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/justify.h"

namespace {

using namespace textengine;

class HitTesting : public enginetest::EditTest {
 protected:
  SelectPoint Hit(int32_t v, int32_t h, int16_t flags = 0) {
    LongPoint p{v, h};
    SelectPoint out{};
    sxStandardPointProc(doc, &p, flags, &out);
    return out;
  }
  void RoundTripEveryOffset();
};

TEST_F(HitTesting, PointsFindTheLineUnderThemAndTheNearestBoundary) {
  // Two columns of 20 characters, three lines each.
  const Rectangle left{0, 0, 30, 120}, right{0, 150, 30, 270};
  sxReplaceContainer(ref, &left, 1, 0);
  sxInsertContainer(ref, &right, 1, 0, 0);
  std::string text;
  for (int i = 0; i < 24; i++) text += "abcd ";
  Put(text);  // 120 characters: lines of 20 at 0, 20, ..., 100
  struct Case {
    LongPoint point;
    int16_t flags;
    int32_t offset;
    bool line_end;
  };
  const Case cases[] = {
      {{5, 10}, 0, 2, false},                 // column 1, line 1: 10 lies nearer 12 than 6
      {{5, 10}, kPointWholeChars, 1, false},  // the boundary at or left of it
      {{15, 9}, 0, 22, false},                // a tie goes to the later boundary
      {{5, 160}, 0, 62, false},               // column 2, its first line starts at 60
      {{25, 265}, 0, 119, false},             // right of the last line: before its trailing blank's end
      {{5, 130}, 0, 20, true},                // in the gutter right of line 1: its end
      {{-20, 50}, 0, 0, false},               // above the text: the start of the first line
      {{500, 50}, 0, 120, false},             // below: the text's end
  };
  for (const Case& c : cases) {
    const SelectPoint p = Hit(c.point.v, c.point.h, c.flags);
    EXPECT_EQ(p.offset, c.offset) << c.point.v << "," << c.point.h;
    EXPECT_EQ((p.select_flags & SELECT_LINE_END) != 0, c.line_end) << c.point.v << "," << c.point.h;
  }
}

TEST_F(HitTesting, AnEmptyDocumentGivesTheStartAndTheMovedPoint) {
  LongPoint point{40, 17};
  SelectPoint out{};
  sxStandardPointProc(doc, &point, 0, &out);
  EXPECT_EQ(out.offset, 0);
  EXPECT_LT(point.v, 40);  // into the empty line
  EXPECT_EQ(out.point_v, point.v);
  EXPECT_EQ(out.point_h, point.h);
}

TEST_F(HitTesting, WindowPointsInARepeatingPageArea) {
  const Rectangle page{0, 0, 950, 300};
  sxReplaceContainer(ref, &page, 1, 0);
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.repeat_gap = LongPoint{50, 0};
  doc->doc_bounds = Rectangle{0, 0, 5000, 300};
  struct Case {
    LongPoint point;
    int16_t part;
    int16_t view;
  };
  const Case cases[] = {{{2500, 10}, 1, 0}, {{2970, 10}, 0, 0x10}, {{2500, 400}, 0, 0}, {{10, 10}, 1, 0}};
  for (const Case& c : cases) {
    int16_t view = 0;
    EXPECT_EQ(sxPtInContainerPart(doc, &c.point, nullptr, &view), c.part) << c.point.v << "," << c.point.h;
    EXPECT_EQ(view, c.view) << c.point.v << "," << c.point.h;
  }
  doc->logical_scroll = LongPoint{500, 0};
  const LongPoint in_gap{2470, 10};  // 2970 in the document
  EXPECT_EQ(sxPtInContainerPart(doc, &in_gap, nullptr, nullptr), 0);
}

// Characters are 6 pixels wide and lines 10 high.
TEST_F(HitTesting, EdgeCasesOfPointsAndRepeatingPages) {
  struct Case {
    const char* what;
    std::vector<Rectangle> containers;
    std::string text;
    LongPoint point;
    int32_t offset;
    LongPoint moved;  // the caller's point afterwards
  };
  const Case cases[] = {
      {"below the last line", {{0, 0, 100, 120}}, "abcd abcd abcd abcd abcd", {500, 40}, 24, {19, 119}},
      {"exactly between two characters", {{0, 0, 100, 120}}, "abcdef", {5, 15}, 3, {5, 15}},
      {"the empty right margin before a paragraph break", {{0, 0, 100, 120}}, "ab\rcd", {5, 100}, 2, {5, 100}},
      // Lines at 0-10 and 10-20 in the first container, 40-50 in the second: 25 is nearer the line above
      // (grown by 8), 33 the one below.
      {"a gap, nearer the line above", {{0, 0, 20, 120}, {40, 0, 60, 120}}, std::string(40, 'a') + "bbbb", {25, 7},
       21, {25, 7}},
      {"a gap, nearer the line below", {{0, 0, 20, 120}, {40, 0, 60, 120}}, std::string(40, 'a') + "bbbb", {33, 7},
       41, {33, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(0, doc->text_size);
    if (doc->text_size) Delete(0, doc->text_size);
    sxReplaceContainer(ref, &c.containers[0], 1, 0);
    for (size_t k = 1; k < c.containers.size(); k++) sxInsertContainer(ref, &c.containers[k], int16_t(k), 0, 0);
    Put(c.text);
    LongPoint p = c.point;
    SelectPoint out{};
    sxStandardPointProc(doc, &p, 0, &out);
    EXPECT_EQ(out.offset, c.offset);
    EXPECT_EQ(p.v, c.moved.v);
    EXPECT_EQ(p.h, c.moved.h);
    EXPECT_EQ(out.select_flags & SELECT_LINE_END, 0);
  }

  // Pages of height 950 and a gap of 50 repeat down: a step of 1000.
  const Rectangle parts[] = {{0, 0, 950, 90}, {0, 100, 950, 190}, {0, 200, 950, 290}};
  sxSetShapeRect(doc->page_area.get(), &parts[0]);
  for (int16_t k = 1; k < 3; k++) sxAddRectToShape(doc->page_area.get(), &parts[k]);
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.repeat_gap = LongPoint{50, 0};
  doc->doc_bounds = Rectangle{0, 0, 5000, 300};
  struct Page {
    int32_t v;
    int16_t page;
    int32_t repeat_v;
  };
  for (const Page& c : {Page{2500, 2, 2000}, Page{999, 0, 0}, Page{1000, 1, 1000}, Page{-300, 0, 0}}) {
    LongPoint point{c.v, 50}, repeat{-1, -1};
    EXPECT_EQ(sxPageOfPoint(ref, &point, &repeat, nullptr, nullptr, nullptr, 0), c.page) << c.v;
    EXPECT_EQ(repeat.v, c.repeat_v) << c.v;
    EXPECT_EQ(repeat.h, 0) << c.v;
  }
  LongPoint repeat{};
  EXPECT_EQ(sxPageRepeatOffset(doc, 7, &repeat), 1);
  EXPECT_EQ(repeat.v, 2000);

  // The view: text and containers from h = 100, the visible area from 0.
  doc->doc_info.info_flags &= ~kInfoRepeating;
  const Rectangle column{0, 100, 200, 300}, vis{0, 0, 400, 400};
  sxSetShapeRect(doc->page_area.get(), &column);
  sxSetShapeRect(doc->vis_area.get(), &vis);
  doc->doc_bounds = column;
  struct View {
    LongPoint point;
    int16_t bits;
  };
  for (const View& c : {View{{50, 20}, 0x21}, View{{50, 150}, 0x0B}, View{{50, 350}, 0x41}, View{{300, 150}, 0x101},
                        View{{-5, 150}, 0x80}}) {
    LongPoint point = c.point;
    EXPECT_EQ(sxPtInView(ref, &point, nullptr), c.bits) << c.point.v << "," << c.point.h;
  }
}

TEST_F(HitTesting, BlocksWithoutLinesAreSkippedAndClassStylesHitWholeCharacters) {
  const Rectangle column{0, 0, 100, 120};
  sxReplaceContainer(ref, &column, 1, 0);
  doc->attributes |= kAttrHideHidden;
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  const uint16_t whole = AddStyle([](StyleInfo& s) { s.class_bits |= kClassMarkSelectPoints; });
  runs_ = {{0, 0}, {3, hidden}, {9, whole}};
  SetText(std::vector<std::string>{"ab\r", "hidden", "cd"});  // the hidden block has no lines
  struct Case {
    LongPoint point;
    int32_t offset;
    uint16_t flags;
  };
  const Case cases[] = {
      {{5, 100}, 2, 0},                       // right of "ab": before the break
      {{10, 3}, 9, SELECT_IN_CLASS_STYLE},    // the top of "cd", not the empty block above it
      {{15, 10}, 10, SELECT_IN_CLASS_STYLE},  // 10 is nearer 12, but whole characters take 6
  };
  for (const Case& c : cases) {
    const SelectPoint p = Hit(c.point.v, c.point.h);
    EXPECT_EQ(p.offset, c.offset) << c.point.v << "," << c.point.h;
    EXPECT_EQ(p.select_flags, c.flags) << c.point.v << "," << c.point.h;
  }
}

TEST_F(HitTesting, ShapesGiveTheRangesOfTheLinesTheyMeet) {
  const Rectangle column{0, 0, 100, 120};
  sxReplaceContainer(ref, &column, 1, 0);
  Put(std::string(60, 'a'));  // lines at 0, 20 and 40
  MemoryRef pairs = MemoryAlloc(doc->globals.get()->mem_globals.get(), sizeof(SelectPair), 0, 4);
  struct Case {
    Rectangle shape;
    std::vector<SelectPair> ranges;
  };
  const Case cases[] = {
      {{10, 0, 30, 120}, {{20, 60}}},        // two whole lines: one range
      {{0, 30, 10, 60}, {{5, 10}}},          // part of a line: between the corners
      {{0, 30, 20, 60}, {{5, 10}, {25, 30}}},  // the same part of two lines: two ranges
      {{200, 0, 300, 120}, {}},              // below the text
  };
  for (const Case& c : cases) {
    Shape shape = sxRectToShape(doc->globals.get()->mem_globals.get(), &c.shape);
    sxShapeToSelections(ref, shape, pairs);
    std::vector<SelectPair> got(size_t(GetMemorySize(pairs)));
    for (size_t k = 0; k < got.size(); k++) GetMemoryRecord(pairs, int32_t(k), &got[k]);
    ASSERT_EQ(got.size(), c.ranges.size()) << c.shape.top << "," << c.shape.left;
    for (size_t k = 0; k < got.size(); k++) {
      EXPECT_EQ(got[k].begin, c.ranges[k].begin) << c.shape.top << "," << c.shape.left;
      EXPECT_EQ(got[k].end, c.ranges[k].end) << c.shape.top << "," << c.shape.left;
    }
    DisposeMemory(shape);
  }
  DisposeMemory(pairs);
}

}  // namespace

namespace {

// Every offset of a laid-out text in mixed styles, located and hit again at the middle of its line
// height, comes back (a line's end comes back as the next line's start, the same offset).
// Every offset, located and hit again at its caret, comes back: in left-to-right paragraphs, in
// right-to-left ones, whose lines are mirrored to the right edge, and in fully justified ones, whose
// blanks carry the line's extra.
TEST_F(HitTesting, EveryLocatedOffsetIsHitAgain) {
  const std::pair<int16_t, int16_t> cases[] = {{1, kJustifyLeft}, {-1, kJustifyLeft}, {1, kJustifyFull}};
  for (auto [direction, justification] : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << direction << ", justification " << justification);
    ParInfo* par = Par();
    par->stored_2 = direction;
    par->justification = justification;
    UnuseMemory(doc->pars.get());
    RoundTripEveryOffset();
  }
}

void HitTesting::RoundTripEveryOffset() {
  const SelectPair all{0, doc->text_size};
  sxDelete(ref, &all, 0);
  const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  const uint16_t big = AddStyle([](StyleInfo& s) { s.point_size = 14 << 16; });
  for (uint16_t style : {bold, big}) sxStandardStyleInitProc(doc, Style(style), Font());
  std::string text;
  for (int i = 0; text.size() < 2000; i++) text += i % 9 == 8 ? "end.\r" : "word" + std::to_string(i) + " ";
  text.resize(2000);
  Put(text);
  for (int32_t at = 0; at + 40 < 2000; at += 97) {
    EnsureRoom(doc->style_runs.get(), kStyleRunRoomNeeded);
    sxChangeStyleRuns(doc, at, at + 40, at % 2 ? bold : big);
    sxInvalSelect(doc, at, at + 40);
  }
  sxTotalTextHeight(ref, 1);
  int misses = 0;
  for (int32_t o = 0; o <= 2000; o++) {
    SelectPoint located{};
    located.offset = o;
    sxLocateSelectPoint(doc, &located);
    int16_t index = 0;
    const Textblock* block = sxLocateTextblock(doc, o, &index, 1, 1);
    const LineStart line = static_cast<const LineStart*>(UseMemory(block->lines.get()))[located.line_index];
    UnuseMemory(block->lines.get());
    UnuseMemory(doc->textblocks.get());
    // Where the direction changes a point has two carets, and the one on the paragraph's side is the
    // far edge of a run that ends there too: the point must come back from one of them.
    const int32_t v = (line.bounds.top + line.bounds.bottom) / 2;
    const SelectPoint hit = Hit(v, line.bounds.left + located.caret_h);
    if (hit.offset == o || Hit(v, line.bounds.left + located.alt_caret_h).offset == o) continue;
    // A justified line's hanging blank has no width: both its sides are one place on the line.
    if (hit.line_index == located.line_index && hit.caret_h == located.caret_h) continue;
    if (misses++ < 5) ADD_FAILURE() << "offset " << o << " hit as " << hit.offset;
  }
  EXPECT_EQ(misses, 0);
}

}  // namespace
