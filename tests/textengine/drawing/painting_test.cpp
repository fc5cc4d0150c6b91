// Painting in the built-in bitmap font (6 pixels a character, lines 10 high), checked through what
// reaches the procedures (style draw, invisibles, container, page) and the drawing trace.
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "macshim/script/Script.h"
#include "textengine/document/areas.h"
#include "textengine/document/display.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/editing/caret.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"

namespace {

using namespace textengine;

// Log shared by the recording procedures below. SetUp empties it, and a test that paints more than
// once clears it between paints, because each expected list holds the calls of one paint.
std::vector<std::string> gCalls;

// The two offsets differ in origin. text_offset counts from the start of the document, while the
// one after the @ counts within the piece's own block, so the first piece of a fifth block of
// three-character blocks is logged as "draw 12+2 @0".
void RecordDraw(StylerDocument*, StyleWalk*, uint8_t*, int16_t offset, int16_t length, DrawPosition* pos, int32_t,
                int16_t) {
  gCalls.push_back("draw " + std::to_string(pos->text_offset) + "+" + std::to_string(length) + " @" +
                   std::to_string(offset));
}
// The position a piece is drawn at: "at v,h to h ascent a descent d mode m".
void RecordPosition(StylerDocument*, StyleWalk*, uint8_t*, int16_t, int16_t, DrawPosition* pos, int32_t,
                    int16_t mode) {
  gCalls.push_back("at " + std::to_string(pos->from.v) + "," + std::to_string(pos->from.h) + " to " +
                   std::to_string(pos->to.h) + " ascent " + std::to_string(pos->ascent) + " descent " +
                   std::to_string(pos->descent) + " mode " + std::to_string(mode) +
                   (pos->offscreen_shape ? " banded" : ""));
}
// The verb tells how the line was painted: the tests expect 2 after a line drawn directly, 0 after
// each pass over an offscreen band, and 1 once when the bands of the line are finished.
void RecordParDraw(StylerDocument*, ParInfo*, LineStart* line, int16_t verb) {
  gCalls.push_back("par " + std::to_string(verb) + " line " + std::to_string(line->bounds.top));
}
void RecordLeader(StylerDocument*, StyleWalk*, TabStop*, Rectangle* space) {
  gCalls.push_back("leader " + std::to_string(space->top) + "," + std::to_string(space->left) + "," +
                   std::to_string(space->bottom) + "," + std::to_string(space->right));
}
// The length here counts the paragraph break, unlike the one given to the draw procedure: "abc\r"
// is logged as draw 0+3 but invisibles 0+4.
void RecordInvisibles(StylerDocument*, StyleWalk*, uint8_t*, int16_t, int16_t length, DrawPosition* pos, int32_t) {
  gCalls.push_back("invisibles " + std::to_string(pos->text_offset) + "+" + std::to_string(length));
}
// Logs the erase verb alone, then passes every verb on to the standard procedure, so the layout
// still gets its container geometry and the erase is still carried out.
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

// A container proc whose band erase makes an offscreen band 5 rows high over the requested area, as an
// offscreen drawing procedure would; a stuck one never moves on from the first band.
bool gStuckBands = false;
// Number of band requests since the test last set it to zero; the first one fixes the bounds that
// all the bands together must cover.
int32_t gBands = 0;
// Steps in only for an unscaled erase while offscreen_state is -1, which is how the engine asks
// for a band; anything else goes to the standard procedure. For rows 0-10 the first target is 0-5,
// and the following request for 5-10 gives 5-10, the minimum keeping a last band from passing the
// end. State 1 together with the result 1 reports that a band is ready.
int16_t BandingContainer(StylerDocument* doc, int16_t container, Rectangle* rect, ScaleFactor* scale,
                         LongPoint* offset, int16_t verb, int32_t* refcon) {
  StylerGlobals* g = doc->globals.get();
  if (verb == kContainerEraseVerb && !scale && g->offscreen_state == -1) {
    gCalls.push_back("band " + std::to_string(rect->top) + "-" + std::to_string(rect->bottom));
    if (gBands++ == 0) g->offscreen_bounds = *rect;
    if (gBands == 1 || !gStuckBands)
      g->offscreen_target = Rectangle{rect->top, rect->left, std::min(rect->top + 5, rect->bottom), rect->right};
    g->offscreen_state = 1;
    return 1;
  }
  return sxStandardContainerProc(doc, container, rect, scale, offset, verb, refcon);
}

// Fixture for the painting tests: it puts the recording container and page procedures into the
// document's hooks before each test. The style, paragraph and invisibles recorders are left for a
// test to install, since they take the place of the real drawing.
class Painting : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    gCalls.clear();
    // This assignment drops any other page flag, so a test that wants repeating pages must add its
    // flag afterwards with an or.
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    doc->hooks.slot[kContainerProc] = ProcSlotOf(&RecordContainer);
    doc->hooks.slot[kDrawPageProc] = ProcSlotOf(&RecordPage);
  }
  // Replaces the draw procedure of every style that is in the table at this moment, so it has to
  // come after the AddStyle calls of a test. Text drawn through it is logged and no longer reaches
  // the screen.
  void RecordPieces(bool positions = false) {
    for (int i = 0; i < GetMemorySize(doc->styles.get()); i++)
      Style(i)->procs.slot[kStyleDrawProc] = positions ? ProcSlotOf(&RecordPosition) : ProcSlotOf(&RecordDraw);
  }
  // Blocks laid out one line each from the top, and which of them are laid out.
  std::vector<bool> Pending() {
    std::vector<bool> out;
    // True stands for a block still flagged for rebuilding or repositioning, false for one whose
    // layout is done.
    for (int i = 0; i < GetMemorySize(doc->textblocks.get()); i++)
      out.push_back(Block(i)->block_flags & (TB_REBUILD | TB_REPOSITION));
    return out;
  }
  // Both parts are needed: the attribute makes the paint ask for invisibles, and the hook turns
  // each request into a log entry.
  void ShowInvisibles() {
    doc->attributes |= kAttrShowInvisibles;
    doc->hooks.slot[kInvisiblesProc] = ProcSlotOf(&RecordInvisibles);
  }
  void SetPage(const Rectangle& part) { sxSetShapeRect(doc->page_area.get(), &part); }
  void SetVis(const Rectangle& vis) { sxSetShapeRect(doc->vis_area.get(), &vis); }
  // Keeps the entries that start with the given word, in call order, so that a test can check one
  // kind of call without listing the others.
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
  // sxDisplay is given the document's reference, not the pointer, so the fixture gives up its
  // pointer for the call and takes a fresh one afterwards.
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
  // The last page of a walk has index -1, and a single page is also the last one.
  EXPECT_EQ(Calls("page"), std::vector<std::string>{"page 0 index -1 at 0 of 1"});
  std::vector<std::string> texts;
  for (const std::string& t : trace)
    if (t.rfind("text ", 0) == 0) texts.push_back(t);
  // The real draw procedure is still in place here, so the text shows up in the trace: h 0, then
  // the baseline at v 7.
  EXPECT_EQ(texts, std::vector<std::string>{"text 0,7 hello world"});
}

