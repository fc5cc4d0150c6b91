// Line building in the built-in bitmap font (6 pixels a character, 10 high, baseline 3 above the
// bottom): where lines break, their pieces, heights and exclusion segments.
#include <string>
#include <vector>

#include "line_support.h"

namespace {

using namespace textengine;
using RowList = std::vector<std::string>;

// Sets up a one-block document, has Lines() drive the document's line proc over it, and checks the
// records that come back. A record is one piece of a line, not a whole line: START marks a line's
// first piece and END its last, so two rows can belong to the same line. SetText has to come
// before SetRuns, because the run terminator is placed at the text size plus 2. SetText also
// reapplies the runs set last, so runs carry over from one case to the next until they are
// replaced.
class LineBuilding : public enginetest::LineTest {};

// One text, the container width and document attributes it is laid out with, and the rows
// expected, in the "offset:left-right FLAGS" form that Rows() writes.
struct BreakCase {
  const char* name;
  std::string text;
  int32_t width;
  int32_t attributes;
  RowList rows;
};

// The expected edges are character counts times 6. In the first case "aaaa bbbb " is 10 characters
// and fills 60 exactly, so the next line starts at offset 10 and "cccc" is 24 wide. Blanks may
// hang: 13 characters reach 78 in a line of 60. A break at a soft hyphen adds its 6 to the 36 of
// "abcdef", giving 42. After eight characters the text stands at 48 and the next tab stop is 72,
// past the edge, so the tab opens the following line.
TEST_F(LineBuilding, BreaksAndPieces) {
  // Some literals are split in two because a hex escape takes in every hex digit after it: without
  // the split, the c and d after \x1F and the b after \x0E would become part of the escape.
  const BreakCase cases[] = {
      {"wrap at a blank, the blank kept", "aaaa bbbb cccc", 60, 0,
       {"0:0-60 START PAR_START END", "10:0-24 START END"}},
      {"a word longer than the line breaks at the width", "abcdefghijklmn", 60, 0,
       {"0:0-60 START PAR_START END", "10:0-24 START END"}},
      {"a first character wider than the line stays in it", "ab", 4, 0,
       {"0:0-6 START PAR_START END", "1:0-6 START END"}},
      {"blanks after the last word hang past the edge", "aaaaa bbbb   cc", 60, 0,
       {"0:0-78 START PAR_START END", "13:0-12 START END"}},
      {"a soft hyphen mid-line takes no width", "ab\x1F" "cd", 60, 0,
       {"0:0-12 START PAR_START ZERO_WIDTH", "3:12-24 END"}},
      {"a line broken at a soft hyphen is wider by the hyphen", "abcdef\x1Fghijk", 60, 0,
       {"0:0-42 START PAR_START END HYPHENATED ZERO_WIDTH", "7:0-30 START END"}},
      {"no wrap: only break characters end lines", "aaaa bbbb cccc\rdd", 60, 0x1,
       {"0:0-90 START PAR_START END ENDS_PAR", "15:0-12 START PAR_START END"}},
      {"attribute 2: a lone line break does not end the line", "ab\ncd", 60, 0x2,
       {"0:0-12 START PAR_START ZERO_WIDTH", "3:12-24 END"}},
      {"attribute 2: a paragraph break and a line break end it once", "ab\r\ncd", 60, 0x2,
       {"0:0-18 START PAR_START END ENDS_PAR ENDS_LINE_BREAK", "4:0-12 START PAR_START END"}},
      {"a line break ends the line", "ab\ncd", 60, 0,
       {"0:0-18 START PAR_START END ENDS_LINE_BREAK", "3:0-12 START END"}},
      {"a final paragraph break is followed by an empty line", "ab\r", 60, 0,
       {"0:0-18 START PAR_START END ENDS_PAR", "3:0-0 START PAR_START END"}},
      {"an empty block is one empty line", "", 60, 0, {"0:0-0 START PAR_START END"}},
      {"tabs at the default spacing of 24", "a\tb\t\tc", 200, 0,
       {"0:0-24 START PAR_START TAB", "2:24-48 TAB", "4:48-72 TAB", "5:72-78 END"}},
      {"a tab that passes the edge goes to the next line", "aaaaaaaa\tb", 60, 0,
       {"0:0-48 START PAR_START END", "8:0-24 START TAB", "9:24-30 END"}},
      {"container and page breaks", "a\x0E" "b\x0C", 60, 0,
       {"0:0-12 START PAR_START END CONTAINER_BREAK", "2:0-12 START END PAGE_BREAK"}},
  };
  for (const BreakCase& c : cases) {
    // Assigned rather than combined, so the bits of one case do not reach the next.
    doc->attributes = c.attributes;
    SetText(c.text);
    const std::vector<LineStart> lines = Lines(c.width);
    EXPECT_EQ(Rows(lines), c.rows) << c.name << "\n" << Table(lines);
  }
}

// In "aaaaa bb bbxx" the styled run covers offsets 6 to 10 and would span 36 to 66, over the edge
// at 60. With class 8 or class 2 the line therefore ends at offset 6 and the run starts the next
// one, while plain text may break after the blank at offset 8 and reaches 54.
TEST_F(LineBuilding, StyleClassesEightAndTwo) {
  struct Case {
    const char* name;
    uint32_t class_bits;
    std::vector<std::pair<int32_t, uint16_t>> runs;
    const char* text;
    RowList rows;
  };
  // AddStyle changes a copy of style 0, so the plain runs around the styled one keep the base
  // style.
  const uint16_t eight = AddStyle([](StyleInfo& s) { s.class_bits |= 8; });
  const uint16_t two = AddStyle([](StyleInfo& s) { s.class_bits |= 2; });
  const Case cases[] = {
      {"a class-8 run at the edge moves whole", 8, {{0, 0}, {6, eight}, {11, 0}}, "aaaaa bb bbxx",
       {"0:0-36 START PAR_START END", "6:0-30 START", "11:30-42 END"}},
      {"plain text breaks at the blank inside", 0, {{0, 0}}, "aaaaa bb bbxx",
       {"0:0-54 START PAR_START END", "9:0-24 START END"}},
      {"a class-8 run reached from other text breaks right after it", 8, {{0, eight}, {5, 0}}, "bb bbaaaaaaaaa",
       {"0:0-30 START PAR_START END", "5:0-54 START END"}},
      {"a class-2 run never breaks", 2, {{0, 0}, {6, two}, {11, 0}}, "aaaaa bb bbxx",
       {"0:0-36 START PAR_START END", "6:0-30 START", "11:30-42 END"}},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    // Replaces the previous case's runs, which SetText has just put back over the new text.
    SetRuns(c.runs);
    const std::vector<LineStart> lines = Lines(60);
    EXPECT_EQ(Rows(lines), c.rows) << c.name << "\n" << Table(lines);
  }
}

TEST_F(LineBuilding, ShiftJisLinesNeverBreakInsideACharacter) {
  UseFamily(1, macshim::kJapaneseFontNumber, 12);
  const uint16_t japanese = AddStyle([](StyleInfo& s) { s.font_index = 1; });
  // UseFamily initialises a style only for font 0, so the style that uses font 1 needs this call,
  // after its font record has been filled in.
  sxStandardStyleInitProc(doc, Style(japanese), Font(1));
  std::string text;
  // A one-byte letter stands at every seventh place, so characters begin at even offsets up to the
  // first letter at offset 6, then at odd ones from 7. A break that merely kept to even offsets
  // would fail.
  for (int i = 0; i < 30; i++) text += i % 7 == 3 ? std::string("a") : std::string("\x82\xA0");
  SetText(text);
  SetRuns({{0, japanese}});
  // One entry more than the text has bytes, so that the offset just past the end also counts as a
  // character start.
  std::vector<bool> starts(text.size() + 1, false);
  for (size_t i = 0; i <= text.size(); i++) {
    starts[i] = true;
    // Steps over the second byte of a two-byte character, leaving its entry false.
    if (i < text.size() && uint8_t(text[i]) == 0x82) i++;
  }
  for (int32_t width : {25, 40, 61}) {
    const std::vector<LineStart> lines = Lines(width);
    // Requires at least three records, so that the check below has offsets other than 0 to look
    // at.
    ASSERT_GT(lines.size(), 2u) << width;
    for (const LineStart& l : lines) EXPECT_TRUE(starts[l.offset]) << width << "\n" << Table(lines);
  }
}

// The base style has ascent 7, descent 2 and leading 1: height 10, with the baseline 3 above the
// bottom. The line takes the largest of each value, so a descent of 5 gives 7 + 5 + 1 = 13 and a
// baseline of 6 for both pieces. Super- and subscripts shift only their own piece's baseline: 3 +
// 3 = 6, or 3 - 2 = 1.
TEST_F(LineBuilding, HeightsAndBaselines) {
  struct Case {
    const char* name;
    std::function<void(StyleInfo&)> second;
    int32_t fixed_height, min_height;
    int32_t bottom, baseline0, baseline1;
  };
  const Case cases[] = {
      {"same metrics", [](StyleInfo&) {}, 0, 0, 10, 3, 3},
      {"a later larger descent raises the earlier baseline with it", [](StyleInfo& s) { s.descent = 5; }, 0, 0, 13, 6,
       6},
      {"a later larger leading does the same", [](StyleInfo& s) { s.leading = 4; }, 0, 0, 13, 6, 6},
      {"a taller ascent only moves the bottom", [](StyleInfo& s) { s.ascent = 12; }, 0, 0, 15, 3, 3},
      {"a fixed height wins", [](StyleInfo& s) { s.descent = 5; }, 20, 0, 20, 6, 6},
      {"a minimum height counts no leading", [](StyleInfo&) {}, 0, 20, 20, 2, 2},
      {"a superscript in pixels", [](StyleInfo& s) { s.styles[kSuperscript] = 3; }, 0, 0, 10, 3, 6},
      {"a superscript in percent of ascent and descent", [](StyleInfo& s) {
         // 50 percent of ascent plus descent is 4.5, cut to 4, which puts the raised baseline at 3
         // + 4 = 7.
         s.styles[kSuperscript] = 50;
         s.relative_super_sub = 1;
       }, 0, 0, 10, 3, 7},
      {"a subscript in pixels", [](StyleInfo& s) { s.styles[kSubscript] = 2; }, 0, 0, 10, 3, 1},
  };
  for (const Case& c : cases) {
    // Drops the style added by the previous case, so the new one is again at index 1.
    SetMemorySize(doc->styles.get(), 1);
    const uint16_t second = AddStyle(c.second);
    Par()->fixed_height = c.fixed_height;
    Par()->min_height = c.min_height;
    SetText("aaabbb");
    SetRuns({{0, 0}, {3, second}});
    const std::vector<LineStart> lines = Lines(100);
    // The text is 36 wide and fits one line, so the two records are its two pieces, one for each
    // style run.
    ASSERT_EQ(lines.size(), 2u) << c.name << "\n" << Table(lines);
    EXPECT_EQ(lines[0].bounds.bottom, c.bottom) << c.name << "\n" << Table(lines);
    EXPECT_EQ(lines[1].bounds.bottom, c.bottom) << c.name;
    EXPECT_EQ(lines[0].baseline, c.baseline0) << c.name << "\n" << Table(lines);
    EXPECT_EQ(lines[1].baseline, c.baseline1) << c.name;
  }
}

TEST_F(LineBuilding, HiddenTextTakesNoWidthAndNoHeight) {
  doc->attributes |= kAttrHideHidden;
  const uint16_t hidden = AddStyle([](StyleInfo& s) {
    s.styles[kHidden] = 1;
    s.ascent = 40;
  });
  SetText("aaHHHbb");
  SetRuns({{0, 0}, {2, hidden}, {5, 0}});
  const std::vector<LineStart> lines = Lines(100);
  EXPECT_EQ(Rows(lines), (RowList{"0:0-12 START PAR_START", "2:12-12 HIDDEN", "5:12-24 END"})) << Table(lines);
  EXPECT_EQ(lines[0].bounds.bottom, 10);
}

// The justify proc of these tests records each segment it is given.
struct Segment {
  int32_t first_offset;
  int16_t count;
  Rectangle rect;
};
// Global because the justify proc is a plain function with no place for test data; it has to be
// cleared before each layout.
std::vector<Segment> segments;
void RecordingJustifyProc(StylerDocument*, LineInfo*, LineStart* first, int16_t count, Rectangle* segment, ParInfo*) {
  segments.push_back({first->offset, count, *segment});
}

// Rectangles are top, left, bottom, right. Beside the exclusion from 30 to 42, the left segment
// holds "aaaa " in exactly 30, and the other 9 characters run from 42 to 96. In the last case only
// 10 is free on the left, under the 16 needed, so the line starts at the exclusion's bottom, 40.
TEST_F(LineBuilding, ExclusionsSplitOrPushLines) {
  struct Case {
    const char* name;
    Rectangle exclusion;
    RowList rows;
    std::vector<std::pair<int32_t, Rectangle>> segments;  // first piece's offset and the rectangle
  };
  const Case cases[] = {
      {"a rectangle mid-line makes two segments", {0, 30, 100, 42},
       {"0:0-30 START PAR_START", "5:42-96 END"},
       {{0, {0, 0, 10, 30}}, {5, {0, 42, 10, 100}}}},
      {"one covering the width pushes the line below it", {0, 0, 25, 100},
       {"0:0-84 START PAR_START END"},
       {{0, {25, 0, 35, 100}}}},
      {"less than 16 left beside it skips to its bottom", {0, 10, 40, 100},
       {"0:0-84 START PAR_START END"},
       {{0, {40, 0, 50, 100}}}},
  };
  // The recording proc moves nothing, so the rows show the pieces where the line proc itself put
  // them.
  doc->hooks.slot[kJustifyProc] = ProcSlotOf(&RecordingJustifyProc);
  for (const Case& c : cases) {
    sxSetShapeRect(doc->exclude_area.get(), &c.exclusion);
    SetText("aaaa bbbb cccc");
    segments.clear();
    const std::vector<LineStart> lines = Lines(100);
    EXPECT_EQ(Rows(lines), c.rows) << c.name << "\n" << Table(lines);
    // Stops here on a mismatch, since the loop below indexes both lists together.
    ASSERT_EQ(segments.size(), c.segments.size()) << c.name;
    for (size_t i = 0; i < segments.size(); i++) {
      EXPECT_EQ(segments[i].first_offset, c.segments[i].first) << c.name;
      const Rectangle& want = c.segments[i].second;
      const Rectangle& got = segments[i].rect;
      EXPECT_TRUE(got.top == want.top && got.left == want.left && got.bottom == want.bottom && got.right == want.right)
          << c.name << " segment " << i << ": " << got.top << "," << got.left << "," << got.bottom << "," << got.right;
    }
    EXPECT_EQ(Block()->block_flags & 0x2000, 0x2000) << c.name;
  }
}

TEST_F(LineBuilding, ListsGrowAndEndWithTheTerminator) {
  std::string text;
  for (int i = 0; i < 40; i++) text += "word ";
  SetText(text);
  const std::vector<LineStart> lines = Lines(30);  // one word a line: 40 lines, more than the list held
  ASSERT_EQ(lines.size(), 40u) << Table(lines);
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(lines[i].offset, i * 5);
    EXPECT_EQ(lines[i].bounds.top, int32_t(i) * 10);
  }
  // Fetched after Lines() has returned, since the list grows while lines are built; the
  // UnuseMemory at the end pairs with this call.
  const LineStart* records = static_cast<const LineStart*>(UseMemory(Block()->lines.get()));
  // Index 40 is the record after the 40 lines, and its offset is the text's length, 200.
  EXPECT_EQ(records[40].line_flags, kLineTerminator);
  EXPECT_EQ(records[40].offset, text.size());
  // Spare records past the terminator are marked as terminators too, up to the allocated size.
  for (int32_t i = 41, n = GetMemorySize(Block()->lines.get()); i < n; i++)
    EXPECT_EQ(records[i].line_flags, kLineTerminator) << i;
  UnuseMemory(Block()->lines.get());
}

}  // namespace
