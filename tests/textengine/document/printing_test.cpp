// Printing page by page in the built-in bitmap font (lines 10 high, 50 characters a line): every line
// drawn exactly once across pages whose bottoms cut through blocks, a line taller than the page on a
// page of its own, page counts and page starts from the same walk, and a document printed through the
// Toolbox's print session into a PDF that is rendered back and checked for ink line by line.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../layout/line_support.h"
#include "macshim/memory/Arena.h"
#include "macshim/printing/Printing.h"
#include "macshim/quickdraw/Screen.h"
#include "support/programs.h"
#include "textengine/document/containers.h"
#include "textengine/document/printing.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"

namespace {

using namespace textengine;

// One call of the draw proc: where its text starts, and the vertical space it takes up.
struct DrawnPiece {
  int32_t offset;
  int32_t top;  // window coordinates
  int32_t bottom;
};
// A draw proc is a plain function with no way to reach the fixture, so it leaves its records in a
// global. SetUp empties it for each test and PrintAll for each page.
std::vector<DrawnPiece> gDrawn;

void RecordDraw(StylerDocument*, StyleWalk*, uint8_t*, int16_t, int16_t, DrawPosition* pos, int32_t, int16_t) {
  // from.v is the baseline. In the 10-high font it lies 3 above the line's bottom, so a baseline
  // at 107 gives a piece from 100 to 110.
  gDrawn.push_back({pos->text_offset, pos->from.v - pos->ascent, pos->from.v + pos->descent});
}

// Words of a..z, each block a paragraph of `lines` full lines and a bit.
std::string Paragraph(int lines, char letter) {
  std::string text;
  // A word is four letters and a space, so ten words fill a 50-character line. Paragraph(3, 'a')
  // has 33 words or 165 characters, the last one a return: three full lines and one of 15.
  for (int i = 0; i < lines * 10 + 3; i++) text += std::string(4, letter) + " ";
  text.back() = '\r';
  return text;
}

class Printing : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    gDrawn.clear();
  }
  void RecordPieces() {
    // Replaces the draw proc in the styles that exist now, so it has to run after a test has set
    // up its styles. Nothing is painted from then on.
    for (int i = 0; i < GetMemorySize(doc->styles.get()); i++)
      Style(i)->procs.slot[kStyleDrawProc] = ProcSlotOf(&RecordDraw);
  }
  // The offsets of every piece with something to draw, in text order, the whole text laid out.
  std::vector<int32_t> Pieces() {
    std::vector<int32_t> out;
    // The expected list comes from the layout and not from the printing code, so the two can be
    // checked against each other.
    for (int b = 0; b < GetMemorySize(doc->textblocks.get()); b++) {
      sxLayOutTextblock(doc, Block(b), nullptr, 0);
      Textblock* block = Block(b);
      MemoryRef lines = block->lines.get();
      const LineStart* r = static_cast<const LineStart*>(UseMemory(lines));
      // The line table ends with a terminator record that also carries an offset, so r[k + 1] can
      // be read for the last line too. A line without characters is skipped, as it draws no piece.
      // Line offsets count from the block's start, hence block->begin.
      for (int k = 0; r[k].line_flags != kLineTerminator; k++)
        if (r[k + 1].offset > r[k].offset) out.push_back(block->begin + r[k].offset);
      UnuseMemory(lines);
    }
    return out;
  }
  // Prints every page with the recording draw proc; the offsets the calls returned.
  std::vector<int32_t> PrintAll(Rectangle page, std::vector<std::vector<DrawnPiece>>* pages = nullptr) {
    std::vector<int32_t> results;
    int32_t offset = 0;
    // 0 is both the first page's offset and the answer after the last page, so the test comes at
    // the end of the loop. The limit of 100 pages stops a walk that would not move on.
    do {
      gDrawn.clear();
      offset = sxPrintToPage(ref, nullptr, offset, &page, kDrawDefault);
      results.push_back(offset);
      if (pages) pages->push_back(gDrawn);
    } while (offset != 0 && results.size() < 100);
    return results;
  }
};

