// The selection model: setting the selection by offsets and widening it, extending it, the staleness of
// its points and locating them, tidying ranges, units around a click, and moving a point off hidden text.
#include <functional>
#include <string>
#include <vector>

#include "edit_support.h"
#include "textengine/document/containers.h"
#include "textengine/styles/find.h"

namespace {

using namespace textengine;

// Two blocks: the first a paragraph that wraps in the 300-pixel page (50 characters a line).
const char kFirst[] = "hello world  again then more words so that this line wraps at fifty\r";
// Eighteen bytes with the break. The first paragraph is 68, so this block starts at offset 68 and
// the whole text is 86 long.
const char kSecond[] = "second block text\r";

// Tests run on a document whose selection points can be read, replaced and located one by one in
// its select_list, which makes flags and cached line positions testable as well as offsets.
class Selection : public enginetest::EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    SetText(std::vector<std::string>{kFirst, kSecond});
  }
  // Returns a copy of the record, so a change to it reaches the document only through PutPoint.
  SelectPoint PointAt(int32_t i) {
    SelectPoint p;
    GetMemoryRecord(doc->select_list.get(), i, &p);
    return p;
  }
  // Writes through a pointer into the list's memory; each UseMemoryRecordAt is paired with an
  // UnuseMemory once the record is stored.
  void PutPoint(int32_t i, const SelectPoint& p) {
    *static_cast<SelectPoint*>(UseMemoryRecordAt(doc->select_list.get(), i, 0, 0)) = p;
    UnuseMemory(doc->select_list.get());
  }
  // Brings every point of the selection up to date. A list without ranges still holds one record,
  // the insertion point; otherwise there are two records a range, so two ranges give n = 4.
  void LocateAll() {
    for (int32_t i = 0, n = doc->num_selections ? 2 * doc->num_selections : 1; i < n; i++) {
      SelectPoint p = PointAt(i);
      sxLocateSelectPoint(doc, &p);
      PutPoint(i, p);
    }
  }
  // Locates a free-standing point that is never put into the document's list. It starts stale with
  // its other fields zero, so the line and caret values returned come from sxLocateSelectPoint.
  SelectPoint Located(int32_t offset, uint16_t flags) {
    SelectPoint p{};
    p.offset = offset;
    p.select_flags = uint16_t(SELECT_STALE | flags);
    sxLocateSelectPoint(doc, &p);
    return p;
  }
  // Where the first line of the first block wraps.
  int32_t WrapOffset() {
    // The end of the line holding offset 0 is also the start of the second line, which is what
    // makes this offset ambiguous between the two.
    int32_t first = 0, last = 0;
    sxFindLine(ref, 0, &first, &last);
    return last;
  }
};

