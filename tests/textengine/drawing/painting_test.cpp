// Painting in the built-in bitmap font (6 pixels a character, lines 10 high), checked through what
// reaches the procedures (style draw, invisibles, container, page) and the drawing trace.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/document/areas.h"
#include "textengine/document/display.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"

namespace {

using namespace textengine;

std::vector<std::string> gCalls;

void RecordDraw(StylerDocument*, StyleWalk*, uint8_t*, int16_t offset, int16_t length, DrawPosition* pos, int32_t,
                int16_t) {
  gCalls.push_back("draw " + std::to_string(pos->text_offset) + "+" + std::to_string(length) + " @" +
                   std::to_string(offset));
}
void RecordInvisibles(StylerDocument*, StyleWalk*, uint8_t*, int16_t, int16_t length, DrawPosition* pos, int32_t) {
  gCalls.push_back("invisibles " + std::to_string(pos->text_offset) + "+" + std::to_string(length));
}
int16_t RecordContainer(StylerDocument* doc, int16_t container, Rectangle* rect, ScaleFactor* scale,
                        LongPoint* offset, int16_t verb, int32_t* refcon) {
  if (verb == kContainerEraseVerb)
    gCalls.push_back("erase " + std::to_string(container) + " " + std::to_string(rect->top) + "-" +
                     std::to_string(rect->bottom));
  return sxStandardContainerProc(doc, container, rect, scale, offset, verb, refcon);
}
void RecordPage(StylerDocument*, Rectangle*, int16_t num_containers, int32_t page_number, LongPoint* offset,
                int16_t, int16_t page_index) {
  gCalls.push_back("page " + std::to_string(page_number) + " index " + std::to_string(page_index) + " at " +
                   std::to_string(offset->v) + " of " + std::to_string(num_containers));
}

class Painting : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    gCalls.clear();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    doc->hooks.slot[kContainerProc] = ProcSlotOf(&RecordContainer);
    doc->hooks.slot[kDrawPageProc] = ProcSlotOf(&RecordPage);
  }
  void RecordPieces() {
    for (int i = 0; i < GetMemorySize(doc->styles.get()); i++)
      Style(i)->procs.slot[kStyleDrawProc] = ProcSlotOf(&RecordDraw);
  }
  void ShowInvisibles() {
    doc->attributes |= kAttrShowInvisibles;
    doc->hooks.slot[kInvisiblesProc] = ProcSlotOf(&RecordInvisibles);
  }
  void SetPage(const Rectangle& part) { sxSetShapeRect(doc->page_area.get(), &part); }
  void SetVis(const Rectangle& vis) { sxSetShapeRect(doc->vis_area.get(), &vis); }
  std::vector<std::string> Calls(const char* kind) {
    std::vector<std::string> out;
    for (const std::string& c : gCalls)
      if (c.rfind(kind, 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(Painting, ModeZeroDrawsNothingAndTheOthersDrawTheText) {
  SetText("hello world");
  macshim::BeginDrawTrace();
  UnuseDocument(ref);
  sxDisplay(ref, nullptr, nullptr, nullptr, nullptr, kDrawNone);
  doc = UseDocument(ref);
  EXPECT_TRUE(macshim::EndDrawTrace().empty());
  EXPECT_TRUE(gCalls.empty());

  macshim::BeginDrawTrace();
  UnuseDocument(ref);
  sxDisplay(ref, nullptr, nullptr, nullptr, nullptr, kDrawOpaque);
  doc = UseDocument(ref);
  const std::vector<std::string> trace = macshim::EndDrawTrace();
  EXPECT_EQ(Calls("page"), std::vector<std::string>{"page 0 index -1 at 0 of 1"});
  std::vector<std::string> texts;
  for (const std::string& t : trace)
    if (t.rfind("text ", 0) == 0) texts.push_back(t);
  EXPECT_EQ(texts, std::vector<std::string>{"text 0,7 hello world"});
}

TEST_F(Painting, AnEmptyDocumentErasesItsContainersOnlyInTheErasingOffscreenModes) {
  SetText("");
  for (int16_t mode = 0; mode <= 12; mode++) {
    gCalls.clear();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 0);
    const bool erases = mode == 5 || mode == 8 || mode == 9 || mode == 10;
    EXPECT_EQ(!Calls("erase").empty(), erases) << "mode " << mode;
  }
  doc->attributes |= kAttrPrinting;
  gCalls.clear();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawBanded, 0);
  EXPECT_TRUE(Calls("erase").empty());
}

TEST_F(Painting, ARangeStartsAtThePieceHoldingBeginAndEndsWithTheLineHoldingEnd) {
  const uint16_t other = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  runs_ = {{0, 0}, {5, other}, {10, 0}};
  SetText("aaaa bbbb cccc\rdddd");
  RecordPieces();
  struct Case {
    int32_t begin, end;
    std::vector<std::string> draws;
  } cases[] = {
      {7, -1, {"draw 5+5 @5", "draw 10+4 @10", "draw 15+4 @15"}},
      {0, 3, {"draw 0+5 @0", "draw 5+5 @5", "draw 10+4 @10"}},
      {16, 17, {"draw 15+4 @15"}},
      {3, 15, {"draw 0+5 @0", "draw 5+5 @5", "draw 10+4 @10"}},  // a line starting at end is not drawn
  };
  for (const Case& c : cases) {
    gCalls.clear();
    sxPaintDocument(doc, nullptr, c.begin, c.end, nullptr, nullptr, kDrawOpaque, 0);
    EXPECT_EQ(Calls("draw"), c.draws) << c.begin << ".." << c.end;
  }
}

TEST_F(Painting, TheEmptyLineAfterAFinalBreakIsDrawnAtTheEnd) {
  SetText("abc\r");
  RecordPieces();
  ShowInvisibles();
  sxPaintDocument(doc, nullptr, 4, 4, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(gCalls, std::vector<std::string>{"invisibles 4+0"});
  gCalls.clear();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"draw 0+3 @0", "invisibles 0+4", "invisibles 4+0"}));
}

