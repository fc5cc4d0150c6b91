// Undo and redo: typing records that grow per key, backspaces and forward deletes kept key by key,
// the verbs with a range, redo records, the area verbs, the null record, a model test over seeded
// edit sequences (undo gives back the document before the edit, redo the one after it, the change
// counter one down and one up), and every failed allocation of a prepare and of an undo.
#include <random>
#include <string>

#include "clipboard_support.h"
#include "macshim/memory/Memory.h"
#include "textengine/document/areas.h"
#include "textengine/document/document.h"
#include "textengine/core/procedures.h"

namespace {

using namespace textengine;
using enginetest::CharPicture;
using enginetest::PictureOf;
using enginetest::TextOf;

// Most tests here follow one protocol. sxPrepareUndo is called before the edit, because it has to
// save what the edit will destroy; then the edit runs, and sxUndo takes it back. A third argument
// of 1 makes sxUndo return a redo record, which is itself run through sxUndo, while 0 asks for
// none. For a run of keys the record from the last prepare goes into the next one, so that it can
// grow. sxUndo does not use a record up, so the caller disposes every record, redo records
// included. Document pictures taken before and after each step decide whether the round trip was
// exact.
const std::string kBackspace = "\x08", kForwardDelete = "\x7F";

class Undo : public enginetest::ClipboardTest {
 protected:
  // Gives a copy of the record as it stands now, so later changes to rec don't show in it. Its
  // keys and key_styles still name blocks that belong to rec, so they must be read before rec is
  // disposed.
  UndoRecord Record(MemoryRef rec) {
    UndoRecord u;
    GetMemoryRecord(rec, 0, &u);
    return u;
  }
  // Turns the shape's block into a string of its raw bytes, and a null shape into an empty string.
  // Comparison is therefore byte for byte: two shapes covering the same area with different
  // rectangles count as different.
  std::string Shape(MemoryRef shape) {
    return shape ? std::string(static_cast<const char*>(UseMemory(shape)), size_t(GetByteSize(shape))) +
                       std::string(UnuseMemoryAnd(shape), 0)
                 : std::string();
  }
  // Returns an empty string so that the release of the block can stand inside the expression in
  // Shape, where it adds zero characters.
  static const char* UnuseMemoryAnd(MemoryRef ref) {
    UnuseMemory(ref);
    return "";
  }
  // The picture plus the areas.
  struct State {
    // The defaulted comparison goes member by member, so equal States agree in text, styles,
    // paragraphs and selection as well as in both areas.
    CharPicture picture;
    std::string vis, page;
    bool operator==(const State&) const = default;
  };
  State StateOf() { return State{PictureOf(doc), Shape(doc->vis_area.get()), Shape(doc->page_area.get())}; }
};

TEST_F(Undo, ThreeTypedCharactersAreOneRecord) {
  Put("start ");
  Select(6, 6);
  MemoryRef rec = nullptr;
  for (const char* key : {"a", "b", "c"}) {
    // The first pass hands in null and starts a record; the later ones hand in the record so far,
    // so "b" and "c" extend it. The result must replace rec each time, since it is the record that
    // stands for the whole run.
    rec = sxPrepareUndo(ref, kUndoTyping, reinterpret_cast<intptr_t>(rec));
    Type(key);
  }
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Record(rec).end - Record(rec).begin, 3);
  EXPECT_EQ(sxUndoType(rec), kUndoTyping);
  const int32_t counter = doc->change_ctr;
  // With no redo asked for, null is the normal result, so only last_error tells a successful undo
  // from a failed one.
  EXPECT_EQ(sxUndo(ref, rec, 0, 0), nullptr);
  EXPECT_EQ(g->last_error, 0);
  ExpectConsistent("start ");
  // The counter drops by one for the whole record, though three keys went into it.
  EXPECT_EQ(doc->change_ctr, counter - 1);
  sxDisposeUndo(rec);
}

