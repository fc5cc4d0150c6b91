// Line building: the standard line proc turns the characters of a text block into lines of pieces (one
// LineStart per piece: a piece ends at a style change, a tab, a zero-width character or an exclusion
// jump), reading only the block's cached positions and types (char_locs.h). The standard break proc
// finds where a line that does not fit breaks. The block-level driver (block_layout.h) fills the
// LineInfo, calls the line proc once per line and moves lines between containers.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"
#include "textengine/layout/block_layout.h"  // kLineTerminator

namespace textengine {

// LineStart::line_flags
enum : uint16_t {
  LINE_CONTINUES = 0x0001,
  LINE_HIDDEN = 0x0002,
  LINE_PAGE_BREAK = 0x0004,
  LINE_CONTAINER_BREAK = 0x0008,
  LINE_ZERO_WIDTH = 0x0010,
  LINE_CLASS_20 = 0x0020,
  LINE_STRETCH = 0x0040,
  LINE_TAB = 0x0080,
  LINE_HYPHENATED = 0x0100,
  LINE_PAR_START = 0x0200,
  LINE_START = 0x0400,
  LINE_VALID = 0x0800,
  LINE_RIGHT_TO_LEFT = 0x1000,
  LINE_ENDS_LINE_BREAK = 0x2000,
  LINE_ENDS_PAR = 0x4000,
  LINE_END = 0x8000,
};

// One tab, zero-width character or exclusion jump inside the line being built (the tabs list).
struct TabEntry {
  int32_t offset;      // block-relative, just after the character; kNoTabEntry for the list's sentinel
  int32_t width;       // horizontal distance the entry spans
  int32_t excl_dist;   // from the line's left to the exclusion
  int32_t excl_left;
  int32_t x;           // where the jump starts
  int32_t char_width;  // the character's own measured width
  int16_t tab_ref;     // the tab proc's stop reference, for piece_extra
  int16_t char_type;   // 0 for an exclusion jump
};
static_assert(sizeof(TabEntry) == 28);
constexpr int32_t kNoTabEntry = 0x7FFFFFF0;

// The working record of a block's layout, zero-filled per block; shared by the line proc, the line
// bounds proc, the justify proc and the line hook.
struct LineInfo {
  uint16_t line_flags;  // flags of the last piece of the line built last
  uint16_t saved_flags;
  int16_t adjoining;
  int16_t repeating;
  int32_t margins[4];   // top, left, bottom, right of the current page
  int32_t line_chars;
  int32_t max_chars;
  int32_t slack;
  StyleWalk* walker;
  Textblock* block;
  LineStart* line;  // the record being written; the line's first piece at entry to the line proc
  int16_t records_left;
  uint16_t num_pieces;
  int32_t* positions;  // at the current line's first character
  int16_t* types;
  int32_t* positions_base;  // at the block's first character
  int16_t* types_base;
  Rectangle wrap_rect;
  Rectangle line_rect;
  Rectangle page_bounds;
  MemoryRef lines_ref;       // held in use once by the driver while lines are built
  MemoryRef tabs_ref;        // TabEntry records
  Rectangle* containers;
  Rectangle* container;
  Rectangle* start_container;
  int32_t container_index;
  int32_t start_index;
  int32_t last_index;
  int32_t per_page;
  int32_t page_num;
  int32_t saved_page_num;
  MemoryRef exclusions_ref;  // 16-byte rectangles cutting the current line, the last a sentinel
  int32_t saved_last_bottom;
  LongPoint* repeat_offset;
  Rectangle prev_rect;
  int32_t min_left;
  int32_t max_right;
  int16_t mode;
  uint16_t saved_line_offset;
};

// The line list grows by this many zeroed records when it runs out while lines are built.
constexpr int16_t kLineRecordsGrowth = 18;
// The tabs list as the driver makes it.
constexpr int16_t kTabEntriesMade = 4;
constexpr int16_t kTabEntriesExtend = 16;

// Hook slot 1 and slot 5.
void sxStandardLineProc(StylerDocument* doc, LineInfo* info);
int16_t sxStandardLineBreakProc(StylerDocument* doc, Textblock* block, StyleWalk* walk, uint8_t* text,
                                int32_t line_start, int32_t* offset_end, int32_t* positions, int16_t* types,
                                int32_t* hyphen_width, int16_t exclusions_active);

// Narrows line_rect by the paragraph's indents (the first line's too when it starts the paragraph).
void sxApplyIndents(LineInfo* info, const ParInfo* par, int16_t par_start);
// Moves info->line to the next record, growing the list when no record is left.
void sxNextLineRecord(LineInfo* info);
// Index of the entry at offset in the tabs list (held in use), inserted in offset order when missing.
int32_t sxTabEntryAt(LineInfo* info, int32_t offset);
// Hands pieces [first, first + count) to the justify proc inside segment; the line's bottom follows
// the segment's.
void sxJustifySegment(StylerDocument* doc, LineInfo* info, LineStart* first, int16_t count, Rectangle* segment,
                      ParInfo* par);
// Marks records after the terminator unused (0xFFFF).
void sxEndUnusedRecords(LineInfo* info);
// Undoes the line just built so that it can be built again.
void sxRetryLine(LineInfo* info);
// Moves the wrap rectangle's top down to top.
void sxSkipToWrapTop(LineInfo* info, int32_t top);

}  // namespace textengine
