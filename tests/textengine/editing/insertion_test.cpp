// Insertion and deletion through sxInsert and sxDelete: the change counter, big data insertions and
// block splitting, refused keys, paragraphs and styles at the insertion point, ranges over blocks,
// offsets kept in step, and failures that leave the document as it was.
#include <functional>
#include <string>

#include "edit_support.h"
#include "macshim/quickdraw/DrawTrace.h"
#include "textengine/document/text_blocks.h"

namespace {

using namespace textengine;

class Insertion : public enginetest::EditTest {};

TEST_F(Insertion, ZeroLengthChangesNothingNotEvenTheCounter) {
  Put("hello");
  const int32_t counter = doc->change_ctr;
  EXPECT_EQ(sxInsert(ref, "x", 0, -1, kInsertData, 0, 1), 0);
  EXPECT_EQ(sxInsert(ref, "x", 0, -1, kInsertKeysNow, 0, 1), 0);
  EXPECT_EQ(doc->change_ctr, counter);
  ExpectConsistent("hello");
  // A deletion whose pair lies past the text is clamped to an empty one: the caret stays where it was.
  Select(2, 2);
  const SelectPair beyond{20000, 28000};
  sxDelete(ref, &beyond, 0);
  EXPECT_EQ(doc->change_ctr, counter);
  const SelectPoint* points = static_cast<const SelectPoint*>(UseMemory(doc->select_list.get()));
  EXPECT_EQ(points[0].offset, 2);
  UnuseMemory(doc->select_list.get());
  ExpectConsistent("hello");
}

TEST_F(Insertion, EachCallRaisesTheCounterOnceAlsoWhenItReplacesASelection) {
  Put("hello world");
  struct Case {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"data over a range", [&] { Select(0, 5); Put("HELLO"); }},
      {"keys over a range", [&] { Select(6, 11); Type("there"); }},
      {"keys with an arrow between runs", [&] { Type("ab\x1C" "cd"); }},
      {"delete", [&] { Delete(0, 2); }},
      {"backspace", [&] { Select(3, 3); Type("\x08"); }},
  };
  for (const Case& c : cases) {
    const int32_t before = doc->change_ctr;
    c.call();
    EXPECT_EQ(doc->change_ctr, before + 1) << c.what;
  }
  const int32_t before = doc->change_ctr;
  sxDelete(ref, nullptr, 0);  // an insertion point: nothing deleted, nothing counted
  EXPECT_EQ(doc->change_ctr, before);
}

TEST_F(Insertion, TenThousandDataBytesMakeSeveralBlocksAndRedrawEverything) {
  std::string data;
  for (int i = 0; i < 10000; i++) data += i % 60 == 59 ? '\r' : char('a' + i % 26);
  macshim::BeginDrawTrace();
  EXPECT_EQ(Put(data, 0, kDrawDefault), 1);
  const std::vector<std::string> trace = macshim::EndDrawTrace();
  ExpectConsistent(data);
  const std::vector<std::pair<int32_t, int32_t>> blocks = Blocks(ref);
  EXPECT_GE(blocks.size(), 3u);
  for (auto& b : blocks) EXPECT_LE(b.second - b.first, 4096 + 512);  // split near the block size
  // The first line is drawn again: the redraw starts at the text's start.
  bool first_line = false;
  for (const std::string& t : trace) first_line |= t.rfind("text ", 0) == 0 && t.find(data.substr(0, 20)) != std::string::npos;
  EXPECT_TRUE(first_line);
}

TEST_F(Insertion, ReadOnlyDeactivatedAndTypingRefusedDocumentsRefuseKeys) {
  Put("abc");
  struct Case {
    int32_t attributes, attributes2;
  } cases[] = {{kAttrReadOnly, 0}, {0x10000, 0}, {0x20000, 0}, {0, kAttr2NoTyping}};
  for (const Case& c : cases) {
    doc->attributes |= c.attributes;
    doc->attributes2 |= c.attributes2;
    const int32_t counter = doc->change_ctr;
    EXPECT_EQ(Type("x", kDrawDefault), 0);
    EXPECT_EQ(sxInsert(ref, "x", 1, -1, kInsertKeysBuffered, 0, kDrawDefault), 0);
    EXPECT_EQ(doc->change_ctr, counter);
    doc->attributes &= ~c.attributes;
    doc->attributes2 &= ~c.attributes2;
  }
  EXPECT_EQ(Put("d", 3), 0);  // data still goes in
  ExpectConsistent("abcd");
}

