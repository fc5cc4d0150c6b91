// Line pieces and text direction: runs of pieces, their reversal and mirroring, the paragraph and
// system direction, and the two carets of a point where the direction changes. Pieces are written as
// "L10 R20": a left-to-right or right-to-left piece and its width, laid side by side from a left edge.
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "line_support.h"
#include "macshim/script/Script.h"
#include "textengine/document/containers.h"
#include "textengine/document/invalidation.h"
#include "textengine/layout/text_direction.h"

namespace {

using namespace textengine;

// One visual line of pieces side by side from left, followed by the terminator.
std::vector<LineStart> Pieces(const std::string& spec, int32_t left = 0) {
  std::vector<LineStart> out;
  std::istringstream in(spec);
  std::string piece;
  int32_t x = left;
  while (in >> piece) {
    LineStart p{};
    p.offset = uint16_t(out.size());
    if (piece[0] == 'R') p.line_flags |= LINE_RIGHT_TO_LEFT;
    const int32_t width = std::stoi(piece.substr(1));
    p.bounds = Rectangle{0, x, 10, x + width};
    x += width;
    out.push_back(p);
  }
  out.front().line_flags |= LINE_START;
  out.back().line_flags |= LINE_END;
  LineStart terminator{};
  terminator.line_flags = kLineTerminator;
  terminator.offset = uint16_t(out.size());
  out.push_back(terminator);
  return out;
}

// "left-right" of every piece before the terminator.
std::string Spans(const std::vector<LineStart>& pieces) {
  std::string out;
  for (const LineStart& p : pieces) {
    if (p.line_flags == kLineTerminator) break;
    out += (out.empty() ? "" : " ") + std::to_string(p.bounds.left) + "-" + std::to_string(p.bounds.right);
  }
  return out;
}

TEST(LinePieces, RunLengthsStayInsideTheRunAndTheLine) {
  struct Case {
    const char* pieces;
    int index;
    int16_t limit;
    int16_t backwards;
    int16_t expected;
  } cases[] = {
      {"L10", 0, 0, 0, 1},                 // one left-to-right piece
      {"L10", 0, 0, 1, 1},
      {"L1 R1 R1 R1 L1", 1, 0, 0, 3},      // forwards to the run's end
      {"L1 R1 R1 R1 L1", 1, 2, 0, 2},      // at most limit
      {"L1 R1 R1 R1 L1", 3, 0, 1, 3},      // backwards to the run's start
      {"L1 R1 R1 R1 L1", 3, 2, 1, 2},
      {"R1 R1 R1", 0, 0, 0, 3},            // up to the line's last piece
      {"R1 R1 R1", 2, 0, 1, 3},            // down to its first
      {"L1 R1 R1 R1 L1", 4, 0, 0, 1},
      {"L1 L1 R1", 0, 0, 0, 2},
  };
  for (const Case& c : cases) {
    const std::vector<LineStart> p = Pieces(c.pieces);
    EXPECT_EQ(sxRunLength(&p[c.index], c.limit, c.backwards), c.expected)
        << c.pieces << " from " << c.index << " limit " << c.limit << (c.backwards ? " backwards" : "");
  }
  // Two lines side by side in one list: a run never crosses the line's end or start.
  std::vector<LineStart> two = Pieces("R1 R1");
  two.pop_back();
  std::vector<LineStart> second = Pieces("R1 R1");
  two.insert(two.end(), second.begin(), second.end());
  EXPECT_EQ(sxRunLength(&two[0], 0, 0), 2);
  EXPECT_EQ(sxRunLength(&two[2], 0, 1), 1);
}

TEST(LinePieces, RightToLeftPiecesAndExtents) {
  const std::vector<LineStart> ltr = Pieces("L10 L20");
  EXPECT_FALSE(sxLineHasRightToLeft(&ltr[0], 0));
  const std::vector<LineStart> mixed = Pieces("L10 L20 R5 L3", 100);
  EXPECT_TRUE(sxLineHasRightToLeft(&mixed[0], 0));
  EXPECT_FALSE(sxLineHasRightToLeft(&mixed[0], 2));
  EXPECT_TRUE(sxLineHasRightToLeft(&mixed[0], 3));
  EXPECT_FALSE(sxLineHasRightToLeft(&mixed[3], 0));

  int32_t left = 0, right = 0;
  sxRunExtent(&mixed[1], 2, &left, &right);
  EXPECT_EQ(left, 110);
  EXPECT_EQ(right, 135);
  sxRunExtent(&mixed[1], 0, &left, &right);  // to the line's end
  EXPECT_EQ(left, 110);
  EXPECT_EQ(right, 138);
  sxRunExtent(&mixed[0], 0, nullptr, &right);
  EXPECT_EQ(right, 138);
  // A reversed run: the first piece lies right of the last.
  std::vector<LineStart> reversed = Pieces("R10 R20 R30", 100);
  sxReverseRightToLeftRuns(reversed.data(), 3, nullptr);
  sxRunExtent(&reversed[0], 3, &left, &right);
  EXPECT_EQ(left, 100);
  EXPECT_EQ(right, 160);

  struct OrderCase {
    Rectangle in;
    int16_t positive;
    int32_t left, right;
  } orders[] = {{{0, 5, 10, 20}, 1, 5, 20}, {{0, 20, 10, 5}, 1, 5, 20}, {{0, 7, 10, 7}, 0, 7, 7}};
  for (OrderCase c : orders) {
    EXPECT_EQ(sxOrderRect(&c.in), c.positive);
    EXPECT_EQ(c.in.left, c.left);
    EXPECT_EQ(c.in.right, c.right);
  }
}

TEST(LinePieces, ReversingPutsRightToLeftRunsInDisplayOrder) {
  struct Case {
    const char* pieces;
    int32_t left;
    int16_t count;
    const char* spans;
  } cases[] = {
      {"L10", 0, 1, "0-10"},                                      // nothing to reverse
      {"R10 R20 R30", 100, 3, "150-160 130-150 100-130"},         // A, B, C become C, B, A
      {"L5 R10 R20 L5 R1 R2", 0, 6, "0-5 25-35 5-25 35-40 42-43 40-42"},
      {"R10", 0, 1, "0-10"},                                      // a run of one piece stays
      {"R10 R20 R30", 0, 2, "20-30 0-20 30-60"},                  // the run is cut at count
      {"L10 L20", 0, 2, "0-10 10-30"},
  };
  for (const Case& c : cases) {
    std::vector<LineStart> p = Pieces(c.pieces, c.left);
    sxReverseRightToLeftRuns(p.data(), c.count, nullptr);
    EXPECT_EQ(Spans(p), c.spans) << c.pieces;
  }
}

TEST(LinePieces, MirroringMovesEachRunInsideTheWrap) {
  const Rectangle wrap{0, 0, 10, 100};
  std::vector<LineStart> run = Pieces("L10 L20", 10);  // one run, 10..40
  EXPECT_EQ(sxMirrorShift(&wrap, &run[0]), 50);
  EXPECT_EQ(sxMirrorShift(&wrap, &run[1]), 50);  // from the run's start
  sxMirrorRuns(&wrap, run.data(), 2);
  EXPECT_EQ(Spans(run), "60-70 70-90");

  // Runs move one by one: the first run ends up at the wrap's right.
  std::vector<LineStart> runs = Pieces("L10 R20 R5 L15", 0);
  EXPECT_EQ(sxMirrorShift(&wrap, &runs[2]), 100 - 35 - 10);
  sxMirrorRuns(&wrap, runs.data(), 4);
  EXPECT_EQ(Spans(runs), "90-100 65-85 85-90 50-65");

  const Rectangle offset_wrap{0, 200, 10, 260};
  std::vector<LineStart> line = Pieces("L10", 200);
  sxMirrorRuns(&offset_wrap, line.data(), 1);
  EXPECT_EQ(Spans(line), "250-260");
}

// ---- with a document ----

class TextDirection : public enginetest::LineTest {
 protected:
  void TearDown() override {
    SetSysDirection(0);
    LineTest::TearDown();
  }
  void SetParDirection(int16_t direction) {
    Par()->stored_2 = direction;
    UnuseMemory(doc->pars.get());
  }
  // Lays out every block from scratch.
  void LayOut() {
    for (int i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
      Textblock* b = Block(i);
      b->block_flags = uint16_t((b->block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
      sxLayOutTextblock(doc, b, nullptr, 1);
      UnuseMemory(doc->textblocks.get());
    }
  }
  std::vector<LineStart> Records(int i = 0) {
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), i, &b);
    std::vector<LineStart> out;
    for (int32_t k = 0, n = GetMemorySize(b.lines.get()); k < n; k++) {
      LineStart r;
      GetMemoryRecord(b.lines.get(), k, &r);
      out.push_back(r);
      if (r.line_flags == kLineTerminator) break;
    }
    return out;
  }
  // Replaces block 0's line records.
  void SetRecords(const std::vector<LineStart>& records) {
    Textblock* b = Block();
    MemoryRef lines = b->lines.get();
    SetMemorySize(lines, int32_t(records.size()));
    std::memcpy(UseMemory(lines), records.data(), records.size() * sizeof(LineStart));
    UnuseMemory(lines);
    UnuseMemory(doc->textblocks.get());
  }
  // The carets (absolute) of a point at offset in record index with the given caret_h.
  std::pair<int32_t, int32_t> Carets(int32_t offset, uint16_t index, int32_t caret_h) {
    SelectPoint point{};
    point.offset = offset;
    point.line_index = index;
    point.caret_h = caret_h;
    Textblock* b = Block();
    sxDirectionCarets(doc, b, &point);
    const int32_t left = Records()[index].bounds.left;
    UnuseMemory(doc->textblocks.get());
    return {left + point.caret_h, left + point.alt_caret_h};
  }
  SelectPoint Located(int32_t offset) {
    SelectPoint point{};
    point.offset = offset;
    point.select_flags = SELECT_STALE;
    sxLocateSelectPoint(doc, &point);
    return point;
  }
};

TEST_F(TextDirection, TheParagraphDirectionFallsBackToTheSystemDirection) {
  struct Case {
    int16_t stored;
    int16_t system;
    int16_t expected;
  } cases[] = {{0, 0, 1}, {0, -1, -1}, {-1, 0, -1}, {1, -1, 1}, {-7, 0, -1}, {5, -1, 1}};
  for (const Case& c : cases) {
    SetSysDirection(c.system);
    ParInfo par{};
    par.stored_2 = c.stored;
    EXPECT_EQ(sxParagraphDirection(doc->globals.get(), &par), c.expected) << c.stored << " " << c.system;
  }
  SetSysDirection(-1);
  EXPECT_EQ(sxParagraphDirection(doc->globals.get(), nullptr), -1);
}

TEST_F(TextDirection, AChangeOfTheSystemDirectionMarksEveryBlockOnce) {
  SetText(std::vector<std::string>{"ab\r", "cd\r", "ef"});
  LayOut();
  SelectPoint* points = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
  points[0].select_flags = 0;  // a located caret
  UnuseMemory(doc->select_list.get());
  SelectPoint caret{};
  doc->caret_memory = LongPoint{5, 40};
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);
  EXPECT_EQ(doc->caret_memory.h, 40);

