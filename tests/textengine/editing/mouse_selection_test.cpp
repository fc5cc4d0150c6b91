// Mouse selection in a test window: a scripted drag leaves exactly the raster of the selection's
// highlight shape inverted, a step within one character draws nothing, columns invert one rectangle;
// clicks, double-clicks, shift-clicks and auto-scroll; the caret calls, the hilite states and idle
// blinking on the virtual clock.
#include <algorithm>
#include <string>
#include <vector>

#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/editing/scrolling.h"
#include "view_support.h"

namespace {

using namespace textengine;

// Ten-character paragraphs, one a line: line k is 10 pixels high from 10k, 6 pixels a character.
const std::string kLines = "abcdefghij\rklmnopqrst\ruvwxyzabcd\refghijklmn\r";
const std::string kWords = "alpha beta gamma delta epsilon zeta eta theta\r";

std::vector<int16_t> gCaretVerbs;
std::vector<int16_t> gIdleVerbs;
void RecordCaret(StylerDocument* doc, SelectPoint* point, int16_t verb) {
  gCaretVerbs.push_back(verb);
  sxStandardCursorProc(doc, point, verb);
}
void RecordIdle(StylerDocument*, int16_t verb) { gIdleVerbs.push_back(verb); }

int CountInverts(const std::vector<std::string>& trace) {
  return int(std::count_if(trace.begin(), trace.end(), [](const std::string& s) { return s.rfind("invert", 0) == 0; }));
}

class MouseSelection : public enginetest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    gCaretVerbs.clear();
    gIdleVerbs.clear();
  }
  void TearDown() override {
    macshim::SetVirtualClock(false);
    ViewTest::TearDown();
  }
  int32_t Drag(int v, int h, int16_t verb, int16_t modifiers = 0, int16_t scroll = 0) {
    LongPoint at{v, h};
    return sxDragSelect(ref, &at, verb, modifiers, 0, scroll);
  }
  // The window point of character offset k of line `line` (one pixel right of its left edge).
  static std::pair<int, int> At(int line, int k) { return {10 * line + 5, 6 * k + 1}; }
  void ExpectHighlightOnScreen(const std::vector<uint32_t>& plain) {
    Shape shape = SelectionShape();
    EXPECT_EQ(Image(), Hilited(plain, Raster(shape))) << Describe(Parts(shape));
    sxDisposeShape(shape);
  }
};

TEST_F(MouseSelection, AScriptedDragLeavesTheSelectionsShapeInvertedAndNothingElse) {
  const uint16_t never = AddStyle([](StyleInfo& s) { s.class_bits |= kClassNeverHighlighted; });
  Show(kLines);
  SetTable(doc->style_runs.get(), {{0, 0}, {14, never}, {17, 0}, {doc->text_size + 2, 0}});
  Repaint();
  const std::vector<uint32_t> plain = Image();
  Drag(5, 13, DRAG_BEGIN);
  EXPECT_TRUE(doc->attributes2 & kAttr2Dragging);
  for (int step = 1; step <= 20; step++) Drag(5 + step, 13 + step * 4, DRAG_CONTINUE);
  Drag(25, 93, DRAG_END);
  EXPECT_FALSE(doc->attributes2 & kAttr2Dragging);
  EXPECT_EQ(sxNumSelections(ref), 1);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{2, 32}));  // line 2 ends before its break
  ExpectHighlightOnScreen(plain);
  // The never-highlighted characters (line 1, characters 3 to 5) keep their plain pixels.
  for (int h = 18; h < 36; h++) EXPECT_EQ(Pixel(h, 15), plain[15 * kWidth + h]) << h;
  int hilited = 0;
  for (int h = 36; h < 60; h++) hilited += plain[15 * kWidth + h] == kWhite && Pixel(h, 15) == kHilite;
  EXPECT_GT(hilited, 0);
}

TEST_F(MouseSelection, OnlyTheChangeOfTheHighlightIsDrawn) {
  Show(kLines);
  Drag(5, 13, DRAG_BEGIN);
  Drag(15, 31, DRAG_CONTINUE);
  macshim::BeginDrawTrace();
  Drag(16, 32, DRAG_CONTINUE);  // within the same character
  EXPECT_EQ(CountInverts(macshim::EndDrawTrace()), 0);
  macshim::BeginDrawTrace();
  Drag(15, 37, DRAG_CONTINUE);  // one character further: one strip
  EXPECT_EQ(CountInverts(macshim::EndDrawTrace()), 1);
  Drag(15, 37, DRAG_END);
}

