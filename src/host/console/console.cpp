// The console's event loop, its script, and the capture of a command for the object code.
#include "host/console/console.h"
#include "host/console/console_internal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "services/host_utilities.h"
#include "vm/shared_variables.h"
#include "win/event_wait.h"
#include "win/kernel.h"

namespace host {

// The script being run line by line; start-up reads the start-up script into it.
Handle ConsoleScript = nullptr;
int32_t ConsoleScriptPosition = 0;
char CommandLineBuffer[kCommandLineSize];
int32_t PendingWheelLines = 0;
Point WheelMousePosition = {0, 0};
ConsoleEventWait WaitForConsoleEvent = WaitForToolboxEvent;

// The console owns the message; the debugger's weak definitions only stand in for it in its tests.
char ConsoleMessage[kConsoleMessageSize];
void SetConsoleMessage(const char* text) {
  CopyTextBounded(ConsoleMessage, kConsoleMessageSize, text, TextLength(text));
}

namespace {

constexpr uint32_t kScriptSleepTicks = 0;
constexpr uint32_t kIdleSleepTicks = 20;

// Set by "race" when it refuses to start: the start-up script then ends the program with an error
// instead of idling without anything to run.
bool raceRefused = false;
// Set by a failed "build": the script ends with an error before it loads or runs an older image.
bool buildFailed = false;

void DisposeScript() {
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = nullptr;
  ConsoleScriptPosition = 0;
}

// A script line that failed with something to say goes to standard error: during start-up nobody
// else would ever see it.
void ReportScriptLine(int result) {
  if (raceRefused) {
    std::fprintf(stderr, "tembrel: %s\n", ConsoleMessage);
    ExitProcess(1);
  }
  // A blank line is nothing to report.
  if (result == 0 && ConsoleMessage[0] != 0 && *SkipBlanks(CommandLineBuffer) != 0)
    std::fprintf(stderr, "tembrel: %s: %s\n", CommandLineBuffer, ConsoleMessage);
  if (buildFailed) ExitProcess(1);
}

void RunScriptLine() {
  if (!ReadNextScriptLine(ConsoleScript, &ConsoleScriptPosition, CommandLineBuffer, kCommandLineSize - 1)) {
    DisposeScript();
    CopyCString(CommandLineBuffer, "race");
  }
  ConsoleMessage[0] = 0;
  raceRefused = buildFailed = false;
  ReportScriptLine(DoConsoleCommand());
}

// Command-key shortcuts of the console; false ends the loop.
bool HandleCommandKey(uint8_t c) {
  switch (c) {
    case 'Q': case 'q':
      return false;
    case '1':
      DebuggerStepOver();
      ShowConditionValue();
      break;
    case '2':
      StepInstruction();
      ShowConditionValue();
      break;
    case '3':
      DebuggerStepOut();
      break;
    default:
      // Command-Z and the command field's keys need the debug window, which is never created.
      break;
  }
  return true;
}

}  // namespace

bool WaitForToolboxEvent(uint16_t mask, ConsoleEventRecord* event, uint32_t sleepTicks) {
  // A quit signal is the console's quit key; one that arrives during the wait ends it early.
  if (!win::QuitSignalReceived() && WaitNextEvent(mask, event, sleepTicks, nullptr)) return true;
  if (!win::QuitSignalReceived()) return false;
  event->what = kKeyDownEvent;
  event->message = 'q';
  event->modifiers = kCommandKeyModifier;
  return true;
}

bool FetchNextEvent(uint16_t mask, ConsoleEventRecord* event, uint32_t sleepTicks) {
  if (PendingWheelLines != 0) {
    event->what = kWheelEvent;
    event->message = uint32_t(PendingWheelLines);
    event->where = WheelMousePosition;
    PendingWheelLines = 0;
    return true;
  }
  event->what = kNullEvent;
  return WaitForConsoleEvent(mask, event, sleepTicks);
}

void LoadInputScriptSetting() {
  const char* path = std::getenv("TEMBREL_INPUT_SCRIPT");
  if (!path || !*path) return;
  std::string error;
  if (!macshim::LoadInputScript(path, &error)) std::fprintf(stderr, "tembrel: input script: %s\n", error.c_str());
}

void AddWheelDelta(int16_t delta, int16_t x, int16_t y, int32_t linesPerNotch, uint16_t) {
  PendingWheelLines += delta > 0 ? linesPerNotch : -linesPerNotch;
  WheelMousePosition.v = y;
  WheelMousePosition.h = x;
}

bool DoConsoleEvent() {
  ConsoleEventRecord event{};
  FetchNextEvent(kConsoleEventMask, &event, ConsoleScript ? kScriptSleepTicks : kIdleSleepTicks);
  // The movie layer would be offered the event here; without movies there is no one to offer it to.
  if (event.what > kWheelEvent) return true;
  switch (event.what) {
    case kNullEvent:
      if (ConsoleScript) RunScriptLine();
      break;
    case kKeyDownEvent:
    case kAutoKeyEvent:
      if (event.modifiers & kCommandKeyModifier) return HandleCommandKey(uint8_t(event.message));
      break;
    default:
      // Mouse, update, activate and wheel events concern only the debug window, which is never created.
      break;
  }
  return true;
}

void RunTypedCommand() {}

void CaptureConsoleCommand(const char* text) {
  ListLinesSet = 0;
  CopyTextBounded(CommandLineBuffer, kCommandLineSize, text, TextLength(text));
  ConsoleMessage[0] = 0;
  DoConsoleCommand();
  Handle message = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(vm::kConsoleMessageCapture)));
  Handle list = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(vm::kConsoleListCapture)));
  if (message) PtrToXHand(ConsoleMessage, message, TextLength(ConsoleMessage));
  if (!list) return;
  const char none = 0;
  PtrToXHand(&none, list, 0);
  if (ListLinesSet == 0 || !ListLineFormatter) return;
  char line[kTypeLineCapacity + 2];
  for (int32_t i = 0; i < ListLineCount; ++i) {
    ClearTypeLine();
    ListLineFormatter(ListTop + i);
    std::memcpy(line, TypeLine.text, size_t(TypeLine.length));
    line[TypeLine.length] = '\r';
    if (PtrAndHand(line, list, TypeLine.length + 1) != noErr) break;
  }
}

void NoteRaceRefused() { raceRefused = true; }
void NoteBuildFailed() { buildFailed = true; }

void ResetConsoleLoop() {
  DisposeScript();
  CommandLineBuffer[0] = 0;
  ConsoleMessage[0] = 0;
  PendingWheelLines = 0;
  WheelMousePosition = {0, 0};
  WaitForConsoleEvent = WaitForToolboxEvent;
  raceRefused = buildFailed = false;
}

}  // namespace host
