// Block layout in the built-in bitmap font (6 pixels a character, lines 10 high): incremental re-wrap
// against a fresh layout, placement in containers and repeating pages, the edge cases of whole blocks,
// and the termination of layout where no container can take a line.
#include <array>
#include <random>
#include <string>
#include <vector>

#include "line_support.h"
#include "textengine/document/containers.h"
#include "textengine/document/invalidation.h"

namespace {

using namespace textengine;

std::vector<std::pair<int32_t, int32_t>> gWaits;
void TestWait(StylerDocument*, int16_t, int32_t done, int32_t total) { gWaits.push_back({done, total}); }

int32_t gMargins[4];
int32_t gMarginCalls = 0;
void TestPageMargins(StylerDocument*, int32_t, int32_t margins[4]) {
  gMarginCalls++;
  for (int i = 0; i < 4; i++) margins[i] = gMargins[i];
}

class BlockLayout : public enginetest::LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    sxResetLineProcCalls();
  }

  void SetPage(const std::vector<Rectangle>& parts) {
    Shape page = doc->page_area.get();
    SetMemorySize(page, int32_t(parts.size()) + 1);
    for (size_t i = 0; i < parts.size(); i++) {
      std::memcpy(UseMemoryRecordAt(page, int32_t(i) + 1, 0, 1), &parts[i], sizeof(Rectangle));
      UnuseMemory(page);
    }
    sxRecomputeShapeBounds(page);
  }
  int NumBlocks() { return GetMemorySize(doc->textblocks.get()); }
  // Lays out block i and every earlier pending block; every block, one after another, by default.
  void LayOut(UpdateInfo* update = nullptr, int i = -1, int16_t for_drawing = 1) {
    if (i < 0) {
      for (int k = 0; k < NumBlocks(); k++) LayOut(update, k, for_drawing);
      return;
    }
    Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), i, 0, 1));
    sxLayOutTextblock(doc, b, update, for_drawing);
    UnuseMemory(doc->textblocks.get());
  }
  Textblock BlockCopy(int i) {
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), i, &b);
    return b;
  }
  std::vector<LineStart> Records(int i) {
    Textblock b = BlockCopy(i);
    std::vector<LineStart> out;
    MemoryRef ref = b.lines.get();
    for (int32_t k = 0, n = GetMemorySize(ref); k < n; k++) {
      LineStart r;
      GetMemoryRecord(ref, k, &r);
      if (r.line_flags == kLineTerminator) break;
      out.push_back(r);
    }
    return out;
  }
  // Line starts: "offset@container:top".
  std::vector<std::string> Placement(int i = 0) {
    std::vector<std::string> out;
    for (const LineStart& r : Records(i))
      if (r.line_flags & LINE_START)
        out.push_back(std::to_string(r.offset) + "@" + std::to_string(r.container) + ":" + std::to_string(r.bounds.left) +
                      "," + std::to_string(r.bounds.top));
    return out;
  }
  static std::string Rect(const Rectangle& r) {
    return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right) + ")";
  }
  static std::string Row(const LineStart& l) {
    return std::to_string(l.offset) + " " + std::to_string(l.line_flags) + " c" + std::to_string(l.container) + " " +
           Rect(l.bounds) + " b" + std::to_string(l.baseline) + "\n";
  }
  // Every block's line records with the terminator, bounds, last_line and layout flags.
  std::string Snapshot() {
    std::string out;
    for (int i = 0; i < NumBlocks(); i++) {
      Textblock b = BlockCopy(i);
      out += "block " + std::to_string(i) + " [" + std::to_string(b.begin) + "," + std::to_string(b.end) + ") flags " +
             std::to_string(b.block_flags & (TB_LAID_OUT | TB_NO_LINES | TB_OVERFLOW | TB_CONTINUES)) + " bounds " +
             Rect(b.bounds) + " last " + Row(b.last_line);
      MemoryRef ref = b.lines.get();
      for (int32_t k = 0, n = GetMemorySize(ref); k < n; k++) {
        LineStart r;
        GetMemoryRecord(ref, k, &r);
        out += "  " + Row(r);
        if (r.line_flags == kLineTerminator) break;
      }
    }
    return out;
  }
  // The layout a fresh document would get: every block built again from nothing.
  std::string FreshSnapshot() {
    Textblock* blocks = static_cast<Textblock*>(UseMemory(doc->textblocks.get()));
    for (int i = 0; i < NumBlocks(); i++) blocks[i].block_flags = kNewBlockFlags;
    UnuseMemory(doc->textblocks.get());
    sxInvalCharLocs(doc);
    LayOut();
    return Snapshot();
  }

  // ---- edits as insertion and deletion make them: text, offsets, cached positions, invalid lines ----

  int BlockOf(int32_t p) {
    int i = 0;
    while (i + 1 < NumBlocks() && BlockCopy(i).end <= p) i++;
    return i;
  }
  void ShiftBlocksAfter(int i, int32_t n) {
    Textblock* blocks = static_cast<Textblock*>(UseMemory(doc->textblocks.get()));
    blocks[i].end += n;
    for (int k = i + 1; k < NumBlocks(); k++) {
      blocks[k].begin += n;
      blocks[k].end += n;
    }
    UnuseMemory(doc->textblocks.get());
    doc->text_size += n;
  }
  // Clears LINE_VALID from the line holding local through the line holding local_end (block-relative).
  void InvalidateLines(int i, int32_t local, int32_t local_end, bool to_block_end) {
    Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(doc->textblocks.get(), i, 0, 1));
    if (b->block_flags & TB_LAID_OUT) {
      LineStart* r = static_cast<LineStart*>(UseMemory(b->lines.get()));
      int32_t k = 0;
      while (r[k + 1].line_flags != kLineTerminator && r[k + 1].offset <= local) k++;
      while (k > 0 && !(r[k].line_flags & LINE_START)) k--;
      for (; r[k].line_flags != kLineTerminator; k++) {
        if ((r[k].line_flags & LINE_START) && r[k].offset > local_end && !to_block_end && r[k].offset > local) break;
        r[k].line_flags &= uint16_t(~LINE_VALID);
      }
      UnuseMemory(b->lines.get());
    }
    b->block_flags |= kNewBlockFlags;
    UnuseMemory(doc->textblocks.get());
  }
  void ShiftLines(int i, int32_t local, int32_t n) {
    Textblock b = BlockCopy(i);
    if (!(b.block_flags & TB_LAID_OUT)) return;
    LineStart* r = static_cast<LineStart*>(UseMemory(b.lines.get()));
    int32_t k = 0;
    for (; r[k].line_flags != kLineTerminator; k++) {
      if (r[k].offset <= local) continue;
      int32_t moved = std::max<int32_t>(r[k].offset + n, local);
      if (n < 0 && k > 0 && moved <= r[k - 1].offset) {
        moved = r[k - 1].offset;
        r[k].line_flags &= uint16_t(~LINE_VALID);
      }
      r[k].offset = uint16_t(moved);
    }
    r[k].offset = uint16_t(r[k].offset + n);
    UnuseMemory(b.lines.get());
  }
  void ShiftRuns(int32_t p, int32_t n) {
    std::vector<std::pair<int32_t, uint16_t>> kept;
    for (auto run : runs_) {
      if (run.first > p) run.first = std::max(run.first + n, p);
      if (!kept.empty() && kept.back().first == run.first) kept.pop_back();
      kept.push_back(run);
    }
    runs_ = kept;
    SetRuns(runs_);
  }
  void Insert(int32_t p, const std::string& text) {
    const int i = BlockOf(p);
    Textblock b = BlockCopy(i);
    const int32_t local = p - b.begin, n = int32_t(text.size());
    std::memcpy(InsertMemory(b.text.get(), local, n), text.data(), text.size());
    UnuseMemory(b.text.get());
    InvalidateLines(i, local, local + n, false);
    ShiftBlocksAfter(i, n);
    b = BlockCopy(i);
    sxInsertCharLocs(doc, &b, int16_t(local), int16_t(n));
    ShiftLines(i, local, n);
    ShiftRuns(p, n);
  }
  void Delete(int32_t p, int32_t n) {
    const int i = BlockOf(p);
    Textblock b = BlockCopy(i);
    const int32_t local = p - b.begin;
    const uint8_t* bytes = static_cast<const uint8_t*>(UseMemory(b.text.get()));
    bool breaks = false;
    for (int32_t k = local; k < local + n; k++) breaks |= bytes[k] == '\r' || bytes[k] == '\n';
    UnuseMemory(b.text.get());
    InvalidateLines(i, local, local + n, breaks);
    DeleteMemory(b.text.get(), local, n);
    ShiftBlocksAfter(i, -n);
    b = BlockCopy(i);
    sxDeleteCharLocs(doc, &b, int16_t(local), int16_t(n));
    ShiftLines(i, local, -n);
    ShiftRuns(p, -n);
  }
  std::string Words(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::string out;
    for (int w = 0; w < count; w++) {
      out += std::string(1 + random() % 7, char('a' + random() % 26));
      out += ' ';
    }
    return out;
  }
};

