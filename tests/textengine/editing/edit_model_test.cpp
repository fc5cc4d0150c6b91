// Seeded random edits (data inserts, deletes, typed keys with arrows and backspace, styles spliced in)
// checked after every step against a byte string: the text, the blocks covering it, the runs and their
// use counts, the selection, the cached character positions against a fresh measure and the
// incrementally re-wrapped lines against lines built afresh.
#include <random>
#include <string>

#include "edit_support.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/layout/char_locs.h"

namespace {

using namespace textengine;

class EditModel : public enginetest::EditTest {
 protected:
  static std::string Recent(const std::vector<std::string>& history) {
    std::string out = "recent steps:";
    for (size_t i = history.size() > 6 ? history.size() - 6 : 0; i < history.size(); i++) out += " [" + history[i] + "]";
    return out;
  }
  // The cached positions of every cached block equal a fresh measure.
  void ExpectCachedPositionsFresh(int step) {
    for (int e = 0; e < 2; e++) {
      const CharLocCache entry = doc->char_loc_cache[e];
      if (entry.begin < 0) continue;
      int16_t index = 0;
      Textblock* block = sxLocateTextblock(doc, entry.begin, &index, 0, 0);
      const bool same_block = block->begin == entry.begin && block->end == entry.end;
      const int32_t length = block->end - block->begin;
      UnuseMemory(doc->textblocks.get());
      ASSERT_TRUE(same_block) << "step " << step << ": a cache entry " << entry.begin << ".." << entry.end
                              << " names no block";
      std::vector<int32_t> cached(size_t(length + 1));
      // A split keeps the first block's entry with records to spare past its end.
      ASSERT_GE(GetMemorySize(entry.positions.get()), length + 1) << "step " << step;
      std::memcpy(cached.data(), UseMemory(entry.positions.get()), cached.size() * 4);
      UnuseMemory(entry.positions.get());
      EmptyCharLocCache(doc->char_loc_cache[e]);
      block = sxLocateTextblock(doc, entry.begin, &index, 0, 0);
      MemoryRef locs = nullptr, types = nullptr;
      const int32_t* fresh = sxBlockCharLocs(doc, block, &locs, &types);
      const std::vector<int32_t> measured(fresh, fresh + length + 1);
      UnuseMemory(types);
      UnuseMemory(locs);
      UnuseMemory(doc->textblocks.get());
      ASSERT_EQ(cached, measured) << "step " << step << " block at " << entry.begin;
    }
  }
  // Every block laid out as edits left it equals the block built again from nothing.
  void ExpectLayoutFresh(int step) {
    MemoryRef blocks = doc->textblocks.get();
    const int32_t n = GetMemorySize(blocks);
    std::vector<std::vector<LineStart>> incremental(static_cast<size_t>(n)), fresh(static_cast<size_t>(n));
    for (int pass = 0; pass < 2; pass++) {
      if (pass == 1) {
        Textblock* b = static_cast<Textblock*>(UseMemory(blocks));
        for (int32_t i = 0; i < n; i++) b[i].block_flags = uint16_t((b[i].block_flags & ~TB_LAID_OUT) | kNewBlockFlags);
        UnuseMemory(blocks);
      }
      for (int32_t i = 0; i < n; i++) {
        Textblock* b = static_cast<Textblock*>(UseMemoryRecordAt(blocks, i, 0, 1));
        sxLayOutTextblock(doc, b, nullptr, 1);
        const LineStart* rec = static_cast<const LineStart*>(UseMemory(b->lines.get()));
        std::vector<LineStart>& out = pass == 0 ? incremental[size_t(i)] : fresh[size_t(i)];
        for (int32_t k = 0; k < GetMemorySize(b->lines.get()); k++) {
          LineStart copy = rec[k];
          copy.line_flags &= uint16_t(~LINE_VALID);
          out.push_back(copy);
          if (rec[k].line_flags == kLineTerminator) break;
        }
        UnuseMemory(b->lines.get());
        UnuseMemory(blocks);
      }
    }
    for (int32_t i = 0; i < n; i++) {
      ASSERT_EQ(incremental[size_t(i)].size(), fresh[size_t(i)].size()) << "step " << step << " block " << i << "\n"
                                                                        << Table(incremental[size_t(i)]) << "against\n"
                                                                        << Table(fresh[size_t(i)]);
      for (size_t k = 0; k < fresh[size_t(i)].size(); k++)
        ASSERT_EQ(std::memcmp(&incremental[size_t(i)][k], &fresh[size_t(i)][k], sizeof(LineStart)), 0)
            << "step " << step << " block " << i << " record " << k << "\n"
            << Table(incremental[size_t(i)]) << "against\n"
            << Table(fresh[size_t(i)]);
    }
  }
};

// Seed 62 leaves two invalid stretches in one block (a typed key, then a forward delete further on, in one
// call); seed 53 types a paragraph break before lines that were met again without their paragraph start.
class EditModelSeeds : public EditModel, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(EditModelSeeds, RandomEditsKeepEverythingInStep) {
  globals->max_block_size = 64;  // many small blocks, split and merged often
  const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  const uint16_t italic = AddStyle([](StyleInfo& s) { s.styles[kItalic] = 1; });
  Style(bold)->use_count = Style(italic)->use_count = 0;
  doc->attributes2 |= kAttr2NoTidyUp;  // the records picked by index stay when unused
  const uint16_t styles[3] = {0, bold, italic};
  std::mt19937 rng(GetParam());
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const char kAlphabet[] = "abcdefgh ij\r  kl";
  auto random_text = [&](int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += kAlphabet[pick(int(sizeof kAlphabet) - 1)];
    return s;
  };
  std::string model;
  std::vector<std::string> history;
  size_t max_size = 0, max_blocks = 0;
  int32_t caret = 0;  // the model's insertion point
  for (int step = 0; step < 10000; step++) {
    const int32_t size = int32_t(model.size());
    const int op = pick(100);
    std::string what;
    if (op < 30) {  // data at an offset
      const int32_t at = pick(size + 1);
      const std::string text = random_text(pick(12) == 0 ? 40 + pick(200) : 1 + pick(8));
      Put(text, at);
      model.insert(size_t(at), text);
      if (caret >= at) caret += int32_t(text.size());
      what = "data at " + std::to_string(at);
    } else if (op < 50 && size > 0) {  // a deletion, its ends in any order
      int32_t a = pick(size + 1), b = pick(std::min(size, a + 30) + 1);
      Delete(a, b);
      const int32_t lo = std::min(a, b), hi = std::max(a, b);
      model.erase(size_t(lo), size_t(hi - lo));
      if (lo != hi) caret = lo;  // an empty range deletes nothing and leaves the selection
      what = "delete " + std::to_string(a) + ".." + std::to_string(b);
    } else if (op < 80) {  // typed keys at the caret
      std::string keys;
      for (int k = 0, n = 1 + pick(4); k < n; k++) {
        const int kind = pick(10);
        if (kind < 6) {
          const char c = kAlphabet[pick(int(sizeof kAlphabet) - 1)];
          keys += c;
          model.insert(size_t(caret), 1, c);
          caret++;
        } else if (kind == 6) {
          keys += '\x08';
          if (caret > 0) model.erase(size_t(--caret), 1);
        } else if (kind == 7) {
          keys += '\x7F';
          if (caret < int32_t(model.size())) model.erase(size_t(caret), 1);
        } else if (kind == 8) {
          keys += '\x1C';
          caret = std::max(caret - 1, 0);
        } else {
          keys += '\x1D';
          caret = std::min(caret + 1, int32_t(model.size()));
        }
      }
      Select(Caret(), Caret());
      Type(keys);
      what = "keys " + ::testing::PrintToString(keys) + " at " + std::to_string(Caret());
    } else if (op < 90) {  // a style spliced over a range
      const int32_t a = pick(size + 1), b = std::min(size, a + pick(20));
      EnsureRoom(doc->style_runs.get(), kStyleRunRoomNeeded);
      sxChangeStyleRuns(doc, a, b, styles[pick(3)]);
      sxInvalSelect(doc, a, b);  // as a style call finishes its change
      what = "style " + std::to_string(a) + ".." + std::to_string(b);
    } else {  // a new insertion point
      caret = pick(size + 1);
      Select(caret, caret);
      doc->insert_style = int16_t(styles[pick(3)]);
      what = "caret";
    }
    ASSERT_NO_FATAL_FAILURE(ExpectConsistent(model, "step " + std::to_string(step) + ": " + what));
    ASSERT_EQ(Caret(), caret) << "step " << step << ": " << what;
    history.push_back(what);
    max_size = std::max(max_size, model.size());
    max_blocks = std::max(max_blocks, Blocks(ref).size());
    {
      ASSERT_NO_FATAL_FAILURE(ExpectCachedPositionsFresh(step)) << Recent(history);
      ASSERT_NO_FATAL_FAILURE(ExpectLayoutFresh(step)) << Recent(history);
    }
  }
  EXPECT_GT(max_blocks, 10u);  // the edits went over many blocks, split and merged
  EXPECT_GT(max_size, 500u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditModelSeeds, ::testing::Values(61u, 62u, 53u));

}  // namespace
