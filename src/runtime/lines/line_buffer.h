// The line buffer: the lines of the open database in one block that the object code gives, kept as a
// gap buffer around the current line, so that moving the current line by n lines moves only the bytes of
// the lines passed, in one block move.
//
// The block, in address order (the shared variables hold host addresses):
//   LineBufferStart (13)  the block start; the object code puts a 0 byte before the first line
//   lines before the gap, ending with CurrentLine (14), then one 0 byte
//   the gap
//   lines after the gap, from AfterGapLine (15) up to DataEnd (16), a 32-bit 0 word in the block's last
//   4 bytes; AfterGapLine = DataEnd when no line follows the gap
// LastMoveLine (18) is CurrentLine as of the last gap move: forward steps take a 0 byte beyond it (and
// short of AfterGapLine) for the gap. LinesMoved (88) holds the lines the last move passed, FoundLine
// (87) is cleared by every move.
//
// DataEnd has two roles: it ends the line buffer here, and it is the scan limit of the delimited-text
// scans (lib 35-37), which tag-mode import also sets for a while. The object code saves and restores it
// around text scans while a buffer is live; the library never does.
//
// Every move is bracketed by hook 14 (before anything moves) and hook 30 (after a move that passed a
// line), so that the object code can keep its own pointers into the block in step.
#pragma once
#include <cstdint>

namespace runtime {

// Lib 77 and the find of lib 79: moves the gap n lines (negative: backward) past lines that the skip mask
// does not skip when `skip` is set, and returns the lines passed (0 when none; hook 30 then does not run).
int32_t ShiftLineGap(int32_t n, bool skip);

// Lib 78: takes the lines written from `first` on in the block [start, end) as the buffer: the first line
// becomes the current line and the lines after it move to the top of the block, so that the gap opens
// after the first line. A block with no free byte for the gap keeps every line where it is, with the gap
// after the last line, and writes a debug trace.
void InitLineBuffer(uint32_t start, uint32_t first, uint32_t end);

}  // namespace runtime