// With no text there is no line that could erase its own background, so an erase seen here comes
// from the paint clearing the container itself. Out of modes 0 to 12 this is expected in 5, 8, 9
// and 10.
TEST_F(Painting, AnEmptyDocumentErasesItsContainersOnlyInTheErasingOffscreenModes) {
  SetText("");
  for (int16_t mode = 0; mode <= 12; mode++) {
    gCalls.clear();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 0);
    const bool erases = mode == 5 || mode == 8 || mode == 9 || mode == 10;
    EXPECT_EQ(!Calls("erase").empty(), erases) << "mode " << mode;
  }
  // While printing, the empty document is expected to leave its container alone in the banded
  // mode.
  doc->attributes |= kAttrPrinting;
  gCalls.clear();
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawBanded, 0);
  EXPECT_TRUE(Calls("erase").empty());
}

// The text falls into pieces 0-5, 5-10 and 10-15 on the first line and 15-19 on the second.
// Beginning at 7 therefore draws from the piece at 5, while ending at 3 still draws the whole
// first line, because the end is rounded up to a line and not to a piece. An end of -1 means the
// end of the text.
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

// Offset 4 is both the end of the text and the start of the empty line after the break. That line
// has no characters, so the draw procedure is not called, but the invisibles procedure still gets
// a piece of length 0, which leaves it a place to draw the end mark.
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

// The hidden piece 3-6 is skipped by both procedures, and the offsets of the piece after it still
// count the hidden characters. For each piece the text comes before its invisibles.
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