TEST_F(Printing, EveryLineIsDrawnOnceAcrossPagesThatCutThroughBlocks) {
  SetText(std::vector<std::string>{Paragraph(3, 'a'), Paragraph(4, 'b'), Paragraph(2, 'c'), Paragraph(5, 'd'),
                                   Paragraph(3, 'e'), Paragraph(4, 'f')});
  RecordPieces();
  // The paragraphs have 4, 5, 3, 6, 4 and 5 lines, 27 together. Nine fit on a page, which gives
  // three full pages. The first ends after the second paragraph, at 165 + 215 = 380, and the half
  // line left over would cut into the third.
  const std::vector<int32_t> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 27u);
  const int32_t attributes = doc->attributes;
  Rectangle page{100, 20, 195, 320};  // nine lines and a half
  std::vector<std::vector<DrawnPiece>> pages;
  const std::vector<int32_t> results = PrintAll(page, &pages);
  ASSERT_EQ(results.size(), 3u);
  std::vector<int32_t> drawn;
  for (size_t p = 0; p < pages.size(); p++) {
    for (const DrawnPiece& piece : pages[p]) {
      drawn.push_back(piece.offset);
      EXPECT_GE(piece.top, page.top) << "page " << p;
      EXPECT_LE(piece.bottom, page.bottom) << "page " << p;
    }
    ASSERT_FALSE(pages[p].empty());
    EXPECT_EQ(pages[p].front().top, page.top) << "each page starts at the print rectangle's top";
    if (p + 1 < pages.size()) {
      // The offset a call returns must be the first one drawn on the next page, or text would be
      // lost or printed twice between them.
      EXPECT_EQ(pages[p + 1].front().offset, results[p]);
    }
  }
  EXPECT_EQ(drawn, pieces);
  // Printing, and the page counting below, must leave the document's attributes as they were.
  EXPECT_EQ(doc->attributes, attributes);

  EXPECT_EQ(sxNumPages(ref, &page), 3);
  EXPECT_EQ(sxFindPage(ref, 1, &page), 0);
  EXPECT_EQ(sxFindPage(ref, 2, &page), results[0]);
  EXPECT_EQ(sxFindPage(ref, 3, &page), results[1]);
  // Pages count from 1. A page past the end gives 0, the same as page 1, so 0 alone does not tell
  // a caller that the page exists.
  EXPECT_EQ(sxFindPage(ref, 4, &page), 0);
  EXPECT_EQ(doc->attributes, attributes);
}

TEST_F(Printing, ALineTallerThanThePageGetsAPageOfItsOwn) {
  // The middle paragraph's lines are at least 40 high.
  SetMemorySize(doc->pars.get(), 2);
  // The second paragraph format is a copy of the first, so the minimum height is the one thing
  // that differs.
  ParInfo tall = *Par();
  tall.min_height = 40;
  *static_cast<ParInfo*>(UseMemoryRecordAt(doc->pars.get(), 1, 0, 0)) = tall;
  SetText(Paragraph(1, 'a') + "BIG\r" + Paragraph(1, 'c'));
  // Each run is a start offset and a format index. The first paragraph has 13 words or 65
  // characters, so "BIG" and its return take 65 to 69. The last entry lies past the text and
  // closes the table.
  const StyleRun par_runs[] = {{0, 0}, {65, 1}, {69, 0}, {doc->text_size + 2, 0}};
  SetMemorySize(doc->par_runs.get(), 4);
  std::memcpy(UseMemory(doc->par_runs.get()), par_runs, sizeof par_runs);
  UnuseMemory(doc->par_runs.get());
  RecordPieces();
  const std::vector<int32_t> pieces = Pieces();
  Textblock* block = Block(0);
  const LineStart* r = static_cast<const LineStart*>(UseMemory(block->lines.get()));
  const int32_t big_height = r[2].bounds.bottom - r[2].bounds.top;
  UnuseMemory(block->lines.get());
  ASSERT_GT(big_height, 25);
  Rectangle page{0, 0, 25, 300};
  std::vector<std::vector<DrawnPiece>> pages;
  const std::vector<int32_t> results = PrintAll(page, &pages);
  // Page one holds two lines of 10 and stops at 65, as the tall line does not fit under them. That
  // line gets page two although it is too high, and page three starts at 69.
  ASSERT_EQ(results, (std::vector<int32_t>{65, 69, 0}));
  std::vector<int32_t> drawn;
  for (const auto& p : pages)
    for (const DrawnPiece& piece : p) drawn.push_back(piece.offset);
  EXPECT_EQ(drawn, pieces);
  ASSERT_EQ(pages[1].size(), 1u);
  EXPECT_EQ(pages[1][0].offset, 65);
  EXPECT_EQ(sxNumPages(ref, &page), 3);

  // A page too small for any line still moves on, a line a page.
  Rectangle sliver{0, 0, 4, 300};
  EXPECT_EQ(sxNumPages(ref, &sliver), int16_t(pieces.size()));
}

