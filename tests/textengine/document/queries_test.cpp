// Text queries on documents in the built-in bitmap font (6 pixels a character, lines 10 high, 50
// characters a line in the 300-pixel container): points to offsets and back, character rectangles,
// types and bytes (a malformed double-byte run read into a buffer that ends at a guard page), finding a
// type across blocks, selection lists from outside, and highlight regions.
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "../editing/edit_support.h"
#include "textengine/document/queries.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/shapes.h"

namespace textengine {
bool operator==(const SelectPair& a, const SelectPair& b) { return a.begin == b.begin && a.end == b.end; }
}  // namespace textengine

namespace {
// Character-type procs of broken scripts: every byte starts a character, or every byte lies inside one.
int32_t EveryByteFirst(textengine::StylerDocument*, textengine::StyleWalk*, uint8_t*, int32_t, int32_t, int32_t,
                       int32_t, int32_t) {
  return int32_t(textengine::kTypeFirstByte);
}
int32_t EveryByteMiddle(textengine::StylerDocument*, textengine::StyleWalk*, uint8_t*, int32_t, int32_t, int32_t,
                        int32_t, int32_t) {
  return int32_t(textengine::kTypeMiddleByte);
}
}  // namespace

namespace {

using namespace textengine;

class Queries : public enginetest::EditTest {
 protected:
  std::vector<SelectPair> Pairs(MemoryRef list) {
    std::vector<SelectPair> out;
    for (int32_t i = 0; list && i < GetMemorySize(list); i++) {
      SelectPair p;
      GetMemoryRecord(list, i, &p);
      out.push_back(p);
    }
    return out;
  }
  MemoryRef ListOf(const std::vector<SelectPair>& pairs) {
    MemoryRef list = MemoryAlloc(g, sizeof(SelectPair), int32_t(pairs.size()), 0);
    for (size_t i = 0; i < pairs.size(); i++)
      *static_cast<SelectPair*>(UseMemoryRecordAt(list, int32_t(i), 0, 0)) = pairs[i];
    return list;
  }
  std::vector<int32_t> PointOffsets() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < GetMemorySize(doc->select_list.get()); i++) {
      SelectPoint p;
      GetMemoryRecord(doc->select_list.get(), i, &p);
      out.push_back(p.offset);
    }
    return out;
  }
};

TEST_F(Queries, PointsAboveAndBelowTheDocumentAndOutsideTheContainers) {
  Put("hello world\rsecond line");
  struct Case {
    LongPoint point;
    int32_t offset;
  };
  const Case cases[] = {
      {{-50, 500}, 0},    // above, outside every container
      {{2000, 500}, 23},  // below
      {{-5, 20}, 0},      // above the text inside the container: the first line
      {{5, 20}, 3},       // line 1 between characters 3 and 4, nearer 3
      {{5, 21}, 4},       // exactly between 3 and 4: the later boundary
      {{15, 299}, 23},    // right of line 2's end
      {{15, 0}, 12},      // line 2's start
      {{5, 299}, 11},     // right of line 1: before its break
      {{500, 30}, 23},    // below the text inside the container: the last line's end
  };
  for (const Case& c : cases) {
    LongPoint p = c.point;
    int32_t range[2] = {-1, -1};
    StyleInfo style;
    EXPECT_EQ(sxPtToStyleInfo(ref, &p, 0, &style, range), c.offset) << c.point.v << "," << c.point.h;
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 23) << "the run's end is cut to the text";
    EXPECT_EQ(std::memcmp(&style, Style(0), sizeof style), 0);
  }
  LongPoint p{5, 21};
  EXPECT_EQ(sxPtToChar(ref, &p, nullptr), 4);
  doc->logical_scroll = LongPoint{10, 0};
  p = LongPoint{5, 21};
  EXPECT_EQ(sxPtToChar(ref, &p, nullptr), 16) << "the scroll is added: line 2";
}

TEST_F(Queries, CharacterRectanglesAndTheirMiddlesRoundTripOverALaidOutText) {
  std::mt19937 random(62);
  std::string text;
  while (text.size() < 2000) {
    const int word = 1 + int(random() % 9);
    text.append(size_t(word), char('a' + random() % 26));
    text += random() % 11 == 0 ? '\r' : ' ';
  }
  text.resize(2000);
  text.back() = 'z';
  Put(text);
  ASSERT_EQ(doc->text_size, 2000);
  for (int32_t offset = 0; offset <= 2000; offset++) {
    Rectangle r;
    sxCharacterRect(ref, offset, 0, 0, &r);
    ASSERT_LT(r.top, r.bottom) << offset;
    // The middle pixel of the rectangle (its left edge when it has no width).
    LongPoint middle{r.top + (r.bottom - r.top) / 2, r.left + (r.right - r.left - 1) / 2};
    ASSERT_EQ(sxPtToChar(ref, &middle, nullptr), offset) << "rectangle " << r.top << "," << r.left << "," << r.bottom
                                                         << "," << r.right;
  }
}

