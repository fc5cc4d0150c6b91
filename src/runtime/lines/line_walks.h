// Line walks and find: the library visits the lines of the line buffer one by one and runs a procedure
// of the object code on each (lib 74 with one field of the line, lib 81 with the line alone), and finds
// the next line whose field passes the line test, moving the current line there (lib 79, with lib 80 as
// the object code's companion when it counts visible lines).
//
// The walks step with StepLines without the skip mask, forward across the gap, or with lib 74 backward
// (WalkBackward, 32) from the last line to the first; a procedure answering non-zero ends the walk. While
// LineProgressOn (31) is set the progress cursor follows the walk, and shows the full frame at its end.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 74.
void ForEachLineField(uint32_t procedure, uint32_t field, uint32_t line);
// Lib 81.
void ForEachLine(uint32_t procedure, uint32_t line);
// Lib 79: from `line`, the next line whose field FindField (91) passes LineTestProcedure (85), counting
// MatchDistance (89) on; a line at distance 0 counts only with MoveToMatch (90). On a match the gap
// moves there, hook 1 hears (7, lines moved) and the new current line gets tag 1 unless the window
// record at R5 has W.MBAR = 7. No match: FindFailed (92) := 255 and one beep unless FindQuiet (93).
void FindNextMatchingLine(uint32_t line);
// Lib 80: notes a line the object code walks past; answers 1 at the current line when KeepCurrentTag
// (260) is set, else 0.
uint32_t NoteVisibleLine(uint32_t line);

// True when the window record at R5 has W.MBAR = 7 (none at R5: false).
bool MenuBarStopsTags();

}  // namespace runtime
