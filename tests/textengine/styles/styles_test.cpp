// Style runs, the walker, and character styles and fonts: the edge cases, one case per row.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <vector>

#include "style_support.h"
#include "textengine/styles/paragraphs.h"

namespace textengine {
// Defined in textengine, next to SelectPair's own namespace scope, so that argument-dependent
// lookup finds it when EXPECT_EQ compares vectors of pairs; an overload in the unnamed test
// namespace would not be seen from inside std::vector's comparison.
inline bool operator==(const SelectPair& a, const SelectPair& b) { return a.begin == b.begin && a.end == b.end; }
}  // namespace textengine

namespace enginetest {
namespace {

using namespace textengine;

// The int parameter is a row number in the case table. Each row runs as its own test on a fresh
// fixture, so no row sees another's document.
class Styles : public StyleTest, public ::testing::WithParamInterface<int> {
 protected:
  // Copies the records of a range list and then disposes of it, so the caller gives the list up
  // and must not touch it afterwards. A null list, the answer for "no ranges", comes back as an
  // empty vector; cases that must tell null apart compare the raw result instead.
  std::vector<SelectPair> Ranges(MemoryRef list) {
    std::vector<SelectPair> out;
    if (!list) return out;
    for (int32_t i = 0; i < GetMemorySize(list); i++) {
      SelectPair p;
      GetMemoryRecord(list, i, &p);
      out.push_back(p);
    }
    DisposeMemory(list);
    return out;
  }
  // One selected range made by whole units (words), as a double click leaves it.
  void SelectWords(int32_t begin, int32_t end) {
    // The selection is made first and then marked: only the first point's flags carry the by-units
    // bit. The pointer p is used only between UseMemory and the matching UnuseMemory.
    Select(begin, end);
    SelectPoint* p = static_cast<SelectPoint*>(UseMemory(doc->select_list.get()));
    p[0].select_flags |= SELECT_BY_UNITS;
    UnuseMemory(doc->select_list.get());
  }
  int32_t StyleCount() { return GetMemorySize(doc->styles.get()); }
};

// The name becomes the trace text of a failure. The closures capture the test body's locals by
// reference, so they may run only while that body is active.
struct EdgeCase {
  const char* name;
  std::function<void()> run;
};

// The table is local to the test body, but the instantiation needs its length outside it, so the
// count is kept by hand. Adding or removing a row means changing this number too; the size
// assertion before the call catches a mismatch.
constexpr int kEdgeCases = 21;

// Every instance builds the whole table and then runs the single row its parameter selects.
TEST_P(Styles, EdgeCase) {
  auto& t = *this;
  const EdgeCase cases[] = {
      {"a new document's walk: no further run, no step back, setting the current offset changes nothing",
       [&] {
         StyleWalk w;
         // The walk is prepared here and ended by the call with a null walk at the bottom of the
         // case, which repeats the same last argument. The next case follows the same pattern with
         // 0.
         sxPrepareStyleWalk(t.doc, 0, &w, 1);
         EXPECT_EQ(sxWalkNextStyle(&w), 0);
         EXPECT_EQ(sxWalkPreviousStyle(&w), 0);
         EXPECT_EQ(sxSetWalkStyle(&w, 0), 0);
         EXPECT_EQ(w.cur_font_index, 0);
         // This compares addresses, not contents: the current style must be the base record
         // itself, and likewise for the paragraph below.
         EXPECT_EQ(w.cur_style.get(), w.style_base.get());
         EXPECT_EQ(w.cur_par.get(), w.par_base.get());
         // The terminator sits at text size + 2, which is 2 in an empty document.
         EXPECT_EQ(w.next_style_run->offset, 2);
         sxPrepareStyleWalk(t.doc, 0, nullptr, 1);
       }},
      {"walking back past 0 stops at 0; past the end stops inside the text, before the terminator",
       [&] {
         // Eight characters with runs at 0 (plain), 3 (bold) and 6 (plain), and the terminator at
         // 10.
         t.Build("abc{b}def{/b}gh");
         t.ExpectRunsHold();
         StyleWalk w;
         sxPrepareStyleWalk(t.doc, 4, &w, 0);
         EXPECT_EQ(w.cur_style->styles[kBold], 1);
         // From offset 4, a step of -100 still reports a move, because the walk gets as far as 0.
         EXPECT_EQ(sxWalkStyle(&w, -100), 1);
         EXPECT_EQ(w.offset, 0);
         EXPECT_EQ(w.cur_style_run->offset, 0);
         EXPECT_EQ(sxWalkStyle(&w, 1000), 1);
         // The walk stops at the text size, 8, where the run that began at 6 is still the current
         // one.
         EXPECT_EQ(w.offset, 8);
         EXPECT_EQ(w.cur_style_run->offset, 6);
         EXPECT_EQ(w.next_style_run->offset, 10);  // the terminator is never current
         EXPECT_EQ(sxWalkNextStyle(&w), 0);
         EXPECT_EQ(sxSetWalkStyle(&w, 8), 0);
         // Stepping back from the run at 6 lands on the last offset of the run before it, 5, not
         // on that run's start at 3.
         EXPECT_EQ(sxWalkPreviousStyle(&w), 1);
         EXPECT_EQ(w.offset, 5);
         EXPECT_EQ(w.cur_style->styles[kBold], 1);
         sxPrepareStyleWalk(t.doc, 0, nullptr, 0);
       }},
      {"[5, 10) in one run gives three runs, and the old style again merges them and purges the record",
       [&] {
         t.Put("0123456789abcdef", 0);
         t.SetSlot(5, 10, kBold, 1);
         // The four entries are the runs at 0, 5 and 10 plus the terminator at 18.
         ASSERT_EQ(t.StyleRuns().size(), 4u);
         EXPECT_EQ(t.StyleRuns()[1].first, 5);
         EXPECT_EQ(t.StyleRuns()[2], (std::pair<int32_t, uint16_t>{10, 0}));
         EXPECT_EQ(t.Style(t.StyleRuns()[1].second)->styles[kBold], 1);
         t.ExpectRunsHold();
         // With bold off, the middle run's style equals record 0 again, so all three runs join.
         // Nothing names the bold record any longer and it is dropped, leaving one record.
         t.SetSlot(5, 10, kBold, 0);
         EXPECT_EQ(t.StyleRuns(), (Runs{{0, 0}, {18, 0}}));
         EXPECT_EQ(t.StyleCount(), 1);
         t.ExpectRunsHold();
       }},
      {"a word selection ending in blanks gives a range without them, unless attribute 0x1000 is set",
       [&] {
         t.Put("hello   world", 0);
         // Offsets 0 to 8 cover "hello" and its three blanks, so a trimmed range ends at 5.
         t.SelectWords(0, 8);
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, nullptr, 0, 1)), (std::vector<SelectPair>{{0, 5}}));
         // A last argument of 0 leaves the blanks in, even for a selection made by words.
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, nullptr, 0, 0)), (std::vector<SelectPair>{{0, 8}}));
         // The attribute overrides the last argument: trimming is asked for with 1, yet the range
         // stays at 8.
         t.doc->attributes |= kAttrWordsWithoutBlanks;
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, nullptr, 0, 1)), (std::vector<SelectPair>{{0, 8}}));
         t.Select(0, 8);  // not by words: nothing trimmed
         // The attribute is cleared again so that the missing by-units flag is the only thing left
         // that can prevent trimming.
         t.doc->attributes &= ~kAttrWordsWithoutBlanks;
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, nullptr, 0, 1)), (std::vector<SelectPair>{{0, 8}}));
       }},
      {"ranges: none at an insertion point, a given pair kept, whole paragraphs from the caret",
       [&] {
         // The paragraphs are [0, 3), [3, 6) and [6, 8), each return belonging to the paragraph it
         // ends.
         t.Put("ab\rcd\ref", 0);
         t.Select(4, 4);
         EXPECT_EQ(sxSelectionRanges(t.doc, nullptr, 0, 1), nullptr);
         const SelectPair empty{1, 1}, back{5, 1};
         EXPECT_EQ(sxSelectionRanges(t.doc, &empty, 0, 1), nullptr);
         // A reversed pair comes back in ascending order: 5, 1 gives 1, 5.
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, &back, 0, 1)), (std::vector<SelectPair>{{1, 5}}));
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, nullptr, 1, 0)), (std::vector<SelectPair>{{3, 6}}));
         // The pair 1..5 touches the first two paragraphs, so it widens to 0..6.
         EXPECT_EQ(t.Ranges(sxSelectionRanges(t.doc, &back, 1, 0)), (std::vector<SelectPair>{{0, 6}}));
       }},
      {"a purged record renumbers every index above it",
       [&] {
         t.Build("{b}aa{/b}{i}bb{/i}{u}cc{/u}dd");
         ASSERT_EQ(t.StyleCount(), 4);
         // Plain text already has record 0, so the bold record loses its last use. The italic and
         // underline records above it each move down by one, and the runs must follow them.
         t.SetSlot(0, 2, kBold, 0);  // the bold record's only run
         EXPECT_EQ(t.StyleCount(), 3);
         const Runs runs = t.StyleRuns();
         ASSERT_EQ(runs.size(), 5u);
         EXPECT_EQ(runs[0].second, 0);
         EXPECT_EQ(runs[1].second, 1);
         EXPECT_EQ(t.Style(1)->styles[kItalic], 1);
         EXPECT_EQ(runs[2].second, 2);
         EXPECT_EQ(t.Style(2)->styles[kUnderline], 1);
         t.ExpectRunsHold();
       }},
      {"two runs differing in bold give a mask with only bold (and the face bits the init proc makes of it) cleared",
       [&] {
         t.Build("ab{b}cd{/b}");
         StyleInfo info, mask;
         const SelectPair all{0, 4};
         EXPECT_EQ(sxGetStyleInfo(t.ref, &all, 0, &info, &mask), 0);
         EXPECT_EQ(mask.styles[kBold], 0);
         // The expected mask starts with all its bits set, meaning that every run agrees, and then
         // has the fields that depend on bold cleared. The byte comparison thereby proves that no
         // other field was reported as differing.
         StyleInfo expected;
         sxInitStyleMask(&expected, -1);
         expected.styles[kBold] = 0;
         expected.face_bits = 0;
         EXPECT_EQ(std::memcmp(&mask, &expected, kStyleMaskBytes), 0);
         EXPECT_EQ(info.styles[kBold], 0);  // the first run's record
       }},
      {"match_any with bold sets the bold word only where some run is bold",
       [&] {
         t.Build("ab{b}cd{/b}");
         StyleInfo info{}, mask;
         // With match_any, info is input: a mask word is set when some run holds info's value for
         // it. Bold 1 is not found in [0, 2) but is found in [0, 4), through the run at 2.
         info.styles[kBold] = 1;
         const SelectPair plain{0, 2}, all{0, 4};
         sxGetStyleInfo(t.ref, &plain, 1, &info, &mask);
         EXPECT_EQ(mask.styles[kBold], 0);
         sxGetStyleInfo(t.ref, &all, 1, &info, &mask);
         EXPECT_EQ(uint16_t(mask.styles[kBold]), 0xFFFF);
         EXPECT_EQ(mask.styles[kItalic], -1);  // equal to info's 0 in a run
       }},
      {"setting a style twice adds nothing",
       [&] {
         t.Put("abcdef", 0);
         t.SetSlot(1, 3, kItalic, 1);
         const int32_t count = t.StyleCount();
         t.SetSlot(4, 6, kItalic, 1);
         EXPECT_EQ(t.StyleCount(), count);
         // Runs 1 and 3 are the two italic stretches, [1, 3) and [4, 6). They must share one
         // record, since the second change looks for an equal record before adding one.
         EXPECT_EQ(t.StyleRuns()[1].second, t.StyleRuns()[3].second);
         t.ExpectRunsHold();
       }},
      {"small caps at 12 and 13.5 points give a 9-point variant",
       [&] {
         t.Put("abcdef", 0);
         // Point sizes are 16.16 fixed point, so 27 << 16 halved is 13.5 points.
         for (int32_t size : {12 << 16, (27 << 16) / 2}) {
           StyleInfo info{}, mask{};
           info.styles[kSmallCaps] = -1;
           info.point_size = size;
           mask.styles[kSmallCaps] = -1;
           mask.point_size = -1;
           const SelectPair pair{0, 3};
           sxSetStyleInfo(t.ref, &pair, &info, &mask, 0);
           const StyleInfo* s = t.Style(t.StyleRuns()[0].second);
           ASSERT_GT(s->small_caps_index, 0);
           const StyleInfo* v = t.Style(s->small_caps_index);
           EXPECT_EQ(v->point_size, 9 << 16);
           // The variant itself has small caps off. It is named by the style's small_caps_index
           // and not by a run, which is why the run check counts that link as a use.
           EXPECT_EQ(v->styles[kSmallCaps], 0);
           t.ExpectRunsHold();
         }
       }},
      {"empty font names give index -1 (font 0); a masked name is taken",
       [&] {
         t.Put("abcdef", 0);
         FontInfo info{}, mask{};
         const SelectPair pair{0, 3};
         sxSetFontInfo(t.ref, &pair, &info, &mask, 0);
         // Index -1 means the document's first font; the support code's FontNameOf maps a negative
         // index to 0 in the same way.
         EXPECT_EQ(t.Style(t.StyleRuns()[0].second)->font_index, -1);
         t.SetFontName(0, 3, "Courier");
         EXPECT_EQ(t.FontNameOf(*t.Style(t.StyleRuns()[0].second)), "Courier");
         FontInfo got, got_mask;
         sxGetFontInfo(t.ref, &pair, 0, &got, &got_mask);
         EXPECT_EQ(std::string(reinterpret_cast<char*>(got.name + 1), got.name[0]), "Courier");
         t.ExpectRunsHold();
       }},
      {"sxCrossFont compares the raw 64 bytes of the names",
       [&] {
         // An empty range changes no text; the font reaches the insertion style, and its index is
         // read from there.
         t.SetFontName(0, 0, "Courier");
         const int16_t courier = t.Style(t.doc->insert_style)->font_index;
         StylerRef other = t.New();
         StylerDocument* od = UseDocument(other);
         FontInfo f = *t.Font(courier);
         // "Courier" fills bytes 1 to 7 after its length byte, so byte 20 does not belong to the
         // name, yet the comparison takes it into account.
         f.name[20] = 'x';  // past the name's length
         // The other document gets a second font record to hold the altered copy; record 0 keeps
         // its own first font.
         SetMemorySize(od->fonts.get(), 2);
         *static_cast<FontInfo*>(UseMemoryRecordAt(od->fonts.get(), 1, 0, 0)) = f;
         UnuseDocument(other);
         EXPECT_EQ(sxCrossFont(t.ref, other, courier), -1);
         EXPECT_EQ(sxCrossFont(t.ref, t.ref, -1), 0);
         // With byte 20 restored, all the name bytes agree and the font is found at index 1.
         f.name[20] = t.Font(courier)->name[20];
         od = UseDocument(other);
         *static_cast<FontInfo*>(UseMemoryRecordAt(od->fonts.get(), 1, 0, 0)) = f;
         UnuseDocument(other);
         EXPECT_EQ(sxCrossFont(t.ref, other, courier), 1);
       }},
      {"an insertion point in an empty document restyles its single run",
       [&] {
         StyleInfo info{}, mask{};
         info.styles[kBold] = 1;
         mask.styles[kBold] = -1;
         // A null pair means the current selection, here an insertion point.
         sxSetStyleInfo(t.ref, nullptr, &info, &mask, 0);
         const Runs runs = t.StyleRuns();
         // No zero-length run is added: the one run and the terminator remain, and both the run
         // and the insertion style name the bold record.
         ASSERT_EQ(runs.size(), 2u);
         EXPECT_EQ(t.Style(runs[0].second)->styles[kBold], 1);
         EXPECT_EQ(t.doc->insert_style, runs[0].second);
         t.ExpectRunsHold();
       }},
      {"an insertion point in text changes the insertion style alone",
       [&] {
         t.Put("abc", 0);
         t.Select(1, 1);
         StyleInfo info{}, mask{};
         info.styles[kUnderline] = 1;
         mask.styles[kUnderline] = -1;
         sxSetStyleInfo(t.ref, nullptr, &info, &mask, 0);
         // The runs still name record 0 alone. The underlined record has no run, and the run check
         // accepts it only because it is the insertion style.
         EXPECT_EQ(t.StyleRuns(), (Runs{{0, 0}, {5, 0}}));
         EXPECT_EQ(t.Style(t.doc->insert_style)->styles[kUnderline], 1);
         t.ExpectRunsHold();
       }},
      {"out-of-range record indexes give zeroed records; -1 is record 0",
       [&] {
         StyleInfo s;
         // The fill pattern makes a byte that the call leaves untouched show up as nonzero.
         std::memset(&s, 0x5A, sizeof s);
         sxGetStyleInfoRec(t.ref, 99, &s);
         EXPECT_TRUE(std::all_of(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s + 1), [](uint8_t b) { return b == 0; }));
         sxGetStyleInfoRec(t.ref, -1, &s);
         EXPECT_EQ(std::memcmp(&s, t.Style(0), sizeof s), 0);
         FontInfo f;
         std::memset(&f, 0x5A, sizeof f);
         sxGetFontInfoRec(t.ref, -7, &f);
         EXPECT_TRUE(std::all_of(reinterpret_cast<uint8_t*>(&f), reinterpret_cast<uint8_t*>(&f + 1), [](uint8_t b) { return b == 0; }));
         EXPECT_EQ(sxCrossFont(t.ref, t.ref, 42), -1);
       }},
      {"class bits: kept and added per run; read back with the run's range",
       [&] {
         t.Build("ab{b}cd{/b}ef");
         const SelectPair pair{1, 3};
         // The -1 keeps all the class bits already there and the next argument adds one. The pair
         // cuts across the bold run's start at 2, so [1, 2) and [2, 3) become separate runs with
         // the bit.
         sxSetStyleClassInfo(t.ref, &pair, -1, kClassNoLineBreak, 0);
         SelectPair range;
         EXPECT_EQ(sxGetStyleClassInfo(t.ref, 2, &range), int32_t(kClassNoLineBreak));
         EXPECT_EQ(range.begin, 2);
         EXPECT_EQ(range.end, 3);
         // An offset past the text answers for the last run, and its range ends at the text size,
         // 6, not at the terminator.
         EXPECT_EQ(sxGetStyleClassInfo(t.ref, 100, &range), 0);
         EXPECT_EQ(range.end, 6);
         // Keeping none and adding none clears the bits.
         sxSetStyleClassInfo(t.ref, &pair, 0, 0, 0);
         EXPECT_EQ(sxGetStyleClassInfo(t.ref, 1, nullptr), 0);
         t.ExpectRunsHold();
       }},
      {"sxFindStyleInfo finds the first matching run and the end of the matching runs after it",
       [&] {
         t.Build("ab{b}cd{i}ef{/i}{/b}gh");
         StyleInfo match{}, mask{};
         match.styles[kBold] = 1;
         mask.styles[kBold] = -1;
         int32_t begin = 0, end = 0;
         EXPECT_EQ(sxFindStyleInfo(t.ref, &begin, &end, &match, &mask, nullptr), 1);
         EXPECT_EQ(begin, 2);
         // Italic is not in the mask, so the bold run at 2 and the bold italic run at 4 both
         // match, and the end is 6.
         EXPECT_EQ(end, 6);
         begin = 6;
         EXPECT_EQ(sxFindStyleInfo(t.ref, &begin, &end, &match, &mask, nullptr), 0);
         // Offset 8 is the text size: a search from there finds nothing, just as the plain run at
         // 6 gives no match.
         begin = 8;
         EXPECT_EQ(sxFindStyleInfo(t.ref, &begin, &end, &match, &mask, nullptr), 0);
       }},
      {"sxSetStyleProcs puts refcon_a at +158 and refcon_b at +154 of the matching records",
       [&] {
         t.Build("ab{b}cd{/b}");
         StyleInfo match{}, mask{};
         match.styles[kBold] = 1;
         mask.styles[kBold] = -1;
         StyleProcs procs = t.Style(0)->procs;
         sxSetStyleProcs(t.ref, &procs, &match, &mask, nullptr, 11, 22, 0, 0);
         const StyleInfo* bold = t.Style(t.StyleRuns()[1].second);
         int32_t at154, at158;
         // The fields are read by byte offset so that the record's layout is checked as well as
         // the values. The copy avoids a misaligned read, since neither offset is a multiple of 4.
         std::memcpy(&at154, reinterpret_cast<const char*>(bold) + 154, 4);
         std::memcpy(&at158, reinterpret_cast<const char*>(bold) + 158, 4);
         EXPECT_EQ(at158, 11);
         EXPECT_EQ(at154, 22);
         // Record 0 is not bold, so it does not match and keeps its value.
         EXPECT_EQ(t.Style(0)->user_data, 0);
       }},
      {"sxSetInsertionStyles: the given style with the given font becomes the insertion style",
       [&] {
         t.Put("abc", 0);
         StyleInfo style = *t.Style(0);
         style.styles[kItalic] = 1;
         FontInfo font{};
         font.name[0] = 4;
         std::memcpy(font.name + 1, "Mono", 4);
         sxSetInsertionStyles(t.ref, &style, &font);
         const StyleInfo* s = t.Style(t.doc->insert_style);
         EXPECT_EQ(s->styles[kItalic], 1);
         EXPECT_GT(s->font_index, 0);
         EXPECT_EQ(t.StyleRuns(), (Runs{{0, 0}, {5, 0}}));
         sxSetInsertionStyles(t.ref, nullptr, nullptr);  // the insertion style again: found, not added
         // The two records are the plain one that the text uses and the italic one held by the
         // insertion style.
         EXPECT_EQ(t.StyleCount(), 2);
       }},
      {"a sheet laid over a style: -1 inverts a slot, other values replace it, the overlay slot is cleared",
       [&] {
         // The sheet is a style record with a positive style_sheet_id; the style below asks for it
         // by putting the same id, 5, in its overlay slot.
         const uint16_t sheet = t.AddStyle([](StyleInfo& s) {
           s.style_sheet_id = 5;
           s.styles[kBold] = 1;
           s.styles[kItalic] = -1;
           s.point_size = 20 << 16;
           s.font_index = -1;
         });
         (void)sheet;
         StyleInfo style = *t.Style(0), out;
         style.styles[kItalic] = 1;
         style.styles[kSheetOverlay] = 5;
         style.small_caps_index = 3;
         sxOverlayStyleSheet(t.doc, &style, &out, nullptr);
         EXPECT_EQ(out.styles[kBold], 1);
         // The inversion is bitwise, so 1 becomes -2, not 0.
         EXPECT_EQ(out.styles[kItalic], int16_t(~1));
         EXPECT_EQ(out.point_size, 20 << 16);
         EXPECT_EQ(out.styles[kSheetOverlay], 0);
         // The style's own variant index, 3, must not survive, since the result has different
         // attributes.
         EXPECT_EQ(out.small_caps_index, 0);
         // The sheet's -1 does not reach the result as a font index.
         EXPECT_EQ(out.font_index, 0);
       }},
      {"masks: match and merge word by word",
       [&] {
         // Word 1 differs (0 against 5) but its mask word is 0, so the masked match succeeds.
         // Without a mask every word counts, and the same pair fails.
         const uint16_t rec[4] = {1, 0, 7, 0}, match[4] = {1, 5, 7, 0}, mask[4] = {0xFFFF, 0, 1, 0};
         EXPECT_EQ(sxMatchMasked(rec, match, mask, nullptr, 8), 1);
         EXPECT_EQ(sxMatchMasked(rec, match, nullptr, nullptr, 8), 0);
         const uint16_t and_mask[4] = {0, 0, 0, 0};
         EXPECT_EQ(sxMatchMasked(rec, nullptr, nullptr, nullptr, 8), 1);
         // An and_mask that shares no bit with the record makes the match fail even when there is
         // nothing else to compare.
         EXPECT_EQ(sxMatchMasked(rec, nullptr, nullptr, and_mask, 8), 0);
         uint16_t target[4] = {1, 0, 0, 0};
         // Only word 2 changes, from 0 to 7: word 0 is masked but already equal, and word 1 is not
         // masked. The repeat below finds nothing left to change and returns 0.
         EXPECT_EQ(sxMergeMasked(target, match, mask, 8), 1);
         EXPECT_EQ(target[2], 7);
         EXPECT_EQ(target[1], 0);
         EXPECT_EQ(sxMergeMasked(target, match, mask, 8), 0);
       }},
  };
  ASSERT_EQ(std::size(cases), size_t(kEdgeCases));
  SCOPED_TRACE(cases[GetParam()].name);
  cases[GetParam()].run();
}
INSTANTIATE_TEST_SUITE_P(Table, Styles, ::testing::Range(0, kEdgeCases));