TEST_F(Undo, ThreeBackspacesComeBackInOrder) {
  Put("xy");
  Select(2, 2);
  Type("abc");
  // The text is now "xyabc", so offsets 3 to 4 hold "b". The backspaces then cross plain, bold and
  // plain text, which makes the record keep a style along with the keys.
  SetStyle(ref, 3, 4, [](StyleInfo& s) { s.styles[kBold] = 1; });  // "b" bold
  Select(5, 5);
  const CharPicture before = PictureOf(doc);
  MemoryRef rec = nullptr;
  for (int i = 0; i < 3; i++) {
    rec = sxPrepareUndo(ref, kUndoBackspace, reinterpret_cast<intptr_t>(rec));
    Type(kBackspace);
  }
  ExpectConsistent("xy");
  const UndoRecord u = Record(rec);
  ASSERT_EQ(GetMemorySize(u.keys.get()), 3);
  std::string keys;
  for (int i = 0; i < 3; i++) {
    UndoKey k;
    GetMemoryRecord(u.keys.get(), i, &k);
    keys += char(k.byte);
  }
  EXPECT_EQ(keys, "cba");  // the last character first
  // Three keys but two entries: the run holds just two different styles, bold for "b" and the
  // plain one for "a" and "c".
  EXPECT_EQ(GetMemorySize(u.key_styles.get()), 2);
  const int32_t counter = doc->change_ctr;
  MemoryRef redo = sxUndo(ref, rec, 1, 0);
  EXPECT_EQ(doc->change_ctr, counter - 1);
  // Text and styles are compared but not the whole picture, because the selection differs: the
  // characters put back come back selected, 2 to 5, where there was a caret at 5 before.
  EXPECT_EQ(PictureOf(doc).text, before.text);
  EXPECT_EQ(PictureOf(doc).styles, before.styles);
  ASSERT_NE(redo, nullptr);
  EXPECT_EQ(sxUndoType(redo), -kUndoBackspace);
  // The redo carries out the put-back characters' deletion as a verb 5: one lower again.
  EXPECT_EQ(Record(redo).action_verb, kUndoPaste);
  // No redo is wanted here, so sxUndo gives null, which sxDisposeUndo accepts.
  sxDisposeUndo(sxUndo(ref, redo, 0, 0));
  ExpectConsistent("xy");
  EXPECT_EQ(doc->change_ctr, counter - 2);
  sxDisposeUndo(rec);
  sxDisposeUndo(redo);
}

TEST_F(Undo, BackspaceAtTheTextStartChangesNothing) {
  Put("abc");
  Select(0, 0);
  // There is nothing before offset 0 to delete, so null here means "no record needed", not a
  // failure. The seeded test below skips its checks on the same result.
  EXPECT_EQ(sxPrepareUndo(ref, kUndoBackspace, 0), nullptr);
}

TEST_F(Undo, ABackspaceOverARangeKeepsTheRange) {
  Put("keep this range");
  Select(5, 10);
  MemoryRef rec = sxPrepareUndo(ref, kUndoBackspace, 0);
  Type(kBackspace);
  ExpectConsistent("keep range");
  EXPECT_EQ(sxUndoType(rec), kUndoBackspace);
  // The type stays what the user did, a backspace, while action_verb says how the record is
  // carried out. With a range selected it works as a deletion of "this " in one piece, so undo
  // gives back the range 5 to 10 too.
  EXPECT_EQ(Record(rec).action_verb, kUndoDelete);
  sxDisposeUndo(sxUndo(ref, rec, 0, 0));
  ExpectConsistent("keep this range");
  EXPECT_EQ(Selection(), std::make_pair(5, 10));
  sxDisposeUndo(rec);
}

TEST_F(Undo, TheRedoOfTypingRetypes) {
  Put("ab");
  Select(1, 1);
  MemoryRef rec = nullptr;
  for (const char* key : {"x", "y"}) {
    rec = sxPrepareUndo(ref, kUndoTyping, reinterpret_cast<intptr_t>(rec));
    Type(key);
  }
  MemoryRef redo = sxUndo(ref, rec, 1, 0);
  ExpectConsistent("ab");
  ASSERT_NE(redo, nullptr);
  // The sign of the type tells the direction: negative for a redo record, and positive again for
  // the record made by undoing that redo.
  EXPECT_EQ(sxUndoType(redo), -kUndoTyping);
  MemoryRef again = sxUndo(ref, redo, 1, 0);
  ExpectConsistent("axyb");
  EXPECT_EQ(sxUndoType(again), kUndoTyping);
  for (MemoryRef r : {rec, redo, again}) sxDisposeUndo(r);
}

