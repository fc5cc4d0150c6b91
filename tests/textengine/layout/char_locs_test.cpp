// The character-location cache: measuring a block in chunks, the two entries, and keeping an entry in
// step with insertions and deletions, checked against a fresh measure.
#include <random>
#include <string>
#include <vector>

#include "line_support.h"
#include "textengine/drawing/measuring.h"

namespace {

using namespace textengine;

class CharLocs : public enginetest::LineTest {
 protected:
  std::vector<int32_t> Positions(int block = 0, std::vector<int16_t>* types = nullptr) {
    MemoryRef locs = nullptr, types_ref = nullptr;
    const int32_t* p = sxBlockCharLocs(doc, Block(block), &locs, &types_ref);
    std::vector<int32_t> out(p, p + GetMemorySize(locs));
    if (types) {
      const int16_t* t = static_cast<const int16_t*>(UseMemory(types_ref));
      types->assign(t, t + GetMemorySize(locs) - 1);
      UnuseMemory(types_ref);
    }
    UnuseMemory(types_ref);
    UnuseMemory(locs);
    return out;
  }
  // Inserts bytes into block 0's text at offset, as an insertion does, and tells the cache.
  void Insert(int32_t offset, const std::string& bytes) {
    Textblock* b = Block();
    std::memcpy(InsertMemory(b->text.get(), offset, int32_t(bytes.size())), bytes.data(), bytes.size());
    UnuseMemory(b->text.get());
    b->end += int32_t(bytes.size());
    doc->text_size += int32_t(bytes.size());
    SetRuns(runs_);
    sxInsertCharLocs(doc, b, int16_t(offset), int16_t(bytes.size()));
  }
  void Delete(int32_t offset, int32_t count) {
    Textblock* b = Block();
    DeleteMemory(b->text.get(), offset, count);
    b->end -= count;
    doc->text_size -= count;
    SetRuns(runs_);
    sxDeleteCharLocs(doc, b, int16_t(offset), int16_t(count));
  }
};

TEST_F(CharLocs, EmptyBlocksHiddenTextAndDeletions) {
  SetText("");
  EXPECT_EQ(Positions(), (std::vector<int32_t>{0}));

  doc->attributes |= kAttrHideHidden;
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  SetText("a\tHH b");
  SetRuns({{0, 0}, {2, hidden}, {4, 0}});
  std::vector<int16_t> types;
  EXPECT_EQ(Positions(0, &types), (std::vector<int32_t>{0, 6, 12, 12, 12, 18, 24}));
  EXPECT_EQ(types, (std::vector<int16_t>{0, 0x440, 0, 0, 1, 0}));

  // Deleting shifts the later positions back by exactly the width deleted (proportional widths).
  UseFamily(0, systemFont, 12);
  SetRuns({{0, 0}});
  SetText("Wil lmx");
  const std::vector<int32_t> before = Positions();
  Delete(1, 2);
  const std::vector<int32_t> after = Positions();
  const int32_t deleted = before[3] - before[1];
  ASSERT_EQ(after.size(), before.size() - 2);
  EXPECT_EQ(after[0], 0);
  EXPECT_EQ(after[1], before[1]);
  for (size_t i = 2; i < after.size(); i++) EXPECT_EQ(after[i], before[i + 2] - deleted) << i;
}

// A measure proc that notes the length of each call and measures as the standard one does.
std::vector<int32_t> chunks;
void NotingMeasureProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t slop,
                       int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset, int16_t scaled_mode,
                       int16_t chunk_number) {
  chunks.push_back(chunk_number == -1 ? -length : length);
  sxStandardMeasureProc(doc, walk, text, length, slop, positions, types, draw_order, doc_offset, scaled_mode,
                        chunk_number);
}

TEST_F(CharLocs, RunsAreMeasuredInChunksThatKeepPositionsIn16Bits) {
  UseFamily(0, systemFont, 12);
  Style()->procs.slot[kStyleMeasureProc] = ProcSlotOf(&NotingMeasureProc);
  struct Case {
    int32_t points;
    int32_t char_extra;
    std::vector<int32_t> chunks;  // the last one negative
  };
  const Case cases[] = {
      {8, 0, {4062, 4062, -1876}},
      {2, 0, {3250, 3250, 3250, -250}},
      {12, 0, {2708, 2708, 2708, -1876}},
  };
  const std::string text(10000, 'm');
  for (const Case& c : cases) {
    Style()->point_size = c.points << 16;
    SetText(text);
    chunks.clear();
    sxInvalCharLocs(doc);
    Positions();
    EXPECT_EQ(chunks, c.chunks) << c.points;
  }
  // Wide characters with a large character extra: fewer per chunk, and the positions still add up.
  Style()->point_size = 12 << 16;
  Style()->char_extra = 40 << 16;
  chunks.clear();
  sxInvalCharLocs(doc);
  const std::vector<int32_t> pos = Positions();
  ASSERT_GT(chunks.size(), 4u);
  EXPECT_LT(chunks[0], 2708);
  for (size_t i = 1; i < pos.size(); i++) ASSERT_EQ(pos[i] - pos[i - 1], pos[1]) << i;
  EXPECT_GT(pos.back(), 65535);
}