  SetSysDirection(-1);
  EXPECT_EQ(sxCheckSystemDirection(doc), 1);
  EXPECT_EQ(doc->direction, -1);
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(Block(i)->block_flags & TB_REMIRROR) << i;
    UnuseMemory(doc->textblocks.get());
  }
  GetMemoryRecord(doc->select_list.get(), 0, &caret);
  EXPECT_TRUE(caret.select_flags & SELECT_STALE);
  EXPECT_EQ(doc->caret_memory.h, 0);
  EXPECT_EQ(doc->caret_memory.v, 0);
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);

  // Any document value other than -1 counts as left to right.
  SetSysDirection(0);
  doc->direction = 0;
  EXPECT_EQ(sxCheckSystemDirection(doc), 0);
}

// "abcXYZdef": abc and def left to right, XYZ right to left, 6 pixels a character.
struct CaretCase {
  int32_t offset;
  uint16_t index;   // the record a located point of offset is in
  int32_t caret_h;  // as located: from the piece's left to the character's logical position
  int32_t caret, alt;
};

TEST_F(TextDirection, TwoCaretsOnlyWhereTheDirectionChanges) {
  SetText("abcXYZdef");
  std::vector<LineStart> records = Pieces("L18 R18 L18");
  for (int k = 0; k < 4; k++) records[k].offset = uint16_t(3 * k);
  SetRecords(records);
  const CaretCase left_to_right[] = {
      {0, 0, 0, 0, 0},     {1, 0, 6, 6, 6},     {2, 0, 12, 12, 12},
      {3, 1, 18, 18, 36},  // after c / before X: the caret at c, the other at X's right
      {4, 1, 12, 30, 30},  {5, 1, 6, 24, 24},
      {6, 2, 0, 36, 18},   // after Z / before d: the other caret at Z's left, the run's left edge
      {7, 2, 6, 42, 42},   {9, 2, 18, 54, 54},
  };
  for (const CaretCase& c : left_to_right)
    EXPECT_EQ(Carets(c.offset, c.index, c.caret_h), std::make_pair(c.caret, c.alt)) << "offset " << c.offset;

  // A right-to-left paragraph: each run mirrored inside 0..54, so that from the left the line reads
  // def, ZYX, abc.
  SetParDirection(-1);
  const Rectangle wrap{0, 0, 10, 54};
  sxMirrorRuns(&wrap, records.data(), 3);
  SetRecords(records);
  const CaretCase right_to_left[] = {
      {0, 0, 0, 54, 36},   // the paragraph's start is its right edge
      {1, 0, 6, 42, 42},
      {3, 1, 18, 36, 54},  // before X: the other caret after c, the first run's right edge
      {4, 1, 12, 30, 30},
      {6, 2, 0, 18, 0},    // after Z: the caret at Z's left, the other before d
      {8, 2, 12, 12, 12},
      {9, 2, 18, 0, 18},   // the paragraph's end is its left edge
  };
  for (const CaretCase& c : right_to_left)
    EXPECT_EQ(Carets(c.offset, c.index, c.caret_h), std::make_pair(c.caret, c.alt)) << "rtl offset " << c.offset;
}

