// The build log: lines are built in the host's TypeLine and appended, each with a CR, to the
// console's list text; while the console echoes, each line also goes to standard output as it is made,
// so that a build run from a terminal is seen there.
#include <cstdio>
#include <string>

#include "host/debugger/debug_log.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "macshim/files/MacRoman.h"
#include "macshim/memory/Memory.h"

namespace assembler {

namespace {
uint32_t StartTick = 0;
uint32_t StartDate = 0;

void AppendTwoDigits(uint32_t n) {
  host::AppendTypeChar(uint8_t('0' + n / 10 % 10));
  host::AppendTypeChar(uint8_t('0' + n % 10));
}
}  // namespace

void NoteBuildStart() {
  StartTick = CurrentTicks();
  StartDate = CurrentDateTime();
}
uint32_t BuildStartTick() { return StartTick; }
uint32_t BuildStartDate() { return StartDate; }

void LogClear() { host::ClearTypeLine(); }
void LogChar(unsigned char c) { host::AppendTypeChar(c); }
void LogText(const char* text) { host::AppendTypeText(text); }
void LogPascal(const unsigned char* text) { host::AppendTypePascal(text); }
void LogHex(uint32_t value, int bytes) { host::AppendTypeHex(value, bytes); }
void LogDecimal(uint32_t value) {
  if (value) host::AppendTypeDecimal(value);  // a line number of 0 shows nothing
}

void AppendBuildLogLine() {
  char line[host::kTypeLineCapacity + 2];
  int32_t n = host::TypeLine.length;
  memcpy(line, host::TypeLine.text, size_t(n));
  if (host::ConsoleEcho) {
    // The log is Mac Roman, as names are in the Toolbox; a terminal shows UTF-8 ("sample.µ").
    const std::string shown = macshim::MacRomanToUtf8(std::string_view(line, size_t(n)));
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  line[n++] = '\r';
  if (!host::ListText)
    PtrToHand(line, &host::ListText, n);
  else
    PtrAndHand(line, host::ListText, n);
}

void LogEnd() { AppendBuildLogLine(); }

// Driver lines begin with the time since the build began: minutes, seconds and sixtieths.
void LogDriverLine(const char* text, const unsigned char* name) {
  uint32_t t = CurrentTicks() - StartTick;
  LogClear();
  AppendTwoDigits(t / 3600 % 60);
  LogChar(':');
  AppendTwoDigits(t / 60 % 60);
  LogChar(':');
  AppendTwoDigits(t % 60);
  LogChar(' ');
  LogText(text);
  if (name) LogPascal(name);
  LogEnd();
}

}  // namespace assembler
