// Paragraph formats, tabs and style sheets of both kinds, through the calls, on documents in the
// built-in bitmap font (6 pixels a character).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "macshim/quickdraw/DrawTrace.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "style_support.h"
#include "textengine/document/containers.h"
#include "textengine/document/invalidation.h"
#include "textengine/layout/shapes.h"
#include "textengine/drawing/fonts.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_sheets.h"

namespace enginetest {
namespace {

using namespace textengine;

// Puts short texts in a document, changes their paragraph or style formats through the sx calls,
// and reads back the stored records, runs and use counts. A run maps a stretch of text to the
// index of a shared record, so most checks ask two things: did the selected paragraphs change, and
// did the others that shared their record stay as they were. Setters take a value record and a
// mask, where -1 in a field means take it and 0 means leave it. The Sheets fixture builds on the
// same helpers and follows sheet ids through the records derived from them. Finding a run leaves
// the run table in use, so each lookup has to be followed by a release.
class Paragraphs : public StyleTest {
 protected:
  // The paragraph record in force at offset.
  ParInfo ParOf(int32_t offset) { return sxParRecord(doc, sxFindParRun(doc, offset, nullptr)->index); }
  // Pairs with the use that sxFindParRun takes on the run table inside ParOf. Call it once after
  // each lookup, when the run pointer is no longer needed.
  void EndUse() { UnuseMemory(doc->par_runs.get()); }
  // The record is copied out before the release, so the result stays valid while later calls move
  // or purge records.
  ParInfo At(int32_t offset) {
    const ParInfo p = ParOf(offset);
    EndUse();
    return p;
  }
  // All three mask fields are -1, so a call replaces left, right and first indent together. A test
  // that wants to keep one of them has to pass its present value again.
  void SetIndents(int32_t begin, int32_t end, int32_t left, int32_t right, int32_t first) {
    const SelectPair pair{begin, end};
    const ParIndents indents{left, right, first}, mask{-1, -1, -1};
    sxSetIndents(ref, &pair, &indents, &mask, 0);
  }
  void SetTab(int32_t at, int32_t type, int32_t position, int32_t leader = 0) {
    const SelectPair pair{at, at};
    const TabStop tab{type, leader, position, 0};
    sxSetTab(ref, &pair, &tab, 0);
  }
  void SetParFlags(int32_t at, int16_t flags) {
    ParInfo info{}, mask{};
    info.par_flags = flags;
    mask.par_flags = -1;
    const SelectPair pair{at, at};
    sxSetParInfo(ref, &pair, &info, &mask, 0);
  }
  // The paragraph runs name records that exist and count them true.
  void ExpectParRunsHold() {
    // Each run is a pair of start offset and record index. The uses are counted afresh from the
    // runs and then compared with the counts stored in the records.
    const Runs runs = ParRuns();
    const int32_t records = GetMemorySize(doc->pars.get());
    std::vector<int32_t> uses(size_t(records), 0);
    for (auto& r : runs) {
      // The index must be checked before it is used to address the vector. A failed ASSERT leaves
      // just this helper, so a caller that has to stop must ask for the failure itself.
      ASSERT_LT(r.second, records);
      uses[r.second]++;
    }
    // A sheet's own record has a positive par_sheet_id and holds one use for the sheet, even when
    // no paragraph uses it. Records derived from a sheet carry the negative id and count their
    // runs alone.
    for (int32_t k = 0; k < records; k++)
      EXPECT_EQ(ParAt(k)->use_count, uses[size_t(k)] + (ParAt(k)->par_sheet_id > 0 ? 1 : 0)) << "record " << k;
  }
};

TEST_F(Paragraphs, IndentsAreRepairedWhenStored) {
  struct Case {
    int32_t left, right, first;
    int32_t want_left, want_right, want_first;
  } cases[] = {
      {-10, 0, 0, 0, 0, 0},     // no negative left indent
      {10, 0, -20, 10, 0, -10},  // the first line no further left than the page's edge
      {0, -5, 0, 0, 0, 0},
      {30, 4, -12, 30, 4, -12},
  };
  Put("one\rtwo\r");
  // A record that its repair makes equal to another is that record.
  SetIndents(0, 0, -10, 0, 0);
  // The left indent -10 is repaired to 0, which gives the default record again, so the table does
  // not grow. The two runs are the one over the text and the entry that closes the list.
  EXPECT_EQ(GetMemorySize(doc->pars.get()), 1);
  EXPECT_EQ(ParRuns().size(), 2u);
  for (const Case& c : cases) {
    // The cases run one after another on the same paragraph, so each also overwrites what the last
    // one stored. In the second, left 10 with first -20 would start at -10, so first becomes -10
    // and the line starts at 0. In the last, 30 - 12 = 18 is on the page and nothing changes.
    SetIndents(0, 0, c.left, c.right, c.first);
    const ParInfo p = At(0);
    EXPECT_EQ(p.left_indent, c.want_left) << c.left << "," << c.first;
    EXPECT_EQ(p.right_indent, c.want_right);
    EXPECT_EQ(p.first_indent, c.want_first);
    EXPECT_EQ(At(5).left_indent, 0);  // the second paragraph is not selected
  }
  ExpectParRunsHold();
}

TEST_F(Paragraphs, GetParInfoMasksFieldsThatDiffer) {
  Put("one\rtwo\rthree");
  // The paragraphs start at 0, 4 and 8. After the two calls their left indents are 10, 0 and 10
  // and their right indents 0, 0 and 6, while the first indent is 0 in all three.
  SetIndents(0, 0, 10, 0, 0);
  SetIndents(8, 8, 10, 6, 0);
  ParInfo info, mask;
  const SelectPair all{0, 13};
  EXPECT_EQ(sxGetParInfo(ref, &all, 0, &info, &mask), 0);
  EXPECT_EQ(info.left_indent, 10);  // the first paragraph's
  EXPECT_EQ(mask.left_indent, 0);   // the second differs
  EXPECT_EQ(mask.first_indent, -1);
  const SelectPair two{4, 5};
  EXPECT_EQ(sxGetParInfo(ref, &two, 0, &info, &mask), 4);
  EXPECT_EQ(info.left_indent, 0);
  EXPECT_EQ(mask.left_indent, -1);
  // The right indents are 0, 0 and 6. The second paragraph agrees with the first, which is enough
  // here, although the third does not.
  EXPECT_EQ(sxGetParInfo(ref, &all, 1, &info, &mask), 0);
  EXPECT_EQ(mask.right_indent, -1);  // with match_any: equal in some paragraph
  ParInfo rec;
  sxGetParInfoRec(ref, 99, &rec);  // past the table: zeroed
  EXPECT_EQ(rec.def_tab_space, 0);
  // Index -1 asks for the default format. The record was zeroed by the call before, so the 24 must
  // have been written by this one.
  sxGetParInfoRec(ref, -1, &rec);
  EXPECT_EQ(rec.def_tab_space, 24);
}

TEST_F(Paragraphs, MaxWidthAndProcs) {
  Put("one\rtwo");
  SetIndents(0, 0, 20, 10, -5);
  // The page is 300 wide; the indents take 20 + 10, and the first indent of -5 gives 5 back, which
  // makes 275.
  EXPECT_EQ(sxParMaxWidth(ref, 1), 300 - 30 + 5);
  EXPECT_EQ(sxParMaxWidth(ref, 99), 300);  // clamped into the second paragraph
  ParInfo match{}, mask{};
  match.left_indent = 20;
  mask.left_indent = -1;
  ParProcs procs = Par()->procs;
  // The paragraphs are picked by their format: those whose left indent is 20, since that is the
  // one field the mask sets. This reaches the first paragraph and must leave the second alone.
  sxSetParProcs(ref, &procs, &match, &mask, nullptr, 111, 222, 0, 0);
  const ParInfo p = At(0);
  int32_t at584, at580;
  // The two values are read at fixed byte offsets, so this also pins the layout of ParInfo. The
  // first value passed, 111, lies at 584 and the second, 222, before it at 580. Copying the bytes
  // avoids reading through a pointer of another type.
  std::memcpy(&at584, reinterpret_cast<const char*>(&p) + 584, 4);
  std::memcpy(&at580, reinterpret_cast<const char*>(&p) + 580, 4);
  EXPECT_EQ(at584, 111);
  EXPECT_EQ(at580, 222);
  EXPECT_EQ(At(5).user_data, 0);
}

// A record changed in place (here between the table's first and last) is found again by find-or-add.
TEST_F(Paragraphs, ARecordChangedInPlaceIsFoundAgain) {
  // The paragraphs start at 0, 4, 8 and 14. The steps below leave three records: the default one
  // for the second paragraph, one with indent 20 for the first, and one with indent 30 shared by
  // the last two.
  Put("one\rtwo\rthree\rfour");
  SetIndents(0, 0, 20, 0, 0);
  SetIndents(8, 8, 30, 0, 0);
  SetIndents(14, 14, 30, 0, 0);  // found: every record is known to find-or-add now
  ASSERT_EQ(GetMemorySize(doc->pars.get()), 3);
  ParInfo match{}, mask{};
  match.left_indent = 20;
  mask.left_indent = -1;
  ParProcs procs = Par()->procs;
  // This rewrites the record with indent 20 where it stands. Anything find-or-add remembered about
  // its old bytes no longer fits, and the lookup below must still arrive at it.
  sxSetParProcs(ref, &procs, &match, &mask, nullptr, 111, 222, 0, 0);
  ParInfo same = At(0), all;
  // With every mask field at -1 the second paragraph takes the whole record, including the values
  // just set, so the result is equal to the first paragraph's record in all its bytes.
  sxInitParMask(&all, -1);
  const SelectPair second{4, 4};
  sxSetParInfo(ref, &second, &same, &all, 0);
  // The index is copied to a plain number before the release, so no pointer into the run table is
  // held across the next lookup. Both indices are read after the purge and can therefore be
  // compared.
  const uint16_t first = sxFindParRun(doc, 0, nullptr)->index;
  EndUse();
  const uint16_t then = sxFindParRun(doc, 4, nullptr)->index;
  EndUse();
  EXPECT_EQ(then, first);  // shared with the first paragraph, no copy added
  EXPECT_EQ(GetMemorySize(doc->pars.get()), 2);  // and the default record, no longer used, purged
  ExpectParRunsHold();
}

TEST_F(Paragraphs, TabListsAndTheirMasks) {
  Put("one\rtwo\rthree");
  // The first paragraph gets a stop at 72; the second gets an equal one and a right tab at 144.
  // The list over both should hold the two stops, with 72 marked as common.
  SetTab(0, kTabLeft, 72);
  SetTab(5, kTabLeft, 72);
  SetTab(5, kTabRight, 144);
  // Both refs start empty with records of one byte. sxGetTabList has to set their record size and
  // count, or the reads of whole tab stops and mask words below would not work.
  MemoryRef tabs = MemoryAlloc(g, 1, 0, 0), mask = MemoryAlloc(g, 1, 0, 0);
  const SelectPair pair{0, 6};
  // A start value that no case expects shows that the 0 checked below was really written.
  int32_t base = -99;
  sxGetTabList(ref, &pair, tabs, mask, &base);
  ASSERT_EQ(GetMemorySize(tabs), 2);
  ASSERT_EQ(GetMemorySize(mask), 2);
  TabStop t[2];
  int32_t m[2];
  GetMemoryRecord(tabs, 0, &t[0]);
  GetMemoryRecord(tabs, 1, &t[1]);
  GetMemoryRecord(mask, 0, &m[0]);
  GetMemoryRecord(mask, 1, &m[1]);
  EXPECT_EQ(t[0].tab_position, 72);
  EXPECT_EQ(t[1].tab_position, 144);
  // The mask has one word for each stop: -1 for the stop that both paragraphs have, 0 for the one
  // found in the second alone.
  EXPECT_EQ(m[0], -1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(base, 0);
  // Setting the list with its mask: only the shared tab goes to the third paragraph.
  const SelectPair third{9, 9};
  sxSetTabList(ref, &third, tabs, mask, 0);
  EXPECT_EQ(At(9).num_tabs, 1);
  EXPECT_EQ(At(9).tabs[0].tab_position, 72);
  DisposeMemory(tabs);
  DisposeMemory(mask);
  ExpectParRunsHold();
}

TEST_F(Paragraphs, SettingOneTab) {
  struct Case {
    const char* name;
    std::vector<TabStop> set;
    std::vector<int32_t> positions;  // left in the paragraph
  } cases[] = {
      {"appended in order of setting", {{1, 0, 72, 0}, {3, 0, 36, 0}}, {72, 36}},
      {"type 0 at a used position removes", {{1, 0, 72, 0}, {3, 0, 36, 0}, {0, 0, 72, 0}}, {36}},
      {"type 0 at a new position does nothing", {{1, 0, 72, 0}, {0, 0, 50, 0}}, {72}},
      {"the same position replaces", {{1, 0, 72, 0}, {4, '.', 72, 0}}, {72}},
  };
  for (const Case& c : cases) {
    // sxSetOneTab works on a bare record without a document, and the stops of a case are applied
    // in turn. In the second case the list is 72, 36; setting type 0 at 72 takes out the first
    // slot and 36 moves down into it.
    ParInfo par{};
    for (const TabStop& t : c.set) sxSetOneTab(&par, &t);
    std::vector<int32_t> got;
    for (int k = 0; k < par.num_tabs; k++) got.push_back(par.tabs[k].tab_position);
    EXPECT_EQ(got, c.positions) << c.name;
    // Slots behind the count must be cleared. Records are compared as bytes to find equal ones, so
    // a leftover stop could make two equal lists count as different.
    for (int k = par.num_tabs; k < kMaxTabs; k++) EXPECT_EQ(par.tabs[k].tab_type, 0) << c.name;
  }
}

TEST_F(Paragraphs, AFullParagraphReplacesAndRemovesButTakesNo33rdTab) {
  Put("one\rtwo");
  // Fills all 32 slots with stops at 10, 20, up to 320, so the slot of a stop is its position
  // divided by 10, less one.
  for (int k = 0; k < kMaxTabs; k++) SetTab(0, kTabLeft, 10 * (k + 1));
  ASSERT_EQ(At(0).num_tabs, 32);
  const int32_t counter = doc->change_ctr;
  SetTab(0, kTabRight, 100);  // replaced
  // The stop at 100 is in slot 9. It is replaced there, so a full list can still change a stop
  // without needing room.
  EXPECT_EQ(At(0).tabs[9].tab_type, kTabRight);
  SetTab(0, 0, 50);  // removed
  EXPECT_EQ(At(0).num_tabs, 31);
  // The stop at 50 was in slot 4. After its removal 60 has moved into that slot, the others
  // follow, and the freed slot 31 is zeroed.
  EXPECT_EQ(At(0).tabs[4].tab_position, 60);
  EXPECT_EQ(At(0).tabs[31].tab_position, 0);
  SetTab(0, kTabLeft, 500);  // room again for a 32nd
  SetTab(0, kTabLeft, 600);  // a 33rd: refused
  EXPECT_EQ(At(0).num_tabs, 32);
  EXPECT_EQ(At(0).tabs[31].tab_position, 500);
  // Three of the four calls since the count was read changed the paragraph: the replacement, the
  // removal and the 32nd stop. The refused 33rd must not count as a change.
  EXPECT_EQ(doc->change_ctr, counter + 3);
}

TEST_F(Paragraphs, SpecialTabFlagsLeaveParagraphsOutsideTheSelection) {
  Put("one\rtwo\r");
  SetTab(0, kTabLeft, 72);
  SetTab(4, kTabLeft, 72);  // both paragraphs share one record
  const size_t runs = ParRuns().size();
  // The test needs a shared record to mean anything: the second run entry must begin at or after
  // the end of the 8 characters, so that a single run covers both paragraphs.
  ASSERT_GE(ParRuns()[1].first, 8);  // one run over both
  MemoryRef list = MemoryAlloc(g, sizeof(TabStop), 1, 0);
  // This entry carries nothing but the flag bit in its type field. The call joins it to the type
  // already in the paragraph, so a left tab, 1, becomes 0x10001 and keeps its position.
  TabStop flags{0x10000, 0, 0, 0};
  std::memcpy(UseMemory(list), &flags, sizeof flags);
  UnuseMemory(list);
  const int32_t counter = doc->change_ctr;
  const SelectPair second{4, 4};
  sxSetSpecialTabFlags(ref, &second, list, 1, 0);
  EXPECT_EQ(At(4).tabs[0].tab_type, 0x10001);
  // The record was shared, so the call must give the second paragraph a record of its own.
  // Changing the shared one in place would set the flag here too.
  EXPECT_EQ(At(0).tabs[0].tab_type, kTabLeft);
  EXPECT_EQ(doc->change_ctr, counter + 1);
  sxClearSpecialTabFlags(ref, &second, 1, 0);
  EXPECT_EQ(At(4).tabs[0].tab_type, kTabLeft);
  EXPECT_EQ(ParRuns().size(), runs);  // equal again: one record
  DisposeMemory(list);
  ExpectParRunsHold();
}

TEST_F(Paragraphs, TheStandardTabProc) {
  Put("\tabcde\t12.50\r");
  // The proc gets these character positions in place of measured ones: ten pixels a character,
  // whatever the font. Five characters are thus 50 wide, and the expected numbers follow from
  // that.
  int32_t positions[16];
  for (int k = 0; k < 16; k++) positions[k] = 10 * k;
  // This is the text after the leading tab, so the number begins at index 6 here but at offset 7
  // in the document.
  uint8_t* text = reinterpret_cast<uint8_t*>(const_cast<char*>("abcde\t12.50\r"));
  uint8_t* decimal = text + 6;
  // Default stops lie every 24 pixels, and one that is a single pixel away is passed over: 46 goes
  // to 48, but 47 goes to 72. A right tab at 200 puts 50 of text at 150, though never left of x; a
  // centre tab puts it at 175; a decimal tab puts the two digits before the point at 180. The
  // reference is 0x8000 plus the stop's index, or 0 for default stops and indents. With base -2
  // the stops count from the wrap's left, 5: 29 is behind 30, so 53.
  struct Case {
    const char* name;
    std::vector<TabStop> tabs;
    int32_t left_indent, first_indent, tab_base, x;
    uint8_t* after;
    int32_t want;
    int16_t want_ref;
  } cases[] = {
      {"default stop past 30", {}, 0, 0, 0, 30, nullptr, 48, 0},
      {"default stop past 46", {}, 0, 0, 0, 46, nullptr, 48, 0},
      {"default stop past 47", {}, 0, 0, 0, 47, nullptr, 72, 0},
      {"left tab", {{kTabLeft, 0, 100, 0}}, 0, 0, 0, 30, text, 100, int16_t(0x8000)},
      {"nearest of two", {{kTabLeft, 0, 150, 0}, {kTabLeft, 0, 100, 0}}, 0, 0, 0, 30, text, 100, int16_t(0x8001)},
      {"right tab with 50 of text", {{kTabRight, 0, 200, 0}}, 0, 0, 0, 100, text, 150, int16_t(0x8000)},
      {"right tab, edge at 170", {{kTabRight, 0, 200, 0}}, 0, 0, 0, 170, text, 170, int16_t(0x8000)},
      {"centre tab", {{kTabCentre, 0, 200, 0}}, 0, 0, 0, 100, text, 175, int16_t(0x8000)},
      {"decimal tab", {{kTabDecimal, 0, 200, 0}}, 0, 0, 0, 100, decimal, 180, int16_t(0x8000)},
      {"the indent as a stop", {{kTabLeft, 0, 100, 0}}, 36, 0, 0, 10, text, 36, 0},
      {"the indent without tabs", {}, 36, 0, 0, 10, text, 36, 0},
      {"a positive first indent counts", {}, 36, 12, 0, 40, text, 48, 0},
      {"tab base 10", {}, 0, 0, 10, 30, nullptr, 34, 0},
      {"negative base: the wrap's left", {}, 0, 0, -2, 30, nullptr, 53, 0},
      {"base -1: the page's left", {}, 0, 0, -1, 30, nullptr, 48, 0},
  };
  for (const Case& c : cases) {
    // The default record is edited in place, without the calls that repair and share records. Each
    // case must therefore first clear the stops and then set every field the proc reads.
    ParInfo* par = Par();
    par->num_tabs = 0;
    std::memset(par->tabs, 0, sizeof par->tabs);
    for (const TabStop& t : c.tabs) sxSetOneTab(par, &t);
    par->left_indent = c.left_indent;
    par->first_indent = c.first_indent;
    doc->tab_base = c.tab_base;
    // A start value that no case expects makes sure that the proc also writes the reference when
    // it chooses no stored stop.
    int16_t tab_ref = 77;
    // The offset is that of the first character after the tab. The length that goes with it is 5
    // for the word, 6 for the number with its paragraph break, and 0 when there is no text to
    // align.
    const int32_t offset = c.after == decimal ? 7 : 1;
    const int32_t got = sxStandardTabProc(doc, nullptr, c.x, offset, 5, c.after, c.after ? (c.after == decimal ? 6 : 5) : 0,
                                          positions, &tab_ref);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(tab_ref, c.want_ref) << c.name;
  }
  // With this attribute a tab is a plain advance of one default space from x. The result is 71,
  // which is not on the grid of 24 used above.
  doc->attributes |= kAttrFixedTabs;
  int16_t tab_ref = 0;
  EXPECT_EQ(sxStandardTabProc(doc, nullptr, 47, 1, 0, nullptr, 0, positions, &tab_ref), 47 + 24);
}

// Find-or-add never makes two equal records: seeded indent and tab changes on random paragraphs add,
// share and purge records, and the table stays one of distinct records whose runs and counts hold.
TEST_F(Paragraphs, FindOrAddKeepsRecordsDistinctThroughChangesAndPurges) {
  std::string text;
  for (int k = 0; k < 40; k++) text += "par\r";
  Put(text);
  // The fixed seed gives the same steps in every run, so a failing step number can be reproduced.
  std::mt19937 rng(5);
  for (int step = 0; step < 600; step++) {
    // Every paragraph is four characters long, so this is always the start of one of the 40.
    const int32_t at = int32_t(rng() % 40) * 4;
    // One step in four sets or removes the stop at 36; the others choose a left indent of 0, 6, 12
    // or 18. That allows just eight different formats for 40 paragraphs, so records are constantly
    // shared and dropped.
    if (rng() % 4 == 0) SetTab(at, int32_t(rng() % 2) * kTabLeft, 36);
    else SetIndents(at, at, int32_t(rng() % 4) * 6, 0, 0);
    const int32_t n = GetMemorySize(doc->pars.get());
    for (int32_t i = 0; i < n; i++)
      for (int32_t j = i + 1; j < n; j++)
        ASSERT_NE(std::memcmp(ParAt(i), ParAt(j), kParCompareBytes), 0) << "step " << step << ": records " << i << ", " << j;
    ExpectParRunsHold();
    // The helper's own ASSERT cannot end this test. Stopping here keeps one broken step from
    // filling the log with failures from all the steps after it.
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// On repeating pages the container edges of a line on a later page are those of its part moved to that
// page; the first container (tab base -1) is the first page's.
TEST_F(Paragraphs, ContainerEdgesOfALineOnARepeatedPage) {
  // Two parts 100 wide and 4 lines high; nine lines of one 14-letter word reach the second page.
  Shape page = doc->page_area.get();
  const Rectangle parts[] = {{0, 0, 40, 100}, {0, 200, 40, 300}};
  // The parts are stored from record 1 on, so two parts need three records. The shape's bounds are
  // recomputed once both are in place.
  SetMemorySize(page, 3);
  for (int i = 0; i < 2; i++) {
    std::memcpy(UseMemoryRecordAt(page, i + 1, 0, 1), &parts[i], sizeof(Rectangle));
    UnuseMemory(page);
  }
  sxRecomputeShapeBounds(page);
  std::string text;
  // A word is 84 pixels wide, so a second one does not fit a part 100 wide and every word has a
  // line to itself. The eighth word ends the first paragraph; the ninth, at 8 * 15 = 120, is a
  // paragraph of its own on the second page.
  for (int k = 0; k < 9; k++) text += std::string(14, 'a') + (k == 7 ? "\r" : " ");
  Put(text);
  const int32_t last_par = 8 * 15;
  struct Case {
    const char* name;
    int32_t flags, gap_h, tab_base;
    int32_t left, right, base;
  } cases[] = {
      {"repeated down: the part's edges", kInfoRepeatDown, 0, 0, 0, 100, 0},
      {"repeated across: moved one page step", kInfoRepeatAcross, 20, 0, 320, 420, 320},
      {"a tab base of 5 moves the base", kInfoRepeatAcross, 20, 5, 320, 420, 325},
      {"a tab base of -1: the first container", kInfoRepeatAcross, 20, -1, 320, 420, 0},
      {"another negative tab base: the line's container", kInfoRepeatAcross, 20, -2, 320, 420, 320},
  };
  for (const Case& c : cases) {
    doc->doc_info.info_flags = c.flags | kInfoPagesNeverClip;
    doc->doc_info.repeat_gap = LongPoint{0, c.gap_h};
    doc->tab_base = c.tab_base;
    // The page settings were written straight into the document, so lines laid out for the case
    // before would still be taken as good. Invalidating the whole text forces a new layout.
    sxInvalSelect(doc, 0, doc->text_size);
    ASSERT_EQ(sxCharToContainer(ref, last_par), 3) << c.name << ": the last paragraph lies in the third container";
    const SelectPair pair{last_par, last_par};
    ParIndents indents, mask;
    int32_t left = -1, right = -1;
    sxGetIndents(ref, &pair, &indents, &mask, &left, &right);
    EXPECT_EQ(left, c.left) << c.name;
    EXPECT_EQ(right, c.right) << c.name;
    MemoryRef tabs = MemoryAlloc(g, 1, 0, 0);
    int32_t base = -99;
    sxGetTabList(ref, &pair, tabs, nullptr, &base);
    EXPECT_EQ(base, c.base) << c.name;
    DisposeMemory(tabs);
    // The first page's line keeps its own part's edges.
    const SelectPair first{0, 0};
    sxGetIndents(ref, &first, &indents, nullptr, &left, &right);
    EXPECT_EQ(left, 0) << c.name;
    EXPECT_EQ(right, 100) << c.name;
    // Without a pair: the caret's line, not its paragraph's first line.
    Select(7 * 15, 7 * 15);
    sxGetIndents(ref, nullptr, &indents, nullptr, &left, &right);
    EXPECT_EQ(left, 200) << c.name;
    EXPECT_EQ(right, 300) << c.name;
  }
}

// ---- style sheets ----

class Sheets : public Paragraphs {
 protected:
  int16_t NewSheet(int slot = -1) {
    // A copy of the base style is changed, so the text's own record is left alone. Without a slot
    // the sheet is equal to that style.
    StyleInfo s = *Style(0);
    if (slot >= 0) s.styles[slot] = 1;
    return sxNewStyle(ref, &s, nullptr);
  }
  // Works out the drawn face anew from the slots. Tests compare it with the stored face_bits to
  // see that these were brought up to date when the slots changed.
  uint32_t FreshFace(StyleInfo s) {
    sxStandardStyleInitProc(doc, &s, Font(s.font_index < 0 ? 0 : s.font_index));
    return s.face_bits;
  }
};

TEST_F(Sheets, IdsAreTheHighestPlusOne) {
  EXPECT_EQ(NewSheet(), 1);
  EXPECT_EQ(NewSheet(kBold), 2);
  EXPECT_EQ(NewSheet(kItalic), 3);
  sxRemoveStyle(ref, 2);
  EXPECT_EQ(sxNumStyles(ref), 2);
  // Sheet 2 is gone and 3 is the highest, so the next id is 4. The gap is not filled, and an id
  // that text may still carry does not come to mean another sheet.
  EXPECT_EQ(NewSheet(kUnderline), 4);
  sxRemoveStyle(ref, 4);
  EXPECT_EQ(NewSheet(kUnderline), 4);  // 4 again once it was the highest and went
  StyleInfo out;
  EXPECT_EQ(sxGetStyle(ref, 2, &out), 0);
  ASSERT_EQ(sxGetStyle(ref, 3, &out), 1);
  EXPECT_EQ(out.styles[kItalic], 1);
  // Indexed: 1, 3, 4; at the count nothing, out untouched.
  EXPECT_EQ(sxGetIndStyleSheet(ref, 1, &out), 3);
  out.styles[kItalic] = 9;
  EXPECT_EQ(sxGetIndStyleSheet(ref, sxNumStyles(ref), &out), 0);
  EXPECT_EQ(out.styles[kItalic], 9);
  // Found under a mask.
  StyleInfo compare{}, mask{};
  compare.styles[kItalic] = 1;
  mask.styles[kItalic] = -1;
  EXPECT_EQ(sxFindStyleSheet(ref, &compare, &mask), 3);
  compare.styles[kItalic] = 5;
  EXPECT_EQ(sxFindStyleSheet(ref, &compare, &mask), 0);
}

TEST_F(Sheets, NoSheetPastTheHighestId) {
  EXPECT_EQ(NewSheet(), 1);
  int32_t index = 0;
  // The limit is reached by writing the id into the sheet's record, since the next id is worked
  // out from the highest one present. The lookup leaves the style table in use, hence the release
  // after it.
  sxFindStyleSheetRec(doc, 1, &index)->style_sheet_id = kMaxSheetId;
  UnuseMemory(doc->styles.get());
  const int32_t records = GetMemorySize(doc->styles.get());
  EXPECT_EQ(NewSheet(), 0);
  EXPECT_EQ(GetMemorySize(doc->styles.get()), records);
  ParInfo par = *Par();
  EXPECT_EQ(sxNewParStyle(ref, &par), 1);
  sxFindParStyleRec(doc, 1, nullptr)->par_sheet_id = kMaxSheetId;
  UnuseMemory(doc->pars.get());
  EXPECT_EQ(sxNewParStyle(ref, &par), 0);
}

TEST_F(Sheets, ALocalOverrideSurvivesASheetChangeAndTheTextFollowsTheSheet) {
  Build("abcdef");
  const int16_t id = NewSheet();
  const SelectPair all{0, 6};
  sxSetStyleSheet(ref, &all, id, 0);
  // The bold is set on the first three characters after the sheet was applied, so it is a local
  // difference that the sheet does not know of.
  SetSlot(0, 3, kBold, 1);
  ExpectRunsHold("applied");
  StyleInfo sheet = *Style(0);
  sheet.styles[kItalic] = 1;
  const int32_t counter = doc->change_ctr;
  sxChangeStyle(ref, id, &sheet, nullptr, 0);
  EXPECT_EQ(doc->change_ctr, counter + 1);
  const std::vector<StyleInfo> styles = StylesByOffset();
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE(k);
    EXPECT_EQ(styles[k].styles[kBold] != 0, k < 3);
    EXPECT_NE(styles[k].styles[kItalic], 0);
    // The negative id marks a style derived from the sheet, both with and without the local bold.
    EXPECT_EQ(styles[k].style_sheet_id, -id);
    EXPECT_EQ(styles[k].face_bits, FreshFace(styles[k]));  // bold and italic both drawn
  }
  EXPECT_TRUE(styles[0].face_bits & (1u << kItalic));
  // Applying the sheet again keeps the local bold.
  sxSetStyleSheet(ref, &all, id, 0);
  EXPECT_NE(StylesByOffset()[0].styles[kBold], 0);
  ExpectRunsHold("changed");
}

TEST_F(Sheets, QueriesAndUnusedSheets) {
  Build("abcdef");
  const int16_t a = NewSheet(kBold), b = NewSheet(kItalic);
  const SelectPair left{0, 3}, right{3, 6}, all{0, 6};
  sxSetStyleSheet(ref, &left, a, 0);
  sxSetStyleSheet(ref, &right, b, 0);
  int16_t id = 0;
  // Two sheets meet in this range, so the answer is 0, and the id handed back is that of the text
  // at its start.
  EXPECT_EQ(sxGetStyleSheet(ref, &all, &id), 0);
  EXPECT_EQ(id, a);
  EXPECT_EQ(sxGetStyleSheet(ref, &right, &id), 1);
  EXPECT_EQ(id, b);
  // A sheet no text uses: changed, but nothing is drawn.
  const int16_t unused = NewSheet(kUnderline);
  StyleInfo changed = *Style(0);
  changed.styles[kOutline] = 1;
  macshim::BeginDrawTrace();
  sxChangeStyle(ref, unused, &changed, nullptr, 1);
  EXPECT_TRUE(macshim::EndDrawTrace().empty());
  SelectPair range;
  sxSheetRange(doc, 0, unused, &range);
  // A sheet that no text uses gives an empty range, so callers must compare the two ends before
  // using them.
  EXPECT_GE(range.begin, range.end);
  sxSheetRange(doc, 0, a, &range);
  EXPECT_EQ(range.begin, 0);
  EXPECT_EQ(range.end, 3);
}

TEST_F(Sheets, ParagraphSheets) {
  Put("one\rtwo\rthree");
  ParInfo sheet = *Par();
  sheet.justification = 1;
  sheet.left_indent = 20;
  const int16_t id = sxNewParStyle(ref, &sheet);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(sxNumParStyles(ref), 1);
  // The pair ends inside the second paragraph, which still takes the sheet as a whole.
  const SelectPair first_two{0, 5};
  sxSetParStyleSheet(ref, &first_two, id, 0);
  EXPECT_EQ(At(0).par_sheet_id, -id);
  EXPECT_EQ(At(4).justification, 1);
  EXPECT_EQ(At(9).par_sheet_id, 0);
  SetIndents(4, 4, 50, 0, 0);  // the second paragraph overrides the indent
  int16_t got = 0;
  // The override of the indent does not part the second paragraph from its sheet, so both still
  // answer with one id.
  EXPECT_EQ(sxGetParStyleSheet(ref, &first_two, &got), 1);
  EXPECT_EQ(got, id);
  sheet.justification = 2;
  sheet.left_indent = 30;
  // Fields that still agree with the old sheet move to the new values, and fields that differ are
  // kept. The second paragraph takes justification 2 but stays at indent 50, while the first goes
  // from 20 to 30.
  sxChangeParStyle(ref, id, &sheet, 0);
  EXPECT_EQ(At(0).justification, 2);
  EXPECT_EQ(At(0).left_indent, 30);
  EXPECT_EQ(At(4).justification, 2);
  EXPECT_EQ(At(4).left_indent, 50);
  EXPECT_EQ(At(9).justification, 0);
  ParInfo out;
  EXPECT_EQ(sxGetIndParStyleSheet(ref, 0, &out), id);
  EXPECT_EQ(out.left_indent, 30);
  EXPECT_EQ(sxGetIndParStyleSheet(ref, 1, &out), 0);
  ParInfo compare{}, mask{};
  compare.justification = 2;
  mask.justification = -1;
  EXPECT_EQ(sxFindParStyleSheet(ref, &compare, &mask), id);
  sxRemoveParStyle(ref, id);
  EXPECT_EQ(sxNumParStyles(ref), 0);
  EXPECT_EQ(At(0).par_sheet_id, -id);  // derived records keep their id
  ExpectParRunsHold();
}

}  // namespace
}  // namespace enginetest