TEST_F(Undo, TheVisAreaComesBackExactlyAsSaved) {
  const std::string saved = Shape(doc->vis_area.get());
  // One record is made before three changes. It holds the shape itself, not a difference, so a
  // single undo goes from the last rectangle, {30, 15, 153, 241}, straight back past the other
  // two.
  MemoryRef rec = sxPrepareUndo(ref, kUndoVisArea, 0);
  for (int i = 1; i <= 3; i++) {
    const Rectangle vis{10 * i, 5 * i, 150 + i, 220 + 7 * i};
    sxSetAreaBounds(ref, nullptr, &vis);
  }
  const std::string changed = Shape(doc->vis_area.get());
  MemoryRef redo = sxUndo(ref, rec, 1, 0);
  EXPECT_EQ(Shape(doc->vis_area.get()), saved);
  sxDisposeUndo(sxUndo(ref, redo, 0, 0));
  EXPECT_EQ(Shape(doc->vis_area.get()), changed);
  sxDisposeUndo(rec);
  sxDisposeUndo(redo);
}

TEST_F(Undo, AFormatRecordHoldsWhatItsSavedRecordsHold) {
  // Every saved style record is duplicated when the record is made (reason 1) and disposed with it.
  static int duplicated, disposed;
  // The hook procedures are plain functions and can capture nothing, so they count in statics,
  // which are reset here because statics outlive a run of the test.
  duplicated = disposed = 0;
  struct Procs {
    static void Duplicate(StylerDocument*, StylerDocument*, int16_t reason, MemoryRef, StyleInfo*) {
      duplicated += reason == kReasonFormatUndo;
    }
    static void Dispose(StylerDocument*, StylerGlobals*, int16_t, MemoryRef, StyleInfo*) { disposed++; }
  };
  Put("some styled text");
  // Both procs go on style 0 before the bold style is derived from it. The counts below cover
  // every record in the table, so the new style has to carry the procs as well.
  Style(0)->procs.slot[kStyleDuplicateProc] = ProcSlotOf(&Procs::Duplicate);
  Style(0)->procs.slot[kStyleDisposeProc] = ProcSlotOf(&Procs::Dispose);
  SetStyle(ref, 5, 11, [](StyleInfo& s) { s.styles[kBold] = 1; });
  const int32_t records = GetMemorySize(doc->styles.get());
  // The selection covers only plain text, yet the count expected is that of the whole style table:
  // a format record saves all styles, not just the selected ones.
  Select(0, 4);
  MemoryRef rec = sxPrepareUndo(ref, kUndoFormat, 0);
  EXPECT_EQ(duplicated, records);
  // Cleared after the prepare, so that only disposals made by sxDisposeUndo are counted.
  disposed = 0;
  sxDisposeUndo(rec);
  EXPECT_EQ(disposed, records);
}

TEST_F(Undo, InsertionsAtAPositionAndTheirRedo) {
  struct Case {
    int16_t verb;
    int32_t position, length;
    const char* inserted;
  };
  // Position 99 lies past the six characters, so the insertion lands at the end and gives
  // "abcdefXY"; the undo must find it there and not at 99.
  for (const Case c : {Case{kUndoInsertTwo, 3, 2, "abcXYdef"}, Case{kUndoInsertAt, 2, 3, "abXYZcdef"},
                       Case{kUndoInsertTwo, 99, 2, "abcdefXY"}}) {
    SCOPED_TRACE(c.verb);
    Delete(0, doc->text_size);
    Put("abcdef");
    Select(6, 6);
    const SelectPair pair{c.position, c.length};
    // The two verbs read the last argument differently: kUndoInsertAt takes the address of a
    // position and length, kUndoInsertTwo the bare position, and its cases insert two characters.
    // Mixing them up would turn an offset into an address.
    MemoryRef rec = sxPrepareUndo(ref, c.verb, c.verb == kUndoInsertAt ? reinterpret_cast<intptr_t>(&pair) : c.position);
    EXPECT_EQ(sxUndoType(rec), c.verb);
    // The length cuts the data: 2 inserts "XY" and 3 inserts "XYZ".
    sxInsert(ref, "XYZ", c.length, c.position, kInsertData, 0, 0);
    ExpectConsistent(c.inserted);
    MemoryRef redo = sxUndo(ref, rec, 1, 0);
    ExpectConsistent("abcdef");
    EXPECT_EQ(sxUndoType(redo), -c.verb);
    MemoryRef again = sxUndo(ref, redo, 1, 0);
    ExpectConsistent(c.inserted);
    sxDisposeUndo(sxUndo(ref, again, 0, 0));
    ExpectConsistent("abcdef");
    for (MemoryRef r : {rec, redo, again}) sxDisposeUndo(r);
  }
}