TEST_F(Printing, APageEndingWhereABlockEndsIsCountedWhenOnlyMeasuring) {
  SetText(std::vector<std::string>{Paragraph(3, 'a'), Paragraph(3, 'b')});  // four lines each
  Rectangle page{0, 0, 40, 300};
  // Asked before anything is printed: four lines of 10 fill the 40-high page exactly, so page two
  // must start with the second block, at 165.
  EXPECT_EQ(sxFindPage(ref, 2, &page), 165);
  EXPECT_EQ(sxNumPages(ref, &page), 2);
  EXPECT_EQ(PrintAll(page), (std::vector<int32_t>{165, 0}));
}

TEST_F(Printing, ALineThatFitsOnlyWithoutTheSpaceAboveItStartsItsPageAtItsTop) {
  SetText(Paragraph(3, 'a') + Paragraph(1, 'b'));
  const Rectangle band{40, 0, 45, 300};  // pushes the fifth line down by 5
  // The document is released around the call that changes it, and the pointer is fetched again
  // afterwards instead of being kept.
  UnuseDocument(ref);
  sxInsertExclusion(ref, &band, 0, 0, 0);
  doc = UseDocument(ref);
  RecordPieces();
  const std::vector<int32_t> pieces = Pieces();
  Textblock* block = Block(0);
  const LineStart* r = static_cast<const LineStart*>(UseMemory(block->lines.get()));
  const int32_t fifth_top = r[4].bounds.top;
  UnuseMemory(block->lines.get());
  ASSERT_EQ(fifth_top, 45);
  // The fifth line needs 10, but 15 with the gap of 5 above it. A page of 12 can hold it just when
  // the gap is left out, so its top on page five must be 0.
  Rectangle page{0, 0, 12, 300};
  std::vector<std::vector<DrawnPiece>> pages;
  PrintAll(page, &pages);
  std::vector<int32_t> drawn;
  for (const auto& p : pages)
    for (const DrawnPiece& piece : p) drawn.push_back(piece.offset);
  EXPECT_EQ(drawn, pieces);
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(pages[4].front().top, 0);
}

TEST_F(Printing, AnEmptyDocumentHasOnePage) {
  SetText("");
  Rectangle page{0, 0, 100, 300};
  EXPECT_EQ(sxPrintToPage(ref, nullptr, 0, &page, kDrawDefault), 0);
  EXPECT_EQ(sxNumPages(ref, &page), 1);
  EXPECT_EQ(sxFindPage(ref, 1, &page), 0);
  EXPECT_EQ(sxFindPage(ref, 2, &page), 0);
  SetText("one line");
  EXPECT_EQ(sxNumPages(ref, &page), 1);
}

TEST_F(Printing, ATargetOfResolutionZeroTakesTheDocuments) {
  SetText("text");
  doc->resolution = 0x012C012C;
  macshim::ArenaBox<StylerDevice> device;
  sxInitDevice(doc->globals.get(), int32_t(doc->device.port.bits()), 0, device.get());
  // Cleared by hand after the setup. Even a call that draws nothing has to fill it in from the
  // document, whose value holds 300 in both halves.
  device->resolution = 0;
  Rectangle page{0, 0, 100, 300};
  EXPECT_EQ(sxPrintToPage(ref, device.get(), 0, &page, kDrawNone), 0);
  EXPECT_EQ(device->resolution, 0x012C012C);
  sxCloseDevice(doc->globals.get(), device.get());
}

class PrintToPdf : public Printing {
 protected:
  void SetUp() override {
    Printing::SetUp();
    // The print state is shared by the whole process, so it is reset before and after each test.
    // The output goes to a temporary folder.
    macshim::ResetPrinting();
    macshim::SetPrintOutput({folder.path().string(), "", ""});
    ASSERT_EQ(PMCreateSession(&session), noErr);
    ASSERT_EQ(PMCreatePageFormat(&format), noErr);
    ASSERT_EQ(PMCreatePrintSettings(&settings), noErr);
    macshim::SetPrintSettingsJobName(settings, "Styled");
  }
  void TearDown() override {
    macshim::ResetPrinting();
    Printing::TearDown();
  }
  testsupport::TemporaryFolder folder;
  GuestPtr<OpaquePMPrintSession> session = nullptr;
  GuestPtr<OpaquePMPageFormat> format = nullptr;
  GuestPtr<OpaquePMPrintSettings> settings = nullptr;
};

