// The standard text draw proc and tab-leader proc on the test's offscreen world, in the built-in bitmap
// font (6 pixels a character; a line 10 high with its baseline at 7): leaders, box frames, the
// underline kinds, strikes, blinking inverted text and dimmed text.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/events/Events.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/drawing/blink.h"
#include "textengine/drawing/draw_procs.h"
#include "textengine/drawing/painting.h"

namespace {

using namespace textengine;

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;
constexpr int kBaseline = 7;

// A tab proc for the paragraph: every tab stops at 60, the paragraph's first tab stop.
int32_t TabAt60(StylerDocument*, StyleWalk*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t*, int16_t* tab_ref) {
  *tab_ref = int16_t(0x8000);
  return 60;
}

class DrawProcs : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
  }
  // The text in one run of style, drawn on a white world.
  void Paint(const std::string& text, uint16_t style = 0, int16_t mode = kDrawOpaque) {
    runs_ = {{0, style}};
    SetText(text);
    PaintAgain(mode);
  }
  void PaintAgain(int16_t mode = kDrawOpaque) {
    const Rect all{0, 0, 100, 100};
    EraseRect(&all);
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 0);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int v = 0; v < 20; v++)
      for (int h = 0; h < 100; h++) out.push_back(Pixel(h, v));
    return out;
  }
  // Row v from h0 to h1 (excluded): '#' black, '.' white, '?' any other colour.
  std::string Row(int v, int h0, int h1) {
    std::string out;
    for (int h = h0; h < h1; h++) out += Pixel(h, v) == kBlack ? '#' : Pixel(h, v) == kWhite ? '.' : '?';
    return out;
  }
  // The pixels that differ between two pictures, row by row: "row: first-last,first-last".
  static std::vector<std::string> Changes(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<std::string> out;
    for (int v = 0; v < 20; v++) {
      std::string spans;
      for (int h = 0; h < 100; h++) {
        if (a[size_t(v * 100 + h)] == b[size_t(v * 100 + h)]) continue;
        int end = h;
        while (end + 1 < 100 && a[size_t(v * 100 + end + 1)] != b[size_t(v * 100 + end + 1)]) end++;
        spans += (spans.empty() ? "" : ",") + std::to_string(h) + "-" + std::to_string(end);
        h = end;
      }
      if (!spans.empty()) out.push_back(std::to_string(v) + ": " + spans);
    }
    return out;
  }
};

TEST_F(DrawProcs, ALeaderFillsTheTabSpaceUpToItsRightEdgeOnlyWhenOneLeaderFits) {
  SetText("ab");
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, 0);
  StyleProc<kStyleInstallProc>(Style())(doc, Style(), Font(), nullptr, 0);
  TabStop tab{1, '.', 60, 0};
  struct Case {
    Rectangle space;
    std::vector<std::string> trace;
  } cases[] = {
      {{kBaseline, 20, kBaseline, 25}, {}},                         // narrower than one '.'
      {{kBaseline, 20, kBaseline, 26}, {"text 20,7 ."}},            // exactly one
      {{kBaseline, 12, kBaseline, 40}, {"text 16,7 ...."}},         // four, ending at the right edge
      {{kBaseline, 30, kBaseline, 30}, {}},                         // no space at all
  };
  for (const Case& c : cases) {
    Rectangle space = c.space;
    macshim::BeginDrawTrace();
    sxStandardTabLeaderProc(doc, &walk, &tab, &space);
    EXPECT_EQ(macshim::EndDrawTrace(), c.trace) << c.space.left << ".." << c.space.right;
  }
  tab.leader = 0;
  Rectangle space{kBaseline, 12, kBaseline, 40};
  macshim::BeginDrawTrace();
  sxStandardTabLeaderProc(doc, &walk, &tab, &space);
  EXPECT_TRUE(macshim::EndDrawTrace().empty());
  sxEndStyleWalk(doc, &walk);
}

TEST_F(DrawProcs, PaintingDrawsLeadersOnTheBaselineAfterTextAndAfterALoneTab) {
  ParInfo* par = Par();
  par->num_tabs = 1;
  par->tabs[0] = TabStop{1, '-', 60, 0};
  par->procs.slot[kParTabProc] = ProcSlotOf(&TabAt60);
  struct Case {
    std::string text;
    std::string leader;
  } cases[] = {
      {"ab\tcd", "text 12,7 --------"},  // from the pen's end after "ab" to 60
      {"\tcd", "text 0,7 ----------"},  // a line that starts with its tab
  };
  for (const Case& c : cases) {
    SetText(c.text);
    macshim::BeginDrawTrace();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
    std::vector<std::string> leaders;
    for (const std::string& t : macshim::EndDrawTrace())
      if (t.find("--") != std::string::npos) leaders.push_back(t);
    EXPECT_EQ(leaders, std::vector<std::string>{c.leader}) << c.text;
  }
}