// ---- incremental layout ----

TEST_F(BlockLayout, TypingMidParagraphRewrapsOnlyTheLinesItMeets) {
  SetPage({{0, 0, 100000, 120}});  // 20 characters a line
  const std::string paragraph = Words(120, 7) + "\r";
  SetText(std::vector<std::string>{paragraph, "next block of text\r", "last"});
  LayOut();
  const std::vector<LineStart> before = Records(0);
  ASSERT_GT(before.size(), 20u);
  const Textblock next_before = BlockCopy(1);

  // One character typed in the middle of a line from the tenth on with room for it.
  int line10 = 0;
  for (int k = 0, starts = 0; k < int(before.size()) && !line10; k++)
    if ((before[k].line_flags & LINE_START) && starts++ >= 10 && before[k].bounds.right <= 120 - 12) line10 = k;
  ASSERT_GT(line10, 0);
  const int32_t at = before[line10].offset + 3;
  Insert(at, "x");
  sxResetLineProcCalls();
  UpdateInfo update{};
  LayOut(&update, 0);
  EXPECT_EQ(sxLineProcCalls(), 2) << "the line before and the edited line";
  EXPECT_EQ(update.begin, before[line10].offset);
  EXPECT_EQ(update.end, before[line10 + 1].offset + 1);
  EXPECT_EQ(update.num_lines, 1);
  EXPECT_EQ(update.num_pieces, 1);
  EXPECT_EQ(update.flags, kUpdateOneLine);
  EXPECT_EQ(BlockCopy(1).block_flags & TB_REPOSITION, 0) << "the block did not grow";

  // A long word makes the block grow: the next block is moved, not re-wrapped.
  Insert(at, " " + std::string(30, 'w') + " ");
  LayOut(nullptr, 0);
  const Textblock grown = BlockCopy(0);
  Textblock next = BlockCopy(1);
  EXPECT_NE(next.block_flags & TB_REPOSITION, 0);
  sxResetLineProcCalls();
  LayOut(nullptr, 1);
  EXPECT_EQ(sxLineProcCalls(), 0) << "moved, not re-wrapped";
  next = BlockCopy(1);
  EXPECT_EQ(next.block_flags & TB_REPOSITION, 0);
  EXPECT_EQ(next.bounds.top, grown.last_line.bounds.bottom);
  EXPECT_GT(next.bounds.top, next_before.bounds.top);
  LayOut();
  EXPECT_EQ(Snapshot(), FreshSnapshot());
}