TEST_F(Insertion, TextAtAParagraphStartJoinsThatParagraph) {
  Put("ab\rcd");
  const uint16_t second = AddPar(2);
  SetTable(doc->par_runs.get(), {{0, 0}, {3, second}, {7, second}});
  Put("XY", 3);
  EXPECT_EQ(ParRuns(), (enginetest::Runs{{0, 0}, {3, second}, {9, second}}));
  ExpectConsistent("ab\rXYcd");
  Put("Z", 0);  // at the text's start: the first paragraph
  EXPECT_EQ(ParRuns(), (enginetest::Runs{{0, 0}, {4, second}, {10, second}}));
}

TEST_F(Insertion, TextAtAStyleBoundaryTakesTheInsertionStyle) {
  const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  const uint16_t italic = AddStyle([](StyleInfo& s) { s.styles[kItalic] = 1; });
  doc->attributes2 |= kAttr2NoTidyUp;  // the records set by index stay when unused
  Put("aaaaabbbbb");
  SetTable(doc->style_runs.get(), {{0, 0}, {5, bold}, {12, bold}});
  struct Case {
    uint16_t insert_style;
    enginetest::Runs runs;
  } cases[] = {
      {0, {{0, 0}, {6, bold}, {13, bold}}},               // the style before the offset goes on
      {bold, {{0, 0}, {5, bold}, {13, bold}}},            // the text after's style
      {italic, {{0, 0}, {5, italic}, {6, bold}, {13, bold}}},
  };
  for (const Case& c : cases) {
    SetTable(doc->style_runs.get(), {{0, 0}, {5, bold}, {12, bold}});
    Select(5, 5);
    doc->insert_style = int16_t(c.insert_style);
    Put("X", 5);
    EXPECT_EQ(StyleRuns(), c.runs) << "insertion style " << c.insert_style;
    ExpectConsistent("aaaaaXbbbbb");
    Delete(5, 6);
    ExpectConsistent("aaaaabbbbb");
  }
}

TEST_F(Insertion, TwoRangesOneSpanningTwoBlocksGoExactly) {
  SetText(std::vector<std::string>{"0123456789", "abcdefghij"});
  Select(2, 4);
  Select(8, 13, ADD_SELECTION);
  sxDelete(ref, nullptr, 0);
  ExpectConsistent("014567defghij");
  EXPECT_EQ(doc->num_selections, 0);
  EXPECT_EQ(Caret(), 2);
}

TEST_F(Insertion, AWholeParagraphGoesWithItsRunAndAnEmptiedBlockIsMerged) {
  SetText(std::vector<std::string>{"aa\rbb\r", "cc"});
  const uint16_t b = AddPar(1), c = AddPar(2);
  doc->attributes2 |= kAttr2NoTidyUp;  // the records set by index stay when unused
  SetTable(doc->par_runs.get(), {{0, 0}, {3, b}, {6, c}, {10, c}});
  Delete(3, 6);
  ExpectConsistent("aa\rcc");
  EXPECT_EQ(ParRuns(), (enginetest::Runs{{0, 0}, {3, c}, {7, c}}));
  Delete(3, 5);  // the second block's whole text: the block goes
  ExpectConsistent("aa\r");
  EXPECT_EQ(Blocks(ref).size(), 1u);
}