TEST_F(DrawProcs, SmallCapitalsDrawRunByRunAndALineBrokenAtASoftHyphenShowsTheHyphen) {
  const uint16_t small = AddStyle([](StyleInfo& s) { s.user_data = 2; });
  const uint16_t caps = AddStyle([small](StyleInfo& s) {
    s.styles[kSmallCaps] = 1;
    s.small_caps_index = small;
  });
  runs_ = {{0, caps}};
  SetText("Abc d");
  uint8_t text[] = "Abc d";
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, 0);
  LineStart piece{};
  piece.line_flags = LINE_START | LINE_END | LINE_HYPHENATED;
  DrawPosition position{};
  position.from = LongPoint{kBaseline, 0};
  position.piece = &piece;
  macshim::BeginDrawTrace();
  sxStandardDrawTextProc(doc, &walk, text, 0, 5, &position, 0, kDrawOpaque);
  EXPECT_EQ(macshim::EndDrawTrace(),
            (std::vector<std::string>{"text 0,7 A", "text 6,7 BC D", "text 30,7 -"}));
  EXPECT_EQ(position.to.h, 36);
  // The walker has the style it started with again.
  EXPECT_EQ(walk.cur_style.get(), Style(caps));
  EXPECT_EQ(walk.work_style.small_caps_index, int32_t(small));
  sxEndStyleWalk(doc, &walk);
}

TEST_F(DrawProcs, AdjacentBoxedRunsShareOneFrame) {
  const uint16_t boxed = AddStyle([](StyleInfo& s) { s.styles[kBoxed] = 1; });
  const uint16_t other = AddStyle([](StyleInfo& s) {
    s.styles[kBoxed] = 1;
    s.user_data = 1;  // a record of its own
  });
  // Blanks in the boxes: what is drawn there is the frame alone.
  runs_ = {{0, 0}, {2, boxed}, {8, 0}};
  SetText("        ij");
  PaintAgain();
  const std::vector<uint32_t> one_run = Pixels();
  EXPECT_EQ(Row(0, 10, 50), ".." + std::string(36, '#') + "..");
  EXPECT_EQ(Row(9, 10, 50), ".." + std::string(36, '#') + "..");
  EXPECT_EQ(Row(5, 10, 50), "..#" + std::string(34, '.') + "#..");

  runs_ = {{0, 0}, {2, boxed}, {5, other}, {8, 0}};
  SetText("        ij");
  PaintAgain();
  EXPECT_EQ(Pixels(), one_run);  // no edge at 29 or 30 between the two runs

  runs_ = {{0, 0}, {2, boxed}, {5, 0}, {6, other}, {8, 0}};
  SetText("        ij");
  PaintAgain();
  EXPECT_EQ(Row(5, 10, 50), "..#" + std::string(16, '.') + "#......#" + std::string(10, '.') + "#..");
}

TEST_F(DrawProcs, TheUnderlineKindsCoverTheirSpans) {
  const std::string text = "ac ea";  // no ascenders or descenders: rows 0 and 8 are free of ink
  Paint(text);
  const std::vector<uint32_t> plain = Pixels();
  struct Case {
    const char* name;
    StyleSlot slot;
    std::vector<std::string> changes;
  } cases[] = {
      {"word", kWordUnderline, {"8: 0-11,18-29"}},
      {"dotted",
       kDottedUnderline,
       {"8: 0-0,4-4,8-8,12-12,16-16,20-20,24-24,28-28"}},
      {"double", kDoubleUnderline, {"8: 0-29", "10: 0-29"}},
      {"overline", kOverline, {"0: 0-29"}},
  };
  for (const Case& c : cases) {
    const StyleSlot slot = c.slot;
    const uint16_t style = AddStyle([slot](StyleInfo& s) { s.styles[slot] = 1; });
    sxStandardStyleInitProc(doc, Style(style), Font());
    Paint(text, style);
    EXPECT_EQ(Changes(plain, Pixels()), c.changes) << c.name;
  }
  // An overline does not take the place of the style's underline.
  const uint16_t both = AddStyle([](StyleInfo& s) {
    s.styles[kOverline] = 1;
    s.styles[kUnderline] = 1;
  });
  sxStandardStyleInitProc(doc, Style(both), Font());
  Paint(text, both);
  EXPECT_EQ(Changes(plain, Pixels()), (std::vector<std::string>{"0: 0-29", "8: 0-29"}));
}

