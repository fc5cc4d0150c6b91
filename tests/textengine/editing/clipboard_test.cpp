// Copy, cut and paste between documents: the edge cases of ranges, positions and styles, the change
// counter, plain text by data type, copies that keep every character's style and paragraph, pair lists
// that do not describe their text, and every failed allocation of a copy and of a paste.
#include <string>

#include "clipboard_support.h"
#include "macshim/memory/Memory.h"

namespace {

using namespace textengine;
using enginetest::ParBytes;
using enginetest::StyleBytes;
using enginetest::TextOf;

// Puts known text into one document, copies or cuts a range into a separate document, pastes that
// into the second or the same document and reads the result back as text, style bytes and
// paragraph bytes. The copy carries its own list of ranges, which PairList reads and the paste
// uses to place the pieces. A returned copy belongs to the test, which disposes of it after its
// last paste. The two failure sweeps also change the shared memory reserve and its byte count, so
// each pass restores both before the next begins.
class Clipboard : public enginetest::ClipboardTest {
 protected:
  std::vector<SelectPair> PairList(StylerRef copy) {
    std::vector<SelectPair> out;
    // A copy without a list yields an empty vector, because the loop condition tests the reference
    // before asking for its size.
    MemoryRef list = DocumentOf(copy)->pair_list.get();
    for (int32_t i = 0; list && i < GetMemorySize(list); i++) {
      SelectPair p;
      GetMemoryRecord(list, i, &p);
      out.push_back(p);
    }
    return out;
  }
};

// A null pair means the current selection, here a bare caret at 4, while {3, 3} is an explicit
// empty range. Both give null, and even the cut must leave the change counter alone.
TEST_F(Clipboard, NothingSelectedCopiesAndCutsNothing) {
  Put("some text");
  Select(4, 4);
  const int32_t counter = doc->change_ctr;
  EXPECT_EQ(sxCopy(ref, nullptr), nullptr);
  EXPECT_EQ(sxCut(ref, nullptr, 0), nullptr);
  const SelectPair empty{3, 3};
  EXPECT_EQ(sxCopy(ref, &empty), nullptr);
  EXPECT_EQ(sxCopyText(ref, nullptr, 0), nullptr);
  EXPECT_EQ(doc->change_ctr, counter);
  ExpectConsistent("some text");
}

TEST_F(Clipboard, TwoRangesKeepTheirGapThroughCopyAndPaste) {
  std::string text;
  for (int i = 0; i < 130; i++) text += char('a' + i % 26);
  Put(text);
  Select(10, 12);
  Select(20, 23, ADD_SELECTION);
  StylerRef copy = sxCopy(ref, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TextOf(DocumentOf(copy), 0, DocumentOf(copy)->text_size), "kluvw");
  const std::vector<SelectPair> pairs = PairList(copy);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].begin, 0);
  EXPECT_EQ(pairs[0].end, 2);
  // Pairs are relative to the start of the first range: 20 - 10 = 10 and 23 - 10 = 13. The copy's
  // text is packed, so "uvw" sits at 2 there although its pair begins at 10.
  EXPECT_EQ(pairs[1].begin, 10);
  EXPECT_EQ(pairs[1].end, 13);
  const std::string target(120, '.');
  sxInsert(other_ref, target.data(), 120, 0, kInsertData, 0, 0);
  sxPaste(other_ref, copy, 100, 0, 0);
  const std::string pasted = TextOf(other, 0, other->text_size);
  EXPECT_EQ(pasted.substr(100, 2), "kl");
  // The second piece lands at 100 + 10, counted in the text that already holds "kl", so eight dots
  // lie between the pieces. Only the five copied characters are added: 120 + 5 = 125.
  EXPECT_EQ(pasted.substr(110, 3), "uvw");
  EXPECT_EQ(other->text_size, 125);
  sxDispose(copy);
}

