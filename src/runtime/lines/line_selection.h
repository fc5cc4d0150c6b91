// Line selection and statistics: the selection modes that set or clear a line's not-selected flag from a
// test procedure run on one of its fields, the short history of past selection states kept in the
// line's 17-bit tag, and the per-level line counts.
//
// History: each shift moves the tag up one bit and brings the not-selected flag in as bit 0, so bit k
// of the tag is the not-selected flag as it was k shifts ago; with KeepSelectionHistory (shared variable
// 29) 0 the older bits are dropped first.
//
// Statistics: LineStatistics (shared variable 34) addresses 9 entries of three 32-bit counters, entries
// 0-7 for the summary levels and entry 8 the totals: word 0 counts lines, word 1 lines neither excluded
// nor unselected, word 2 (totals only) selected lines. When the variable is 0 the table is asked of the
// object code (hooks 1 and 0) on every use and not kept.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint32_t kStatisticsEntries = 9;
constexpr uint32_t kStatisticsEntrySize = 12;
constexpr uint32_t kStatisticsTotals = 8;

// Lib 15: shifts the line's history; returns its flags.
uint8_t ShiftSelectionHistory(uint32_t line);

// Lib 22: shifts the history, selects the line and counts it.
void SelectLine(uint32_t line);

enum class SelectionMode {
  kSelectMatching,   // lib 73: selected exactly when the test passes (and bit 1 allows it)
  kNarrow,           // lib 75: selected lines that fail the test are unselected
  kExtend,           // lib 76: unselected lines that pass the test (and bit 1 allows it) are selected
};
// Lib 73, 75, 76: shifts the line's history, applies the mode with the test procedure (shared variable
// 85) on the field value [data, data + length), adds the lines counted as matching to MatchCount (86) and
// counts the line with its new flags. Excluded lines are never tested.
void ApplySelection(SelectionMode mode, uint32_t line, uint32_t data, uint32_t length);

// Runs the line test procedure on a field value with CurrentLine set to `line` meanwhile: true when it
// passes.
bool RunLineTest(uint32_t line, uint32_t data, uint32_t length);

// The statistics table: shared variable 34, or the one the object code gives (0 when none).
uint32_t LineStatisticsTable();

// The counters of the line's level in the table.
uint32_t LevelEntry(uint32_t table, uint8_t flags);

// Lib 21: counts the line in its level's entry and the totals; nothing without a table.
void CountLine(uint32_t line);

}  // namespace runtime