// A purge renumbers every run above each purged record, whatever the size of the run table (the runs
// are renumbered many at a time, then one at a time) and however many records go at once.
TEST_F(StyleTest, APurgeRenumbersEveryRunAtEveryTableSize) {
  // The runs start three apart, so the largest table's last run begins at 399 * 3 = 1197, still
  // inside the text.
  Put(std::string(1500, 'x'), 0);
  const StyleInfo base = *Style(0);
  std::mt19937 rng(65);
  // The sizes lie on both sides of 8, 32 and 64, so that a loop that renumbers in blocks is tried
  // with full blocks, with a remainder and with no block at all.
  for (int32_t runs : {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 97, 200, 400}) {
    for (int32_t purged : {1, 3, 8, 9}) {
      SCOPED_TRACE(testing::Message() << runs << " runs, " << purged << " records purged");
      // Every record but the purged ones is named by a run: up to 290 of them, indexes past 255 in play.
      const int32_t records = std::min(runs, 290) + purged;
      SetMemorySize(doc->styles.get(), records);
      for (int32_t k = 0; k < records; k++) {
        *Style(k) = base;
        // The old index is stored in the record as a tag, so that after the purge a run can be
        // shown to reach the same record and not merely a plausible index.
        Style(k)->user_data = k;
      }
      std::vector<int32_t> gone;  // never record 0, the insertion style
      if (purged == 3) gone.push_back(records - 1);  // the last record: past 255 in the larger tables
      // The loop can finish: there are at least as many indexes from 1 to records - 1 as records
      // to purge. With one run, all of them go.
      while (int32_t(gone.size()) < purged) {
        const int32_t k = 1 + int32_t(rng() % uint32_t(records - 1));
        if (std::find(gone.begin(), gone.end(), k) == gone.end()) gone.push_back(k);
      }
      std::vector<uint16_t> used;
      for (int32_t k = 0; k < records; k++)
        if (std::find(gone.begin(), gone.end(), k) == gone.end()) used.push_back(uint16_t(k));
      // Shuffling mixes high and low indexes along the table, so neighbouring runs need different
      // shifts.
      std::shuffle(used.begin(), used.end(), rng);
      Runs table;
      // There are never more used records than runs, so each is named at least once. Neighbouring
      // runs name different records even where the modulo wraps, so nothing merges and the table
      // keeps its length.
      for (int32_t i = 0; i < runs; i++) table.push_back({i * 3, used[size_t(i) % used.size()]});
      table.push_back({doc->text_size + 2, table.back().second});
      // The insertion style is exempt from purging, so it must be a record that stays; otherwise
      // one of the chosen records could survive.
      doc->insert_style = 0;
      SetTable(doc->style_runs.get(), table);
      sxNormalizeRuns(doc, 1, 0);
      ASSERT_EQ(GetMemorySize(doc->styles.get()), records - purged);
      const Runs now = StyleRuns();
      ASSERT_EQ(now.size(), table.size());
      for (size_t i = 0; i < table.size(); i++) {
        // An index drops by the number of purged records below it: with 3, 7 and 12 gone, index 10
        // becomes 8.
        const auto below = std::count_if(gone.begin(), gone.end(), [&](int32_t g) { return g < table[i].second; });
        EXPECT_EQ(now[i].second, table[i].second - below) << "run " << i;
        EXPECT_EQ(Style(now[i].second)->user_data, table[i].second) << "run " << i;
      }
      ExpectRunsHold();
    }
  }
}

