// The two ends of the single-instance hand-over: the second start makes its command line's path
// absolute before sending it, and the first takes the path out of what it receives.
#pragma once
#include <string>

#include "win/win_types.h"

namespace host {
// Lets a second start of the program find this one's frame window from another process.
void PrepareSingleInstance();
// The command line with its path (the quoted first part, or else the whole line) made absolute
// against `directory`; an empty line stays empty.
std::string AbsoluteForwardedCommandLine(const char* commandLine, const char* directory);
// The path of a forwarded command line of `length` bytes (a NUL may end it sooner): the text inside
// a leading pair of double quotes, or else the whole text; cut to fit `size` bytes with its NUL.
// false for an empty command line.
bool ForwardedPath(const char* data, DWORD length, char* out, int size);
// A path handed over by a second start reaches the application as an open-documents Apple event; a
// path that names no file is left out.
void PostOpenDocument(const char* path);
}  // namespace host