// Lines start at offsets 0, 4, 8 and 12 and at rows 0, 10, 20 and 30. With rows 5 to 25 visible,
// only the line at 10-20 fits whole, and the result is 8, the start of the line cut at the bottom.
// When everything fits the result is the text size, 15.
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
    // A shape passed to the paint takes the place of the document's own visible area for that
    // call. It belongs to the test, which disposes of it after each case.
    Shape vis = sxRectToShape(g, &c.vis);
    const int32_t result = sxPaintDocument(doc, nullptr, 0, -1, vis, nullptr, kDrawOpaque, 0);
    DisposeMemory(vis);
    EXPECT_EQ(Calls("draw"), c.draws) << c.vis.top << ".." << c.vis.bottom;
    EXPECT_EQ(result, c.result) << c.vis.top << ".." << c.vis.bottom;
  }
}

// Pages are 100 high, so rows 150 to 320 touch pages 1, 2 and 3, at 100, 200 and 300. The index
// counts up from 0 and turns to -1 on the last page. With one container to a page, page 1 owns
// container 2, and its erase covers the full rows 100-200 even though the view starts at 150.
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
  // Rows 210 to 290 lie inside page 2, so one container is erased, and again over its whole
  // height.
  const Rectangle lower{210, 0, 290, 300};
  Shape area = sxRectToShape(g, &lower);
  UnuseDocument(ref);
  sxErasePageArea(ref, area);
  doc = UseDocument(ref);
  DisposeMemory(area);
  EXPECT_EQ(gCalls, std::vector<std::string>{"erase 3 200-300"});
}

