// The standard justify, paragraph-boundary, smart-quote and paginate procedures and the find calls, in
// the built-in bitmap font (6 pixels a character, lines 10 high).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "style_support.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/document/containers.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/find.h"
#include "textengine/styles/justify.h"
#include "textengine/styles/paginate.h"
#include "textengine/styles/paragraphs.h"

namespace enginetest {
namespace {

using namespace textengine;

// Feeds the standard procedures with small inputs whose results can be worked out by hand, and
// checks positions, word and line ends, quote characters and containers. The justify tests build
// line pieces themselves and call the proc directly; the others work on text put in the document.
// The Paginate fixture adds a page of two parts, lays the text out and reads the container of each
// line from the stored line records. Its helpers depend on one another: Lines makes words that
// each fill a line, LayOut must run after every change, and ContainerAt reads what it left.
class StandardProcs : public StyleTest {
 protected:
  // Every piece is 12 high with a baseline of 3, counted up from the bottom. Extra height below
  // the text therefore raises the baseline value, while extra height above leaves it at 3.
  static LineStart Piece(uint16_t offset, int32_t left, int32_t right, uint16_t flags) {
    LineStart p{};
    p.offset = offset;
    p.baseline = 3;
    p.line_flags = uint16_t(flags | LINE_VALID);
    p.bounds = Rectangle{0, left, 12, right};
    return p;
  }
  // Runs the justify proc over pieces (the last record is the one after the segment) in block.
  void Justify(std::vector<LineStart>& pieces, Rectangle* segment, const ParInfo& par, Textblock* block) {
    // The info points at the closing record, which is not counted as a piece. Its offset tells the
    // proc where the segment's text ends. The paragraph is copied because the proc takes a record
    // it could write to.
    LineInfo info{};
    info.block = block;
    info.line = &pieces.back();
    ParInfo p = par;
    sxStandardJustifyProc(doc, &info, pieces.data(), int16_t(pieces.size() - 1), segment, &p);
  }
};

TEST_F(StandardProcs, JustifyAlignsAndSpaces) {
  Put(std::string(100, 'x'));
  Textblock block{};
  // Centring shifts by half the slack rounded down, 7 / 2 = 3, and not at all when the line is too
  // wide. A next offset of 100 is the end of the text, whose last line is not spread. Line spacing
  // is a 16.16 number: 0x18000 is 1.5, so 12 becomes 18 and the 6 added below raise the baseline
  // from 3 to 9. Space after does the same with 4, and space before adds 5 above without moving
  // the baseline value.
  struct Case {
    const char* name;
    int16_t justification;
    int32_t right, segment_right;
    uint16_t flags, next_offset;
    int32_t line_spacing, space_before, space_after;
    uint16_t offset;
    int32_t want_left, want_right, want_bottom, want_baseline;
  } cases[] = {
      {"centred, slack 7", 1, 93, 100, LINE_START | LINE_END, 10, 0, 0, 0, 0, 3, 96, 12, 3},
      {"centred, slack -4", 1, 104, 100, LINE_START | LINE_END, 10, 0, 0, 0, 0, 0, 104, 12, 3},
      {"flush right", 2, 90, 100, LINE_START | LINE_END, 10, 0, 0, 0, 0, 10, 100, 12, 3},
      {"full: the text's last line", 3, 90, 100, LINE_START | LINE_END, 100, 0, 0, 0, 0, 0, 90, 12, 3},
      {"full: a paragraph's last line", 3, 90, 100, LINE_START | LINE_END | LINE_ENDS_PAR, 10, 0, 0, 0, 0, 0, 90, 12, 3},
      {"full: one piece takes the slack", 3, 90, 100, LINE_START | LINE_END, 10, 0, 0, 0, 0, 0, 100, 12, 3},
      {"line spacing 1.5 on 12", 0, 90, 100, LINE_START | LINE_END, 10, 0x18000, 0, 0, 0, 0, 90, 18, 9},
      {"space before: not on the text's first line", 0, 90, 100, LINE_START | LINE_PAR_START | LINE_END, 10, 0, 5, 0, 0,
       0, 90, 12, 3},
      {"space before a later paragraph", 0, 90, 100, LINE_START | LINE_PAR_START | LINE_END, 20, 0, 5, 0, 10, 0, 90, 17, 3},
      {"space after", 0, 90, 100, LINE_START | LINE_END | LINE_ENDS_PAR, 10, 0, 0, 4, 0, 0, 90, 16, 7},
  };
  for (const Case& c : cases) {
    ParInfo par{};
    par.justification = c.justification;
    par.line_spacing = c.line_spacing;
    par.space_before = c.space_before;
    par.space_after = c.space_after;
    std::vector<LineStart> pieces{Piece(c.offset, 0, c.right, c.flags), Piece(c.next_offset, 0, 0, 0)};
    Rectangle segment{0, 0, 12, c.segment_right};
    Justify(pieces, &segment, par, &block);
    EXPECT_EQ(pieces[0].bounds.left, c.want_left) << c.name;
    EXPECT_EQ(pieces[0].bounds.right, c.want_right) << c.name;
    EXPECT_EQ(pieces[0].bounds.bottom, c.want_bottom) << c.name;
    EXPECT_EQ(pieces[0].baseline, c.want_baseline) << c.name;
    // The segment has to grow with its pieces, or the line below would be placed over the added
    // space.
    EXPECT_EQ(segment.bottom, c.want_bottom) << c.name;
  }
}

TEST_F(StandardProcs, FullJustificationSpreadsExactlyTheSlack) {
  // Tries each value of the range, negative ones too, since a line that is too wide spreads a
  // negative slack.
  for (int32_t v = -0x1FFF; v <= 0x1FFF; v++) ASSERT_EQ(sxDecodeExtra(sxEncodeExtra(v)), v) << v;
  // The same field holds either a piece's extra or the tab it stands for, told apart by the high
  // bit. A tab reference must not be added to the slack as if it were pixels.
  EXPECT_EQ(sxDecodeExtra(int16_t(0x8003)), 0);  // a tab reference
  // The pieces below reach offset 80 at most, far from the end of this text, so the rule for the
  // last line never stops the spreading.
  Put(std::string(1000, 'x'));
  Textblock block{};
  std::mt19937 random(65);
  ParInfo par{};
  par.justification = 3;
  for (int round = 0; round < 2000; round++) {
    const int n = 1 + int(random() % 8);
    std::vector<LineStart> pieces;
    int32_t x = int32_t(random() % 20);
    // About a third of the rounds have one tab piece at a random place. Its position is fixed by
    // the tab, so the slack may go just to the pieces after it.
    int tab = random() % 3 == 0 ? int(random() % n) : -1;
    for (int k = 0; k < n; k++) {
      const int32_t w = random() % 6 == 0 ? 0 : 1 + int32_t(random() % 80);
      uint16_t flags = k == 0 ? LINE_START : 0;
      if (k == n - 1) flags |= LINE_END;
      if (random() % 3 == 0) flags |= LINE_STRETCH;
      if (random() % 5 == 0 && k > 0) flags |= LINE_ZERO_WIDTH;
      if (k == tab) flags |= LINE_TAB;
      LineStart p = Piece(uint16_t(10 * k), x, x + w, flags);
      if (k == tab) p.piece_extra = int16_t(0x8000 | 2);
      pieces.push_back(p);
      x += w;
    }
    pieces.push_back(Piece(uint16_t(10 * n), x, x, 0));
    // The slack runs from -40 to 259, which covers lines that are too wide as well. Zero is
    // replaced by 1 so that there is always something to spread.
    int32_t slack = int32_t(random() % 300) - 40;
    if (slack == 0) slack = 1;
    Rectangle segment{0, 0, 12, x + slack};
    // The proc changes the pieces in place, so the old bounds are kept for the comparison.
    const std::vector<LineStart> before = pieces;
    Justify(pieces, &segment, par, &block);
    // The first piece that may take slack: the one after the tab, or the first of all when there
    // is no tab, as -1 + 1 is 0. When the tab is the last piece nothing is left to check.
    const int start = tab + 1;
    if (start >= n) continue;
    if (n > 1 || !(pieces[0].line_flags & LINE_TAB)) {
      int32_t spread = 0, width = 0;
      for (int k = start; k < n; k++) {
        spread += sxDecodeExtra(pieces[size_t(k)].piece_extra);
        width += before[size_t(k)].bounds.right - before[size_t(k)].bounds.left;
      }
      // When all the pieces have zero width there is nothing to stretch, and the sum is not
      // tested.
      if (width == 0) continue;
      // The shares must add up to the slack to the pixel. A remainder lost in dividing would leave
      // the right margin ragged.
      ASSERT_EQ(spread, slack) << "round " << round;
      if (!(pieces[size_t(n - 1)].line_flags & (LINE_START | LINE_STRETCH)) ||
          (pieces[size_t(n - 1)].line_flags & LINE_END)) {
        EXPECT_EQ(pieces[size_t(n - 1)].bounds.right, segment.right) << "round " << round;
      }
    }
    for (int k = 0; k < start; k++) EXPECT_EQ(pieces[size_t(k)].bounds.left, before[size_t(k)].bounds.left);
  }
}

TEST_F(StandardProcs, FindWordAndControlWord) {
  int32_t first = -1, last = -1;
  sxFindWord(ref, 0, &first, &last, 0, 0);
  // With an empty document both ends must be written as 0, in place of the -1 they start with.
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 0));  // no text
  Put("one, two  x\tyz");
  // The words start at 0, 5, 10 and 12, the blanks at 8 and 9 follow the second, and the text is
  // 14 long. Offset 9 lies between two blanks, and the preferred side decides which of them is
  // returned. The control word runs from the start of the text through the tab at 11, so its end
  // is 12.
  struct Case {
    const char* name;
    int32_t offset;
    int16_t prefer_left, include_blanks;
    bool control;
    int32_t first, last;
  } cases[] = {
      {"the second word's first letter", 5, 0, 0, false, 5, 8},
      {"the comma ends the word, the blank is not taken", 1, 0, 1, false, 0, 3},
      {"trailing blanks taken", 5, 0, 1, false, 5, 10},
      {"between two blanks, to the left", 9, 1, 0, false, 8, 9},
      {"between two blanks, to the right", 9, 0, 0, false, 9, 10},
      {"past the text: clamped", 99, 1, 0, false, 12, 14},
      {"a control word takes its tab", 10, 0, 0, true, 0, 12},
  };
  for (const Case& c : cases) {
    if (c.control) sxFindCtlWord(ref, c.offset, &first, &last, c.prefer_left);
    else sxFindWord(ref, c.offset, &first, &last, c.prefer_left, c.include_blanks);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last)) << c.name;
  }
}