TEST_F(CharLocs, TheEntryFartherFromANewBlockIsGivenUp) {
  SetText(std::vector<std::string>{"aaaa", "bbbb", "cccc", "dddd"});
  Positions(0);
  Positions(3);
  EXPECT_EQ(doc->char_loc_cache[0].begin, 0);
  EXPECT_EQ(doc->char_loc_cache[1].begin, 12);
  Positions(1);  // begins at 4: block 3 (8 away) goes, block 0 (4 away) stays
  EXPECT_EQ(doc->char_loc_cache[0].begin, 0);
  EXPECT_EQ(doc->char_loc_cache[1].begin, 4);
  Positions(2);  // begins at 8: both 8 and 4 away... block 0 is farther
  EXPECT_EQ(doc->char_loc_cache[0].begin, 8);
  EXPECT_EQ(doc->char_loc_cache[1].begin, 4);
  EXPECT_EQ(sxGetCharLocs(doc, Block(3), nullptr, nullptr, 1), nullptr);
  sxInvalCharLocs(doc);
  EXPECT_EQ(doc->char_loc_cache[0].begin, -1);
  EXPECT_EQ(doc->char_loc_cache[1].begin, -1);
}

TEST_F(CharLocs, AnInsertionStartingWithATrailByteEmptiesTheEntry) {
  UseFamily(0, macshim::kJapaneseFontNumber, 12);
  SetText("\x82\xA0");
  Positions();
  Insert(2, "\x82\xA0");  // a whole character: measured in place
  EXPECT_EQ(doc->char_loc_cache[0].begin, 0);
  EXPECT_EQ(doc->char_loc_cache[0].end, 4);
  Insert(1, "\xA0");  // the trail byte of the character before it
  EXPECT_EQ(doc->char_loc_cache[0].begin, -1);
}

TEST_F(CharLocs, RandomEditsKeepTheCacheEqualToAFreshMeasure) {
  UseFamily(0, systemFont, 12);
  const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  sxStandardStyleInitProc(doc, Style(bold), Font());
  const std::string alphabet = "aimW .,\t\rxyz";
  std::mt19937 random(58);
  auto text_of = [&](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += alphabet[random() % alphabet.size()];
    return s;
  };
  SetText(text_of(200));
  Positions();
  for (int step = 0; step < 5000; step++) {
    const int32_t length = Block()->end - Block()->begin;
    if (length > 0 && (random() % 2 || length > 3000)) {
      const int32_t offset = int32_t(random() % length);
      Delete(offset, int32_t(std::min<uint32_t>(random() % 20 + 1, uint32_t(length - offset))));
    } else {
      Insert(int32_t(random() % (length + 1)), text_of(int(random() % 30 + 1)));
    }
    if (step % 500 != 499) continue;
    std::vector<int16_t> cached_types, fresh_types;
    const std::vector<int32_t> cached = Positions(0, &cached_types);
    sxInvalCharLocs(doc);
    const std::vector<int32_t> fresh = Positions(0, &fresh_types);
    ASSERT_EQ(cached, fresh) << "after step " << step;
    ASSERT_EQ(cached_types, fresh_types) << "after step " << step;
  }
}

TEST_F(CharLocs, PiecesAndLineQueries) {
  Par()->justification = 1;
  SetText("aaaa bbbb cccc");
  const std::vector<LineStart> lines = Lines(60);
  ASSERT_EQ(lines.size(), 2u) << Table(lines);
  LineStart* records = static_cast<LineStart*>(UseMemory(Block()->lines.get()));
  MemoryRef piece = sxBuildCharLocs(doc, Block(), &records[0], 10, 0, 0);
  const int32_t* p = static_cast<const int32_t*>(UseMemory(piece));
  EXPECT_EQ(p[9], 54);
  EXPECT_EQ(p[10], 54);  // the trailing blank of a justified line is dropped
  UnuseAndDispose(piece);
  Par()->justification = 0;
  piece = sxBuildCharLocs(doc, Block(), &records[0], 10, 0, 0);
  EXPECT_EQ(static_cast<const int32_t*>(UseMemory(piece))[10], 60);
  UnuseAndDispose(piece);
  // The last line of the block keeps its blanks, justified or not.
  Par()->justification = 1;
  piece = sxBuildCharLocs(doc, Block(), &records[1], 4, 0, 0);
  EXPECT_EQ(static_cast<const int32_t*>(UseMemory(piece))[4], 24);
  UnuseAndDispose(piece);
  UnuseMemory(Block()->lines.get());

  int16_t index = 1, begin = -1, next = -1;
  EXPECT_EQ(sxLineRecordRange(doc, Block(), &index, &begin, &next), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(begin, 10);
  EXPECT_EQ(next, 14);
  index = 2;  // the terminator: a line of its own
  EXPECT_EQ(sxLineRecordRange(doc, Block(), &index, &begin, &next), 1);
  EXPECT_EQ(begin, 14);
}

TEST_F(CharLocs, TheLinesLargestDescentAndLeading) {
  const uint16_t deep = AddStyle([](StyleInfo& s) {
    s.descent = 6;
    s.leading = 3;
  });
  SetText("aabbcc dd");
  SetRuns({{0, 0}, {2, deep}, {4, 0}});
  Lines(30);  // "aabbc" breaks... one line "aabbcc " and one "dd"
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, 0);
  LineStart* records = static_cast<LineStart*>(UseMemory(Block()->lines.get()));
  int32_t line_two = 0;
  while (!(records[line_two].line_flags & 0x8000)) line_two++;
  line_two++;
  EXPECT_EQ(sxLineMaxDescent(Block(), &records[0], &walk), 9);
  EXPECT_EQ(sxLineMaxDescent(Block(), &records[line_two], &walk), 3);
  EXPECT_EQ(WalkRunStart(&walk), 0);  // the walker stays where it was
  UnuseMemory(Block()->lines.get());
  sxEndStyleWalk(doc, &walk);
}

}  // namespace
