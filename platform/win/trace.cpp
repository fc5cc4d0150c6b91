/*
 * Formats trace lines into one static buffer and passes them to the debugger output when their
 * channel is on. Trace and DebugTrace only wrap their arguments for TraceV, which tests the
 * channel before it formats anything. The switches and the names used to find them sit in two
 * tables indexed by the channel's number.
 */
#include "win/trace.h"

#include <cstdio>
#include <cstring>

#include "win/debug_output.h"
#include "win/kernel.h"

namespace win {
namespace {
constexpr int kChannelCount = int(TraceChannel::count);
const char* const kChannelNames[kChannelCount] = {
#define TEMBREL_TRACE_NAME(name) #name,
    TEMBREL_TRACE_CHANNELS(TEMBREL_TRACE_NAME)
#undef TEMBREL_TRACE_NAME
};
// Holds "off" rather than "on", so zeroed storage, at start or after ResetTrace, means every
// channel is on.
bool channelOff[kChannelCount];
}  // namespace

const char* TraceChannelName(TraceChannel channel) {
  int index = int(channel);
  return index >= 0 && index < kChannelCount ? kChannelNames[index] : "";
}

bool SetTraceChannel(const char* name, bool on) {
  for (int index = 0; index < kChannelCount; ++index) {
    if (std::strcmp(kChannelNames[index], name) != 0) continue;
    channelOff[index] = !on;
    return true;
  }
  return false;
}

bool TraceChannelOn(TraceChannel channel) {
  int index = int(channel);
  return index >= 0 && index < kChannelCount && !channelOff[index];
}

void ResetTrace() { std::memset(channelOff, 0, sizeof channelOff); }
}  // namespace win

void TraceV(TraceChannel channel, const char* format, va_list arguments) {
  if (!win::TraceChannelOn(channel)) return;
  static char line[4096];
  // The bound leaves room for the ending: 4,093 characters fill 0 to 4092, then CR, LF and the 0
  // byte take 4093 to 4095.
  int n = std::vsnprintf(line, 4094, format, arguments);  // at most 4,093 characters and the 0 byte
  if (n < 0) line[0] = 0;
  // Measured afresh because n counts the uncut text: a trace of 5,000 characters gives n = 5000
  // with only 4,093 in the buffer.
  size_t length = std::strlen(line);
  while (length > 0 && std::strchr(" \t\r\n\v\f", line[length - 1])) --length;
  line[length++] = '\r';
  line[length++] = '\n';
  line[length] = 0;
  OutputDebugStringA(line);
}

void Trace(TraceChannel channel, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TraceV(channel, format, arguments);
  va_end(arguments);
}

void DebugTrace(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  TraceV(TraceChannel::general, format, arguments);
  va_end(arguments);
}

void ExitHostProcess() {
  // The process exit runs the exit hooks first: the frame's settings are saved at an accepted quit.
  ExitProcess(0);
}
