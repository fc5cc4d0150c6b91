// The trace module: debug traces and the process exit, at the bottom layer so that every library can
// use them. A trace is one line for the debugger output, written through the named channel of the
// manager that writes it; every channel starts on, and a channel turned off drops its lines (tests
// silence a noisy manager this way).
#pragma once
#include <cstdarg>

// The channels, one per manager that traces. A manager that starts to trace adds its name here.
#define TEMBREL_TRACE_CHANNELS(X)                                                                        \
  X(general) X(machine) X(memory) X(files) X(resources) X(dialogs) X(windows) X(console) X(debuglog)   \
  X(startup) X(traps) X(callbacks) X(network) X(http) X(textengine) X(assembler) X(runtime)   \
  X(quickdraw) X(appleevents) X(drag) X(speech) X(printing) X(services) X(movies) X(images)

enum class TraceChannel : unsigned char {
#define TEMBREL_TRACE_ENUM(name) name,
  TEMBREL_TRACE_CHANNELS(TEMBREL_TRACE_ENUM)
#undef TEMBREL_TRACE_ENUM
  count
};

// Formats like printf, keeps at most 4,093 characters, drops trailing white space, ends the line with
// CR LF and sends it to the debugger output, unless the channel is off.
void Trace(TraceChannel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void TraceV(TraceChannel channel, const char* format, va_list arguments);
// A trace on the general channel.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process at once with exit code 0 through ExitProcess (its exit hooks run; nothing else is
// cleaned up).
[[noreturn]] void ExitHostProcess();

namespace win {
const char* TraceChannelName(TraceChannel channel);
// Turns the channel of that name on or off; false when no channel has the name.
bool SetTraceChannel(const char* name, bool on);
bool TraceChannelOn(TraceChannel channel);
// Every channel on again.
void ResetTrace();
}  // namespace win