class RandomEdits : public BlockLayout, public ::testing::WithParamInterface<int> {};

TEST_P(RandomEdits, LayOutAsAFreshDocument) {
  if (GetParam() == 0) {
    SetPage({{0, 0, 100000, 150}});
  } else {
    // Two columns of a page that repeats downward: lines re-flow from column to column and page to page.
    SetPage({{0, 0, 120, 150}, {0, 160, 120, 310}});
    doc->doc_info.info_flags = kInfoRepeatDown | kInfoOverflowRequest | kInfoPagesNeverClip;
  }
  const uint16_t tall = AddStyle([](StyleInfo& s) {
    s.ascent = 12;
    s.descent = 4;
  });
  runs_ = {{0, 0}, {40, tall}, {55, 0}};
  SetText(std::vector<std::string>{Words(60, 1) + "\r", Words(40, 2) + "\rshort\r", Words(50, 3)});
  LayOut();
  std::mt19937 random(2026);
  const char* const kInserts[] = {"x", "yy ", " ", "\r", "a longer insertion ", "\n", "qqqqqqqqqqqqqqqqqqqqqqqqq"};
  for (int edit = 0; edit < 2000; edit++) {
    const int32_t size = doc->text_size;
    if (random() % 3 != 0 || size < 200) {
      Insert(int32_t(random() % (size + 1)), kInserts[random() % 7]);
    } else {
      // Inside one block, keeping the paragraph break that ends it.
      const int i = int(random() % NumBlocks());
      const Textblock b = BlockCopy(i);
      const int32_t room = b.end - b.begin - (i + 1 < NumBlocks() ? 1 : 0);
      if (room <= 2) continue;
      const int32_t from = b.begin + int32_t(random() % (room - 1));
      const int32_t n = 1 + int32_t(random() % std::min<int32_t>(12, b.end - (i + 1 < NumBlocks() ? 1 : 0) - from - 1));
      Delete(from, n);
    }
    LayOut();
    if (edit % 10 == 9) {
      const std::string incremental = Snapshot();
      ASSERT_EQ(incremental, FreshSnapshot()) << "after edit " << edit;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneColumnAndRepeatingColumns, RandomEdits, ::testing::Values(0, 1));

// ---- containers and pages ----

TEST_F(BlockLayout, ContainersPlaceLinesAsTheTableSays) {
  struct Case {
    const char* name;
    std::vector<Rectangle> parts;
    int32_t info_flags;
    std::array<int32_t, 4> margins;
    std::string text;
    std::vector<std::string> placement;  // offset@container:left,top of each line start
  };
  const Case cases[] = {
      {"two columns: the first fills, then the second", {{0, 0, 30, 60}, {0, 100, 30, 160}}, kInfoPagesNeverClip, {},
       "aaaa bbbb cccc dddd eeee ffff gggg hhhh",
       {"0@0:0,0", "10@0:0,10", "20@0:0,20", "30@1:100,0"}},
      {"three containers on a repeating page with margins", {{0, 0, 40, 60}, {0, 70, 40, 130}, {0, 140, 40, 200}},
       kInfoPagesNeverClip | kInfoRepeatDown | kInfoOverflowRequest, {5, 3, 10, 4},
       "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll",
       {"0@0:3,5", "10@0:3,15", "20@1:70,0", "30@1:70,10", "40@1:70,20", "50@2:140,0"}},
      {"a container break moves on one container", {{0, 0, 40, 60}, {0, 100, 40, 160}, {0, 200, 40, 260}},
       kInfoPagesNeverClip, {}, "ab\x0E" "cd\x0E" "ef", {"0@0:0,0", "3@1:100,0", "6@2:200,0"}},
      {"a page break goes to the next page's first container",
       {{0, 0, 40, 60}, {0, 100, 40, 160}}, kInfoPagesNeverClip | kInfoRepeatDown | kInfoOverflowRequest, {},
       "ab\x0C" "cd", {"0@0:0,0", "3@2:0,40"}},
      {"a container break on a repeating page only to the next container",
       {{0, 0, 40, 60}, {0, 100, 40, 160}}, kInfoPagesNeverClip | kInfoRepeatDown | kInfoOverflowRequest, {},
       "ab\x0E" "cd", {"0@0:0,0", "3@1:100,0"}},
  };
  doc->hooks.slot[kPageMarginsProc] = ProcSlotOf(&TestPageMargins);
  for (const Case& c : cases) {
    SetPage(c.parts);
    doc->doc_info.info_flags = c.info_flags;
    for (int i = 0; i < 4; i++) gMargins[i] = c.margins[i];
    SetText(c.text);
    LayOut();
    EXPECT_EQ(Placement(), c.placement) << c.name << "\n" << Table(Records(0));
  }
}

TEST_F(BlockLayout, AParagraphWithFlagFourStartsInANewContainer) {
  SetPage({{0, 0, 100, 60}, {0, 100, 100, 160}});
  const int32_t n = GetMemorySize(doc->pars.get());
  SetMemorySize(doc->pars.get(), n + 1);
  ParInfo* pars = static_cast<ParInfo*>(UseMemory(doc->pars.get()));
  pars[n] = pars[0];
  pars[n].par_flags = 0x0004;
  UnuseMemory(doc->pars.get());
  SetText("ab\rcd");
  SetMemorySize(doc->par_runs.get(), 3);
  StyleRun* runs = static_cast<StyleRun*>(UseMemory(doc->par_runs.get()));
  runs[0] = StyleRun{0, 0};
  runs[1] = StyleRun{3, uint16_t(n)};
  runs[2] = StyleRun{doc->text_size + 2, uint16_t(n)};
  UnuseMemory(doc->par_runs.get());
  LayOut();
  EXPECT_EQ(Placement(), (std::vector<std::string>{"0@0:0,0", "3@1:100,0"}));
}

TEST_F(BlockLayout, AForcedBreakMovesItsLineOnOnce) {
  SetPage({{0, 0, 100, 60}, {0, 100, 100, 160}});
  EXPECT_EQ(doc->paginate_break, -1) << "none pending in a new document";
  SetText("ab\rcd\ref");
  LayOut();
  EXPECT_EQ(Placement(), (std::vector<std::string>{"0@0:0,0", "3@0:0,10", "6@0:0,20"}));
  doc->paginate_break = 3;
  sxInvalSelect(doc, 0, doc->text_size);
  LayOut();
  EXPECT_EQ(Placement(), (std::vector<std::string>{"0@0:0,0", "3@1:100,0", "6@1:100,10"}));
  EXPECT_EQ(doc->paginate_break, -1);

  // The caret's place and its line as selection code reads them.
  Textblock b = BlockCopy(0);
  SelectPoint point{};
  point.line_index = 1;
  point.caret_h = 6;
  Rectangle line;
  int16_t baseline = 0;
  EXPECT_EQ(sxSelectPointGeometry(doc, &b, &point, &line, &baseline), 106);
  EXPECT_EQ(Rect(line), "(0,100,10,118)");
  EXPECT_EQ(baseline, 3);
}

TEST_F(BlockLayout, LongLayoutsReportProgress) {
  doc->hooks.slot[kWaitProc] = ProcSlotOf(&TestWait);
  gWaits.clear();
  SetText(std::vector<std::string>{"a\r", "b\r", "c"});
  LayOut(nullptr, 2);  // three blocks at once: before each, and at the end
  EXPECT_EQ(gWaits, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
  gWaits.clear();
  SetText(std::string(400, 'a') + " " + std::string(400, 'b'));
  LayOut();  // one block of more than 500 characters laid out for the first time
  EXPECT_EQ(gWaits, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 1}}));
  gWaits.clear();
  Insert(3, "x");
  LayOut();
  EXPECT_TRUE(gWaits.empty()) << "a re-wrap of one block reports nothing";
}

