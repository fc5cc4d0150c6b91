// The build log: lines are built in the host's TypeLine and appended, each with a CR, to the
// console's list text.
#include "host/list_view.h"
#include "host/text_kit.h"
#include "assembler/internals.h"
#include "assembler/platform_glue.h"
#include "macshim/memory/Memory.h"

namespace assembler {

namespace {
uint32_t StartTick = 0;

void AppendTwoDigits(uint32_t n) {
  host::AppendTypeChar(uint8_t('0' + n / 10 % 10));
  host::AppendTypeChar(uint8_t('0' + n % 10));
}
}  // namespace

void NoteBuildStart() { StartTick = CurrentTicks(); }
uint32_t BuildStartTick() { return StartTick; }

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