TEST_F(Undo, TheDocumentInformationComesBack) {
  DocInfo info;
  sxGetDocInfo(ref, &info);
  const int32_t flags = info.info_flags;
  MemoryRef rec = sxPrepareUndo(ref, kUndoDocInfo, 0);
  info.info_flags |= kInfoPagesNeverClip;
  info.max_line_chars = 33;
  sxSetDocInfo(ref, &info, 1, 0);
  // The record holds the document information as a whole, so one undo reverts both the flag and
  // the line limit.
  MemoryRef redo = sxUndo(ref, rec, 1, 0);
  DocInfo now;
  sxGetDocInfo(ref, &now);
  EXPECT_EQ(now.info_flags, flags);
  EXPECT_EQ(now.max_line_chars, 0);
  sxDisposeUndo(sxUndo(ref, redo, 0, 0));
  sxGetDocInfo(ref, &now);
  EXPECT_EQ(now.max_line_chars, 33);
  sxDisposeUndo(rec);
  sxDisposeUndo(redo);
}

TEST_F(Undo, TheNullRecord) {
  EXPECT_EQ(sxUndoType(nullptr), 0);
  EXPECT_EQ(sxGetUndoRefCon(nullptr), 0);
  sxSetUndoRefCon(nullptr, 7);
  sxDisposeUndo(nullptr);
  EXPECT_EQ(sxUndo(ref, nullptr, 1, 0), nullptr);
  Put("abc");
  MemoryRef rec = sxPrepareUndo(ref, kUndoNone, 0);
  sxSetUndoRefCon(rec, 42);
  // Reading back 42 also shows that kUndoNone gives a real record, since a null one would answer
  // 0. The type can't tell them apart: it is 0 for both.
  EXPECT_EQ(sxGetUndoRefCon(rec), 42);
  EXPECT_EQ(sxUndoType(rec), 0);
  sxDisposeUndo(rec);
}

