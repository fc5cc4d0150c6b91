// The console's command interpreter: the table of command words in their fixed order of comparison
// (console_words.def), the replies and lists the word functions share, and the switches the console
// keeps for the object code and the host.
#include <cstring>
#include <iterator>

#include "host/console/console.h"
#include "host/console/console_internal.h"
#include "host/console/console_words.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace host {

// Turns a command line into a call of one word function and carries its answer back.
// DoConsoleCommand trims CommandLineBuffer, points ParseCursor at its first non-blank character
// and runs the first table entry that matches; the word function reads its arguments through
// ParseCursor, and its result becomes the interpreter's. The shared helpers below give the words
// two ways to answer: a message through ConsoleReply, or a text list through MakeTextList. The
// table, the array of installed functions and the count in console.h are all indexed alike, so
// they must stay the same length and order.
uint16_t RegDrivesSetting = 0;
DataWatchRecord DataWatch = {};
AppleEventLogRecord AppleEventLog = {};
uint32_t ProfileRecordCapacity = 0;
Handle ProfileHandle = nullptr;
// Points into the block of ProfileHandle, so it is valid only as long as that handle is and must
// change together with it.
ProfileRecord* ProfileRecords = nullptr;
uint32_t ProfileRecordCount = 0;

namespace {

struct ConsoleCommand {
  const char* word;
  ConsoleWordFunction run;  // nil for an installed word: its function is in installedWords
};

const ConsoleCommand kCommands[] = {
#define WORD(word, function) {word, &words::function},
#define NOT_BUILT(word, function) {word, &words::function},
#define INSTALLED_WORD(word, function) {word, nullptr},
#include "host/console/console_words.def"
};
// The installed functions are sized by the header's count but indexed by table position, so a
// difference between the two would break the look-ups.
static_assert(std::size(kCommands) == kConsoleCommandCount);

// Entries start as nil, and DoConsoleCommand answers "not built yet" for a word whose entry still
// is. ResetConsole leaves them alone.
ConsoleWordFunction installedWords[kConsoleCommandCount];

}  // namespace

// ---- What the words share --------------------------------------------------------------------------------------

const char* ConsoleArgument() { return ParseCursor = SkipBlanks(ParseCursor); }

// Passes the result through so that a word can set its message and return in one statement.
int ConsoleReply(const char* text, int result) {
  SetConsoleMessage(text);
  InvalConsoleMessage();
  return result;
}

int TypeLineReply(int result) { return ConsoleReply(TypeLine.text, result); }

int NotBuiltReply(const char* word) {
  ClearTypeLine();
  AppendTypeText(word);
  AppendTypeText(": not built yet");
  return TypeLineReply(kWordFailed);
}

// True means that the refusal has already been put in the console message; the caller still has to
// return its own failure result.
bool RefuseWhileRunning(const char* word) {
  if (!MachineRunning) return false;
  ClearTypeLine();
  AppendTypeText(word);
  AppendTypeText(": refused while the object code is running");
  TypeLineReply();
  return true;
}

// Takes over the handle: the list before it is disposed of here, so the caller must not dispose of
// this one. It stays locked because ListLines keeps plain addresses into the block.
void MakeTextList(Handle text, int32_t size, bool lfEnds) {
  if (ListText && ListText != text) DisposeHandle(ListText);
  HLock(text);
  ListText = text;
  const char* start = *text;
  int32_t lines = 0;
  // The first line exists even for empty text, and a final line end opens one more: "a\rb\r" (4
  // bytes) gives starts at 0, 2 and 4, the last just past the text.
  ListLines[lines++] = vm::HostAddress(start);
  for (int32_t i = 0; i < size && lines < kListLineCapacity; ++i) {
    const char c = start[i];
    // CR LF is one line end whatever lfEnds says; a lone LF counts only when lfEnds is set. For
    // "ab\r\ncd" the second line starts at 4.
    if (c == '\r' && i + 1 < size && start[i + 1] == '\n') ++i;
    else if (c != '\r' && !(lfEnds && c == '\n')) continue;
    ListLines[lines++] = vm::HostAddress(start + i + 1);
  }
  SetListLineCount(lines, true);
  ListLineFormatter = FormatTextLine;
}

// A missing file gives false too, with *error set to fnfErr; the spec is filled in even then, so a
// caller that wants to create the file can go on with it.
bool ProgramFolderSpec(const char* name, FSSpec* spec, OSErr* error) {
  unsigned char pascal[256];
  CToPascalString(name, pascal, 255);
  *error = FSMakeFSSpec(SInt16(vm::GetShared16(vm::kProgramFolderVRefNum)), 0, pascal, spec);
  return *error == noErr;
}

// ---- The interpreter ---------------------------------------------------------------------------------------------

bool InstallConsoleWord(const char* word, ConsoleWordFunction function) {
  for (int32_t index = 0; index < kConsoleCommandCount; ++index) {
    // Only an entry without a function of its own can be filled, so an installed function never
    // replaces a built-in one. Installing the same word again replaces the earlier function.
    if (kCommands[index].run || std::strcmp(kCommands[index].word, word) != 0) continue;
    installedWords[index] = function;
    return true;
  }
  return false;
}

const char* ConsoleCommandWord(int32_t index) {
  return index >= 0 && index < kConsoleCommandCount ? kCommands[index].word : nullptr;
}

int DoConsoleCommand() {
  // Arguments end at the last word: "target app " names app.
  for (size_t n = std::strlen(CommandLineBuffer); n > 0 && uint8_t(CommandLineBuffer[n - 1]) <= 32; --n)
    CommandLineBuffer[n - 1] = 0;
  const char* line = SkipBlanks(CommandLineBuffer);
  ParseCursor = line;
  if (ConsoleEcho) {
    // The line goes through "%s" so that a percent sign typed in a command is not taken as a
    // format.
    Trace(TraceChannel::console, "%s", CommandLineBuffer);
    Trace(TraceChannel::console, "%s", "");
  }
  // The first match wins, so where two words could both match a line, their order in
  // console_words.def decides.
  for (int32_t index = 0; index < kConsoleCommandCount; ++index) {
    const ConsoleCommand& command = kCommands[index];
    if (!MatchCommandWord(line, command.word)) continue;
    if (ConsoleWordFunction run = command.run ? command.run : installedWords[index]) return run();
    return NotBuiltReply(command.word);
  }
  return ConsoleReply("Invalid command", kWordFailed);
}

void ResetConsole() {
  ResetConsoleLoop();
  PicturesDisabled = 0;
  RegDrivesSetting = 0;
  DataWatch = {};
  AppleEventLog = {};
  // The block goes before the pointers are cleared; ProfileRecords must not outlive it.
  if (ProfileHandle) DisposeHandle(ProfileHandle);
  ProfileHandle = nullptr;
  ProfileRecords = nullptr;
  ProfileRecordCapacity = ProfileRecordCount = 0;
}

}  // namespace host