TEST_F(MouseSelection, AColumnDragInvertsOneRectangle) {
  Show(kLines);
  const std::vector<uint32_t> plain = Image();
  Drag(5, 13, DRAG_BEGIN, COLUMN_SELECT);
  Drag(25, 31, DRAG_CONTINUE, COLUMN_SELECT);
  Drag(25, 31, DRAG_END, COLUMN_SELECT);
  Shape shape = SelectionShape();
  EXPECT_EQ(Parts(shape).size(), 1u) << Describe(Parts(shape));
  EXPECT_EQ(Describe(Parts(shape)), Describe({{0, 12, 30, 30}}));
  sxDisposeShape(shape);
  ExpectHighlightOnScreen(plain);
  // Its text ranges are the parts of each line inside the column.
  MemoryRef ranges = sxSelectionRanges(doc, nullptr, 0, 0);
  ASSERT_NE(ranges, nullptr);
  std::vector<std::pair<int32_t, int32_t>> got;
  for (int32_t i = 0; i < GetMemorySize(ranges); i++) {
    SelectPair r;
    GetMemoryRecord(ranges, i, &r);
    got.push_back({r.begin, r.end});
  }
  DisposeMemory(ranges);
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{2, 5}, {13, 16}, {24, 27}}));
}

TEST_F(MouseSelection, ClicksDoubleClicksAndShiftClicks) {
  Show(kWords);
  // A click without moving: an insertion point with the caret shown.
  Drag(5, 13, DRAG_BEGIN);
  Drag(5, 13, DRAG_END);
  EXPECT_EQ(sxNumSelections(ref), 0);
  EXPECT_EQ(Caret(), 2);
  EXPECT_TRUE(sxGetCursorState(ref));
  // A double-click in "gamma" (offsets 11..17 with its blank) selects the word; dragging back into
  // "alpha" keeps "gamma" and extends to word starts.
  Drag(5, 6 * 13 + 1, DRAG_BEGIN, WORD_SELECT);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{11, 17}));
  EXPECT_FALSE(sxGetCursorState(ref));
  Drag(5, 6 * 8 + 1, DRAG_CONTINUE, WORD_SELECT);  // in "beta"
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{6, 17}));
  Drag(5, 6 * 2 + 1, DRAG_CONTINUE, WORD_SELECT);  // in "alpha"
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 17}));
  Drag(5, 6 * 2 + 1, DRAG_END, WORD_SELECT);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{0, 17}));
  // A shift-click nearer the start moves the start.
  sxSetSelection(ref, 10, 30, 0, 1);
  Drag(5, 6 * 12 + 1, DRAG_BEGIN, EXTEND_SELECTION);
  Drag(5, 6 * 12 + 1, DRAG_END, EXTEND_SELECTION);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{12, 30}));
  // Nearer the end: the end moves.
  Drag(5, 6 * 28 + 1, DRAG_BEGIN, EXTEND_SELECTION);
  Drag(5, 6 * 28 + 1, DRAG_END, EXTEND_SELECTION);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{12, 28}));
}

