// The console's list model: a numbered sequence of lines that are not stored as text but written on
// demand, line by line, by the formatter of the command that made the list. The base address that a
// leading "+" in an address expression refers to, and the list entries a list command fills.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"

namespace host {

constexpr int32_t kListLineCapacity = 8000;
extern uint32_t ListBase;
extern uint32_t ListLines[kListLineCapacity];

// The text behind a text list (a file, command output, the build log, the callback log), owned by the
// list; nil when the list has none.
extern Handle ListText;
extern int32_t ListLineCount;  // 0..8000
extern int32_t ListTop;        // first line shown
extern int32_t ListLinesSet;   // the count of the last SetListLineCount; the console clears it
// Writes line n into TypeLine, appending to what the caller cleared; nil until the first list is made.
using ListFormatter = void (*)(int32_t line);
extern ListFormatter ListLineFormatter;
extern int32_t VisibleLineCount;  // lines that fit in the debug window: 0, as it is never created

// A new list of n lines (clamped to 0..8000) from the top. The old ListText is disposed unless the
// caller has already made the new list's text ListText and keeps it.
void SetListLineCount(int32_t count, bool keepText = false);

}  // namespace host
