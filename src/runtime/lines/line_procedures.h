// Ready-made per-line procedures that the object code passes to its line walks (lib 74 and others), each
// with the LineFieldProcedure frame: line+0 data+4 length+8 (+12 and +16 not read, except by lib 85)
// -> answer+20, pops 20. A non-zero answer stops the walk.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 82, auto-completion: does exactly one distinct value start with PrefixKey (98, 99)? Answers -1
// (stop) on a second distinct value, 0 otherwise; the value it remembers is in RememberedValue (100,
// 101). Every 64th call it looks at the pending key events and, when a key that edits the text is
// waiting, forgets the value and answers -1. With KeyFilterOn (104) KeyFilterProcedure (97) maps the
// value before it is compared.
uint32_t MatchKeyPrefixValue(uint32_t data, uint32_t length);

// Lib 83: 1, with FoundLine (87) := line, when the value equals FindKey (113, 114) and the line is at or
// above MinSummaryLevel (106) and selected if SelectedOnly (107); the current line matched in a backward
// walk is only recorded in SkippedCurrentLine (110).
uint32_t TestLineKey(uint32_t line, uint32_t data, uint32_t length);

// Lib 85: keeps in NearestValue (115, 116) and FoundLine the largest value not above FindKey, by the
// comparison routine NearestCompareRoutine (112) run with lib 40's frame, among lines whose `tested` line
// (the frame's +16) is selected and at or above MinSummaryLevel. A tested line of 0 or outside the arena
// is not read. Answers 0.
uint32_t TestLineNearest(uint32_t line, uint32_t data, uint32_t length, uint32_t tested);

// Lib 130: adds each piece of the value split at ListSeparator (161), trimmed, to the string table from
// ScratchStart (60) to ValueStackLimit (62). Answers 0.
uint32_t CollectDistinctItems(uint32_t data, uint32_t length);

// Lib 133: keeps in HighestSuffix (208, 209) the highest run of trailing digits among values whose
// prefix equals SuffixPrefix (205, 206): more digits, or as many and greater. Answers 0.
uint32_t TrackHighestSuffix(uint32_t data, uint32_t length);

// The library-private key counter of lib 82 back to 0.
void ResetLineProcedures();

}  // namespace runtime
