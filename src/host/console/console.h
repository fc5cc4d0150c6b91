// The developer console: the host's own small event loop between start-up and the moment the object
// code takes over, the start-up script it runs one line per idle event, and the command interpreter
// that every command line goes through (the script, "do" scripts, and callback 80 from the object
// code). Results go to ConsoleMessage (debugger.h) and to the console's list (list_view.h).
#pragma once
#include <cstdint>

#include "host/debugger/debug_log.h"
#include "macshim/MacTypes.h"
#include "services/drawing_switches.h"

namespace host {

// ---- The script ----------------------------------------------------------------------------------------
// The command text being run (NUL-terminated), nil when there is none; start-up sets it from the
// start-up script and "do" replaces it.
extern Handle ConsoleScript;
extern int32_t ConsoleScriptPosition;
// The command line being run: at most 99 characters and a NUL. The interpreter reads only this.
constexpr int32_t kCommandLineSize = 100;
extern char CommandLineBuffer[kCommandLineSize];

// ---- Events ---------------------------------------------------------------------------------------------
// The Mac event record (16 bytes); the console uses the event log's layout of it.
using ConsoleEventRecord = LoggedEvent;
enum : uint16_t {
  kNullEvent = 0, kMouseDownEvent = 1, kKeyDownEvent = 3, kAutoKeyEvent = 5, kUpdateEvt = 6,
  kActivateEvt = 8, kWheelEvent = 9,
};
constexpr uint16_t kCommandKeyModifier = 0x100;
constexpr uint16_t kConsoleEventMask = 0xFBFF;  // every kind but the high-level events

// Where FetchNextEvent waits: fills the record and returns true for an event, false for an idle
// (null) turn after at most `sleepTicks` sixtieths of a second. The console waits in the Event Manager
// (its queue, the input script, the display back end), and a quit signal is its quit key, Command-Q.
using ConsoleEventWait = bool (*)(uint16_t mask, ConsoleEventRecord* event, uint32_t sleepTicks);
extern ConsoleEventWait WaitForConsoleEvent;
bool WaitForToolboxEvent(uint16_t mask, ConsoleEventRecord* event, uint32_t sleepTicks);

// The input script named by the setting TEMBREL_INPUT_SCRIPT (an environment variable), if any, for the
// Event Manager to play; a script it refuses is reported on standard error. Start-up calls it.
void LoadInputScriptSetting();

// Wheel lines not yet delivered, and where the mouse was at the last wheel message.
extern int32_t PendingWheelLines;
extern Point WheelMousePosition;

// One turn of the console loop; false only for Command-Q. HostMain calls it until it returns false.
// A script line whose command fails with a message writes it to standard error (nobody else would see
// it before the object code runs), and a "race" that finds no object code ends the process with exit
// code 1.
bool DoConsoleEvent();
// A pending wheel movement as an event of kind 9 (whatever the mask), else the wait's answer.
bool FetchNextEvent(uint16_t mask, ConsoleEventRecord* event, uint32_t sleepTicks);
// One wheel notch: + lines for a delta above 0, - lines otherwise; keeps the mouse position.
void AddWheelDelta(int16_t delta, int16_t x, int16_t y, int32_t linesPerNotch, uint16_t keyState);
// The debug window's command field: without the window (never created) there is nothing to run.
void RunTypedCommand();
// Body of callback 80: runs the command line and leaves its message in the handle of shared variable
// 212 and its list lines, each ended by CR, in the handle of shared variable 213.
void CaptureConsoleCommand(const char* text);

// ---- The interpreter --------------------------------------------------------------------------------------
// Runs CommandLineBuffer: 1 on success, 0 on failure ("registry" gives its read count).
int DoConsoleCommand();
// The command words in their order of comparison (console_words.def): word `index`, nil outside.
constexpr int32_t kConsoleCommandCount = 0
#define CONSOLE_WORD(word, function) +1
#include "host/console/console_words.def"
    ;
const char* ConsoleCommandWord(int32_t index);

// ---- Switches the console keeps ----------------------------------------------------------------------------
using services::PicturesDisabled;  // read by the picture traps and the picture buttons
extern uint16_t RegDrivesSetting;  // nothing reads it
struct DataWatchRecord {
  uint32_t address;
  uint32_t width;  // 1, 2 or 4; 0 when cleared
  uint32_t value;  // the value when the watch was set
};
extern DataWatchRecord DataWatch;
struct AppleEventLogRecord {
  uint32_t count;
  char eventClass[4];
  char eventID[4];
};
extern AppleEventLogRecord AppleEventLog;  // nothing writes it
struct ProfileRecord {
  uint32_t fields[3];
};
extern uint32_t ProfileRecordCapacity;
extern Handle ProfileHandle;
extern ProfileRecord* ProfileRecords;
extern uint32_t ProfileRecordCount;

void ResetConsole();

}  // namespace host