// A record the insertion style held unused is purged by the next change once the insertion style is
// another record (one found, not added).
TEST_F(StyleTest, AnInsertionStyleLeftForAnotherIsPurgedByTheNextChange) {
  Build("ab{b}cd{/b}ef");
  Select(1, 1);
  StyleInfo italic = *Style(0);
  italic.styles[kItalic] = 1;
  sxSetInsertionStyles(ref, &italic, nullptr);
  // Three records at this point: plain, bold and the italic one that only the insertion style
  // holds.
  const int32_t records = GetMemorySize(doc->styles.get());
  ASSERT_EQ(Style(doc->insert_style)->styles[kItalic], 1);
  SetSlot(4, 6, kUnderline, 1);  // the italic record is kept: it is the insertion style
  ExpectRunsHold("underlined");
  ASSERT_EQ(GetMemorySize(doc->styles.get()), records + 1);
  StyleInfo plain = *Style(0);
  // An equal record exists already, so the insertion style goes back to record 0. The italic
  // record is now unused but stays until the next change.
  sxSetInsertionStyles(ref, &plain, nullptr);
  ASSERT_EQ(doc->insert_style, 0);
  SetSlot(4, 6, kUnderline, 0);
  ExpectRunsHold("underline off");
  // One clean-up removes both the underlined record and the italic one, taking the count from four
  // to two.
  EXPECT_EQ(GetMemorySize(doc->styles.get()), records - 1);
}