TEST_F(Insertion, ABlockLeftEmptyOrWithOnlyItsHeadBeforeALaterBlockIsMergedAway) {
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    Texts blocks;
    int32_t begin, end;
    bool typed;  // a backspace at end instead of a deletion
    Texts after;
  } cases[] = {
      {"the first block's tail", {"0123456789", "abcdefghij"}, 4, 10, false, {"0123abcdefghij"}},
      {"a tail and the next block's start", {"0123456789", "abcdefghij", "KLM"}, 6, 13, false,
       {"012345defghij", "KLM"}},
      {"a whole middle block", {"01234", "abcde", "KLM"}, 5, 10, false, {"01234", "KLM"}},
      {"the last block's tail: nothing after to merge into", {"0123456789", "abcdefghij"}, 14, 20, false,
       {"0123456789", "abcd"}},
      {"the last block whole", {"0123456789", "abcde"}, 10, 15, false, {"0123456789"}},
      {"inside a block", {"0123456789", "abcdefghij"}, 3, 6, false, {"0126789", "abcdefghij"}},
      {"the only block whole", {"0123456789"}, 0, 10, false, {""}},
      {"backspace over a block's last character", {"0123456789", "abcdefghij"}, 9, 10, true,
       {"012345678abcdefghij"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetText(c.blocks);
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawNone, 0);
    std::string expected;
    if (c.typed) {
      Select(c.end, c.end);
      Type("\x08", kDrawBanded);
    } else {
      Delete(c.begin, c.end);
    }
    std::vector<std::pair<int32_t, int32_t>> blocks;
    for (const std::string& t : c.after) {
      blocks.push_back({int32_t(expected.size()), int32_t(expected.size() + t.size())});
      expected += t;
    }
    ExpectConsistent(expected);
    EXPECT_EQ(Blocks(ref), blocks);
    EXPECT_EQ(Caret(), c.begin);
  }
}

TEST_F(Insertion, OffsetsAfterADeletionMoveBackAndThoseInsideLandOnItsBegin) {
  Put("0123456789abcdef");
  Select(3, 12);
  MemoryRef pairs = MemoryAlloc(g, sizeof(SelectPair), 3, 0);
  doc->pair_list = pairs;
  auto set_pairs = [&](std::vector<SelectPair> v) {
    std::memcpy(UseMemory(pairs), v.data(), v.size() * sizeof(SelectPair));
    UnuseMemory(pairs);
  };
  auto get_pairs = [&] {
    std::vector<SelectPair> v(3);
    std::memcpy(v.data(), UseMemory(pairs), 3 * sizeof(SelectPair));
    UnuseMemory(pairs);
    return v;
  };
  set_pairs({{0, 4}, {4, 8}, {10, 16}});
  int32_t end = 8;
  sxDeleteInBlock(doc, 5, &end, nullptr);  // [5, 8)
  EXPECT_EQ(Selection(), std::make_pair(3, 9));
  std::vector<SelectPair> p = get_pairs();
  EXPECT_EQ(p[1].begin, 4);
  EXPECT_EQ(p[1].end, 5);  // inside the deleted text: its begin
  EXPECT_EQ(p[2].begin, 7);
  EXPECT_EQ(p[2].end, 13);
  // An insertion moves a pair wholly after it and grows the pair holding it.
  set_pairs({{0, 4}, {4, 8}, {10, 13}});
  Put("XX", 6);
  p = get_pairs();
  EXPECT_EQ(p[0].end, 4);
  EXPECT_EQ(p[1].begin, 4);
  EXPECT_EQ(p[1].end, 10);
  EXPECT_EQ(p[2].begin, 12);
  EXPECT_EQ(p[2].end, 15);
  ExpectConsistent("012348XX9abcdef");
}

TEST_F(Insertion, ANullLedPieceLosesOnlyItsNullBytes) {
  Put(std::string("\0a\0b", 4));
  ExpectConsistent("ab");
  Put(std::string("x\0y", 3));  // a piece not led by one keeps it
  ExpectConsistent(std::string("abx\0y", 5));
  // The second piece of a long insertion is led by the null character: the third follows the
  // bytes that went in.
  std::string data(4096, 'p');
  data += std::string(100, '\0') + "qq";
  data += std::string(4096 - 102, 'r') + "s";
  Put(data, 0);
  std::string expected(4096, 'p');
  expected += "qq" + std::string(4096 - 102, 'r') + "s" + std::string("abx\0y", 5);
  ExpectConsistent(expected);
}