// ---- whole blocks ----

TEST_F(BlockLayout, EdgeCasesOfWholeBlocks) {
  SetPage({{0, 0, 50, 120}});
  // The last container of a page area that does not repeat is unbounded while text is laid out.
  SetText(std::vector<std::string>{Words(40, 5) + "\r", "tail"});
  LayOut();
  Textblock first = BlockCopy(0);
  EXPECT_GT(first.bounds.bottom, 50);
  EXPECT_EQ(BlockCopy(1).block_flags & TB_OVERFLOW, 0) << "flag 0x40 set";
  // Without flag 0x40 a block that starts below the page area gets the overflow line.
  doc->doc_info.info_flags = kInfoOverflowRequest;
  SetPage({{0, 0, 50, 120}});
  SetText(std::vector<std::string>{Words(40, 5) + "\r", "tail"});
  LayOut();
  Textblock tail = BlockCopy(1);
  EXPECT_NE(tail.block_flags & TB_OVERFLOW, 0);
  EXPECT_EQ(tail.bounds.top, 51);
  EXPECT_EQ(tail.bounds.bottom, 52);
  ASSERT_EQ(Records(1).size(), 1u);
  EXPECT_EQ(Records(1)[0].line_flags, 0x8C00);

  // A block of only hidden text has zero height and no lines to draw.
  doc->doc_info.info_flags = kInfoPagesNeverClip;
  doc->attributes |= kAttrHideHidden;
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  runs_ = {{0, 0}, {3, hidden}, {9, 0}};
  SetText(std::vector<std::string>{"ab\r", "hidden", "cd"});
  LayOut();
  Textblock h = BlockCopy(1);
  EXPECT_NE(h.block_flags & TB_NO_LINES, 0);
  EXPECT_EQ(h.bounds.bottom, h.bounds.top);
  EXPECT_EQ(Records(1)[0].line_flags, 0x0E02);
  EXPECT_EQ(BlockCopy(2).bounds.top, BlockCopy(0).bounds.bottom);
  doc->attributes &= ~kAttrHideHidden;
  runs_ = {{0, 0}};

  // A final paragraph break gets one more empty line, which needs room for a whole line in its container.
  SetText("ab\r");
  LayOut();
  EXPECT_EQ(Placement(), (std::vector<std::string>{"0@0:0,0", "3@0:0,10"}));
  SetPage({{0, 0, 15, 120}, {0, 200, 15, 320}});
  SetText("ab\r");
  LayOut();
  EXPECT_EQ(Placement(), (std::vector<std::string>{"0@0:0,0", "3@1:200,0"}));
  SetPage({{0, 0, 50, 120}});
  // An empty document has one empty line.
  SetText("");
  LayOut();
  ASSERT_EQ(Records(0).size(), 1u);
  EXPECT_EQ(Records(0)[0].line_flags, 0x8E00);
  EXPECT_EQ(Records(0)[0].bounds.bottom - Records(0)[0].bounds.top, 10);

  // Fixed line-height mode estimates blocks not yet laid out: line height times paragraphs.
  doc->attributes |= 0x40000000;
  SetText(std::vector<std::string>{"one\r", "a\rb\rc\r", "end"});
  LayOut(nullptr, 2, 0);
  Textblock estimated = BlockCopy(1);
  EXPECT_EQ(estimated.num_pars, 3);
  EXPECT_EQ(estimated.bounds.bottom - estimated.bounds.top, 30);
}