TEST_F(PrintToPdf, TwoPagesHaveInkInEveryPrintedLineAndNowhereElse) {
  if (!testsupport::RunProgram({"sh", "-c", "command -v pdftoppm >/dev/null"})) GTEST_SKIP() << "no pdftoppm";
  std::string text;
  // Every third line is longer than the others, yet none reaches 50 characters, so each paragraph
  // is one line. The last return is removed, as it would add an empty line that could have no ink.
  for (int i = 0; i < 90; i++) text += "line " + std::to_string(i) + (i % 3 ? " xx" : " wide wide wide") + "\r";
  text.pop_back();
  SetText(text);
  const Shape page_area = doc->page_area.get();
  // 90 lines of 10 need a height of 900, so the page area is made tall enough for the whole text.
  const Rectangle tall{0, 0, 2000, 300};
  sxSetShapeRect(page_area, &tall);
  UnuseDocument(ref);
  ASSERT_EQ(PrintStyledDocument(ref, session, settings, format), noErr);
  doc = UseDocument(ref);
  ASSERT_EQ(macshim::PrintedDocuments().size(), 1u);
  const std::string pdf = macshim::PrintedDocuments().back().path;
  ASSERT_EQ(macshim::PrintedDocuments().back().pages.size(), 2u);

  // Where each page's lines went: the page's top and margin taken off, per the same walk.
  PMRect adjusted;
  PMGetAdjustedPageRect(format, &adjusted);
  Rectangle page_rect{0, 0, int32_t(adjusted.bottom), int32_t(adjusted.right)};
  const int32_t second = sxFindPage(ref, 2, &page_rect);
  ASSERT_GT(second, 0);
  // Where each page starts in the document, measured down from its top.
  const int32_t tops[2] = {sxPrintTop(doc, 0), sxPrintTop(doc, second)};
  const int32_t margin = 18;
  std::vector<std::vector<Rectangle>> lines(2);
  Textblock* block = Block(0);
  const LineStart* r = static_cast<const LineStart*>(UseMemory(block->lines.get()));
  for (int k = 0; r[k].line_flags != kLineTerminator; k++) {
    const int p = block->begin + r[k].offset < second ? 0 : 1;
    Rectangle line = r[k].bounds;
    // Moves a line from document to page coordinates: one that lies 10 below the top of its page
    // lands at 10 + 18 = 28, and 18 further right.
    sxOffsetRect(&line, margin, margin - tops[p]);
    lines[size_t(p)].push_back(line);
  }
  UnuseMemory(block->lines.get());

  const std::string prefix = folder.File("page");
  // At 72 dots an inch one pixel is one point, so the line rectangles can be compared with pixels
  // without scaling.
  ASSERT_TRUE(testsupport::RunProgram({"pdftoppm", "-r", "72", "-png", pdf, prefix}));
  for (int p = 0; p < 2; p++) {
    macshim::PngImage image;
    ASSERT_TRUE(macshim::ReadPng((prefix + "-" + std::to_string(p + 1) + ".png").c_str(), &image));
    std::vector<int> ink(lines[size_t(p)].size(), 0);
    int stray = 0;
    for (int y = 0; y < image.height; y++)
      for (int x = 0; x < image.width; x++) {
        const uint32_t pixel = image.At(x, y);
        // A pixel with red, green and blue above 128 counts as paper, so faint smoothing at the
        // edges of letters is not taken for ink.
        if (((pixel >> 16) & 0xFF) > 128 && ((pixel >> 8) & 0xFF) > 128 && (pixel & 0xFF) > 128) continue;
        bool inside = false;
        for (size_t i = 0; i < lines[size_t(p)].size(); i++) {
          const Rectangle& l = lines[size_t(p)][i];
          // The bottom and right edges are left out, so a pixel on the border of two touching
          // lines counts for the lower one alone.
          if (y >= l.top && y < l.bottom && x >= l.left && x < l.right) {
            ink[i]++;
            inside = true;
          }
        }
        // Ink outside every expected line means text was misplaced or drawn on the wrong page.
        if (!inside) stray++;
      }
    EXPECT_EQ(stray, 0) << "page " << p + 1;
    for (size_t i = 0; i < ink.size(); i++) EXPECT_GT(ink[i], 0) << "page " << p + 1 << " line " << i;
  }
}

}  // namespace
