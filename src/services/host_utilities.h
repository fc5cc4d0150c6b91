// Small services shared across the host: the printf-style debug trace and its relatives.
#pragma once

namespace services {}

// Formats like printf, keeps at most 4,093 characters, drops trailing white space, ends the line with
// CR LF and sends it to the debugger output.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