TEST_F(StandardProcs, ParagraphsAndLines) {
  Put("one\rtwo\rthree");
  int32_t first = -1, last = -1;
  // A paragraph's range includes its break. Offset 4 thus belongs to the second paragraph, 4 to 8,
  // and offset 3, the break itself, to the first.
  sxFindPar(ref, 4, &first, &last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(4, 8));  // just after a break
  sxFindPar(ref, 3, &first, &last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 4));
  EXPECT_EQ(sxStandardParBoundaryProc(doc, 4, &first, nullptr), 1);
  EXPECT_EQ(sxStandardParBoundaryProc(doc, 5, &first, nullptr), 0);
  // Without a pair: the caret.
  struct Caret {
    int32_t at;
    int16_t starts;
  } carets[] = {{0, 1}, {4, 1}, {5, 0}, {13, 0}};
  for (const Caret& c : carets) {
    Select(c.at, c.at);
    // The offset passed is 0, where a paragraph does start, so the zeros expected for carets at 5
    // and 13 show that the caret was used.
    EXPECT_EQ(sxStandardParBoundaryProc(doc, 0, nullptr, nullptr), c.starts) << c.at;
  }
  // A break in hidden text ends no paragraph.
  SetSlot(3, 4, kHidden, 1);
  sxFindPar(ref, 5, &first, &last);
  EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 8));
  // Lines: 50 characters fit the 300-pixel page.
  std::string words;
  for (int k = 0; k < 20; k++) words += "abcdefgh ";
  Delete(0, doc->text_size);
  Put(words);
  // Words are nine characters with their blank. Five of them take 45, and a sixth would reach 53
  // letters, so the first line ends between 40 and 50.
  sxFindLine(ref, 2, &first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_GT(last, 40);
  EXPECT_LE(last, 50);
  int32_t next_first = -1, next_last = -1;
  // The end of one line is the start of the next, so asking at that offset must give the following
  // line.
  sxFindLine(ref, last, &next_first, &next_last);
  EXPECT_EQ(next_first, last);
  sxFindLine(ref, 9999, &first, &last);
  EXPECT_EQ(last, doc->text_size);
}

