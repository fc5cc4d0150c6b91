// Hidden processes: a command line run without a shell, its output collected while it runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Runs a command line hidden and waits up to `timeout` seconds: the bytes of its output in the buffer
// (at most `capacity`), or minus the bytes of its error output (placed at the buffer's start) when it
// wrote some; 0 when it could not be started. A time-out of -1 starts it detached and answers 0 at once;
// other negative time-outs count as 0. At the time-out the process is ended (SIGTERM, then SIGKILL a
// second later) and what it wrote until then is the answer.
int32_t RunHiddenProcess(const char* command, int32_t timeout, char* buffer, int32_t capacity);

namespace services {

// The arguments of a command line by the Windows C run-time's rules: blanks and tabs separate them;
// quotes group; 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a literal
// quote; other backslashes are literal; "" inside quotes is a literal quote. The program name (the first
// argument) ends at the next blank, or at its closing quote, and keeps its backslashes.
std::vector<std::string> SplitCommandLine(const char* line);

// The error output kept of a hidden process.
constexpr int32_t kHiddenProcessErrorMax = 4096;

}  // namespace services
