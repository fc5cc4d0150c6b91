// Scrolling in a test window: limits, scroll-bar values and their factor, alignment, verbs, scrolling into
// view, the near-maximum retry under a scale, setting values without laying out the rest of the text, and
// the display after a scroll: the pixels of a full repaint, with only the exposed strip painted.
#include <algorithm>
#include <string>
#include <vector>

#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/editing/scrolling.h"
#include "textengine/layout/block_layout.h"
#include "view_support.h"

namespace {

using namespace textengine;

const std::string kLine = "abcdefghij\r";  // one 10-pixel line

int CountPrefix(const std::vector<std::string>& trace, const char* prefix) {
  return int(std::count_if(trace.begin(), trace.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

class Scrolling : public enginetest::ViewTest {
 protected:
  void ShowLines(int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += kLine;
    Show(text);
  }
  int32_t MaxV() {
    int32_t h = 0, v = 0;
    sxMaxScroll(doc, &h, &v);
    return v;
  }
};

TEST_F(Scrolling, ShortTextHasMaximaZeroAndNeverMoves) {
  ShowLines(5);
  int32_t max_h = -1, max_v = -1;
  sxMaxScroll(doc, &max_h, &max_v);
  EXPECT_EQ(max_h, 0);
  EXPECT_EQ(max_v, 0);
  macshim::BeginDrawTrace();
  for (int16_t verb : {1, -1, 2, -2, 3, -3, 4, -4}) {
    sxScroll(ref, verb, verb, 1);
    EXPECT_EQ(doc->scroll_pos.v, 0) << verb;
    EXPECT_EQ(doc->scroll_pos.h, 0) << verb;
  }
  int32_t mh = 10, mv = -10;
  sxScrollToPosition(doc, &mh, &mv, 0, 0, 1, 1);
  EXPECT_EQ(mh, 0);
  EXPECT_EQ(mv, 0);
  EXPECT_TRUE(macshim::EndDrawTrace().empty());
}

TEST_F(Scrolling, ScrollBarValuesUseAPowerOfTwoFactor) {
  ShowLines(1);
  doc->doc_bounds.bottom = 40000;
  int16_t h = 0, v = 0, max_h = 0, max_v = 0;
  doc->scroll_pos.v = 1001;
  sxGetScrollValues(ref, &h, &v, &max_h, &max_v);
  EXPECT_EQ(max_v, (40000 - 200) / 4);  // factor 4: 40000 >> 2 fits 16 bits, 40000 >> 1 does not
  EXPECT_EQ(v, 250);
  // At the maximum the value is the max value even when the maximum is no multiple of the factor.
  doc->doc_bounds.bottom = 40003;
  doc->scroll_pos.v = MaxV();
  sxGetScrollValues(ref, &h, &v, &max_h, &max_v);
  EXPECT_EQ(v, max_v);
  EXPECT_EQ(MaxV() % 4, 3);
  // Reported twice without a change: TRUE, then FALSE.
  doc->scroll_pos.v = 500;
  EXPECT_TRUE(sxGetScrollValues(ref, &h, &v, nullptr, nullptr));
  EXPECT_FALSE(sxGetScrollValues(ref, &h, &v, nullptr, nullptr));
  EXPECT_EQ(v, 125);
}

TEST_F(Scrolling, AlignmentRoundsMovesUpAndItsSettingsBelowTwoAreIgnored) {
  ShowLines(60);
  int16_t ah = 0, av = 0;
  sxGetScrollAlign(ref, &ah, &av);
  EXPECT_EQ(ah, 1);
  EXPECT_EQ(av, 1);
  sxSetScrollAlign(ref, 0, 4);  // multiples of 8 vertically
  sxSetScrollAlign(ref, 1, 0);  // both ignored
  sxGetScrollAlign(ref, &ah, &av);
  EXPECT_EQ(ah, 1);
  EXPECT_EQ(av, 4);
  sxSetScrollParams(ref, 0, 5, 0, 0);
  sxScroll(ref, 0, -1, 0);
  EXPECT_EQ(doc->scroll_pos.v, 8);  // a unit of 5 moves by 8
  EXPECT_EQ(MaxV() % 8, 0);
  sxScroll(ref, 0, -4, 0);
  EXPECT_EQ(doc->scroll_pos.v, MaxV());
  sxScroll(ref, 0, 3, 0);
  EXPECT_EQ(doc->scroll_pos.v, 0);
}

TEST_F(Scrolling, VerbsMoveByUnitsPagesAndToTheEnds) {
  ShowLines(60);  // 61 lines (an empty one after the last break) in a 200-pixel view: maximum 410
  EXPECT_EQ(MaxV(), 410);
  struct Case {
    int16_t verb;
    int32_t from, to;
  } cases[] = {
      {-1, 0, 10},     // one line down: the line-snap distance at the bottom edge
      {1, 25, 20},     // one unit up from a cut line: to that line's top
      {-2, 0, 190},    // a page, less the line that was cut at the bottom edge
      {2, 300, 110},   // a page back, less the line cut at the top edge
      {-4, 0, 410},    // to the maximum
      {4, 0, 0},       // a positive verb 4 goes towards the start
      {3, 250, 0},     // to the start
      {-1, 405, 410},  // a unit past the maximum stops there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.verb) + " from " + std::to_string(c.from));
    doc->scroll_pos.v = doc->logical_scroll.v = c.from;
    sxScroll(ref, 0, c.verb, 0);
    EXPECT_EQ(doc->scroll_pos.v, c.to);
    EXPECT_EQ(doc->logical_scroll.v, c.to);
  }
}

TEST_F(Scrolling, AScrollShowsWhatAFullRepaintShowsAndPaintsOnlyTheExposedStrip) {
  ShowLines(60);
  sxSetSelection(ref, 25, 300, 0, 1);  // a highlighted range across the view and below it
  for (int16_t verb : {-1, -1, -2, 1}) {
    SCOPED_TRACE(verb);
    const int32_t before = doc->scroll_pos.v;
    macshim::BeginDrawTrace();
    sxScroll(ref, 0, verb, 1);
    const std::vector<std::string> trace = macshim::EndDrawTrace();
    const int32_t moved = std::abs(doc->scroll_pos.v - before);
    ASSERT_GT(moved, 0);
    // Only the lines that meet the exposed strip were drawn.
    EXPECT_LE(CountPrefix(trace, "text"), moved / 10 + 2);
    const std::vector<uint32_t> scrolled = Image();
    Repaint();
    EXPECT_EQ(scrolled, Image());
  }
}

TEST_F(Scrolling, ScrollingIntoView) {
  ShowLines(60);
  // Inside the view: FALSE, nothing drawn.
  macshim::BeginDrawTrace();
  EXPECT_FALSE(sxScrollToView(ref, 30, 0, 0, 0, 1));
  EXPECT_TRUE(macshim::EndDrawTrace().empty());
  EXPECT_EQ(doc->scroll_pos.v, 0);
  // Below it: scrolled until the line's bottom shows.
  EXPECT_TRUE(sxScrollToView(ref, 11 * 30 + 2, 0, 0, 0, 0));
  EXPECT_EQ(doc->scroll_pos.v, 310 - 200);
  // Never vertically with flags2 0x100000.
  doc->attributes2 |= kAttr2NoAutoScrollV;
  EXPECT_FALSE(sxScrollToView(ref, 11 * 55, 0, 0, 0, 0));
  EXPECT_EQ(doc->scroll_pos.v, 110);
  doc->attributes2 &= ~kAttr2NoAutoScrollV;
  // A caret line taller than the view is never scrolled to.
  sxScroll(ref, 0, 3, 0);
  const Rectangle small{0, 0, 8, 300};
  sxSetShapeRect(doc->vis_area.get(), &small);
  EXPECT_FALSE(sxScrollToView(ref, 11 * 40, 0, 0, 0, 0));
  EXPECT_EQ(doc->scroll_pos.v, 0);
}

TEST_F(Scrolling, TheRetryNearTheMaximumUnderAScaleEnds) {
  ShowLines(60);
  doc->scale.scale = (1 << 16) | 3;  // 1:3
  const int32_t max = MaxV();
  for (int32_t from : {max - 2, max - 1, max, 1, 0}) {
    for (int32_t pixels : {-1, 1, -2, 2}) {
      doc->scroll_pos.v = doc->logical_scroll.v = from;
      sxScrollPixels(ref, 0, pixels, 0);
      EXPECT_GE(doc->scroll_pos.v, 0);
      EXPECT_LE(doc->scroll_pos.v, max) << from << " " << pixels;
    }
  }
}

TEST_F(Scrolling, SettingValuesLaysOutOnlyTheBlocksUpToTheVisibleOne) {
  std::string text;
  while (text.size() < 200000) text += "the quick brown fox jumps over the lazy dog\r";
  Put(text, 0);
  sxInvalSelect(doc, 0, doc->text_size);
  const int32_t blocks = GetMemorySize(doc->textblocks.get());
  auto laid_out = [&] {
    int32_t n = 0;
    for (int32_t i = 0; i < blocks; i++) {
      Textblock b;
      GetMemoryRecord(doc->textblocks.get(), i, &b);
      n += !(b.block_flags & (TB_REBUILD | TB_REMIRROR));
    }
    return n;
  };
  Repaint();  // the first view
  int16_t max_v = 0;
  sxGetScrollValues(ref, nullptr, nullptr, nullptr, &max_v);
  ASSERT_GT(max_v, 0);
  sxSetScrollValues(ref, 0, int16_t(max_v / 2), 0, 0);
  EXPECT_GT(doc->scroll_pos.v, 0);
  EXPECT_LT(laid_out(), blocks * 3 / 4) << "of " << blocks;
  EXPECT_GT(laid_out(), 0);
  // The block at the top of the view is laid out.
  Textblock visible;
  for (int32_t i = 0; i < blocks; i++) {
    GetMemoryRecord(doc->textblocks.get(), i, &visible);
    if (visible.bounds.bottom > doc->scroll_pos.v) break;
  }
  EXPECT_FALSE(visible.block_flags & TB_REBUILD);
}

}  // namespace
