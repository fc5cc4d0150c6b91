// The debugger-output stand-in. Text goes to standard error, unbuffered (the program can end at any
// moment through ExitToShell), or to a file chosen with SetDebugOutputFile or the environment variable
// TEMBREL_DEBUG_OUTPUT. Tests can record every line instead of (or besides) printing it.
#pragma once
#include <string>
#include <vector>

void OutputDebugStringA(const char* text);

namespace win {
// Sends debug output to the named file (appending); an empty name means standard error again.
bool SetDebugOutputFile(const std::string& path);
// Recording for tests: while on, every OutputDebugStringA text is kept; `echo` keeps printing too.
void RecordDebugOutput(bool on, bool echo = false);
const std::vector<std::string>& RecordedDebugOutput();
void ClearRecordedDebugOutput();
}  // namespace win