// ---- termination ----

TEST_F(BlockLayout, LinesThatFitNoContainerStillEnd) {
  // A 20-pixel column of a repeating area and a glyph 40 wide: each character is forced into a line.
  SetPage({{0, 0, 100, 20}});
  doc->doc_info.info_flags = kInfoRepeatDown | kInfoOverflowRequest;
  const uint16_t big = AddStyle([](StyleInfo& s) { s.char_extra = 34 << 16; });
  runs_ = {{0, big}};
  SetText("abcd");
  LayOut();
  std::vector<LineStart> lines = Records(0);
  ASSERT_FALSE(lines.empty());
  int32_t placed = 0;
  for (const LineStart& l : lines)
    if (l.line_flags & LINE_START) placed++;
  EXPECT_EQ(placed, 4) << Table(lines);
  EXPECT_EQ(BlockCopy(0).last_line.line_flags & LINE_END, LINE_END);

  // A line taller than every container of a repeating page is accepted after a page of tries.
  const uint16_t tall = AddStyle([](StyleInfo& s) { s.ascent = 80; });
  runs_ = {{0, tall}};
  SetPage({{0, 0, 20, 100}, {10, 110, 30, 210}});
  SetText("tall line\rnext");
  LayOut();
  lines = Records(0);
  EXPECT_EQ(lines.back().offset, 10) << Table(lines);
  EXPECT_NE(BlockCopy(0).block_flags & TB_LAID_OUT, 0);
}