TEST_F(Insertion, ReversedAndOverlappingRangesAreOrderedClampedAndMerged) {
  Put("0123456789abcdefghij");
  MemoryRef points = doc->select_list.get();
  SetMemorySize(points, 6);
  SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
  const int32_t offsets[6] = {10, 4, 6, 12, 50, 60};
  for (int i = 0; i < 6; i++) p[i].offset = offsets[i];
  UnuseMemory(points);
  doc->num_selections = 3;
  sxDelete(ref, nullptr, 0);
  ExpectConsistent("0123cdefghij");
  const SelectPair reversed{8, 2};
  sxDelete(ref, &reversed, 0);
  ExpectConsistent("01ghij");
}

TEST_F(Insertion, BufferedKeysAreInBeforeAnyCallReadsTheText) {
  Put("ab");
  EXPECT_EQ(sxInsert(ref, "cd", 2, -1, kInsertKeysBuffered, 0, kDrawDefault), 0);
  EXPECT_EQ(doc->pending_key_mode, kDrawDefault);
  EXPECT_EQ(doc->text_size, 2);
  EXPECT_EQ(sxTextSize(ref), 4);
  EXPECT_EQ(doc->pending_key_mode, 0);
  ExpectConsistent("abcd");
  sxInsert(ref, "e", 1, -1, kInsertKeysBuffered, 0, kDrawDefault);
  int32_t begin = 0, end = 0;
  sxGetSelection(ref, &begin, &end);
  EXPECT_EQ(begin, 5);
  ExpectConsistent("abcde");
}

TEST_F(Insertion, NoBlockPassesTheLargestBlockEvenWithoutNormalising) {
  doc->attributes2 |= kAttr2NoTidyUp;
  std::string data(70000, 'z');
  Put(data, 0);
  ExpectConsistent(data);
  EXPECT_GE(Blocks(ref).size(), 3u);
}

TEST_F(Insertion, EveryFailedAllocationOfAnInsertLeavesTheDocumentAsItWas) {
  const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
  Put("aaaaabbbbb\rccc");
  SetTable(doc->style_runs.get(), {{0, 0}, {5, bold}, {16, bold}});
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawNone, 0);  // laid out, positions cached
  for (CharLocCache& entry : doc->char_loc_cache) ForceMinimumMemorySize(entry.positions.get());
  ForceMinimumMemorySize(doc->style_runs.get());
  const std::string model = Text();
  int failures = 0;
  for (Size limit = 0; limit < 100000; limit += 8) {
    Select(5, 5);
    doc->insert_style = int16_t(bold);  // the typed text is spliced into the runs
    // Without the reserve the first shortage fails the call.
    DisposeHandle(g->reserve);
    g->reserve = nullptr;
    g->total_allocated -= kReserveSize;
    const int32_t refs = LiveRefs(), total = GetAllMemorySize(g, 0, 1), allocated = g->total_allocated;
    const int32_t counter = doc->change_ctr;
    const enginetest::Runs runs = StyleRuns();
    g->last_error = 0;
    ShimTest_SetMemoryLimit(limit + 1);
    Type("XYZ", kDrawNone);
    ShimTest_SetMemoryLimit(0);
    const int16_t error = g->last_error;
    if (Text() != model) {
      sxReserveMemory(g);
      ExpectConsistent("aaaaaXYZbbbbb\rccc");
      EXPECT_EQ(StyleRuns(), (enginetest::Runs{{0, 0}, {5, bold}, {19, bold}}));
      break;
    }
    failures++;
    EXPECT_EQ(error, kErrOutOfMemory) << "limit " << limit;
    EXPECT_EQ(doc->change_ctr, counter) << "limit " << limit;
    EXPECT_EQ(StyleRuns(), runs) << "limit " << limit;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(GetAllMemorySize(g, 0, 1), total) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    sxReserveMemory(g);
    ExpectConsistent(model);
  }
  EXPECT_GT(failures, 2);
}