TEST_F(MouseSelection, DraggingBelowTheViewScrollsOneUnitAStep) {
  std::string text;
  for (int i = 0; i < 60; i++) text += kLines.substr(0, 11);
  Show(text);
  sxSetScrollParams(ref, 0, 10, 0, 0);
  struct Case {
    const char* name;
    int32_t flags2;
    int32_t expected_v;
  } cases[] = {{"auto-scroll", 0, 30}, {"no vertical auto-scroll", kAttr2NoAutoScrollV, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sxScroll(ref, 0, 3, 1);  // back to the top
    doc->attributes2 = (doc->attributes2 & ~kAttr2NoAutoScrollV) | c.flags2;
    Drag(5, 13, DRAG_BEGIN, 0, 1);
    for (int step = 0; step < 3; step++) Drag(250, 13, DRAG_CONTINUE, 0, 1);
    EXPECT_EQ(doc->scroll_pos.v, c.expected_v);
    Drag(250, 13, DRAG_END, 0, 1);
  }
}

TEST_F(MouseSelection, TheCaretCallsAndTheHiliteStates) {
  Show(kLines);
  // sxCaretPosition with -1 on a range: FALSE, the caret at the first range's anchor.
  sxSetSelection(ref, 13, 3, 0, 0);
  Rectangle caret;
  EXPECT_EQ(sxCaretPosition(ref, -1, &caret), 0);
  EXPECT_EQ(Describe({caret}), Describe({{10, 12, 20, 13}}));
  sxSetSelection(ref, 2, 2, 0, 0);
  EXPECT_EQ(sxCaretPosition(ref, -1, &caret), 1);
  EXPECT_EQ(Describe({caret}), Describe({{0, 12, 10, 13}}));

  // Deactivating a document with a range inverts its highlight once; the same call again does nothing.
  sxSetSelection(ref, 2, 14, 0, 1);
  int16_t s1 = 0, s2 = 0;
  sxGetHiliteStates(ref, &s1, &s2);
  EXPECT_EQ(s1, 1);
  EXPECT_EQ(s2, 1);
  macshim::BeginDrawTrace();
  sxSetHiliteStates(ref, 2, 0, 1);
  const int first = CountInverts(macshim::EndDrawTrace());
  EXPECT_GT(first, 0);
  macshim::BeginDrawTrace();
  sxSetHiliteStates(ref, 2, 0, 1);
  EXPECT_EQ(CountInverts(macshim::EndDrawTrace()), 0);
  sxGetHiliteStates(ref, &s1, &s2);
  EXPECT_EQ(s1, 2);
  EXPECT_EQ(sxHiliteShown(doc), 0);
  // Activating again shows it again: the screen is the plain page hilited once.
  sxSetHiliteStates(ref, 1, 0, 1);
  EXPECT_EQ(sxHiliteShown(doc), 1);
}

TEST_F(MouseSelection, IdleBlinksTheCaretAfterTheCaretTimeAndNeverOnAnInactiveDocument) {
  Show(kLines);
  doc->hooks.slot[kCursorProc] = ProcSlotOf(&RecordCaret);
  doc->hooks.slot[kIdleProc] = ProcSlotOf(&RecordIdle);
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(1000);
  ShimTest_SetCaretTime(30);
  sxSetSelection(ref, 2, 2, 0, 1);
  doc->caret_tick = 1000;
  const std::vector<uint32_t> plain = Image();
  struct Step {
    uint32_t advance;
    int16_t verb;
    bool shown;
  } steps[] = {{10, 2, false}, {19, 2, false}, {1, 1, true}, {29, 2, true}, {1, 1, false}};
  for (const Step& s : steps) {
    macshim::AdvanceVirtualTicks(s.advance);
    gCaretVerbs.clear();
    gIdleVerbs.clear();
    sxIdle(ref);
    EXPECT_EQ(gIdleVerbs, std::vector<int16_t>{s.verb});
    EXPECT_EQ(gCaretVerbs, std::vector<int16_t>{s.verb});
    EXPECT_EQ(bool(sxGetCursorState(ref)), s.shown);
    EXPECT_EQ(Image() != plain, s.shown);
  }
  // Inactive: the idle proc runs, the caret proc never.
  sxSetHiliteStates(ref, 0, 2, 0);
  for (int i = 0; i < 3; i++) {
    macshim::AdvanceVirtualTicks(30);
    gCaretVerbs.clear();
    sxIdle(ref);
    EXPECT_TRUE(gCaretVerbs.empty());
  }
  EXPECT_EQ(gIdleVerbs.size(), 4u);
  // A document without a caret (attribute 0x8) is never blinked either.
  sxSetHiliteStates(ref, 0, 1, 0);
  doc->attributes |= kAttrReadOnly;
  macshim::AdvanceVirtualTicks(30);
  gCaretVerbs.clear();
  sxIdle(ref);
  EXPECT_TRUE(gCaretVerbs.empty());
}

}  // namespace

namespace {

using namespace textengine;

class HighlightAndEdits : public enginetest::ViewTest {};

TEST_F(HighlightAndEdits, TypingOverAHighlightedRangeLeavesWhatAFullRepaintShows) {
  Show("abcdefghij\rklmnopqrst\ruvwxyzabcd\refghijklmn\r");
  sxSetSelection(ref, 4, 26, 0, 1);
  Type("Z", 1);
  EXPECT_EQ(Selection(), (std::pair<int32_t, int32_t>{5, 5}));
  const std::vector<uint32_t> typed = Image();
  Repaint();
  EXPECT_EQ(typed, Image());
}

}  // namespace