TEST_F(StandardProcs, SmartQuotes) {
  Put("a b\rc");
  // Each slot of this table is four bytes, and the character compared below is its byte 1.
  const uint8_t* s = doc->globals->special_chars[0];
  struct Case {
    int32_t offset, bits;
    int slot;  // -1: no replacement
  } cases[] = {
      {0, kClassStraightQuote, kOpenDoubleSlot},
      {1, kClassStraightQuote, kCloseDoubleSlot},
      {2, kClassStraightQuote, kOpenDoubleSlot},
      {4, kClassStraightQuote, kOpenDoubleSlot},  // after a paragraph break
      {1, kClassStraightQuote | kClassSingleQuote, kCloseSingleSlot},
      {2, kClassStraightQuote | kClassSingleQuote, kOpenSingleSlot},
      {2, 0x10000000, -1},  // not a straight quote
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    // The count starts at 9, so the 0 checked for a character that is not a straight quote must
    // come from the proc.
    int16_t n = 9;
    sxStandardSmartQuoteProc(doc, c.offset, c.bits, out, &n);
    if (c.slot < 0) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_EQ(n, 1) << c.offset;
    EXPECT_EQ(out[0], s[4 * c.slot + 1]) << c.offset << " " << c.bits;
  }
}

// ---- pagination: two containers 100 wide and 4 lines high, repeated down the pages ----