TEST_F(BlockLayout, StackedAdjoiningContainersTakeTheirCommonWidth) {
  // A wide container above a narrower one that adjoins it: a line that starts at the seam keeps to the
  // width both give it, and every line stays inside the containers' union.
  SetPage({{0, 0, 25, 120}, {25, 0, 200, 90}});
  SetText(Words(40, 21));
  LayOut();
  const std::vector<LineStart> lines = Records(0);
  ASSERT_FALSE(lines.empty());
  for (const LineStart& l : lines) {
    if (l.bounds.top >= 20) EXPECT_LE(l.bounds.right - (l.bounds.right > 90 ? 6 : 0), 90) << Table(lines);
    EXPECT_LE(l.bounds.bottom, 200) << Table(lines);
  }
  EXPECT_EQ(BlockCopy(0).last_line.line_flags & LINE_END, LINE_END);
}

// ---- containers and exclusions through their calls ----

TEST_F(BlockLayout, ContainerCallsAnswerPerTheirEdgeList) {
  SetPage({{0, 0, 30, 60}});
  EXPECT_EQ(sxNumContainers(ref), 1);
  Rectangle r;
  sxGetContainer(ref, 1, 0, 0, &r);
  EXPECT_EQ(Rect(r), "(0,0,30,60)");
  EXPECT_EQ(sxGetContainerRefCon(ref, 1), 0);
  sxSetContainerRefCon(ref, 1, 77);
  EXPECT_EQ(sxGetContainerRefCon(ref, 1), 77);
  const Rectangle second{0, 100, 30, 160};
  sxInsertContainer(ref, &second, 1, 5, 0);
  EXPECT_EQ(sxNumContainers(ref), 2);
  EXPECT_EQ(sxGetContainerRefCon(ref, 2), 5);

  SetText("aaaa bbbb cccc dddd eeee ffff gggg");
  LayOut();
  EXPECT_EQ(sxContainerToChar(ref, 1), 0);
  EXPECT_EQ(sxContainerToChar(ref, 2), 30);
  EXPECT_EQ(sxContainerToChar(ref, 3), -1) << "no line reaches it";
  // The caret in the second container.
  SelectPoint* points = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
  points[0].offset = 32;
  points[0].select_flags = SELECT_STALE;
  UnuseMemory(doc->select_list.get());
  EXPECT_EQ(sxCharToContainer(ref, -1), 2);
  EXPECT_EQ(sxCharToContainer(ref, 5), 1);

  // Inserting at position 0 puts the rectangle first and re-lays the whole text.
  const Rectangle front{0, 300, 30, 360};
  sxInsertContainer(ref, &front, 0, 9, 0);
  sxGetContainer(ref, 1, 0, 0, &r);
  EXPECT_EQ(Rect(r), "(0,300,30,360)");
  EXPECT_EQ(sxGetContainerRefCon(ref, 1), 9);
  EXPECT_EQ(BlockCopy(0).block_flags & TB_LAID_OUT, 0);

  // Shapes changed directly still see one refcon per rectangle.
  SetPage({{0, 0, 30, 60}, {0, 70, 30, 130}, {0, 140, 30, 200}, {0, 210, 30, 270}});
  EXPECT_EQ(sxGetContainerRefCon(ref, 4), 0);
  EXPECT_EQ(GetMemorySize(doc->container_refcons.get()), 4);
  sxSwapContainers(ref, 1, 2, 0);
  sxGetContainer(ref, 1, 0, 0, &r);
  EXPECT_EQ(Rect(r), "(0,70,30,130)");
  EXPECT_EQ(sxGetContainerRefCon(ref, 2), 9);
}