// The merge takes a 16-bit word where its mask word is nonzero (either byte), at every record length the
// engine merges and at lengths that end between its wide steps; it reports a change only for a taken
// word that differed.
TEST(MaskedMerge, TakesEachWordWhoseMaskWordIsSetAtEveryLength) {
  std::mt19937 rng(64);
  // Zero is repeated so that many words are left alone. 0x0001 and 0x0100 each have only one byte
  // nonzero, so a merge that tested a single byte, or masked bit by bit, would give a different
  // result.
  const uint16_t mask_words[] = {0, 0, 0, 0xFFFF, 0x0001, 0x0100, 0x8000, 0x1234};
  for (int32_t length : {kFontMaskBytes, kStyleMaskBytes, kParMaskBytes, 8, 18, 30, 46}) {
    for (int round = 0; round < 200; round++) {
      SCOPED_TRACE(testing::Message() << "length " << length << ", round " << round);
      const int32_t words = length / 2;
      std::vector<uint16_t> target(static_cast<size_t>(words)), source = target, mask = target;
      for (int32_t k = 0; k < words; k++) {
        target[size_t(k)] = uint16_t(rng());
        // About a third of the source words equal the target, so a masked word does not always
        // mean a change.
        source[size_t(k)] = rng() % 3 == 0 ? target[size_t(k)] : uint16_t(rng());
        mask[size_t(k)] = mask_words[rng() % std::size(mask_words)];
      }
      if (round % 4 == 0)  // differences only where the mask is clear: nothing changes
        for (int32_t k = 0; k < words; k++)
          if (mask[size_t(k)]) source[size_t(k)] = target[size_t(k)];
      std::vector<uint16_t> expected = target;
      int16_t expected_changed = 0;
      for (int32_t k = 0; k < words; k++)
        if (mask[size_t(k)]) {
          // The difference must be noted before the word is overwritten on the next line, or it
          // would never be seen.
          expected_changed |= int16_t(expected[size_t(k)] != source[size_t(k)]);
          expected[size_t(k)] = source[size_t(k)];
        }
      EXPECT_EQ(sxMergeMasked(target.data(), source.data(), mask.data(), length), expected_changed);
      EXPECT_EQ(target, expected);
    }
  }
}

}  // namespace
}  // namespace enginetest