TEST_F(Painting, HiddenPiecesReachNoProcAndInvisiblesSeeEveryOtherPiece) {
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  runs_ = {{0, 0}, {3, hidden}, {6, 0}};
  doc->attributes |= kAttrHideHidden;
  SetText("abcdefghi");
  RecordPieces();
  ShowInvisibles();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"draw 0+3 @0", "invisibles 0+3", "draw 6+3 @6", "invisibles 6+3"}));
}

TEST_F(Painting, PrintingDrawsOnlyWholeLinesAndAnswersTheFirstLineThatDidNotFit) {
  SetText("aaa\rbbb\rccc\rddd");
  RecordPieces();
  doc->attributes |= kAttrPrinting;
  struct Case {
    Rectangle vis;
    int32_t result;
    std::vector<std::string> draws;
  } cases[] = {
      {{0, 0, 200, 300}, 15, {"draw 0+3 @0", "draw 4+3 @4", "draw 8+3 @8", "draw 12+3 @12"}},
      {{5, 0, 25, 300}, 8, {"draw 4+3 @4"}},  // the first line is cut at the top, the third at the bottom
      {{10, 0, 30, 300}, 12, {"draw 4+3 @4", "draw 8+3 @8"}},
      {{0, 0, 5, 300}, 4, {"draw 0+3 @0"}},  // a line taller than the page still moves the page on
  };
  for (const Case& c : cases) {
    gCalls.clear();
    Shape vis = sxRectToShape(g, &c.vis);
    const int32_t result = sxPaintDocument(doc, nullptr, 0, -1, vis, nullptr, kDrawOpaque, 0);
    DisposeMemory(vis);
    EXPECT_EQ(Calls("draw"), c.draws) << c.vis.top << ".." << c.vis.bottom;
    EXPECT_EQ(result, c.result) << c.vis.top << ".." << c.vis.bottom;
  }
}

TEST_F(Painting, TheWalkOverRepeatingPagesRunsFromTheFirstToTheLastVisiblePage) {
  SetText("abc");
  SetPage({0, 0, 100, 300});
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.page_extra = 1000;  // pages reach down to 1000
  SetVis({150, 0, 320, 300});
  sxDrawPages(doc, nullptr, nullptr, nullptr, kDrawNone);
  EXPECT_TRUE(gCalls.empty());
  sxDrawPages(doc, nullptr, nullptr, nullptr, kDrawOpaque);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"page 1 index 0 at 100 of 1", "page 2 index 1 at 200 of 1",
                                              "page 3 index -1 at 300 of 1"}));
  gCalls.clear();
  sxDrawPages(doc, nullptr, nullptr, nullptr, kDrawErasePages);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"erase 2 100-200", "erase 3 200-300", "erase 4 300-400"}));
  gCalls.clear();
  const Rectangle lower{210, 0, 290, 300};
  Shape area = sxRectToShape(g, &lower);
  UnuseDocument(ref);
  sxErasePageArea(ref, area);
  doc = UseDocument(ref);
  DisposeMemory(area);
  EXPECT_EQ(gCalls, std::vector<std::string>{"erase 3 200-300"});
}

}  // namespace