TEST_F(Clipboard, CopyThenPasteKeepsEveryCharactersStyleAndParagraph) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::string text = Seeded(ref, seed, 3000);
    // From a paragraph's start to just after a later paragraph's break: every paragraph whole.
    const int32_t begin = int32_t(text.find('\r', 200)) + 1;
    const int32_t end = int32_t(text.find('\r', 2500)) + 1;
    const SelectPair pair{begin, end};
    StylerRef copy = sxCopy(ref, &pair);
    ASSERT_NE(copy, nullptr);
    // The target keeps the pastes of earlier seeds, so each one goes at the current end and is
    // compared from there. The source is emptied at the end of the pass instead, which keeps its
    // offsets equal to those in text.
    const int32_t at = other->text_size;
    sxPaste(other_ref, copy, at, 0, 0);
    ASSERT_EQ(TextOf(other, at, at + end - begin), text.substr(size_t(begin), size_t(end - begin)));
    for (int32_t i = 0; i < end - begin; i++) {
      ASSERT_EQ(StyleBytes(other, at + i), StyleBytes(doc, begin + i)) << "offset " << i;
      ASSERT_EQ(ParBytes(other, at + i), ParBytes(doc, begin + i)) << "offset " << i;
    }
    sxDispose(copy);
    Delete(0, doc->text_size);
  }
}

TEST_F(Clipboard, StylesAtThePastePosition) {
  // "plain" copied from plain text, pasted into the middle of a bold word, with and without text_only.
  Put("plain");
  const SelectPair all{0, 5};
  StylerRef copy = sxCopy(ref, &all);
  sxInsert(other_ref, "boldword", 8, 0, kInsertData, 0, 0);
  SetStyle(other_ref, 0, 8, [](StyleInfo& s) { s.styles[kBold] = 1; });
  const std::string bold = StyleBytes(other, 0);
  const std::string plain = StyleBytes(doc, 0);
  struct Case {
    int16_t text_only;
    bool pasted_bold;
  };
  // With text_only 0 the five pasted characters at 4 to 8 keep their plain style; with 1 they take
  // the bold of the word around them. The characters on both sides stay bold either way.
  for (const Case c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.text_only);
    sxPaste(other_ref, copy, 4, c.text_only, 0);
    EXPECT_EQ(TextOf(other, 0, other->text_size), "boldplainword");
    for (int32_t i = 0; i < 13; i++) {
      const bool in_paste = i >= 4 && i < 9;
      EXPECT_EQ(StyleBytes(other, i), in_paste && !c.pasted_bold ? plain : bold) << i;
    }
    // Taking the paste out again leaves "boldword", so the second case starts from the same text.
    const SelectPair pasted{4, 9};
    sxDelete(other_ref, &pasted, 0);
  }
  sxDispose(copy);
}

TEST_F(Clipboard, ACutIsExactlyOneChange) {
  Put("cut from here");
  Select(4, 8);
  const int32_t counter = doc->change_ctr;
  StylerRef copy = sxCut(ref, nullptr, 0);
  ASSERT_NE(copy, nullptr);
  // A cut both copies and deletes, yet the counter may move by one step only.
  EXPECT_EQ(doc->change_ctr, counter + 1);
  EXPECT_EQ(TextOf(DocumentOf(copy), 0, 4), "from");
  ExpectConsistent("cut  here");
  sxDispose(copy);
}

TEST_F(Clipboard, PastingAtAPositionAfterTheSelectionShiftsItByTheDeletedText) {
  Put("0123456789");
  sxInsert(other_ref, "XY", 2, 0, kInsertData, 0, 0);
  const SelectPair xy{0, 2};
  StylerRef copy = sxCopy(other_ref, &xy);
  struct Case {
    int32_t position;
    const char* result;
  };
  // Deleting "234" leaves "0156789". Position 8 lies after the selection and drops by 3 to 5, 1
  // lies before it and stays, 4 lies inside and falls back to its start at 2, and -1 pastes where
  // the selection was.
  for (const Case c : {Case{8, "01567XY89"}, Case{-1, "01XY56789"}, Case{1, "0XY156789"}, Case{4, "01XY56789"}}) {
    SCOPED_TRACE(c.position);
    Select(2, 2);
    Delete(0, doc->text_size);
    Put("0123456789");
    Select(2, 5);  // "234" goes first: 8 is then 5, 4 inside it is 2
    sxPaste(ref, copy, c.position, 0, 0);
    ExpectConsistent(c.result);
  }
  sxDispose(copy);
}