TEST_F(DrawProcs, StrikeThroughIsSolidAndShownHiddenTextIsStruckInGray) {
  const uint16_t struck = AddStyle([](StyleInfo& s) { s.styles[kStrikeout] = 1; });
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  const int row = kBaseline - 7 / 3;  // a third of the ascent above the baseline
  Paint("ac", struck);
  EXPECT_EQ(Row(row, 0, 14), "############..");
  Paint("ac", hidden);
  EXPECT_EQ(Row(row, 0, 14), "#.#.#.#.#.#...");
}

TEST_F(DrawProcs, AStyleWithItsOwnBackgroundPaintsItInEveryModeAndGivesThePageColourBack) {
  const uint16_t red = AddStyle([](StyleInfo& s) {
    s.bg_color[0] = 0xFFFF;
    s.bg_color[1] = s.bg_color[2] = 0;
  });
  runs_ = {{0, red}, {2, 0}};
  SetText("acac");
  for (int16_t mode : {kDrawOpaque, kDrawTransparent}) {
    PaintAgain(mode);
    EXPECT_EQ(Pixel(11, 0), 0xFF0000u) << mode;  // a blank pixel of the first piece's cells
    EXPECT_EQ(Pixel(23, 0), kWhite) << mode;  // the page colour is the background again for the next
  }
}

TEST_F(DrawProcs, InvertedTextIsPlainInPhaseZeroAndInvertedInPhaseOne) {
  ShimTest_SetCaretTime(10);
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(1000);
  doc->caret_tick = 1000;
  Paint("ac");
  const std::vector<uint32_t> plain = Pixels();
  const uint16_t inverted = AddStyle([](StyleInfo& s) { s.styles[kInverted] = 1; });
  ASSERT_EQ(sxBlinkPhase(), 0);
  Paint("ac", inverted);
  EXPECT_EQ(Pixels(), plain);

  macshim::AdvanceVirtualTicks(9);
  EXPECT_FALSE(sxBlinkTimer(doc));
  EXPECT_EQ(sxBlinkPhase(), 0);
  macshim::AdvanceVirtualTicks(1);
  EXPECT_TRUE(sxBlinkTimer(doc));
  EXPECT_EQ(sxBlinkPhase(), 1);
  EXPECT_EQ(doc->caret_tick, 1010);
  PaintAgain();
  // The piece's area (two characters, the line's height) is hilited: its blank pixels take the hilite
  // colour, its ink stays; nothing else changes.
  const std::vector<uint32_t> blinked = Pixels();
  for (int v = 0; v < 20; v++)
    for (int h = 0; h < 100; h++) {
      const uint32_t before = plain[size_t(v * 100 + h)], after = blinked[size_t(v * 100 + h)];
      if (v < 10 && h < 12 && before == kWhite) EXPECT_NE(after, kWhite) << h << "," << v;
      else EXPECT_EQ(after, before) << h << "," << v;
    }

  macshim::AdvanceVirtualTicks(10);
  EXPECT_TRUE(sxBlinkTimer(doc));
  EXPECT_EQ(sxBlinkPhase(), 0);
  PaintAgain();
  EXPECT_EQ(Pixels(), plain);
}

TEST_F(DrawProcs, DimmedModesDrawTheTextHalfwayToTheBackground) {
  Paint("ac");
  const std::vector<uint32_t> opaque = Pixels();
  for (int16_t mode : {kDrawDimmed, kDrawDimmed2}) {
    Paint("ac", 0, mode);
    const std::vector<uint32_t> dimmed = Pixels();
    int ink = 0;
    for (size_t i = 0; i < opaque.size(); i++) {
      if (opaque[i] == kBlack) {
        ink++;
        EXPECT_EQ(dimmed[i], 0x7F7F7Fu) << i;
      } else {
        EXPECT_EQ(dimmed[i], opaque[i]) << i;
      }
    }
    EXPECT_GT(ink, 10);
  }
}

}  // namespace