TEST_F(Undo, UndoThenRedoGiveBackTheDocumentOverSeededEditSequences) {
  StylerRef source = New();
  Seeded(source, 99, 400);
  StylerDocument* src = DocumentOf(source);
  for (uint32_t seed = 0; seed < 1000; seed++) {
    SCOPED_TRACE(seed);
    // Every random choice in a round comes from its seed, so the seed in the failure trace is
    // enough to repeat it.
    std::mt19937 rng(seed);
    Delete(0, doc->text_size);
    Seeded(ref, seed + 1000, 60 + int32_t(rng() % 120));
    for (int step = 0; step < 4; step++) {
      const int32_t size = doc->text_size;
      // The modulus is size + 1, so both ends of the text can be chosen, and an empty text gives 0
      // instead of a division by zero.
      const int32_t a = int32_t(rng() % uint32_t(size + 1)), b = int32_t(rng() % uint32_t(size + 1));
      const bool range = rng() % 3 == 0;
      Select(std::min(a, b), range ? std::max(a, b) : std::min(a, b));
      const State s0 = StateOf();
      const int op = int(rng() % 9);
      SCOPED_TRACE(op);
      MemoryRef rec = nullptr;
      StylerRef copy = nullptr;
      switch (op) {
        case 0:  // typing
          for (int k = 0, n = 1 + int(rng() % 4); k < n; k++) {
            rec = sxPrepareUndo(ref, kUndoTyping, reinterpret_cast<intptr_t>(rec));
            Type(std::string(1, char('A' + rng() % 26)));
          }
          break;
        case 1:
        case 2:  // backspace, forward delete
          // A record that took a selected range is complete: a later key starts a record of its own.
          for (int k = 0, n = range ? 1 : 1 + int(rng() % 4); k < n; k++) {
            const int16_t verb = op == 1 ? kUndoBackspace : kUndoForwardDelete;
            rec = sxPrepareUndo(ref, verb, reinterpret_cast<intptr_t>(rec));
            Type(op == 1 ? kBackspace : kForwardDelete);
          }
          break;
        case 3:  // cut
          rec = sxPrepareUndo(ref, kUndoDelete, 0);
          sxDispose(sxCut(ref, nullptr, 0));
          break;
        case 4: {  // paste of a copy from another document
          const int32_t c = int32_t(rng() % 350);
          // The start is at most 349 and the end at most 349 + 50 = 399, which stays within the
          // 400 asked of the source, and the range is never empty.
          const SelectPair pair{c, c + 1 + int32_t(rng() % 50)};
          copy = sxCopy(source, &pair);
          rec = sxPrepareUndo(ref, kUndoPaste, reinterpret_cast<intptr_t>(copy));
          sxPaste(ref, copy, -1, 0, 0);
          break;
        }
        case 5:  // a style change
          rec = sxPrepareUndo(ref, kUndoFormat, 0);
          // The + 1 keeps the range from being empty when a and b are equal.
          SetStyle(ref, std::min(a, b), std::max(a, b) + 1, [](StyleInfo& s) { s.styles[kOutline] = 1; });
          break;
        case 6:  // a paragraph change
          rec = sxPrepareUndo(ref, kUndoFormat, 0);
          SetJustification(ref, a, b, int16_t(1 + rng() % 3), 30);
          break;
        case 7: {  // an area change
          rec = sxPrepareUndo(ref, kUndoPageArea, 0);
          const Rectangle page{0, 0, 900 + int32_t(rng() % 100), 250 + int32_t(rng() % 50)};
          sxSetAreaBounds(ref, &page, nullptr);
          break;
        }
        default: {  // insertion of data at the caret
          const std::string data = "ins" + std::to_string(rng() % 100);
          // The record is made before the data goes in, so it has to be told the length, 4 or 5
          // bytes here.
          rec = sxPrepareUndo(ref, kUndoInsert, int32_t(data.size()));
          sxInsert(ref, data.data(), int32_t(data.size()), -1, kInsertData, 0, 0);
          break;
        }
      }
      if (!rec) continue;  // nothing to undo (a backspace at the start)
      ExpectConsistent(PictureOf(doc).text, "after the edit");
      const State s1 = StateOf();
      const int32_t c1 = doc->change_ctr;
      MemoryRef redo = sxUndo(ref, rec, 1, 0);
      ASSERT_NE(redo, nullptr);
      ExpectConsistent(s0.picture.text, "after the undo");
      ASSERT_EQ(StateOf().picture.text, s0.picture.text);
      // Comparing to true keeps a failure from printing the whole style list.
      ASSERT_EQ(StateOf().picture.styles == s0.picture.styles, true);
      {
        // Only a diagnosis: it reports the first character whose paragraph differs, in readable
        // fields. The assertion after it decides, and also catches lists of different length.
        const CharPicture now = PictureOf(doc);
        for (size_t i = 0; i < now.pars.size() && i < s0.picture.pars.size(); i++)
          if (now.pars[i] != s0.picture.pars[i]) {
            ParInfo x, y;
            // Only the first kParCompareBytes are filled, so no field beyond them may be printed
            // from x or y.
            std::memcpy(&x, now.pars[i].data(), kParCompareBytes);
            std::memcpy(&y, s0.picture.pars[i].data(), kParCompareBytes);
            ADD_FAILURE() << "par differs at " << i << ": " << x.justification << "/" << x.left_indent << " was "
                          << y.justification << "/" << y.left_indent << " text " << int(now.text[i]) << " sel "
                          << s0.picture.selection[0].first << "-" << s0.picture.selection[0].second;
            break;
          }
      }
      ASSERT_EQ(StateOf().picture.pars == s0.picture.pars, true);
      // Characters put back key by key end up selected; everything else gets its selection back.
      const UndoRecord u = Record(rec);
      if (u.keys) {
        const int32_t n = GetMemorySize(u.keys.get());
        EXPECT_EQ(StateOf().picture.selection, (decltype(s0.picture.selection){{u.begin, u.begin + n}}));
      } else {
        ASSERT_EQ(StateOf().picture.selection, s0.picture.selection);
      }
      ASSERT_EQ(StateOf().vis, s0.vis);
      ASSERT_EQ(StateOf().page, s0.page);
      EXPECT_EQ(doc->change_ctr, c1 - 1);
      const int32_t c2 = doc->change_ctr;
      const int16_t redo_action = Record(redo).action_verb;
      sxDisposeUndo(sxUndo(ref, redo, 0, 0));
      // A redo normally raises the counter, but one whose action verb is positive is carried out
      // like an undo and lowers it. From 10 after the edit and 9 after the undo, the first kind
      // gives 10 and a redo of backspaces, with kUndoPaste, gives 8.
      EXPECT_EQ(doc->change_ctr, c2 + (redo_action > 0 ? -1 : 1));
      ExpectConsistent(s1.picture.text, "after the redo");
      ASSERT_EQ(StateOf().picture.text, s1.picture.text);
      ASSERT_EQ(StateOf().picture.styles == s1.picture.styles, true);
      ASSERT_EQ(StateOf().picture.pars == s1.picture.pars, true);
      ASSERT_EQ(StateOf().picture.selection, s1.picture.selection);
      // The checks above name the part that differs; this one adds the two areas. The next step
      // then starts from this redone state.
      ASSERT_EQ(StateOf() == s1, true);
      sxDisposeUndo(rec);
      sxDisposeUndo(redo);
      if (copy) sxDispose(copy);
    }
  }
  (void)src;
}