TEST_F(Clipboard, APairListThatDoesNotDescribeItsTextPastesOnePiece) {
  sxInsert(other_ref, "abcdef", 6, 0, kInsertData, 0, 0);
  const SelectPair all{0, 6};
  StylerRef copy = sxCopy(other_ref, &all);
  MemoryRef list = DocumentOf(copy)->pair_list.get();
  // The copy holds six characters. These lists in turn run far past them, overlap though their
  // lengths add up to 6, hide a negative length in a sum of 6, start below zero, and cover only 4
  // characters. Each must be ignored and "abcdef" inserted whole at 3.
  const std::vector<std::vector<SelectPair>> bad = {
      {{0, 2}, {5, 100}}, {{0, 3}, {2, 5}}, {{0, -2}, {0, 8}}, {{-4, 2}, {10, 14}}, {{0, 2}, {10, 12}}};
  for (const auto& pairs : bad) {
    SetMemorySize(list, int32_t(pairs.size()));
    for (size_t i = 0; i < pairs.size(); i++)
      *static_cast<SelectPair*>(UseMemoryRecordAt(list, int32_t(i), 0, 0)) = pairs[i];
    Delete(0, doc->text_size);
    Put("0123456789");
    Select(0, 0);
    sxPaste(ref, copy, 3, 0, 0);
    ExpectConsistent("012abcdef3456789");
  }
  sxDispose(copy);
}

TEST_F(Clipboard, CopyTextByDataType) {
  // The literal is split because a hex escape takes every hex digit that follows, so the e and f
  // would otherwise join \xA0.
  Put("abHIDDENcd\x82\xA0" "ef");
  const uint16_t hidden = AddStyle([](StyleInfo& s) { s.styles[kHidden] = 1; });
  const uint16_t wide = AddStyle([](StyleInfo& s) { s.char_bytes = 1; });
  SetTable(doc->style_runs.get(), {{0, 0}, {2, hidden}, {8, 0}, {10, wide}, {12, 0}, {16, 0}});
  struct Case {
    int16_t type;
    bool hide;
    const char* text;
  };
  // Types 1 and 4 leave out the two-byte run at 10 to 12. Hidden text goes only when the attribute
  // is set and the type is 3 or 4; types 0 and 9 keep it even then.
  const Case cases[] = {
      {0, true, "abHIDDENcd\x82\xA0" "ef"},
      {1, false, "abHIDDENcdef"},
      {3, false, "abHIDDENcd\x82\xA0" "ef"},
      {3, true, "abcd\x82\xA0" "ef"},
      {4, true, "abcdef"},
      {9, true, "abHIDDENcd\x82\xA0" "ef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    if (c.hide) doc->attributes |= kAttrHideHidden;
    else doc->attributes &= ~kAttrHideHidden;
    const SelectPair all{0, 14};
    MemoryRef bytes = sxCopyText(ref, &all, c.type);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(UseMemory(bytes)), size_t(GetMemorySize(bytes))), c.text);
    UnuseMemory(bytes);
    DisposeMemory(bytes);
  }
}

TEST_F(Clipboard, ProgressIsReportedOnlyForLongText) {
  // Static because Wait is a plain function without captures and can reach only static locals of
  // the test.
  static std::vector<std::pair<int16_t, int32_t>> calls;
  struct Proc {
    static void Wait(StylerDocument*, int16_t verb, int32_t done, int32_t total) {
      calls.push_back({verb, total});
      EXPECT_LE(done, total);
    }
  };
  doc->hooks.slot[kWaitProc] = ProcSlotOf(&Proc::Wait);
  other->hooks.slot[kWaitProc] = ProcSlotOf(&Proc::Wait);
  // The two sizes straddle the threshold: 24000 characters report nothing, 24001 report both the
  // copy and the paste.
  for (int32_t size : {24000, 24001}) {
    calls.clear();
    Delete(0, doc->text_size);
    const std::string text(size_t(size), 'w');
    Put(text);
    const SelectPair all{0, size};
    StylerRef copy = sxCopy(ref, &all);
    sxPaste(other_ref, copy, 0, 0, 0);
    sxDispose(copy);
    if (size == 24000) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_GE(calls.size(), 4u);
      EXPECT_EQ(calls.front().first, kWaitCopying);
      EXPECT_EQ(calls.back().first, kWaitPasting);
      // The total is the length being pasted, not the size of the target, which still holds the
      // 24000 characters of the first pass.
      EXPECT_EQ(calls.back().second, size);
    }
  }
}