// Each block is one line of 10 rows and 3 characters. In the single column, blocks 0 and 1 meet
// the visible rows 0-15; block 2 must be laid out to learn that it starts at 20, and its offset 6
// is the result. Columns 40 high hold four blocks, so with two of them painting has to go on past
// the unseen blocks 2 and 3 to the top of the second column, and stops at block 6, offset 18.
TEST_F(Painting, PaintingEndsWhereNothingOfThePageAreaFromABlockOnCanBeSeen) {
  SetText({"a0\r", "a1\r", "a2\r", "a3\r", "b0\r", "b1\r", "b2\r", "b3"});
  RecordPieces();
  struct Case {
    const char* what;
    std::vector<Rectangle> columns;
    Rectangle vis;
    int32_t result;
    std::vector<std::string> draws;
    std::vector<bool> pending;
  } cases[] = {
      {"one column: the first block below the visible area ends the paint",
       {{0, 0, 1000, 300}}, {0, 0, 15, 300}, 6,
       {"draw 0+2 @0", "draw 3+2 @0"},
       {false, false, false, true, true, true, true, true}},
      {"two columns: the second column's top is still seen after the first column's bottom",
       {{0, 0, 40, 90}, {0, 100, 40, 190}}, {0, 0, 15, 200}, 18,
       {"draw 0+2 @0", "draw 3+2 @0", "draw 12+2 @0", "draw 15+2 @0"},
       {false, false, false, false, false, false, false, true}},
      {"only the second column seen", {{0, 0, 40, 90}, {0, 100, 40, 190}}, {0, 100, 15, 200}, 18,
       {"draw 12+2 @0", "draw 15+2 @0"},
       {false, false, false, false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    Shape page = doc->page_area.get();
    sxSetShapeRect(page, &c.columns[0]);
    for (size_t k = 1; k < c.columns.size(); k++) sxAddRectToShape(page, &c.columns[k]);
    // Marks the whole text for layout again; otherwise the blocks laid out by the case before
    // would make the pending list meaningless.
    sxInvalSelect(doc, 0, doc->text_size);
    SetVis(c.vis);
    gCalls.clear();
    const int32_t result = sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(Calls("draw"), c.draws) << c.what;
    EXPECT_EQ(Pending(), c.pending) << c.what;
  }
}

// The visible area ends at row 5, so a normal paint stops after laying out the second block, the
// first one out of view. Once the bit is set in attributes2, the same paint lays out all four
// blocks although no more of them can be seen.
TEST_F(Painting, PrePaginationLaysOutTheWholeTextFirst) {
  SetText({"a\r", "b\r", "c\r", "d"});
  SetVis({0, 0, 5, 300});
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(Pending(), (std::vector<bool>{false, false, true, true}));
  doc->attributes2 |= 0x2000;
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(Pending(), (std::vector<bool>{false, false, false, false}));
}

// Culling allows some slack: unscaled, the line at row 30 is still drawn with the visible area
// ending at 25. Doubled, the lines start at 0, 20, 40 and 60, and the one at 40 is dropped. With
// scaled drawing the visible area ends at 50, so the line at 40 comes back and the one at 60 is
// dropped.
TEST_F(Painting, AScaledDocumentDrawsAndCullsItsLinesInTheScale) {
  SetText("aa\rbb\rcc\rdd");
  RecordPieces(true);
  SetVis({0, 0, 25, 300});
  struct Case {
    int32_t scale, attributes;
    std::vector<std::string> draws;
  } cases[] = {
      {0, 0,
       {"at 7,0 to 18 ascent 7 descent 3 mode 2", "at 17,0 to 18 ascent 7 descent 3 mode 2",
        "at 27,0 to 18 ascent 7 descent 3 mode 2", "at 37,0 to 12 ascent 7 descent 3 mode 2"}},
      // Twice the size: lines 20 high, only the first two within the slack of the visible area.
      {0x00020001, 0, {"at 14,0 to 36 ascent 14 descent 6 mode 2", "at 34,0 to 36 ascent 14 descent 6 mode 2"}},
      // The visible area in document units, scaled with the text.
      {0x00020001, kAttrScaledDrawing,
       {"at 14,0 to 36 ascent 14 descent 6 mode 2", "at 34,0 to 36 ascent 14 descent 6 mode 2",
        "at 54,0 to 36 ascent 14 descent 6 mode 2"}},
  };
  for (const Case& c : cases) {
    doc->scale = ScaleFactor{0, 0, c.scale};
    sxSyncViewScale(doc);
    // Takes away the flag of the case before and leaves the other attributes as they were.
    doc->attributes = (doc->attributes & ~kAttrScaledDrawing) | c.attributes;
    gCalls.clear();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
    EXPECT_EQ(gCalls, c.draws) << std::hex << c.scale << " " << c.attributes;
  }
}

// A direct paint draws in mode 2 with paragraph verb 2. In the banded modes each line first has
// its own rows erased, is then drawn in mode 3 so that the erased background stays, and ends with
// verbs 0 and 1. The calls are the same for all three banded modes.
TEST_F(Painting, BandedLinesAreErasedAndDrawnTransparentlyWithTheParagraphVerbsAroundThem) {
  SetText("ab\rcd");
  RecordPieces(true);
  Par()->procs.slot[kParDrawProc] = ProcSlotOf(&RecordParDraw);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"at 7,0 to 18 ascent 7 descent 3 mode 2", "par 2 line 0",
                                              "at 17,0 to 12 ascent 7 descent 3 mode 2", "par 2 line 10"}));
  for (int16_t mode : {kDrawBanded, kDrawBandedOr, kDrawBandedXor}) {
    gCalls.clear();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"erase 0 0-10", "at 7,0 to 18 ascent 7 descent 3 mode 3 banded",
                                                "par 0 line 0", "par 1 line 0", "erase 0 10-20",
                                                "at 17,0 to 12 ascent 7 descent 3 mode 3 banded", "par 0 line 10",
                                                "par 1 line 10"}))
        << mode;
  }
}

// The line covers rows 0-10, so bands of 5 rows need two passes, each drawing the whole line at
// the same position. In the stuck case the target stays at 0-5, so the third request is again for
// 5-10; it gets no pass, and the line is closed with verb 1 instead of looping for ever.
TEST_F(Painting, ALineIsDrawnOnceForEachOffscreenBandAndABandThatDoesNotMoveOnEndsIt) {
  SetText("ab");
  RecordPieces(true);
  Par()->procs.slot[kParDrawProc] = ProcSlotOf(&RecordParDraw);
  doc->hooks.slot[kContainerProc] = ProcSlotOf(&BandingContainer);
  const std::vector<std::string> pass{"at 7,0 to 12 ascent 7 descent 3 mode 3 banded", "par 0 line 0"};
  struct Case {
    bool stuck;
    std::vector<std::string> calls;
  } cases[] = {
      {false, {"band 0-10", pass[0], pass[1], "band 5-10", pass[0], pass[1], "par 1 line 0"}},
      {true, {"band 0-10", pass[0], pass[1], "band 5-10", pass[0], pass[1], "band 5-10", "par 1 line 0"}},
  };
  for (const Case& c : cases) {
    gStuckBands = c.stuck;
    gBands = 0;
    // The band rectangles live in the shared globals, so what one case left there must not look
    // like progress to the next.
    globals->offscreen_target = globals->offscreen_bounds = Rectangle{0, 0, 0, 0};
    gCalls.clear();
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawBanded, 0);
    EXPECT_EQ(gCalls, c.calls) << c.stuck;
    EXPECT_EQ(globals->offscreen_state, 0);
  }
  gStuckBands = false;
}