// Everything a failed call must give back: the document record, the blocks with their text and lines,
// the tables, the selection, the cached positions, and the memory.
struct DocumentState {
  std::string record;
  std::vector<std::string> refs;
  int32_t live_refs, total, allocated;
  bool operator==(const DocumentState&) const = default;
};

class FailingEdits : public enginetest::EditTest {
 protected:
  static std::string Bytes(MemoryRef ref) {
    if (!ref) return "nil";
    const char* from = static_cast<const char*>(UseMemory(ref));
    const std::string bytes(from, size_t(GetMemorySize(ref)) * size_t(HeaderOf(ref)->rec_size));
    UnuseMemory(ref);
    return bytes;
  }
  DocumentState State() {
    DocumentState s;
    s.record.assign(reinterpret_cast<const char*>(doc), sizeof *doc);
    for (MemoryRef table : {doc->textblocks.get(), doc->style_runs.get(), doc->par_runs.get(), doc->styles.get(),
                            doc->pars.get(), doc->select_list.get(), doc->key_buffer.get(), doc->page_area.get()})
      s.refs.push_back(Bytes(table));
    for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
      Textblock b;
      GetMemoryRecord(doc->textblocks.get(), i, &b);
      s.refs.push_back(Bytes(b.text.get()));
      s.refs.push_back(Bytes(b.lines.get()));
    }
    for (CharLocCache& entry : doc->char_loc_cache) s.refs.push_back(Bytes(entry.positions.get()));
    s.live_refs = LiveRefs();
    s.total = GetAllMemorySize(g, 0, 1);
    s.allocated = g->total_allocated;
    return s;
  }
  // Two blocks with a paragraph run and a bold run, laid out with positions cached, every table tight
  // so that an edit has to grow it.
  void MakeDocument() {
    SetText(std::vector<std::string>{"0123456789", "abcdefghij", "KLMNOPQRST"});
    const uint16_t bold = AddStyle([](StyleInfo& s) { s.styles[kBold] = 1; });
    const uint16_t centred = AddPar(1);
    SetTable(doc->style_runs.get(), {{0, 0}, {5, bold}, {12, 0}, {32, 0}});
    SetTable(doc->par_runs.get(), {{0, 0}, {12, centred}, {32, centred}});
    sxPaintDocument(doc, nullptr, 0, -1, nullptr, nullptr, kDrawNone, 0);
    for (CharLocCache& entry : doc->char_loc_cache) ForceMinimumMemorySize(entry.positions.get());
    for (MemoryRef table : {doc->style_runs.get(), doc->par_runs.get(), doc->textblocks.get(), doc->styles.get()})
      ForceMinimumMemorySize(table);
    for (int32_t i = 0; i < 3; i++) ForceMinimumMemorySize(Block(i)->text.get());  // a merge grows its taker
  }
};