TEST_F(TextDirection, EmptyTextHasOneCaret) {
  SetText("");
  LayOut();
  const SelectPoint p = Located(0);
  EXPECT_EQ(p.caret_h, p.alt_caret_h);
}

// Laid out: "ab" left to right, "XYZ" and "WV" right to left in two styles (two pieces, one run),
// "cd" left to right again, in a page 300 wide.
class LaidOutDirection : public TextDirection {
 protected:
  void SetUp() override {
    TextDirection::SetUp();
    const uint16_t rtl = AddStyle([](StyleInfo& s) { s.class_bits |= kClassScriptRightToLeft; });
    const uint16_t rtl2 = AddStyle([](StyleInfo& s) {
      s.class_bits |= kClassScriptRightToLeft;
      s.user_data = 1;
    });
    SetRuns({{0, 0}, {2, rtl}, {5, rtl2}, {7, 0}});
    SetText("abXYZWVcd");
  }
};

TEST_F(LaidOutDirection, LinesShowRightToLeftRunsReversedAndRightToLeftParagraphsMirrored) {
  LayOut();
  EXPECT_EQ(Spans(Records()), "0-12 24-42 12-24 42-54") << enginetest::LineTest::Table(Records());
  SetParDirection(-1);
  LayOut();
  EXPECT_EQ(Spans(Records()), "288-300 270-288 258-270 246-258") << enginetest::LineTest::Table(Records());
  Textblock b;
  GetMemoryRecord(doc->textblocks.get(), 0, &b);
  EXPECT_EQ(b.bounds.right, 300);
  // The system direction decides for a paragraph without its own.
  SetParDirection(0);
  SetSysDirection(-1);
  sxCheckSystemDirection(doc);
  LayOut();
  EXPECT_EQ(Spans(Records()), "288-300 270-288 258-270 246-258");
}