TEST_F(Queries, CharacterRectanglesWithScrollAndScale) {
  Put("abc\rdef");
  Rectangle r;
  EXPECT_EQ(sxCharacterRect(ref, 1, 0, 0, &r), 3) << "the baseline lies 3 above the line's bottom";
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 10);
  sxCharacterRect(ref, 7, 0, 0, &r);  // the text end: no width, at the caret
  EXPECT_EQ(r.left, 18);
  EXPECT_EQ(r.right, 18);
  EXPECT_EQ(r.top, 10);
  sxCharacterRect(ref, 99, 0, 0, &r);  // clamped to the end
  EXPECT_EQ(r.left, 18);
  doc->logical_scroll = LongPoint{5, 2};
  sxCharacterRect(ref, 5, 1, 0, &r);
  EXPECT_EQ(r.top, 5);
  EXPECT_EQ(r.left, 4);
  doc->view_scale.scale = 0x00020001;  // twice
  sxCharacterRect(ref, 5, 1, 1, &r);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.right, 20);
}

TEST_F(Queries, MaxTextBoundsCoverEveryLaidOutLine) {
  Rectangle r;
  sxMaxTextBounds(ref, &r, 0);  // empty: the first block's bounds
  Textblock first;
  GetMemoryRecord(doc->textblocks.get(), 0, &first);
  EXPECT_EQ(std::memcmp(&r, &first.bounds, sizeof r), 0);
  Put(std::string(120, 'x') + "\rshort");
  sxMaxTextBounds(ref, &r, 1);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 300);
}

TEST_F(Queries, CharacterBytesOfDoubleByteText) {
  UseFamily(0, macshim::kJapaneseFontNumber, 12);
  Put("a\x82\xA0" "b");
  struct Case {
    int32_t offset;
    std::string bytes;
  };
  const Case cases[] = {{0, "a"}, {1, "\x82\xA0"}, {2, "\x82\xA0"}, {3, "b"}, {4, ""}, {-5, "a"}};
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    const int16_t n = sxCharByte(ref, c.offset, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), c.bytes) << c.offset;
  }
  EXPECT_EQ(sxCharByte(ref, 2, nullptr), 2);
  EXPECT_TRUE(sxCharType(ref, 1, int32_t(kTypeFirstByte)) & kTypeFirstByte);
  EXPECT_TRUE(sxCharType(ref, 2, int32_t(kTypeLastByte)) & kTypeLastByte);
  EXPECT_EQ(sxCharType(ref, 4, -1), 0) << "no character at the end";
}

TEST_F(Queries, AMalformedDoubleByteRunNeverWritesPastTwoBytes) {
  UseFamily(0, macshim::kJapaneseFontNumber, 12);
  Put("\x82\x82\x82\x82\x82");
  const long page = sysconf(_SC_PAGESIZE);
  uint8_t* pages = static_cast<uint8_t*>(mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, size_t(page), PROT_NONE), 0);
  uint8_t* buffer = pages + page - 2;  // two bytes, then the guard page
  const ProcSlot standard = Style(0)->procs.slot[kStyleCharTypeProc];
  for (ProcSlot proc : {standard, ProcSlotOf(&EveryByteFirst), ProcSlotOf(&EveryByteMiddle)}) {
    Style(0)->procs.slot[kStyleCharTypeProc] = proc;
    for (int32_t offset = 0; offset <= 5; offset++) {
      const int16_t n = sxCharByte(ref, offset, buffer);
      EXPECT_LE(n, 2) << offset;
      EXPECT_EQ(n > 0, offset < 5) << offset;
    }
  }
  Style(0)->procs.slot[kStyleCharTypeProc] = standard;
  // A style of 4-byte characters copies one character of 4 bytes, never more.
  const uint16_t wide = AddStyle([](StyleInfo& s) { s.char_bytes = 3; });
  UseFamily(0, macshim::kBitmapFontNumber, 9);
  Put("abcdefgh", 0);
  SetTable(doc->style_runs.get(), {{0, wide}, {15, wide}});
  uint8_t out[8] = {};
  EXPECT_EQ(sxCharByte(ref, 6, out), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "efgh");
  munmap(pages, size_t(2 * page));
}