class Paginate : public StandardProcs {
 protected:
  void SetUp() override {
    // The base fixture has to run first, as it makes the document whose page area is changed here.
    StandardProcs::SetUp();
    Shape page = doc->page_area.get();
    const Rectangle parts[] = {{0, 0, 40, 100}, {0, 200, 40, 300}};
    SetMemorySize(page, 3);
    for (int i = 0; i < 2; i++) {
      std::memcpy(UseMemoryRecordAt(page, i + 1, 0, 1), &parts[i], sizeof(Rectangle));
      UnuseMemory(page);
    }
    sxRecomputeShapeBounds(page);
    doc->doc_info.info_flags = kInfoRepeatDown | kInfoPagesNeverClip;
    // The relayout count is not kept in the document, so without this reset a test would also see
    // the relayouts of those before it.
    sxResetPaginateRelayouts();
  }
  // A paragraph of n lines, one 14-letter word each.
  static std::string Lines(int n) {
    std::string s;
    for (int k = 0; k < n; k++) s += std::string(14, 'a') + (k + 1 < n ? " " : "\r");
    return s;
  }
  void LayOut() {
    for (int i = 0; i < GetMemorySize(doc->textblocks.get()); i++) {
      Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), i, 0, 1));
      // Lays the block out at once, so that the line records read afterwards belong to the present
      // text and settings.
      sxLayOutTextblock(doc, b, nullptr, 1);
      UnuseMemory(doc->textblocks.get());
    }
  }
  // The container of each line start, in text order.
  std::vector<std::pair<int32_t, int32_t>> LineContainers() {
    std::vector<std::pair<int32_t, int32_t>> out;
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), 0, &b);
    for (int32_t k = 0, n = GetMemorySize(b.lines.get()); k < n; k++) {
      LineStart r;
      GetMemoryRecord(b.lines.get(), k, &r);
      // The terminator closes the list and is not a line. Of the rest, only pieces that start a
      // line are taken, so a line made of several pieces counts once.
      if (r.line_flags == kLineTerminator) break;
      if (r.line_flags & LINE_START) out.push_back({r.offset, r.container});
    }
    return out;
  }
  int32_t ContainerAt(int32_t offset) {
    int32_t c = -1;
    // The last line that starts at or before the offset is the one that holds it. The result is -1
    // when there is none.
    for (auto& l : LineContainers())
      if (l.first <= offset) c = l.second;
    return c;
  }
};