// Each edit is run with ever more memory, from none, until it goes through: every failed run reports
// -108 and leaves the document exactly as it was, also when blocks had been split or merged before the
// failure. With drawing, a failure in the painting after the edit keeps the whole edit.
TEST_F(FailingEdits, AnEditThatSplitsOrMergesBlocksGoesInWholeOrNotAtAll) {
  const std::string long_data(9000, 'x');
  struct Case {
    const char* name;
    std::function<void()> select, edit;
    std::string after;
    int32_t step;
    bool drawn = false;
  } cases[] = {
      {"long data over a selection spanning blocks", [this] { Select(2, 12); }, [&] { Put(long_data); },
       "01" + long_data + "cdefghijKLMNOPQRST", 64},
      {"long data drawn", [this] { Select(25, 25); }, [&] { Put(long_data, -1, kDrawBanded); },
       "0123456789abcdefghijKLMNO" + long_data + "PQRST", 64, true},
      {"short data over a selection spanning blocks, laid out as it goes in", [this] { Select(8, 12); },
       [this] { Put("xyz", -1, kDrawDefault); }, "01234567xyzcdefghijKLMNOPQRST", 8},
      {"short data laid out, then the blocks normalised",
       [this] {
         Select(15, 15);
         doc->edit_bytes = kNormaliseAfterBytes;
       },
       [this] { Put("xyz", -1, kDrawDefault); }, "0123456789abcdexyzfghijKLMNOPQRST", 8},
      {"two ranges, the second from a block's tail into the next",
       [this] {
         Select(1, 3);
         Select(6, 14, ADD_SELECTION);
       },
       [this] { sxDelete(ref, nullptr, 0); },
       "0345efghijKLMNOPQRST", 8},
      {"a whole middle block", [this] { Select(0, 0); }, [this] { Delete(10, 20); }, "0123456789KLMNOPQRST", 8},
      {"backspace over a block's last character", [this] { Select(10, 10); }, [this] { Type("\x08"); },
       "012345678abcdefghijKLMNOPQRST", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeDocument();
    const std::string model = Text();
    int failures = 0;
    for (Size limit = 0;; limit += Size(c.step)) {
      ASSERT_LT(limit, Size(2000000));
      c.select();
      DisposeHandle(g->reserve);  // without the reserve the first shortage fails the call
      g->reserve = nullptr;
      g->total_allocated -= kReserveSize;
      g->last_error = 0;
      const DocumentState before = State();
      ShimTest_SetMemoryLimit(limit + 1);
      c.edit();
      ShimTest_SetMemoryLimit(0);
      const int16_t error = g->last_error;
      const bool done = Text() != model;
      const bool as_before = State() == before;
      sxReserveMemory(g);
      if (!done) {
        failures++;
        ASSERT_EQ(error, kErrOutOfMemory) << "limit " << limit;
        ASSERT_TRUE(as_before) << "limit " << limit;
        ExpectConsistent(model);
        continue;
      }
      ExpectConsistent(c.after, "limit " + std::to_string(limit));
      if (error == 0) break;
      // Only the painting after the edit may fail with the edit standing. Start again from the same document.
      ASSERT_TRUE(c.drawn) << "a failed edit kept, limit " << limit;
      MakeDocument();
    }
    EXPECT_GT(failures, 2);
  }
}

TEST_F(Insertion, ABlockSplitThatRunsShortOfMemoryKeepsTheWholeText) {
  globals->max_block_size = 64;  // every insertion below splits the block it lands in
  Put(std::string(50, 'a'));
  const std::string before = Text();
  // Data is split under the journal (a failure takes it out again); so are typed keys that run past the
  // bytes allowed between two splits.
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "data");
    if (Text() != before) {  // what the last case put in goes out again
      Select(20, int32_t(20 + Text().size() - before.size()));
      Type("\x7F");
      ASSERT_EQ(Text(), before);
    }
    bool kept_after_failure = false;
    for (Size limit = 0; limit < 200000; limit += 8) {
      Select(20, 20);
      doc->edit_bytes = kNormaliseAfterBytes;
      DisposeHandle(g->reserve);
      g->reserve = nullptr;
      g->total_allocated -= kReserveSize;
      g->last_error = 0;
      ShimTest_SetMemoryLimit(limit + 1);
      if (typed) Type(std::string(20, 'x'));
      else Put(std::string(40, 'x'), 20);
      ShimTest_SetMemoryLimit(0);
      sxReserveMemory(g);
      const std::string text = Text();
      ASSERT_GE(text.size(), before.size()) << "text lost at limit " << limit;
      const size_t in = text.size() - before.size();
      ASSERT_EQ(text, before.substr(0, 20) + std::string(in, 'x') + before.substr(20)) << "limit " << limit;
      ExpectConsistent(text);
      if (g->last_error == 0) break;
      if (in > 0) {  // the text went in though the split failed: start again from the same text
        kept_after_failure = true;
        Select(20, int32_t(20 + in));
        Type("\x7F");
        ASSERT_EQ(Text(), before);
      }
    }
    EXPECT_FALSE(kept_after_failure);
  }
}

}  // namespace