// Offset 2 lies at h 12 with characters 6 pixels wide, and the caret's column is the one just
// before it, so the pixel at h 11 tells whether it shows.
TEST_F(Painting, TheCaretIsShownAgainAfterAPaintThatHidItOnlyWhenTheHighlightIsAskedFor) {
  SetText("abc def");
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  const uint32_t plain = Pixel(11, 3);
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
  p->offset = 2;
  // The offset was changed by hand, so the point is marked stale before the caret is shown from
  // it.
  p->select_flags |= SELECT_STALE;
  sxStandardCursorProc(doc, p, kCaretShow);
  UnuseMemory(doc->select_list.get());
  const uint32_t caret = Pixel(11, 3);
  ASSERT_NE(caret, plain);
  for (int16_t mode : {kDrawOpaque, kDrawBanded, kDrawTransparent}) {
    // The last argument asks for the highlight; with 1 the caret must be back in every mode, and
    // with 0 below it stays off and its attribute is cleared.
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, mode, 1);
    EXPECT_EQ(Pixel(11, 3), caret) << mode;
    EXPECT_TRUE(doc->attributes & kAttrCaretShown) << mode;
  }
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(Pixel(11, 3), plain);
  EXPECT_FALSE(doc->attributes & kAttrCaretShown);
}

// The check answers 1 when the document's direction differs from the system's, stores the new one
// and flags the blocks; asked again it answers 0. Here -1 is right to left for the system and the
// document alike, but left to right is 0 for the system and 1 for the document.
TEST_F(Painting, AChangeOfTheSystemDirectionMarksEveryBlockForMirroringOnce) {
  SetText(std::vector<std::string>{"ab\r", "cd"});
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);
  SetSysDirection(-1);
  EXPECT_EQ(sxCheckSystemDirection(doc), 1);
  EXPECT_EQ(doc->direction, -1);
  EXPECT_TRUE(Block(0)->block_flags & TB_REMIRROR);
  EXPECT_TRUE(Block(1)->block_flags & TB_REMIRROR);
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);
  // A paint checks the direction itself.
  SetSysDirection(0);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  EXPECT_EQ(doc->direction, 1);
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);
}

// Scrolled down by 100, the view's rows 150 to 320 show document rows 250 to 420, which touch
// pages 2 to 4. Each page is drawn at its own top less the scroll, so page 2 lands at 200 - 100 =
// 100.
TEST_F(Painting, TheWalkOverScrolledRepeatingPagesStartsAtTheFirstPageInView) {
  SetText("abc");
  SetPage({0, 0, 100, 300});
  doc->doc_info.info_flags |= kInfoRepeatDown;
  doc->doc_info.page_extra = 1000;
  SetVis({150, 0, 320, 300});
  doc->logical_scroll = LongPoint{100, 0};
  sxDrawPages(doc, nullptr, nullptr, nullptr, kDrawOpaque);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"page 2 index 0 at 100 of 1", "page 3 index 1 at 200 of 1",
                                              "page 4 index -1 at 300 of 1"}));
}

// In the first piece the pen stops at 6, after the "a", so the leader fills 6 to 24. The piece
// holding a tab alone gets its full width, 48 to 72, and "c" has no tab and so no leader.
TEST_F(Painting, ATabLeaderRunsFromWhereThePenStoppedToThePiecesRightEdge) {
  SetText("a\tb\t\tc");  // pieces "a\t" 0-24, "b\t" 24-48, "\t" 48-72, "c"
  Par()->procs.slot[kParTabLeaderProc] = ProcSlotOf(&RecordLeader);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawOpaque, 0);
  // On the baseline (7 in the bitmap font), where the leader proc draws its text.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"leader 7,6,7,24", "leader 7,30,7,48", "leader 7,48,7,72"}));
}

}  // namespace