TEST_F(Queries, FindCharTypeCrossesBlocksAndStopsAtTheEnd) {
  SetText(std::vector<std::string>{"ab cd", "ef\tgh"});
  int32_t offset = 0;
  uint8_t found = 0;
  EXPECT_EQ(sxFindCharType(ref, int32_t(kTypeTab), &offset, &found) & int32_t(kTypeTab), int32_t(kTypeTab));
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(found, '\t');
  offset = 3;
  EXPECT_NE(sxFindCharType(ref, int32_t(kTypeBlank), &offset, nullptr), 0);
  EXPECT_EQ(offset, 7) << "the tab is a blank too; the space at 2 lies before the start";
  offset = 8;
  found = 'x';
  EXPECT_EQ(sxFindCharType(ref, int32_t(kTypeTab), &offset, &found), 0);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(found, 'x');
  offset = -7;
  EXPECT_EQ(sxFindCharType(ref, int32_t(kTypeParBreak), &offset, nullptr), 0);
  EXPECT_EQ(offset, 10);
}

TEST_F(Queries, ASelectionListFromOutsideIsOrderedClampedSortedAndMerged) {
  Put(std::string(100, 'x'));
  MemoryRef list = ListOf({{10, 5}, {3, 7}, {50, 2000}, {-5, 1}, {60, 60}, {1, 2}});
  sxSetSelectionList(ref, list, 0, 1);
  EXPECT_EQ(doc->num_selections, 3);
  EXPECT_EQ(PointOffsets(), (std::vector<int32_t>{0, 2, 3, 10, 50, 100, 100, 100}));
  MemoryRef back = sxGetSelectionList(ref, 0);
  EXPECT_EQ(Pairs(back), (std::vector<SelectPair>{{0, 2}, {3, 10}, {50, 100}}));
  DisposeMemory(back);
  DisposeMemory(list);

  list = ListOf({{0, 2}});
  sxSetSelectionList(ref, list, 5, 0);
  EXPECT_EQ(PointOffsets(), (std::vector<int32_t>{5, 7, 3, 10})) << "the two points after the range are kept";
  DisposeMemory(list);

  // An empty list: no ranges, the first point stays.
  list = ListOf({});
  sxSetSelectionList(ref, list, 0, 0);
  EXPECT_EQ(doc->num_selections, 0);
  EXPECT_EQ(PointOffsets()[0], 5);
  EXPECT_EQ(sxGetSelectionList(ref, 0), nullptr);
  DisposeMemory(list);

  // What is no live list of pairs changes nothing.
  list = ListOf({{1, 3}});
  sxSetSelectionList(ref, list, 0, 0);
  MemoryRef longs = MemoryAlloc(g, 4, 2, 0);
  sxSetSelectionList(ref, longs, 0, 0);
  DisposeMemory(list);
  sxSetSelectionList(ref, list, 0, 0);  // disposed
  EXPECT_EQ(doc->num_selections, 1);
  EXPECT_EQ(PointOffsets()[1], 3);
  DisposeMemory(longs);
}

TEST_F(Queries, HighlightRegions) {
  Put("hello world\rsecond line");
  Shape shape = sxRectToShape(g, nullptr);
  Select(4, 4);
  EXPECT_EQ(sxGetHiliteRgn(ref, nullptr, nullptr, shape), 0) << "an insertion point";
  EXPECT_TRUE(sxEmptyShape(shape));

  const int32_t range[2] = {15, 2};
  ASSERT_EQ(sxGetHiliteRgn(ref, range, nullptr, shape), 1);
  Rectangle bounds;
  sxShapeBounds(shape, &bounds);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.bottom, 20);
  struct Probe {
    LongPoint point;
    bool inside;
  };
  const Probe probes[] = {{{5, 13}, true}, {{5, 11}, false}, {{15, 17}, true}, {{15, 19}, false}, {{5, 60}, true}};
  for (const Probe& p : probes)
    EXPECT_EQ(sxPtInShape(shape, &p.point, nullptr, nullptr, nullptr) != 0, p.inside) << p.point.v << "," << p.point.h;

  // The selection's own region, through the document's highlight shape, without the scroll.
  Select(12, 14);
  doc->logical_scroll = LongPoint{3, 0};
  ASSERT_EQ(sxGetHiliteRgn(ref, nullptr, nullptr, shape), 1);
  sxShapeBounds(shape, &bounds);
  EXPECT_EQ(bounds.top, 7);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.right, 12);

  MemoryRef list = ListOf({{20, 22}, {0, 1}});
  doc->logical_scroll = LongPoint{0, 0};
  ASSERT_EQ(sxGetHiliteRgn(ref, nullptr, list, shape), 1);
  EXPECT_EQ(sxNumRectsInShape(shape), 2);
  DisposeMemory(list);
  EXPECT_EQ(sxGetHiliteRgn(ref, range, nullptr, nullptr), 0) << "no shape to fill";
  DisposeMemory(shape);
}

}  // namespace