TEST_F(Paginate, KeepTogetherMovesAStretchIntoOneContainer) {
  const std::string first = Lines(3), second = Lines(2) + Lines(1);
  Put(first + second);
  const int32_t b = int32_t(first.size()), end = int32_t((first + second).size());
  LayOut();
  // Three lines come first, so the first container has room for one more and the stretch is split
  // 1 and 2. This must hold before the flag is set, or the check below would prove nothing.
  ASSERT_NE(ContainerAt(b), ContainerAt(end - 1));  // split without the flag
  ParInfo info{}, mask{};
  info.par_flags = kParKeepTogether;
  mask.par_flags = -1;
  const SelectPair stretch{b, end - 1};  // both paragraphs of the second part
  sxSetParInfo(ref, &stretch, &info, &mask, 0);
  LayOut();
  EXPECT_EQ(ContainerAt(b), ContainerAt(end - 1));
  // Staying together is not enough: the whole stretch must have moved on, since three lines do not
  // fit in the one line left.
  EXPECT_NE(ContainerAt(b), ContainerAt(0));
  EXPECT_GE(sxPaginateRelayouts(), 1);
  // The break the proc asked for must be taken back once the layout is done, or it would still act
  // on the next one.
  EXPECT_EQ(doc->paginate_break, kNoPaginateBreak);
}

// Every line lies inside its container's repetition, also when the text is replaced (the page's
// parts are a template: the text's height never stretches them).
TEST_F(Paginate, RetypedTextStaysInsideItsContainers) {
  doc->doc_info.paginate_limit_b = 2;
  // The pairs reuse one document, so each text is laid out over what the last one left. A first
  // number of 0 means there is no paragraph before the tested one.
  for (auto [before, lines] : {std::pair{0, 9}, {4, 5}, {3, 6}, {1, 6}}) {
    const SelectPair all{0, doc->text_size};
    if (all.end) sxDelete(ref, &all, 0);
    Put((before ? Lines(before) : "") + Lines(lines));
    LayOut();
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), 0, &b);
    for (int32_t k = 0, n = GetMemorySize(b.lines.get()); k < n; k++) {
      LineStart r;
      GetMemoryRecord(b.lines.get(), k, &r);
      if (r.line_flags == kLineTerminator) break;
      // The rectangle is that of the container on its own page, so lines on later pages are
      // compared with the moved part and not with the template.
      const Rectangle c = sxRepeatedContainerRect(doc, r.container);
      EXPECT_TRUE(r.bounds.top >= c.top && r.bounds.bottom <= c.bottom)
          << before << "+" << lines << " line " << k << " at " << r.offset << ": " << r.bounds.top << "-"
          << r.bounds.bottom << " in container " << r.container << " " << c.top << "-" << c.bottom;
    }
  }
}

// Spacing near the 32-bit limits (as a damaged file can give it) stops the lines at the layout's limit:
// tops never go back and no bottom passes the limit, so later sums cannot wrap.
TEST_F(Paginate, HugeParagraphSpacingStopsAtTheLayoutLimit) {
  doc->doc_info.info_flags = 0;
  Put(Lines(2) + Lines(1) + Lines(3));
  ParInfo info{}, mask{};
  // This value is 15 below the largest 32-bit number. Adding two lines of height to it would
  // already wrap to a negative top.
  info.space_before = info.space_after = 0x7FFFFFF0;
  mask.space_before = mask.space_after = -1;
  const SelectPair all{0, doc->text_size};
  sxSetParInfo(ref, &all, &info, &mask, 0);
  LayOut();
  Textblock b;
  GetMemoryRecord(doc->textblocks.get(), 0, &b);
  int32_t last_top = INT32_MIN;
  for (int32_t k = 0, n = GetMemorySize(b.lines.get()); k < n; k++) {
    LineStart r;
    GetMemoryRecord(b.lines.get(), k, &r);
    if (r.line_flags == kLineTerminator) break;
    EXPECT_GE(r.bounds.top, last_top) << k;
    EXPECT_LE(r.bounds.top, r.bounds.bottom) << k;
    EXPECT_LE(r.bounds.bottom, kLayoutLimit) << k;
    last_top = r.bounds.top;
  }
  // The last line must have come to rest exactly at the limit, which shows that the spacing was
  // cut off there and not ignored.
  EXPECT_EQ(last_top, kLayoutLimit);
}