TEST_F(BlockLayout, BadPositionsChangeNothing) {
  SetPage({{0, 0, 30, 60}, {0, 100, 30, 160}});
  const Rectangle x{5, 5, 10, 10};
  sxInsertExclusion(ref, &x, 0, 3, 0);
  const std::string page_before = Snapshot();
  auto shape_rows = [&](Shape s) {
    std::string out;
    for (int32_t k = 0, n = GetMemorySize(s); k < n; k++) {
      Rectangle r;
      GetMemoryRecord(s, k, &r);
      out += Rect(r);
    }
    return out;
  };
  const std::string page = shape_rows(doc->page_area.get()), exclusions = shape_rows(doc->exclude_area.get());
  const int32_t counter = doc->change_ctr;
  for (int16_t bad : {int16_t(0), int16_t(3), int16_t(-5)}) {
    Rectangle r{1, 1, 1, 1};
    sxGetContainer(ref, bad, 0, 0, &r);
    EXPECT_EQ(Rect(r), "(0,0,0,0)") << bad;
    sxGetExclusion(ref, bad == 3 ? 2 : bad, 0, 0, &r);
    EXPECT_EQ(Rect(r), "(0,0,0,0)") << bad;
    EXPECT_EQ(sxGetContainerRefCon(ref, bad), 0);
    sxSetContainerRefCon(ref, bad, 99);
    sxSetExclusionRefCon(ref, bad == 3 ? 2 : bad, 99);
    sxRemoveContainer(ref, bad, 0);
    sxReplaceContainer(ref, &x, bad, 0);
    sxSwapContainers(ref, bad, 1, 0);
    sxRemoveExclusion(ref, bad == 3 ? 2 : bad, 0);
    sxReplaceExclusion(ref, &x, bad == 3 ? 2 : bad, 0);
    sxSwapExclusions(ref, 1, bad == 3 ? 2 : bad, 0);
    if (bad != 0) {
      sxInsertContainer(ref, &x, bad, 0, 0);
      sxInsertExclusion(ref, &x, bad == 3 ? 2 : bad, 0, 0);
    }
  }
  EXPECT_EQ(shape_rows(doc->page_area.get()), page);
  EXPECT_EQ(shape_rows(doc->exclude_area.get()), exclusions);
  EXPECT_EQ(doc->change_ctr, counter);
  EXPECT_EQ(GetMemoryRecSize(doc->container_refcons.get()), 4);
  EXPECT_EQ(sxGetExclusionRefCon(ref, 1), 3);
  // The only container stays.
  sxRemoveContainer(ref, 2, 0);
  sxRemoveContainer(ref, 1, 0);
  EXPECT_EQ(sxNumContainers(ref), 1);
  (void)page_before;
}