TEST_F(Selection, EdgeCasesOfSettingExtendingAndLocating) {
  // Each sizeof counts the terminating NUL, hence the two subtractions: 68 + 18 = 86.
  const int32_t size = int32_t(sizeof kFirst - 1 + sizeof kSecond - 1);
  struct Row {
    const char* name;
    std::function<void()> act;
    // Ranges expected afterwards; 0 means an insertion point, where begin and end are equal.
    int16_t num;
    int32_t begin, end;
    std::function<std::string()> check;  // "" when the row's further expectations hold
  };
  const std::vector<Row> rows = {
      {"begin = end", [&] { sxSetSelection(ref, 5, 5, 0, 0); }, 0, 5, 5, nullptr},
      {"(-1, -1) stays where the selection started",
       [&] {
         // The range must come first: the second call then has a start, 7, to collapse to.
         sxSetSelection(ref, 7, 9, 0, 0);
         sxSetSelection(ref, -1, -1, 0, 0);
       },
       0, 7, 7, nullptr},
      {"begin beyond end is stored as given", [&] { sxSetSelection(ref, 8, 3, 0, 0); }, 1, 3, 8,
       [&] { return PointAt(0).offset == 8 && PointAt(1).offset == 3 ? "" : "points reordered"; }},
      {"two ranges with ADD_SELECTION",
       [&] {
         // The row starts from an insertion point at 0, which the first added range replaces, so
         // two additions give two ranges. The expected 2 and 22 run from the first range's begin
         // to the last one's end.
         sxSetSelection(ref, 2, 4, ADD_SELECTION, 0);
         sxSetSelection(ref, 20, 22, ADD_SELECTION, 0);
       },
       2, 2, 22, [&] { return GetMemorySize(doc->select_list.get()) == 4 ? "" : "list not 4 records"; }},
      {"ADD_SELECTION of an empty range still counts", [&] {
         sxSetSelection(ref, 2, 4, 0, 0);
         sxSetSelection(ref, 9, 9, ADD_SELECTION, 0);
       },
       2, 2, 9, nullptr},
      {"sxExtendSelection(-1) from 10",
       [&] {
         sxSetSelection(ref, 10, 10, 0, 0);
         sxExtendSelection(ref, -1, 0, 0);
       },
       1, 9, 10, nullptr},
      {"sxExtendSelection(+3) moves the active end",
       [&] {
         // The second point is the active one: 12 + 3 = 15, while 10 stays as the anchor.
         sxSetSelection(ref, 10, 12, 0, 0);
         sxExtendSelection(ref, 3, 0, 0);
       },
       1, 10, 15, nullptr},
      {"sxExtendSelection(-1) at 0 stays at 0",
       [&] {
         sxSetSelection(ref, 0, 0, 0, 0);
         sxExtendSelection(ref, -1, 0, 0);
       },
       0, 0, 0, nullptr},
      {"offsets entering are clamped", [&] { sxSetSelection(ref, -7, 100000, 0, 0); }, 1, 0, size, nullptr},
      {"sxCollapseSelection clamps", [&] { sxCollapseSelection(doc, 100000); }, 0, size, size,
       [&] { return PointAt(0).select_flags == SELECT_STALE ? "" : "flags not exactly stale"; }},
      {"sxInvalSelect after the selection leaves its points valid",
       [&] {
         // Setting a selection leaves its points stale, so they are located first; otherwise the
         // check could not tell whether sxInvalSelect touched them. The invalidated offsets, 71 to
         // 74, lie in the second block.
         sxSetSelection(ref, 2, 4, 0, 0);
         LocateAll();
         sxInvalSelect(doc, int32_t(sizeof kFirst) + 2, int32_t(sizeof kFirst) + 5);
       },
       1, 2, 4, [&] { return sxSelectionStale(doc) ? "points made stale" : ""; }},
      {"sxInvalSelect over the selection makes it stale",
       [&] {
         sxSetSelection(ref, 2, 4, 0, 0);
         LocateAll();
         // Begins inside the selection 2 to 4 and ends far beyond the text.
         sxInvalSelect(doc, 3, 100000);
       },
       1, 2, 4, [&] { return sxSelectionStale(doc) ? "" : "points still valid"; }},
      {"sxInvalSelect with offsets out of the text", [&] { sxInvalSelect(doc, -9, 100000); }, 0, 0, 0, nullptr},
      {"word widening takes the trailing blanks", [&] { sxSetSelection(ref, 1, 8, WORD_SELECT, 0); }, 1, 0, 13,
       [&] {
         return (PointAt(0).select_flags & SELECT_BY_UNITS) && (PointAt(1).select_flags & SELECT_BY_UNITS)
                    ? ""
                    : "no SELECT_BY_UNITS";
       }},
      {"word widening with attribute 0x1000 leaves them out",
       [&] {
         // Stays set on the document after this row; the loop below clears it before the next one.
         doc->attributes |= kAttrWordsWithoutBlanks;
         sxSetSelection(ref, 1, 8, WORD_SELECT, 0);
       },
       1, 0, 11, nullptr},
      {"word widening comes before paragraph widening",
       [&] { sxSetSelection(ref, 1, 8, WORD_SELECT | PARAGRAPH_SELECT | STYLE_CLASS_SELECT, 0); }, 1, 0, 13,
       nullptr},
      {"paragraph widening sets no flag", [&] { sxSetSelection(ref, 3, 3, PARAGRAPH_SELECT, 0); }, 1, 0,
       int32_t(sizeof kFirst - 1),
       [&] { return (PointAt(0).select_flags & SELECT_BY_UNITS) ? "SELECT_BY_UNITS set" : ""; }},
      {"line widening", [&] { sxSetSelection(ref, 3, 3, LINE_SELECT, 0); }, 1, 0, WrapOffset(), nullptr},
      {"an end given as -1 with EXTEND_SELECTION is not widened",
       [&] {
         // Provides the end that -1 then keeps. The begin is still widened, from 1 to 0, but the
         // end stays at 8 rather than going to 13, the end of "world" with its blanks.
         sxSetSelection(ref, 8, 8, 0, 0);
         sxSetSelection(ref, 1, -1, WORD_SELECT | EXTEND_SELECTION, 0);
       },
       1, 0, 8, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from the same attribute and an insertion point at 0, so the rows don't
    // depend on their order.
    doc->attributes &= ~kAttrWordsWithoutBlanks;
    sxSetSelection(ref, 0, 0, 0, 0);
    row.act();
    // Neither a text offset nor the special -1, so an output left unwritten fails the comparison.
    int32_t begin = -2, end = -2;
    sxGetSelection(ref, &begin, &end);
    EXPECT_EQ(sxNumSelections(ref), row.num);
    EXPECT_EQ(begin, row.begin);
    EXPECT_EQ(end, row.end);
    if (row.check) EXPECT_EQ(row.check(), "");
  }
}

TEST_F(Selection, APointWithLineEndAtAWrappedLineStartLocatesAtTheEndOfTheLineBefore) {
  const int32_t wrap = WrapOffset();
  // The wrap has to fall strictly inside the first paragraph, or there would be no second line for
  // the point to choose between.
  ASSERT_GT(wrap, 0);
  ASSERT_LT(wrap, int32_t(sizeof kFirst - 1));
  const SelectPoint next = Located(wrap, 0);
  EXPECT_EQ(next.line_index, 1);
  EXPECT_EQ(next.caret_h, 0);
  EXPECT_FALSE(next.select_flags & (SELECT_STALE | SELECT_LINE_END));
  const SelectPoint end = Located(wrap, SELECT_LINE_END);
  EXPECT_EQ(end.line_index, 0);
  EXPECT_TRUE(end.select_flags & SELECT_LINE_END);
  EXPECT_FALSE(end.select_flags & SELECT_STALE);
  EXPECT_EQ(end.caret_h, wrap * 6);  // 6 pixels a character, the blank before the wrap included
  EXPECT_EQ(end.alt_caret_h, end.caret_h);
  // At a block's start the flag has no line before it to move to.
  const SelectPoint start = Located(0, SELECT_LINE_END);
  EXPECT_EQ(start.line_index, 0);
  EXPECT_EQ(start.caret_h, 0);
}

TEST_F(Selection, APointWhoseLineIndexIsPastItsLinesIsLocatedAgain) {
  SelectPoint p = Located(20, 0);
  const SelectPoint good = p;
  p.line_index = 500;  // not stale, but out of the block's lines
  // The stale flag is clear here, so only the out-of-range line index can cause the point to be
  // located again.
  sxLocateIfStale(doc, &p);
  EXPECT_EQ(p.line_index, good.line_index);
  EXPECT_EQ(p.caret_h, good.caret_h);
  // A deliberately wrong position: if it survives the call, nothing was recomputed.
  p.caret_h = 1234;  // a valid point is left alone
  sxLocateIfStale(doc, &p);
  EXPECT_EQ(p.caret_h, 1234);
}

TEST_F(Selection, TidyingRemovesAnEmptyRangeAndJoinsTouchingRanges) {
  struct Row {
    std::vector<int32_t> offsets;  // the points of the ranges, two a range
    // The index counts points, not ranges, and names the first of two neighbouring equal offsets.
    // In 2, 5, 7, 7, 9, 12 that is point 2, although the empty range is the second one.
    int16_t result, index, num_after;
  } rows[] = {
      {{3, 3}, 1, 0, 0},               // the only range, empty
      {{2, 5, 7, 9}, 0, 0, 2},         // nothing to tidy
      {{2, 5, 5, 9}, 2, 1, 1},         // one ends where the next begins
      {{2, 5, 7, 7, 9, 12}, 2, 2, 2},  // an empty range among others
  };
  for (const Row& row : rows) {
    // Builds the list by hand, without sxSetSelection. Its size in points and num_selections must
    // agree, so the count below is set to half the size.
    SetMemorySize(doc->select_list.get(), int32_t(row.offsets.size()));
    for (size_t i = 0; i < row.offsets.size(); i++) {
      SelectPoint p{};
      p.offset = row.offsets[i];
      PutPoint(int32_t(i), p);
    }
    doc->num_selections = uint16_t(row.offsets.size() / 2);
    int16_t index = -1;
    EXPECT_EQ(sxTidySelection(doc, &index), row.result) << row.offsets.size();
    // The index is compared only when something was tidied.
    if (row.result) EXPECT_EQ(index, row.index);
    EXPECT_EQ(doc->num_selections, row.num_after);
  }
  doc->num_selections = 0;
  // Without ranges there is nothing to tidy, and the index pointer may be null.
  EXPECT_EQ(sxTidySelection(doc, nullptr), 0);
}

TEST_F(Selection, UnitBoundsTakeExactlyOneUnit) {
  struct Row {
    int16_t modifiers;
    // Offset 8 lies in "world", which covers 6 to 11, or 6 to 13 with its two blanks. Where no
    // single unit applies, both bounds are the offset itself.
    int32_t offset, begin, end;
  } rows[] = {
      {WORD_SELECT, 8, 6, 13},
      {WORD_SELECT | EXTEND_SELECTION, 8, 6, 13},
      {int16_t(0x100 | WORD_SELECT), 8, 6, 13},  // the high byte is not looked at
      {PARAGRAPH_SELECT, 8, 0, int32_t(sizeof kFirst - 1)},
      {int16_t(WORD_SELECT | STYLE_CLASS_SELECT), 8, 6, 13},  // a style class gives way to another unit
      {int16_t(WORD_SELECT | PARAGRAPH_SELECT), 8, 8, 8},     // two units: none
      {0, 8, 8, 8},
  };
  for (const Row& row : rows) {
    int32_t begin = -1, end = -1;
    sxUnitBounds(doc, row.modifiers, row.offset, &begin, &end, 0);
    EXPECT_EQ(begin, row.begin) << std::hex << row.modifiers;
    EXPECT_EQ(end, row.end) << std::hex << row.modifiers;
  }
  // Set only after the loop, whose word rows expect the trailing blanks.
  doc->attributes |= kAttrWordsWithoutBlanks;
  int32_t end = 0;
  // A caller that needs just one bound may pass null for the other.
  sxUnitBounds(doc, WORD_SELECT, 8, nullptr, &end, 0);
  EXPECT_EQ(end, 11);
}

TEST_F(Selection, StalenessAndTheLastPair) {
  sxSetSelection(ref, 2, 4, 0, 0);
  sxSetSelection(ref, 20, 22, ADD_SELECTION, 0);
  EXPECT_TRUE(sxSelectionStale(doc));
  LocateAll();
  EXPECT_FALSE(sxSelectionStale(doc));
  // The result points into the select_list itself, so it is read before the matching UnuseMemory
  // and not used after it.
  SelectPoint* last = sxLastSelectPair(doc);
  EXPECT_EQ(last[0].offset, 20);
  EXPECT_EQ(last[1].offset, 22);
  UnuseMemory(doc->select_list.get());
  sxMarkSelectionStale(doc, 0);
  EXPECT_TRUE(PointAt(0).select_flags & SELECT_STALE);
  // Point 3 ends the second range, so the mark reaches beyond the first pair.
  EXPECT_TRUE(PointAt(3).select_flags & SELECT_STALE);
  sxCollapseSelection(doc, 6);
  last = sxLastSelectPair(doc);
  // An insertion point has a single record, so only the first element may be read here.
  EXPECT_EQ(last->offset, 6);
  UnuseMemory(doc->select_list.get());
}

TEST_F(Selection, APointIsMovedOffHiddenText) {
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  // The hidden run is 6 to 11, exactly the word "world".
  SetRuns({{0, 0}, {6, hidden}, {11, 0}});
  SelectPoint p{};
  p.offset = 7;
  EXPECT_FALSE(sxAdjustSelectPoint(doc, &p));  // hidden text is shown
  doc->attributes |= kAttrHideHidden;
  EXPECT_TRUE(sxAdjustSelectPoint(doc, &p));
  EXPECT_EQ(p.offset, 11);
  // Offset 11 is already visible, so a second call changes nothing and reports FALSE.
  EXPECT_FALSE(sxAdjustSelectPoint(doc, &p));
  // Hidden to the end of the text: the point goes to the text end.
  SetRuns({{0, 0}, {6, hidden}});
  p.offset = 7;
  EXPECT_TRUE(sxAdjustSelectPoint(doc, &p));
  EXPECT_EQ(p.offset, doc->text_size);
}

TEST_F(Selection, APointInsideAMultibyteCharacterMovesToTheNearerEdge) {
  // char_bytes holds the bytes after the first: 1 makes two-byte characters and 2 makes three-byte
  // ones.
  const uint16_t two = AddStyle([](StyleInfo& s) { s.char_bytes = 1; });
  const uint16_t three = AddStyle([](StyleInfo& s) { s.char_bytes = 2; });
  // Both runs hold whole characters: 20 to 30 is five of two bytes, 30 to 39 is three of three
  // bytes.
  SetRuns({{0, 0}, {20, two}, {30, three}, {39, 0}});
  struct Row {
    // In the character 30 to 33, offset 31 is nearer to 30 and 32 nearer to 33. Offset 21 is
    // midway between 20 and 22, and the tie goes forward.
    int32_t offset, expected;
  } rows[] = {{20, 20}, {21, 22}, {24, 24}, {31, 30}, {32, 33}, {33, 33}, {36, 36}};
  for (const Row& row : rows) {
    SelectPoint p{};
    p.offset = row.offset;
    // The result is TRUE exactly when the offset was changed.
    EXPECT_EQ(sxAdjustSelectPoint(doc, &p), row.offset != row.expected) << row.offset;
    EXPECT_EQ(p.offset, row.expected) << row.offset;
  }
}

}  // namespace