// Without repeating pages the paginate proc measures the text past the page area's bottom: one part
// 100 wide and 4 lines high.
class Overflow : public Paginate, public ::testing::WithParamInterface<int> {};

TEST_P(Overflow, SizeCountsTheTextFromTheFirstLineBelowThePage) {
  // The page holds four lines. Six lines leave two below it, 2 * 15 characters less the break that
  // is removed from the text, so 29; five lines leave 14. The result is a number of characters,
  // not a height.
  struct Case {
    const char* name;
    int lines;
    bool measured;  // second flag word 0x2000 and info flag 0x0004 both set
    int32_t want;
  } cases[] = {
      {"six lines: the last two lie below", 6, true, 2 * 15 - 1},
      {"four lines fill the page: nothing over", 4, true, 0},
      {"five lines: the last one", 5, true, 15 - 1},
      {"not asked for: left as it was", 6, false, 77},
  };
  const Case& c = cases[GetParam()];
  SCOPED_TRACE(c.name);
  Shape page = doc->page_area.get();
  SetMemorySize(page, 2);
  sxRecomputeShapeBounds(page);
  doc->doc_info.info_flags = c.measured ? kInfoOverflowRequest | kInfoPagesNeverClip : kInfoPagesNeverClip;
  if (c.measured) doc->attributes2 |= kAttr2MeasureOverflow;
  // A start value that no measured case expects separates a size that was written as 0 from one
  // that was left alone.
  doc->overflow_size = 77;
  std::string text = Lines(c.lines);
  text.pop_back();  // no empty line after a last break
  Put(text);
  LayOut();
  // The expected sizes hold just when each word has its own line, so the line count is checked
  // first.
  ASSERT_EQ(int(LineContainers().size()), c.lines);
  EXPECT_EQ(doc->overflow_size, c.want);
}
// The range is half open and gives the indices 0 to 3 into the table in the test. A new case there
// needs a larger end here.
INSTANTIATE_TEST_SUITE_P(Cases, Overflow, ::testing::Range(0, 4));

// One fresh document per case.
class WidowControl : public Paginate, public ::testing::WithParamInterface<int> {};

TEST_P(WidowControl, EndsForAParagraphTallerThanItsContainer) {
  // With a limit of 2 and four lines to a container, three lines before leave room for one line of
  // the paragraph, which is too few, so it moves. At the top of a container its 5 lines must split
  // wherever they go, and moving it again would never end. After one line before, 3 and 3 lines
  // are enough on both sides.
  struct Case {
    const char* name;
    int before_lines, lines;
    int32_t relayouts;
    bool moved;  // the paragraph starts a container of its own
  } cases[] = {
      {"already at a container's top: left alone", 4, 5, 0, true},
      {"one line left behind: moved once", 3, 6, 1, true},
      {"enough lines after the change", 1, 6, 0, false},
  };
  const Case& c = cases[GetParam()];
  SCOPED_TRACE(c.name);
  doc->doc_info.paginate_limit_b = 2;
  const std::string before = Lines(c.before_lines);
  Put(before + Lines(c.lines));
  LayOut();
  // The exact count shows that the proc stops: one relayout for the move and none after it,
  // although the moved paragraph is still taller than its container.
  EXPECT_EQ(sxPaginateRelayouts(), c.relayouts);
  const int32_t start = int32_t(before.size());
  EXPECT_EQ(ContainerAt(start) != ContainerAt(start - 1), c.moved);
  EXPECT_EQ(doc->paginate_break, kNoPaginateBreak);
}
INSTANTIATE_TEST_SUITE_P(Cases, WidowControl, ::testing::Range(0, 3));

}  // namespace
}  // namespace enginetest
