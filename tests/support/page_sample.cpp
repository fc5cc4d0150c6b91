/*
 * Builds the page in steps and reads its layout back. ShowPageSample makes the window, hands the
 * engine its view, page and exclusion shapes, and fills in font and style record 0 before any text
 * goes in. Text, styles and the tab are then set with kDrawNone, so that one sxDisplay call paints
 * the finished page, and the grey rectangle and the highlight are drawn on top. PageSampleLines
 * later walks the text blocks of the same document and copies out the line records.
 */
#include "support/page_sample.h"

#include <cstring>
#include <string>

#include "macshim/fonts/Fonts.h"
#include "textengine/document/display.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/core/geometry.h"
#include "textengine/document/queries.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/highlight_draw.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"

namespace testsupport {

using namespace textengine;

namespace {

const char kText[] =
    "Tembrel\r"
    "Name\tDorvatix\r"
    "Records\t1,996\r"
    "Underlines: plain, double, word by word, dotted.\r"
    "A boxed word sits in its line.\r"
    "Text flows from the first column into the second and round the grey rectangle, which it never "
    "enters. Every paragraph ends with its mark, and the blanks show as dots while invisibles are shown. "
    "A selection is highlighted where it lies, across lines and columns.\r"
    "Tabs, leaders and styles are kept with the text they belong to.";

// The range of the first `word` of the text.
SelectPair Find(const char* word) {
  // Offsets are searched for, not written down, so the sample text can be edited freely as long as
  // the words remain. A missing word would give npos, which turns into -1 as an offset.
  const std::string text = kText;
  const size_t at = text.find(word);
  return SelectPair{int32_t(at), int32_t(at + std::strlen(word))};
}

// Turns one style slot on over the range. The mask gets all bits set in that slot alone, so the
// styles already on the text stay as they are.
void SetSlot(StylerRef ref, const SelectPair& pair, int slot) {
  StyleInfo info{}, mask{};
  sxInitStyleMask(&mask, 0);
  info.styles[slot] = 1;
  mask.styles[slot] = -1;
  sxSetStyleInfo(ref, &pair, &info, &mask, kDrawNone);
}

}  // namespace

PageSample ShowPageSample(StylerGlobals* globals, int16_t family, int32_t size) {
  PageSample sample;
  // A Rect runs top, left, bottom, right: the content spans 50 to 230 down and 30 to 490 across
  // the screen.
  const Rect content{50, 30, int16_t(50 + kPageSampleHeight), int16_t(30 + kPageSampleWidth)};
  sample.window = NewCWindow(nullptr, &content, reinterpret_cast<ConstStr255Param>("\x04Page"), true, documentProc,
                             reinterpret_cast<WindowPtr>(-1L), false, 0);
  if (!sample.window) return sample;
  MemoryGlobals* g = globals->mem_globals.get();
  const Rectangle vis{0, 0, kPageSampleHeight, kPageSampleWidth};
  // Both columns are 210 wide with a gap of 20 between them. The exclusion reaches from 130 to
  // 220, the first column's right edge, so the lines beside it keep only 10 to 130.
  const Rectangle left{10, 10, kPageSampleHeight - 10, 220}, right{10, 240, kPageSampleHeight - 10, 450};
  Shape vis_area = sxRectToShape(g, &vis), page_area = sxRectToShape(g, &left);
  Shape exclude = sxRectToShape(g, &kPageSampleExclusion);
  sxAddRectToShape(page_area, &right);
  sample.ref = sxNew(globals, int32_t(GuestAddress(sample.window)), vis_area, page_area, exclude, 0);
  // The shapes go before the result is tested, so they are released whether or not sxNew made a
  // document.
  sxDisposeShape(vis_area);
  sxDisposeShape(page_area);
  sxDisposeShape(exclude);
  if (!sample.ref) return sample;

  // The font of record 0 and the plain style at the size.
  StylerDocument* doc = UseDocument(sample.ref);
  // Both records stay in use until the style's init proc has run, because it takes the font record
  // too.
  FontInfo* font = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  std::memset(font, 0, sizeof *font);
  GetFontName(family, font->name);
  font->font_type = 1;
  sxStandardFontInitProc(doc, font);
  StyleInfo* plain = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  // The size carries 16 fraction bits: 12 is stored as 0x000C0000.
  plain->point_size = size << 16;
  sxStandardStyleInitProc(doc, plain, font);
  UnuseMemory(doc->styles.get());
  UnuseMemory(doc->fonts.get());
  doc->attributes |= kAttrShowInvisibles;
  UnuseDocument(sample.ref);

  // The length leaves out the literal's closing zero byte.
  sxInsert(sample.ref, kText, int32_t(sizeof kText - 1), 0, kInsertData, 0, kDrawNone);
  SetSlot(sample.ref, Find("Tembrel"), kBold);
  SetSlot(sample.ref, Find("plain"), kUnderline);
  SetSlot(sample.ref, Find("double"), kDoubleUnderline);
  SetSlot(sample.ref, Find("word by word"), kWordUnderline);
  SetSlot(sample.ref, Find("dotted"), kDottedUnderline);
  SetSlot(sample.ref, Find("boxed"), kBoxed);
  SetSlot(sample.ref, Find("never"), kItalic);
  // A right tab with a dot leader near the column's right edge, for the two lines of figures.
  const SelectPair figures{Find("Name").begin, Find("1,996").end};
  const TabStop tab{kTabRight, '.', 200, 0};
  sxSetTab(sample.ref, &figures, &tab, kDrawNone);

  sxDisplay(sample.ref, nullptr, nullptr, nullptr, nullptr, kDrawOpaque);
  GuestPtr<GrafPort> kept = nullptr;
  // The colour and paint calls below act on the current port, so the caller's port is kept and put
  // back at the end.
  GetPort(&kept);
  MacSetPort(sample.window);
  // The area the text flows round, in light grey.
  Rect area;
  RectangleToRect(&kPageSampleExclusion, nullptr, &area);
  const RGBColor grey{0xD000, 0xD000, 0xD000}, black{0, 0, 0};
  RGBForeColor(&grey);
  PaintRect(&area);
  // Black again, or whatever is drawn next in this window would come out grey.
  RGBForeColor(&black);
  // The selection and its highlight.
  const SelectPair selected{Find("A selection").begin, Find("across lines").end};
  sxSetSelection(sample.ref, selected.begin, selected.end, 0, kDrawNone);
  doc = UseDocument(sample.ref);
  Shape hilite = sxRectToShape(g, nullptr);
  // The shape starts with no rectangle and sxGetHiliteRgn fills it; without a region to highlight
  // nothing is drawn.
  if (sxGetHiliteRgn(sample.ref, nullptr, nullptr, hilite)) sxStandardHiliteDrawProc(doc, hilite);
  sxDisposeShape(hilite);
  UnuseDocument(sample.ref);
  MacSetPort(kept.get());
  return sample;
}

std::vector<LineStart> PageSampleLines(const PageSample& sample) {
  std::vector<LineStart> lines;
  StylerDocument* doc = UseDocument(sample.ref);
  MemoryRef blocks = doc->textblocks.get();
  for (int32_t b = 0, n = GetMemorySize(blocks); b < n; b++) {
    Textblock block;
    GetMemoryRecord(blocks, b, &block);
    const LineStart* records = static_cast<const LineStart*>(UseMemory(block.lines.get()));
    for (int32_t k = 0, count = GetMemorySize(block.lines.get()); k < count; k++) {
      // The terminator is a record of the array but not a line, so it ends the block's lines
      // before the count does.
      if (records[k].line_flags == kLineTerminator) break;
      // Copied, because the array is in use only until UnuseMemory below.
      lines.push_back(records[k]);
    }
    UnuseMemory(block.lines.get());
  }
  UnuseDocument(sample.ref);
  return lines;
}

}  // namespace testsupport