TEST_F(LaidOutDirection, AChangeOfTheSystemDirectionReMirrorsTheLinesAsALayoutWould) {
  const std::string ltr = "0-12 24-42 12-24 42-54", rtl = "288-300 270-288 258-270 246-258";
  auto change = [&](int16_t system) {
    SetSysDirection(system);
    sxCheckSystemDirection(doc);
  };
  // Only what is pending: here the re-mirror.
  auto refresh = [&] {
    sxLayOutTextblock(doc, Block(), nullptr, 1);
    UnuseMemory(doc->textblocks.get());
  };
  auto bounds = [&] {
    Textblock b;
    GetMemoryRecord(doc->textblocks.get(), 0, &b);
    return std::make_pair(b.bounds.left, b.bounds.right);
  };
  LayOut();
  change(-1);
  refresh();
  EXPECT_EQ(Spans(Records()), rtl);
  EXPECT_EQ(bounds(), std::make_pair(246, 300));
  change(0);
  refresh();
  EXPECT_EQ(Spans(Records()), ltr);
  EXPECT_EQ(bounds(), std::make_pair(0, 54));
  // Two changes before the block is laid out again cancel out.
  change(-1);
  change(0);
  EXPECT_FALSE(Block()->block_flags & TB_REMIRROR);
  UnuseMemory(doc->textblocks.get());
  refresh();
  EXPECT_EQ(Spans(Records()), ltr);
  // Lines that are only moved down are re-mirrored too.
  change(-1);
  Block()->block_flags |= TB_REPOSITION;
  UnuseMemory(doc->textblocks.get());
  refresh();
  EXPECT_EQ(Spans(Records()), rtl);
  change(0);
  refresh();
  // A paragraph with a direction of its own keeps its lines.
  SetParDirection(1);
  LayOut();
  change(-1);
  refresh();
  EXPECT_EQ(Spans(Records()), ltr);
}

TEST_F(LaidOutDirection, LocatedPointsGetTwoCaretsAtTheRunBoundaries) {
  LayOut();
  std::set<int32_t> split;
  for (int32_t offset = 0; offset <= doc->text_size; offset++) {
    const SelectPoint p = Located(offset);
    if (p.caret_h == p.alt_caret_h) continue;
    split.insert(offset);
    const int32_t left = Records()[p.line_index].bounds.left;
    // One of the two lies on the right-to-left run's left edge, where the left-to-right text meets it.
    EXPECT_TRUE(left + p.caret_h == 12 || left + p.alt_caret_h == 12) << offset;
  }
  EXPECT_EQ(split, (std::set<int32_t>{2, 7}));
}

}  // namespace