TEST_F(BlockLayout, ExclusionChangesRelayFromTheirStartOnly) {
  SetPage({{0, 0, 100000, 120}});
  SetText(std::vector<std::string>{Words(40, 10) + "\r", Words(40, 11) + "\r", Words(40, 12) + "\r", Words(40, 13)});
  LayOut();
  auto relaid = [&] {
    std::string out;
    for (int i = 0; i < NumBlocks(); i++) out += (BlockCopy(i).block_flags & TB_LAID_OUT) ? "-" : "R";
    return out;
  };
  auto line_starts = [&](int from) {
    int32_t n = 0;
    for (int i = from; i < NumBlocks(); i++)
      for (const LineStart& l : Records(i)) n += (l.line_flags & LINE_START) != 0;
    return n;
  };
  // A rectangle in the last block: its layout is redone from the block before it, no earlier.
  const Textblock b2 = BlockCopy(2);
  const Rectangle r{BlockCopy(3).bounds.top + 20, 50, BlockCopy(3).bounds.top + 40, 70};
  sxInsertExclusion(ref, &r, 0, 1, 0);
  EXPECT_EQ(sxNumExclusions(ref), 1);
  EXPECT_EQ(relaid(), "--RR");
  sxResetLineProcCalls();
  LayOut();
  EXPECT_EQ(sxLineProcCalls(), line_starts(2)) << "each line of the last two blocks built once";
  EXPECT_EQ(BlockCopy(2).bounds.top, b2.bounds.top);
  // One that no text meets re-lays nothing.
  const Rectangle far{BlockCopy(3).bounds.bottom + 100, 0, BlockCopy(3).bounds.bottom + 120, 10};
  sxInsertExclusion(ref, &far, 1, 2, 0);
  EXPECT_EQ(relaid(), "----");
  // Swapping: from the later of the two starts.
  sxSwapExclusions(ref, 1, 2, 0);
  EXPECT_EQ(sxGetExclusionRefCon(ref, 1), 2);
  EXPECT_EQ(relaid(), "--RR");
  LayOut();
  // Replacing: from the smaller start; the new rectangle's start backs over the block the old one marked.
  sxReplaceExclusion(ref, &far, 2, 0);
  EXPECT_EQ(relaid(), "-RRR");
  LayOut();
  sxRemoveExclusion(ref, 1, 0);
  EXPECT_EQ(sxNumExclusions(ref), 1);
  EXPECT_EQ(relaid(), "----");
  // Removing the only one empties the area and re-lays everything.
  sxRemoveExclusion(ref, 1, 0);
  EXPECT_EQ(sxNumExclusions(ref), 0);
  EXPECT_EQ(GetMemorySize(doc->exclusion_refcons.get()), 0);
  EXPECT_EQ(relaid(), "RRRR");
}

TEST_F(BlockLayout, TheBreakBlockProcPrefersParagraphsThenWords) {
  struct Case {
    std::string text;
    int32_t split;
  };
  const Case cases[] = {
      {std::string(20, 'a') + "\r" + std::string(19, 'b'), 21},  // a paragraph break in [3L/8, 3L/4)
      {std::string(12, 'a') + "\r" + std::string(27, 'b'), 13},  // in [L/4, 3L/4)
      {std::string(18, 'a') + " " + std::string(21, 'b'), 19},   // a word break
      {std::string(40, 'a'), 20},                                // the middle
  };
  for (const Case& c : cases) {
    SetText(c.text);
    Textblock b = BlockCopy(0);
    EXPECT_EQ(sxStandardBreakBlockProc(doc, &b), c.split) << c.text;
  }
}

}  // namespace