TEST_F(Clipboard, EveryFailedAllocationOfACopyLeavesTheSourceAndTheMemory) {
  const std::string text = Seeded(ref, 7, 1500);
  const enginetest::CharPicture before = enginetest::PictureOf(doc);
  int failures = 0;
  for (Size limit = 0; limit < 400000; limit += 64) {
    DropReserve();
    const int32_t refs = LiveRefs(), allocated = g->total_allocated;
    const SelectPair pair{100, 1400};
    // Passing 0 lifts the limit, so the sweep adds 1 and its first pass runs with a limit of 1.
    ShimTest_SetMemoryLimit(limit + 1);
    StylerRef copy = sxCopy(ref, &pair);
    ShimTest_SetMemoryLimit(0);
    sxReserveMemory(g);
    if (copy) {
      EXPECT_EQ(TextOf(DocumentOf(copy), 0, 1300), text.substr(100, 1300));
      sxDispose(copy);
      break;
    }
    failures++;
    // The count was noted after the reserve was dropped, and sxReserveMemory has since added it
    // back. It is taken off for the comparison and then put on again.
    g->total_allocated -= kReserveSize;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    g->total_allocated += kReserveSize;
    EXPECT_EQ(HeaderOf(ref)->lock_count, 1) << "limit " << limit;
    ASSERT_EQ(enginetest::PictureOf(doc), before) << "limit " << limit;
  }
  // Guards against a sweep that succeeds almost at once and so tests hardly any failure.
  EXPECT_GT(failures, 3);
}

TEST_F(Clipboard, EveryFailedAllocationOfAPasteLeavesTheTargetAndPassesTheFailureOn) {
  Seeded(ref, 8, 1200);
  const SelectPair pair{50, 1150};
  StylerRef copy = sxCopy(ref, &pair);
  ASSERT_NE(copy, nullptr);
  Seeded(other_ref, 9, 600);
  // With 40 characters selected the paste has to delete before it inserts, so a failure must also
  // bring back the deleted text and the selection, both part of the compared picture.
  sxSetSelectionOf(other, 100, 140, 0);
  const enginetest::CharPicture before = enginetest::PictureOf(other);
  const enginetest::CharPicture source = enginetest::PictureOf(DocumentOf(copy));
  int failures = 0;
  for (Size limit = 0; limit < 400000; limit += 64) {
    const int32_t counter = other->change_ctr;
    DropReserve();
    const int32_t refs = LiveRefs(), allocated = g->total_allocated;
    ShimTest_SetMemoryLimit(limit + 1);
    // Unlike a copy, which reports failure by returning null, a paste raises its error; Raised
    // hands back the code, 0 when the paste went through.
    const int16_t error = enginetest::Raised(g, [&] { sxPaste(other_ref, copy, 300, 0, 0); });
    ShimTest_SetMemoryLimit(0);
    sxReserveMemory(g);
    // Checked on success as well as failure, since the same copy serves every pass.
    ASSERT_EQ(enginetest::PictureOf(DocumentOf(copy)), source);
    if (error == 0) {
      EXPECT_EQ(other->text_size, 600 - 40 + 1100);
      break;
    }
    failures++;
    EXPECT_EQ(error, kErrOutOfMemory);
    EXPECT_EQ(other->change_ctr, counter) << "limit " << limit;
    g->total_allocated -= kReserveSize;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    g->total_allocated += kReserveSize;
    ASSERT_EQ(enginetest::PictureOf(other), before) << "limit " << limit;
  }
  EXPECT_GT(failures, 3);
  sxDispose(copy);
}

}  // namespace