TEST_F(Undo, EveryFailedAllocationOfAPrepareAndOfAnUndo) {
  const std::string text = Seeded(ref, 5, 900);
  Select(100, 700);
  const State before = StateOf();
  MemoryRef rec = nullptr;
  int failures = 0;
  for (Size limit = 0; limit < 400000 && !rec; limit += 64) {
    DropReserve();
    const int32_t refs = LiveRefs(), allocated = g->total_allocated;
    // A limit of 0 means no limit, hence the + 1. The limit is lifted right after the call, so
    // that the checks can allocate freely.
    ShimTest_SetMemoryLimit(limit + 1);
    rec = sxPrepareUndo(ref, kUndoDelete, 0);
    ShimTest_SetMemoryLimit(0);
    sxReserveMemory(g);
    ASSERT_EQ(StateOf(), before);
    if (rec) break;
    failures++;
    // The baseline was taken with the reserve dropped, and sxReserveMemory has since added it
    // again. It is subtracted for the comparison and put back afterwards, so the manager's own
    // count stays right.
    g->total_allocated -= kReserveSize;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    g->total_allocated += kReserveSize;
  }
  EXPECT_GT(failures, 3);
  ASSERT_NE(rec, nullptr);
  sxDispose(sxCut(ref, nullptr, 0));
  const State cut = StateOf();
  const UndoRecord kept = Record(rec);
  const int32_t counter = doc->change_ctr;
  failures = 0;
  for (Size limit = 0; limit < 400000; limit += 8) {
    DropReserve();
    const int32_t refs = LiveRefs(), allocated = g->total_allocated;
    ShimTest_SetMemoryLimit(limit + 1);
    // A redo is asked for, so here null can only mean that the undo failed.
    MemoryRef redo = sxUndo(ref, rec, 1, 0);
    ShimTest_SetMemoryLimit(0);
    sxReserveMemory(g);
    if (redo) {
      EXPECT_EQ(StateOf().picture, before.picture);
      EXPECT_EQ(doc->change_ctr, counter - 1);
      sxDisposeUndo(redo);
      break;
    }
    failures++;
    EXPECT_EQ(g->last_error, kErrOutOfMemory) << "limit " << limit;
    ASSERT_EQ(StateOf(), cut) << "limit " << limit;
    EXPECT_EQ(doc->change_ctr, counter);
    // A failed undo must leave the record as it was, since the next pass runs the same one with
    // more memory. The record's bytes start after the block's header.
    EXPECT_EQ(std::memcmp(&kept, *rec + kMemoryHeaderSize, sizeof kept), 0);
    g->total_allocated -= kReserveSize;
    EXPECT_EQ(LiveRefs(), refs) << "limit " << limit;
    EXPECT_EQ(g->total_allocated, allocated) << "limit " << limit;
    g->total_allocated += kReserveSize;
  }
  EXPECT_GT(failures, 3) << "the undo failed " << failures << " times";
  sxDisposeUndo(rec);
}

}  // namespace
