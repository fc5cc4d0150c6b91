// Paragraph formats: finding or adding paragraph records (equal formats are one record), reading and
// changing the formats, indents, procedures and tab stops of whole paragraphs through the run change
// engine, and the standard tab procedure that turns a tab into the position where the text after it
// starts.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// The layouts the object code reads, field by field.
static_assert(offsetof(ParInfo, justification) == 0 && offsetof(ParInfo, par_flags) == 4 &&
              offsetof(ParInfo, num_tabs) == 14 && offsetof(ParInfo, tabs) == 16 &&
              offsetof(ParInfo, right_indent) == 540 && offsetof(ParInfo, first_indent) == 544 &&
              offsetof(ParInfo, extra_leading) == 552 && offsetof(ParInfo, fixed_height) == 556 &&
              offsetof(ParInfo, min_height) == 560 && offsetof(ParInfo, space_after) == 568 &&
              offsetof(ParInfo, inset_left) == 572 && offsetof(ParInfo, user_data2) == 580 &&
              offsetof(ParInfo, stored_588) == 588);
static_assert(offsetof(TabStop, tab_type) == 0 && offsetof(TabStop, leader) == 4 &&
              offsetof(TabStop, tab_position) == 8 && offsetof(TabStop, tab_refcon) == 12);

// The indents record: the same three longs as ParInfo 536 to 547.
struct ParIndents {
  int32_t left_indent;
  int32_t right_indent;
  int32_t first_indent;
};
static_assert(sizeof(ParIndents) == 12 && offsetof(ParIndents, first_indent) == 8);

// Compared and masked lengths; the mask layout: 8 16-bit words (0-15), 155 32-bit words (16-635) and
// the 6 procedure words (636-659).
constexpr int32_t kParMaskBytes = int32_t(kParCompareBytes);  // 660
constexpr int32_t kParShortWordsEnd = 16;
static_assert(kParShortWordsEnd / 2 == 8 && (offsetof(ParInfo, procs) - kParShortWordsEnd) / 4 == 155 &&
              (kParCompareBytes - offsetof(ParInfo, procs)) / 4 == 6);

// ParInfo::par_record_flags and par_flags.
constexpr uint32_t kParSheetDefinition = 0x0002;
constexpr int16_t kParKeepTogether = 0x0001;
constexpr int16_t kParBreakAfter = 0x0004;
constexpr int16_t kParNotSaved = 0x0200;

// TabStop::tab_type kinds (low 12 bits); the bits above are the application's.
enum : int32_t { kTabNone = 0, kTabLeft = 1, kTabCentre = 2, kTabRight = 3, kTabDecimal = 4 };
constexpr int32_t kTabKindMask = 0xFFF;
// A piece's tab reference: 0x8000 | the tab's index.
constexpr int16_t kTabRefIndexed = int16_t(0x8000);

// Document attributes read here: tabs of a fixed width.
constexpr int32_t kAttrFixedTabs = 0x10000000;
// tab_base: -1 the page area's left edge; other negatives the line's wrap left.
constexpr int32_t kTabBasePage = -1;

// ---- sharing ----
// Finds the record equal in its first 660 bytes or appends it (indents repaired first, a derived
// record's sheet id negated); the record's index.
int16_t sxAddParInfo(StylerDocument* doc, StylerDocument* source, int16_t reason, ParInfo* par);
// Forgets the find-or-add index of a paragraph table: whoever changes the compared bytes of its records
// in place (or puts other records in their place) calls it, and the index is built again when needed.
void sxForgetParIndex(MemoryRef pars);
// The paragraph record of index (-1 and indexes past the table: record 0).
ParInfo sxParRecord(StylerDocument* doc, int32_t index);
// Changes the paragraph records of the whole paragraphs of pair (or the selection): each run's record is
// copied, changed by change(context, copy) (true when it changed), and found or added. The runs are
// cleaned up, the changed text marked and counted, and repainted with a draw mode.
typedef bool ParRecordChange(StylerDocument* doc, void* context, ParInfo* par);
void sxChangeParRuns(StylerDocument* doc, const SelectPair* pair, ParRecordChange* change, void* context,
                     int16_t draw_mode);

// ---- the calls ----
void sxInitParMask(ParInfo* mask, int16_t filler);
int32_t sxGetParInfo(StylerRef ref, const SelectPair* pair, int16_t match_any, ParInfo* info, ParInfo* mask);
void sxSetParInfo(StylerRef ref, const SelectPair* pair, ParInfo* info, ParInfo* mask, int16_t draw_mode);
void sxGetParInfoRec(StylerRef ref, int16_t index, ParInfo* out);
int32_t sxParMaxWidth(StylerRef ref, int32_t offset);
void sxGetIndents(StylerRef ref, const SelectPair* pair, ParIndents* out, ParIndents* mask, int32_t* left,
                  int32_t* right);
void sxSetIndents(StylerRef ref, const SelectPair* pair, const ParIndents* indents, const ParIndents* mask,
                  int16_t draw_mode);
void sxSetParProcs(StylerRef ref, const ParProcs* procs, ParInfo* match, ParInfo* mask, ParInfo* and_mask,
                   int32_t refcon_a, int32_t refcon_b, int16_t invalidate, int16_t draw_mode);
void sxSetTabBase(StylerRef ref, int32_t tab_base);
int32_t sxGetTabBase(StylerRef ref);
void sxSetTab(StylerRef ref, const SelectPair* pair, const TabStop* tab, int16_t draw_mode);
void sxGetTabList(StylerRef ref, const SelectPair* pair, MemoryRef tabs, MemoryRef tab_mask, int32_t* base_position);
void sxSetTabList(StylerRef ref, const SelectPair* pair, MemoryRef tabs, MemoryRef tab_mask, int16_t draw_mode);
void sxSetSpecialTabFlags(StylerRef ref, const SelectPair* pair, MemoryRef tab_list, int16_t invalidate,
                          int16_t draw_mode);
void sxClearSpecialTabFlags(StylerRef ref, const SelectPair* pair, int16_t invalidate, int16_t draw_mode);

// Sets one tab into par: matched by position, replaced (removed when its type is 0) or appended; a
// 33rd tab is refused. True when the record changed.
bool sxSetOneTab(ParInfo* par, const TabStop* tab);

// The standard tab procedure (paragraph slot 1).
int32_t sxStandardTabProc(StylerDocument* doc, StyleWalk* walk, int32_t x, int32_t offset, int32_t wrap_left,
                          uint8_t* text, int32_t remaining, int32_t* positions, int16_t* tab_ref);

}  // namespace textengine
