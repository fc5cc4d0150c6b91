// The console's command interpreter: the command words in their fixed order of comparison, and the
// commands that load and start the object code, drive the debugger, show the logs and lists, and set
// the switches that the object code and the host read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "assembler/assembler.h"
#include "host/console.h"
#include "host/console_internal.h"
#include "host/debug_lists.h"
#include "host/debug_log.h"
#include "host/debugger.h"
#include "host/disassembler.h"
#include "host/list_view.h"
#include "host/struct_view.h"
#include "host/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources/Resources.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "services/host_utilities.h"
#include "services/numerics.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/event_wait.h"
#include "win/kernel.h"

namespace host {

// These variables sit outside the unnamed namespace below, so other files can link to them. The
// commands set them and ResetConsole puts them back to zero. PicturesDisabled is 1 after
// pictdisable and 0 after pictenable.
uint32_t PicturesDisabled = 0;
uint16_t RegDrivesSetting = 0;
// An all-zero record means that no watch is set. SetDataWatch returns to that state when it is
// given an address it cannot use.
DataWatchRecord DataWatch = {};
AppleEventLogRecord AppleEventLog = {};
// The four profile variables belong together: the handle owns the block, ProfileRecords points
// into it, the capacity is the number of records it was sized for, and the count restarts at 0
// with each new block. Profile and ResetConsole replace them as a group.
uint32_t ProfileRecordCapacity = 0;
Handle ProfileHandle = nullptr;
ProfileRecord* ProfileRecords = nullptr;
uint32_t ProfileRecordCount = 0;

namespace {

constexpr int kOk = 1;
constexpr int kFail = 0;

// ---- Small helpers ---------------------------------------------------------------------------------------------

const char* Argument() { return ParseCursor = SkipBlanks(ParseCursor); }

// The result is passed straight through, so a command can set its message and return in one
// statement. Failure is not implied by a message: a caller that means failure has to pass kFail.
int Message(const char* text, int result = kOk) {
  SetConsoleMessage(text);
  InvalConsoleMessage();
  return result;
}

// Most messages are built in TypeLine first.
int TypeLineMessage(int result = kOk) { return Message(TypeLine.text, result); }

// Blanks are skipped first because the cursor may still stand on the gap after the command word or
// after an earlier argument. Callers must not use the address when this returns false.
bool ParseAddress(uint32_t* address) {
  Argument();
  return ParseAddressExpression(address) != 0;
}

// The commands that would restart or replace the running program, reached through callback 80.
bool RefuseWhileRunning(const char* word) {
  // Callers return kFail at once on true, before they touch the image, the script or the PC that
  // the running code depends on.
  if (!MachineRunning) return false;
  ClearTypeLine();
  AppendTypeText(word);
  AppendTypeText(": refused while the object code is running");
  TypeLineMessage();
  return true;
}

// A list over a text handle: each CR (a CR LF counts as one end; with lfEnds a lone LF too) starts
// the next line. The handle is locked and becomes ListText.
void MakeTextList(Handle text, int32_t size, bool lfEnds) {
  // Build passes the handle that is already ListText, so the comparison keeps the text from being
  // disposed just before it is listed. Ownership of the handle passes to ListText here, and
  // callers must not dispose it afterwards.
  if (ListText && ListText != text) DisposeHandle(ListText);
  // The lock has to come before the dereference: ListLines keeps raw addresses into the block, and
  // they would go stale if the block moved.
  HLock(text);
  ListText = text;
  const char* start = *text;
  int32_t lines = 0;
  // The first line is entered before the scan, so an empty text still makes a list of one line.
  ListLines[lines++] = vm::HostAddress(start);
  // The scan also stops when ListLines is full. The text after that point gets no lines of its
  // own.
  for (int32_t i = 0; i < size && lines < kListLineCapacity; ++i) {
    const char c = start[i];
    // In "a\r\nb" the CR is at 1 and the LF at 2, so i steps to 2 and the next line starts at 3.
    // The test against size keeps a CR in the last byte from looking past the text. Such a final
    // CR still adds a line, which starts at the end of the text and is empty.
    if (c == '\r' && i + 1 < size && start[i + 1] == '\n') ++i;
    else if (c != '\r' && !(lfEnds && c == '\n')) continue;
    ListLines[lines++] = vm::HostAddress(start + i + 1);
  }
  SetListLineCount(lines, true);
  ListLineFormatter = FormatTextLine;
}

// Returns kFail, so the caller sees an unbuilt word as a failed command and not merely as one with
// a message.
int NotBuilt(const char* word) {
  ClearTypeLine();
  AppendTypeText(word);
  AppendTypeText(": not built yet");
  return TypeLineMessage(kFail);
}

// Decimal digits read in 64 bits, so that a value too large for 32 bits is seen rather than wrapped.
bool ParseDecimal64(uint64_t* value) {
  // The flag is sticky. Since v grows by at most one digit a step, it passes 32 bits long before
  // it could wrap 64, so even a very long run of digits is reported. 4294967295 fits and
  // 4294967296 does not. With no digits at the cursor the value is 0 and the result true.
  uint64_t v = 0;
  bool overflow = false;
  while (*ParseCursor >= '0' && *ParseCursor <= '9') {
    v = v * 10 + uint64_t(*ParseCursor++ - '0');
    overflow |= v > 0xFFFFFFFFull;
  }
  *value = v;
  return !overflow;
}

// ---- The commands --------------------------------------------------------------------------------------------------

int Quit() { ExitToShell(); }

int EnableConsole() {
  // DoConsoleCommand tests the switch before it runs a command, so tracing starts with the line
  // after this one.
  ConsoleEcho = 1;
  DebugTrace("console enabled\n");
  return kOk;
}

int ReadOnlyLibraries() {
  vm::SetShared16(vm::kReadOnlyLibrariesFlag, 0xFFFF);
  return kOk;
}

// Shared by the words that are accepted without effect. They succeed and leave the current message
// alone, where an unknown word would reply "Invalid command".
int DoNothing() { return kOk; }

// Luhn's mod-10 check: counting from the right, every second digit from the next-to-last is doubled.
int CheckDigits() {
  const char* s = Argument();
  int32_t n = 0;
  while (s[n] > ' ') ++n;
  // Without an argument the command fails and sets no message. Once there is text to check, the
  // verdict is only in the message, and the command returns success for "OK" and "Error" alike.
  if (n == 0) return kFail;
  // Entry d is what brings the digit sum of 2d up to a multiple of 10: for 1 it is 10 - 2 = 8, and
  // for 5, whose double 10 has digit sum 1, it is 9. The loop therefore adds complements, and the
  // total is a multiple of 10 exactly when the usual Luhn sum is.
  static const char kDoubled[] = "0864297531";
  int32_t sum = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const char c = s[i - 1];
    // A character that is not a digit cannot pass the check.
    if (c < '0' || c > '9') return Message("Error");
    const int d = c - '0';
    // The last digit has i equal to n, so n + i is even and it is not doubled; the one before it
    // is. For "18" the 1 gives kDoubled[1] = 8 and the 8 gives 10 - 8 = 2. The sum 10 reduces to
    // 0, and the reply is "OK".
    sum += (n + i) % 2 == 1 ? kDoubled[d] - '0' : 10 - d;
  }
  while (sum > 9) sum -= 10;
  return Message(sum == 0 ? "OK" : "Error");
}

// A run that did not end by returning ends the program with an error saying where it stopped. (The
// fast loop keeps its PC to itself, so after a fault only the address it touched is known.)
[[noreturn]] void EndRaceEarly() {
  // A fault is reported by the address it touched and exits with 1. Any other early end reports
  // the PC as an offset from the start of the object code, which can be looked up in a listing
  // wherever the image was loaded.
  if (LastRunEnd == vm::RunEnd::kFault) {
    std::fprintf(stderr, "tembrel: race: %s (access to 0x%llX)\n", ConsoleMessage,
                 static_cast<unsigned long long>(vm::LastFaultAddress));
    ExitProcess(1);
  }
  std::fprintf(stderr, "tembrel: race: %s at code offset 0x%X\n", ConsoleMessage,
               unsigned(vm::PC - vm::ObjectCodeStart));
  // 128 plus the signal number is the status that shells give to a process ended by a signal, so a
  // calling script can tell this from the fault's 1.
  ExitProcess(128 + win::QuitSignalNumber());
}

int Race() {
  // Once the checks pass, race does not come back to the console: the program ends through
  // EndRaceEarly or, after a normal return, through ExitToShell.
  if (RefuseWhileRunning("race")) return kFail;
  // A PC of 0 marks object code that has already returned. Target sets the PC to the start of the
  // image, so loading again makes it runnable.
  if (!vm::ObjectCodeHandle || vm::PC == 0) {
    NoteRaceRefused();
    return Message(vm::ObjectCodeHandle ? "race: PC is 0 (the object code has returned)"
                                        : "race: no object code is loaded (use target first)", kFail);
  }
  ForgetDebugWindow();
  // The rest of any script is dropped before the run. The pointer is cleared as well because Do
  // disposes whatever it finds there.
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = nullptr;
  DebuggerGo();
  if (LastRunEnd != vm::RunEnd::kReturned) EndRaceEarly();
  ExitToShell();
}

// Makes the same checks as Race but keeps the script and returns to the console after the run. It
// reports success however the run ended; LastRunEnd is not examined here.
int Run() {
  if (RefuseWhileRunning("run")) return kFail;
  if (!vm::ObjectCodeHandle) return Message("run: no object code is loaded", kFail);
  if (vm::PC == 0) return Message("run: PC is 0 (the object code has returned)", kFail);
  DebuggerGo();
  return kOk;
}

int Dump() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  ListBase = address - 4096;
  SetListLineCount(512);
  ListTop = 256;
  ListLineFormatter = FormatDumpLine;
  return kOk;
}

int Var() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  // The address also becomes the list base, besides having its value shown in the message.
  ListBase = address;
  ClearTypeLine();
  AppendMemoryValue(address, 4);
  return TypeLineMessage();
}

int EventLogList() {
  SetListLineCount(kEventLogSize);
  ListLineFormatter = FormatEventLogLine;
  return kOk;
}

int CallbacksList() {
  SetListLineCount(50);
  ListLineFormatter = FormatEmptyLine;
  return kOk;
}

int Base64() {
  const char* text = Argument();
  // Base64 turns 3 bytes into 4 characters, so twice the command line size holds the longest
  // argument with its padding and the terminator that is added below.
  char encoded[2 * kCommandLineSize];
  const int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(text), TextLength(text), encoded, 0);
  encoded[n] = 0;
  return Message(encoded);
}

int Unbase64() {
  const char* text = Argument();
  // Decoding yields at most 3 bytes for 4 characters, so the result is shorter than the argument.
  // It is shown as a C string, and a zero byte among the decoded data ends the message there.
  uint8_t decoded[kCommandLineSize];
  const int32_t n = Base64DecodeText(text, TextLength(text), decoded);
  decoded[n] = 0;
  return Message(reinterpret_cast<const char*>(decoded));
}

int PictEnable() { PicturesDisabled = 0; return Message("PICT enabled"); }
int PictDisable() { PicturesDisabled = 1; return Message("PICT disabled"); }
int OnPictures() { ButtonPicturesOn = 1; return Message("Pictures ON"); }
int OffPictures() { ButtonPicturesOn = 0; return Message("Pictures OFF"); }

int NoGuard() {
  vm::MemoryGuard = 0;
  return Message("Memory Guard OFF");
}

int Check() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  ListBase = address;
  // The guard is forced on for this one test, so that the answer does not depend on an earlier
  // noguard, and the previous setting is put back before the reply. "Bad Address" is an answer and
  // not a failure; only an expression that cannot be read returns kFail.
  const uint16_t guard = vm::MemoryGuard;
  vm::MemoryGuard = 1;
  const int readable = CheckReadAddress(address);
  vm::MemoryGuard = guard;
  return Message(readable ? "Ok" : "Bad Address");
}

int Struct() {
  const char* name = Argument();
  char templateName[32];
  // At most 31 characters are copied, which leaves the last byte of the array for the terminator.
  int32_t n = 0;
  while (name[n] > ' ' && n < 31) templateName[n] = name[n], ++n;
  templateName[n] = 0;
  // The cursor has to be moved past the name by hand, since ParseAddress reads its expression from
  // ParseCursor.
  ParseCursor = name + n;
  while (*ParseCursor > ' ') ++ParseCursor;  // a longer name is cut to its first 31 characters
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  const int32_t lines = BuildStructView(templateName);
  // A negative count means that no template has this name. The list base, line count and formatter
  // are set after this test, so an unknown name does not redirect the list to the new address.
  if (lines < 0) {
    ClearTypeLine();
    AppendTypeText("No structure template named ");
    AppendTypeText(templateName);
    return TypeLineMessage(kFail);
  }
  ListBase = address;
  SetListLineCount(lines);
  ListLineFormatter = FormatStructListLine;
  return kOk;
}

int NearestSymbol() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  ClearTypeLine();
  // When no symbol can be given for the address, the command fails without setting a message.
  if (!AppendSymbolPlusPaddedOffset(address)) return kFail;
  return TypeLineMessage();
}

int Float() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  // All 8 bytes of the double are checked first, because the next call reads them through a plain
  // host pointer.
  if (!MemoryReadable(address, 8)) return Message("Bad Address", kFail);
  FormatFloatToTypeLine(reinterpret_cast<const double*>(vm::HostPtr(address)));
  return TypeLineMessage();
}

int AsiGetValue() {
  ClearTypeLine();
  // Only the low 16 bits of the number are passed on: 0x12345 asks for 0x2345.
  AppendTypeHex(uint32_t(Shim_SystemValue(0, SInt32(ParseNumber(Argument()) & 0xFFFF), 0)), 4);
  return TypeLineMessage();
}

int DatabaseMemory() {
  Argument();
  uint64_t value;
  bool fits = ParseDecimal64(&value);
  // The cursor does not move past the suffix, so at most one of the two tests applies. A value
  // that fitted in 32 bits stays below 2^52 even after the M factor, so the product cannot wrap
  // before the limit is tested. 4095M is accepted, while 4096M is 4294967296 and is refused.
  if (*ParseCursor == 'K' || *ParseCursor == 'k') value *= 1024;
  if (*ParseCursor == 'M' || *ParseCursor == 'm') value *= 1048576;
  fits = fits && value <= 0xFFFFFFFFull;
  if (!fits) return Message("databasememory: the value is too large", kFail);
  // Sizes up to 3000000 are accepted but leave the shared setting as it was. 2M is 2097152 and
  // changes nothing; 3M is 3145728 and is stored.
  if (value >= 3000001) vm::SetShared32(vm::kDatabaseMemorySize, uint32_t(value));
  return kOk;
}

int RegDrives() {
  // The setting is 16 bits wide, so larger numbers keep only their low 16 bits.
  RegDrivesSetting = uint16_t(ParseDecimalDigits(Argument()));
  return kOk;
}

int SwitchSpeed() {
  // The argument counts millions of rounds. It is widened before the multiplication because 5000
  // would already give 5000000000, which 32 bits cannot hold.
  const uint64_t rounds = uint64_t(ParseDecimalDigits(Argument())) * 1000000u;
  // Volatile makes each addition a real memory access, so the compiler cannot drop the loop whose
  // running time is the point of the command.
  volatile uint32_t counter = 0;
  for (uint64_t i = 0; i < rounds; ++i) {
    switch (i % 4) {
      case 0: counter = counter + 1; break;
      case 1: counter = counter + 2; break;
      case 2: counter = counter + 3; break;
      default: counter = counter + 4; break;
    }
  }
  return kOk;
}

int JumpSpeed() {
  const uint64_t rounds = uint64_t(ParseDecimalDigits(Argument())) * 1000000u;
  uint32_t counter = 0;
  // Picks its case by i % 4 as SwitchSpeed does, but through a table of function pointers, so the
  // two commands compare a switch with indirect calls.
  for (uint64_t i = 0; i < rounds; ++i) JumpSpeedTable[i % 4](&counter);
  return kOk;
}

int ArrayTest() {
  const char* text = Argument();
  const int32_t length = TextLength(text);
  char fields[kCommandLineSize];
  ExtractTextFields(fields, text, length, 1, 2, '.');
  ClearTypeLine();
  AppendTypeDecimal(uint32_t(CountTextFields(text, length, '.')));
  AppendTypeChar(' ');
  AppendTypeText(fields);
  return TypeLineMessage();
}

int SetDataWatch(uint32_t width) {
  uint32_t address;
  // An address that cannot be read clears the watch as a bad expression does.
  if (!ParseAddress(&address) || !MemoryReadable(address, width)) {
    // The watch is cleared and not left on its old address, so a failed command cannot be mistaken
    // for a watch that is still running.
    DataWatch = {};
    return kFail;
  }
  // The value is read at the watch's own width, so the record starts out with what memory holds
  // now.
  uint32_t value = width == 1 ? vm::Read8(address) : width == 2 ? vm::Read16(address) : vm::Read32(address);
  DataWatch = {address, width, value};
  return kOk;
}
int WatchByte() { return SetDataWatch(1); }
int WatchWord() { return SetDataWatch(2); }
int WatchLong() { return SetDataWatch(4); }

int Break() {
  uint32_t address;
  // The listing is redrawn only when the table has changed. A bad expression and a refused
  // breakpoint both fail without a message.
  if (!ParseAddress(&address) || !AddBreakpoint(address)) return kFail;
  RefreshListing();
  return kOk;
}

int Unbreak() {
  uint32_t address;
  if (!ParseAddress(&address) || !RemoveBreakpoint(address)) return kFail;
  RefreshListing();
  return kOk;
}

int ClearBreaks() {
  ClearBreakpoints();
  RefreshListing();
  return kOk;
}

int ShowBreaks() {
  SetListLineCount(BreakpointTable.count);
  ListLineFormatter = FormatBreakpointLine;
  return kOk;
}

int CrashCrawl() { CrashCrawlOn = 1; return kOk; }
int CrashCrawlOff() { CrashCrawlOn = 0; return kOk; }
int ILogOff() { InstructionLogOn = 0; return kOk; }

int ILog() {
  SetListLineCount(kInstructionLogSize);
  ListLineFormatter = FormatInstructionLogLine;
  return kOk;
}

int Log() {
  SetListLineCount(kBugLogSize);
  ListLineFormatter = FormatBugLogLine;
  return kOk;
}

int ZapLog() { ZapBugLog(); return kOk; }

int AELog() {
  ClearTypeLine();
  AppendTypeDecimal(AppleEventLog.count);
  AppendTypeText(" Class:");
  // Class and ID are appended one character at a time because they are fixed arrays and need no
  // terminator. The cast keeps characters above 127 from turning negative.
  for (char c : AppleEventLog.eventClass) AppendTypeChar(uint8_t(c));
  AppendTypeText(" ID:");
  for (char c : AppleEventLog.eventID) AppendTypeChar(uint8_t(c));
  return TypeLineMessage();
}

int SuperUser() {
  vm::SetShared16(vm::kSuperUserFlag, 1);
  return kOk;
}

int Url() {
  (void)TextLength(Argument());
  return kOk;
}

int Reset() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  // The PC has to be set before ShowPCListing, which shows the code there. The crawl is cut to a
  // single frame at the new address, since the older frames describe calls that did not lead to
  // it.
  vm::PC = address;
  StackCrawlDepth = 1;
  StackCrawl[0] = {address, 0, 0, 0};
  ShowPCListing();
  return kOk;
}

int StackCrawlList() {
  // The depth is clamped to the capacity of StackCrawl, so the list has no line for a frame
  // outside the array. LogStackCrawl limits its loop in the same way.
  SetListLineCount(std::clamp(StackCrawlDepth, 0, kStackCrawlCapacity));
  ListLineFormatter = FormatStackCrawlLine;
  return kOk;
}

int LogStackCrawl() {
  const int32_t depth = std::clamp(StackCrawlDepth, 0, kStackCrawlCapacity);
  for (int32_t frame = 0; frame < depth; ++frame) {
    // The line goes after one placeholder byte that then becomes its length.
    ClearTypeLine();
    AppendTypeChar(' ');
    FormatStackCrawlLine(frame);
    // This makes the line a Pascal string, which BugLogString takes. The length leaves out the
    // length byte itself, so 41 characters in TypeLine give 40. It stops at 255 because one byte
    // can hold no more.
    TypeLine.text[0] = char(std::min<int32_t>(TypeLine.length - 1, 255));
    BugLogString(reinterpret_cast<const unsigned char*>(TypeLine.text));
  }
  return kOk;
}

int Symbols() {
  // CollectSymbols takes no parameter, so what follows the word is left for it at ParseCursor.
  Argument();
  const int32_t count = CollectSymbols();
  SetListLineCount(count);
  ListLineFormatter = FormatSymbolLine;
  return kOk;
}

int Asm() {
  // Without an argument the listing is the one at the PC; with one it starts at the given address.
  if (*Argument() == 0) {
    ShowPCListing();
    return kOk;
  }
  uint32_t address;
  if (!ParseAddressExpression(&address)) return kFail;
  ListBase = address;
  if (vm::ObjectCodeHandle) HLock(vm::ObjectCodeHandle);
  BuildListing();
  return kOk;
}

int Vue() {
  int32_t size = 0;
  Handle text = ReadWholeFile(Argument(), &size);
  if (!text) return Message("File does not exist", kFail);
  // The handle now belongs to ListText. A lone LF does not end a line here, because lfEnds is
  // false.
  MakeTextList(text, size, false);
  return kOk;
}

int CallbackLog() {
  int32_t size = 0;
  Handle log = ReadWholeFile("CallbackLOG", &size);
  if (!log) return Message("File does not exist", kFail);
  // The old text is released only after the log has been read, so a missing file leaves the
  // current list usable.
  if (ListText) DisposeHandle(ListText);
  HLock(log);
  ListText = log;
  // Each line stands for 4 bytes of the log. An incomplete entry at the end is dropped: 10 bytes
  // give 2 lines.
  SetListLineCount(size / 4, true);
  ListLineFormatter = FormatCallbackLogLine;
  return kOk;
}

int Do() {
  if (RefuseWhileRunning("do")) return kFail;
  // The new script replaces the current one and does not nest in it. When a script line says do,
  // the rest of that script is not resumed.
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = ReadWholeFile(Argument(), nullptr);
  ConsoleScriptPosition = 0;
  return kOk;
}

int ShowAlert(SInt16 (*alert)(SInt16, ModalFilterUPP)) {
  unsigned char text[256];
  CToPascalString(Argument(), text, 255);
  // ParamText fills the ^0 placeholder of the alert's text, so it has to be called before the
  // alert is drawn. The argument is cut to 255 characters, the most a Pascal string holds.
  ParamText(text, nullptr, nullptr, nullptr);
  alert(500, nullptr);
  return kOk;
}
int AlertCommand() { return ShowAlert(Alert); }
int StopAlertCommand() { return ShowAlert(StopAlert); }

int GetRez() {
  const char* p = Argument();
  // Four characters must be there before the type is built from them; a shorter argument gets the
  // same reply as a resource that is not found.
  if (TextLength(p) < 4) return Message("Resource does not exist", kFail);
  // The first character goes into the high byte, as in a Mac four-character code: PICT becomes
  // 0x50494354. The uint8_t casts prevent sign extension from spilling into the other bytes.
  const ResType type = ResType(uint8_t(p[0])) << 24 | ResType(uint8_t(p[1])) << 16 |
                       ResType(uint8_t(p[2])) << 8 | ResType(uint8_t(p[3]));
  // Steps over the type and one separator, so "PICT 128" goes on at 128. The minimum keeps the
  // cursor inside the text when nothing follows the type.
  ParseCursor = p + std::min<int32_t>(5, TextLength(p));
  const SInt16 id = SInt16(ParseNumber(ParseCursor));
  Handle resource = GetResource(type, id);
  if (!resource) return Message("Resource does not exist", kFail);
  ClearTypeLine();
  AppendTypeText("Resource size: ");
  AppendTypeDecimal(uint32_t(GetHandleSize(resource)));
  return TypeLineMessage();
}

int OpenedResourceFile(SInt16 refNum) {
  // HOpenResFile gives -1 on failure. ResError is negative then, and the decimal writer takes an
  // unsigned value, so the sign is part of the text and the number is negated: -43 prints as "-"
  // and 43.
  if (refNum != -1) return Message("Resource loaded");
  ClearTypeLine();
  AppendTypeText("Resource load failed: -");
  AppendTypeDecimal(uint32_t(-int32_t(ResError())));
  return TypeLineMessage(kFail);
}

int Rez() {
  const char* name = Argument();
  if (*name == 0) return NotBuilt("rez without a name");
  unsigned char pascal[256];
  CToPascalString(name, pascal, 255);
  // The folder's reference number makes a plain name resolve in the program folder and not in
  // whatever folder is current.
  const SInt16 folder = SInt16(vm::GetShared16(vm::kProgramFolderVRefNum));
  return OpenedResourceFile(HOpenResFile(folder, 0, pascal, 0));
}

// target: the new image replaces the loaded one only once it has been read, so a failed load leaves
// the machine as it was.
int Target() {
  if (RefuseWhileRunning("target")) return kFail;
  const char* name = Argument();
  // The extra 8 bytes leave room for the four-character extension and the terminator after the
  // longest name.
  char path[kCommandLineSize + 8];
  // The size tells the failures apart. Still negative with no handle means that no file was found,
  // and only then is .bin tried. No handle with a size of 0 or more means that the file exists but
  // was not accepted, and the message below names it.
  int32_t size = -1;
  std::snprintf(path, sizeof path, "%s.lit", name);
  Handle image = ReadWholeFileWithin(path, vm::kObjectCodeLimit, &size);
  if (!image && size < 0) {
    std::snprintf(path, sizeof path, "%s.bin", name);
    image = ReadWholeFileWithin(path, vm::kObjectCodeLimit, &size);
  }
  if (!image && size < 0) return Message(".LIT or .BIN file (object code) not found", kFail);
  if (!image || size < vm::kObjectCodeMinimum) {
    // An image that is too short was read but is not adopted, so it is still ours to dispose.
    if (image) DisposeHandle(image);
    ClearTypeLine();
    AppendTypeText(path);
    if (size == 0) {
      AppendTypeText(" is empty");
    } else if (size < vm::kObjectCodeMinimum) {
      AppendTypeText(" is too short for object code");
    } else {
      AppendTypeText(" is larger than the image limit of ");
      AppendTypeDecimal(uint32_t(vm::kObjectCodeLimit));
      AppendTypeText(" bytes");
    }
    return TypeLineMessage(kFail);
  }
  // From here on the load cannot fail, so the old image can go. The new one is locked before its
  // address is taken, because the start, end and PC are raw addresses into the block.
  if (vm::ObjectCodeHandle) DisposeHandle(vm::ObjectCodeHandle);
  HLock(image);
  vm::ObjectCodeHandle = image;
  vm::ObjectCodeStart = vm::HostAddress(*image);
  vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(size);
  vm::PC = vm::ObjectCodeStart;
  std::snprintf(path, sizeof path, "%s.map", name);
  Handle map = ReadWholeFile(path, nullptr);
  // This runs even when the map is null, so symbols of the previous image are not applied to the
  // new one. A missing map makes the command fail, but the image stays loaded and can be run.
  SetSymbolMap(map);
  if (!map) return Message(".Map file (symbol file) not found", kFail);
  return kOk;
}

int Decimal() {
  uint32_t value;
  // Takes a full address expression and also makes its value the list base. Address below accepts
  // only a symbol name, answers in hex and leaves the list alone.
  if (!ParseAddress(&value)) return Message("Symbol not found", kFail);
  ListBase = value;
  ClearTypeLine();
  AppendTypeDecimal(value);
  return TypeLineMessage();
}

int Address() {
  uint32_t value;
  if (!FindSymbolValue(Argument(), &value)) return Message("Symbol not found", kFail);
  ClearTypeLine();
  AppendTypeHex(value, 4);
  return TypeLineMessage();
}

// ---- watch and set ---------------------------------------------------------------------------------------------------

const char* const kWatchModes[] = {"long", "byte", "word", "lword", "char", "char2", "char4", "pstring",
                                   "cstring", "asm", "hex8", "hex16", ""};
// The position in the list is the type code. The words must keep the order of kWatchModes, and the
// enum in Set numbers the first five of them.
const char* const kSetModes[] = {"long", "byte", "word", "lword", "char", "char2", "char4", "pstring",
                                 "cstring", ""};
// Nine lower-case names and then the same nine in upper case, so that the remainder by 9 gives the
// same register for both spellings.
const char* const kRegisterWords[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "pc",
                                      "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "PC", ""};

// The type word at ParseCursor, 0 (long) when there is none; ParseCursor moves past it and the blanks.
int32_t ParseTypeWord(const char* const* modes) {
  const char* start = SkipBlanks(ParseCursor);
  const int match = MatchKeywordList(start, modes);
  // Without a type word the cursor goes back to the start of the text, which is then read as the
  // next part of the command. Matches count from 1, so an explicit "long" and a missing word both
  // return 0.
  if (!match) ParseCursor = start;
  ParseCursor = SkipBlanks(ParseCursor);
  return match ? match - 1 : 0;
}

// A register name at the text: the address of its cell, or 0 when the text names none.
uint32_t RegisterCell(const char* text) {
  const int match = MatchKeywordList(text, kRegisterWords);
  if (!match) return 0;
  // R3 is the 13th word, and (13 - 1) % 9 is 3. Both spellings of pc give 8, which selects the PC
  // and not an element of RegisterFile. Since a register is returned as the address of its cell,
  // Watch and Set can treat it as ordinary memory.
  const int reg = (match - 1) % 9;
  return reg == 8 ? vm::HostAddress(&vm::PC) : vm::HostAddress(&vm::RegisterFile[reg]);
}

int Watch() {
  // One line can set several slots, as in "watch word 2=R3 byte 4=pc". This relies on
  // DoConsoleCommand having removed trailing blanks: a blank left at the end would start another
  // round that finds no slot and fails. Slots set before a failing part keep their new contents.
  while (*ParseCursor != 0) {
    const int32_t type = ParseTypeWord(kWatchModes);
    const uint32_t slot = ParseNumber(ParseCursor);
    // The slot is unsigned, so the one comparison covers the whole range of the array.
    if (slot >= uint32_t(kWatchSlotCount) || *ParseCursor != '=') return kFail;
    // The expression runs up to the next blank, control character or byte above 127, so it cannot
    // contain blanks itself.
    const char* text = ++ParseCursor;
    int32_t n = 0;
    while (uint8_t(text[n]) > 32 && uint8_t(text[n]) < 128) ++n;
    ParseCursor = text + n;
    WatchSlot& watch = WatchSlots[slot];
    CopyTextBounded(watch.text, kWatchTextSize, text, n);
    if (n > 0) {
      // The expression is read from the slot's copy; the line goes on after it.
      const char* resume = ParseCursor;
      watch.type = uint8_t(type);
      if (const uint32_t cell = RegisterCell(watch.text)) {
        watch.reg = 0;
        watch.address = cell;
      } else {
        ParseCursor = watch.text;
        uint32_t value;
        if (!ParseAddressExpression(&value)) return kFail;
        // The value itself is not kept. The slot stores the base address and the register suffix
        // separately.
        watch.reg = uint8_t(RegisterSuffix);
        watch.address = LastExpressionBase;
      }
      ParseCursor = resume;
    }
    InvalWatchLines();
  }
  return kOk;
}

int Set() {
  const int32_t type = ParseTypeWord(kSetModes);
  enum { kLong, kByte, kWord, kLWord, kChar };
  // Types after kChar can be watched but not set, because the switch below writes only 1, 2 or 4
  // bytes.
  if (type > kChar) return Message("set: this type cannot be written", kFail);
  uint32_t target = RegisterCell(ParseCursor);
  if (target) {
    MatchKeywordList(ParseCursor, kRegisterWords);
  } else if (!ParseAddressExpression(&target)) {
    return kFail;
  }
  // The target expression has to end exactly at the equals sign. Blanks are allowed after it but
  // not before it.
  if (*ParseCursor != '=') return kFail;
  ParseCursor = SkipBlanks(ParseCursor + 1);
  uint32_t value;
  if (!ParseAddressExpression(&value)) return kFail;
  // A mistyped target must not bring the program down: memory that cannot be read is not written.
  const uint32_t width = type == kLong || type == kLWord ? 4 : type == kWord ? 2 : 1;
  if (!MemoryReadable(target, width)) return Message("Bad Address", kFail);
  // The value is cut to the width of the type: setting a byte to 0x1234 writes 0x34.
  switch (type) {
    case kLong: case kLWord: vm::Write32(target, value); break;
    case kWord: vm::Write16(target, uint16_t(value)); break;
    default: vm::Write8(target, uint8_t(value)); break;
  }
  InvalWatchLines();
  // The PC's cell can be written like any other, and the listing has to follow it to the new
  // place.
  if (target == vm::HostAddress(&vm::PC)) ShowPCListing();
  return kOk;
}

// ---- Crash log and profiling -----------------------------------------------------------------------------------------

bool MakeProgramFolderSpec(const char* name, FSSpec* spec, OSErr* error) {
  unsigned char pascal[256];
  CToPascalString(name, pascal, 255);
  *error = FSMakeFSSpec(SInt16(vm::GetShared16(vm::kProgramFolderVRefNum)), 0, pascal, spec);
  // With fnfErr the File Manager has still filled in the spec, for a file that does not exist yet.
  // Callers that may create the file test the error for that case and do not rely on false alone.
  return *error == noErr;
}

// The screen, or the port at an address, as a PNG file named relative to the program folder. The
// File Manager makes the path, so a name never leaves the folder's volume (callback 80 hands these
// commands to the object code too).
int WriteImage(GrafPtr port) {
  FSSpec spec;
  OSErr error;
  std::string path;
  const char* name = Argument();
  // A file that does not exist yet is acceptable, since the image will create it. The spec must be
  // made before FSSpecToPath can turn it into a path, and the order of the conditions ensures
  // that.
  if (!*name || (!MakeProgramFolderSpec(name, &spec, &error) && error != fnfErr) || macshim::FSSpecToPath(&spec, &path) != noErr)
    return Message("image: no such place in the program folder", kFail);
  std::string why;
  if (!macshim::WritePortPng(port, path.c_str(), &why)) return Message(why.c_str(), kFail);
  return Message("image written");
}

int ScreenImage() { return WriteImage(nullptr); }

int PortImage() {
  uint32_t address;
  if (!ParseAddress(&address)) return kFail;
  // The first and the last byte of the GrafPort are tested before the address is used as a port,
  // so a structure that runs off the end of readable memory is refused. Zero is refused by itself
  // because WriteImage takes a null port to mean the screen.
  if (!address || !CheckReadAddress(address) || !CheckReadAddress(address + sizeof(GrafPort) - 1))
    return Message("Bad Address", kFail);
  return WriteImage(HostPointer<GrafPort>(address));
}

int CrashLogZZ() {
  const char* name = Argument();
  FSSpec spec;
  OSErr error;
  // The flag goes on only for a file that already exists, and goes off for an empty name or any
  // error. Unlike CrashLog, this opens nothing and leaves the reference number alone.
  vm::CrashLogOn = *name != 0 && MakeProgramFolderSpec(name, &spec, &error) ? 1 : 0;
  return kOk;
}

int CrashLog() {
  const char* name = Argument();
  // Without a name the command ends the log: it closes the file, flushes the volume and clears the
  // flag. It fails when no log is on.
  if (*name == 0) {
    if (!vm::CrashLogOn) return kFail;
    FSClose(vm::CrashLogRefNum);
    FlushVol(nullptr, 0);
    vm::CrashLogOn = 0;
    vm::CrashLogRefNum = 0;
    return kOk;
  }
  FSSpec spec;
  OSErr error;
  if (!MakeProgramFolderSpec(name, &spec, &error)) {
    // Only a missing file leads to a new one; any other error ends the command. The flag and the
    // reference number are set after the open succeeds, so a failure on the way leaves the
    // previous log state as it was.
    if (error != fnfErr) return kFail;
    if (FSpCreate(&spec, OSType(0x20202020), OSType(0x20202020), 0) != noErr) return kFail;
  }
  SInt16 refNum = 0;
  if (FSpOpenDF(&spec, fsCurPerm, &refNum) != noErr) return kFail;
  vm::CrashLogRefNum = refNum;
  vm::CrashLogOn = 1;
  return kOk;
}

int Profile() {
  const uint32_t n = ParseNumber(Argument());
  // The product is formed in 64 bits so that a large count cannot wrap to a small size and pass.
  // The limit is the largest signed 32-bit value.
  if (uint64_t(n) * sizeof(ProfileRecord) > 0x7FFFFFFFull)
    return Message("profile: too many records", kFail);
  ProfileRecordCapacity = n;
  if (ProfileHandle) DisposeHandle(ProfileHandle);
  ProfileHandle = NewHandle(Size(n * sizeof(ProfileRecord)));
  if (!ProfileHandle) return kFail;
  ProfileRecords = reinterpret_cast<ProfileRecord*>(ProfileHandle->get());
  ProfileRecordCount = 0;
  vm::SetShared16(5, 0xFFFF);
  return kOk;
}

int EthernetId() {
  uint8_t address[16];
  GetNetworkAdapterInfo(0, address);
  GetNetworkAdapterInfo(1, address);
  return kOk;
}

int FakeConsoleTest() {
  // The second call appends to the first, so the expected message is "Count 1, 2, 3, 4 and 5, 6,
  // 7".
  ClearHostMessage();
  AppendHostMessage("Count %d, %d, %d, %d", 1, 2, 3, 4);
  AppendHostMessage(" and %d, %d, %d", 5, 6, 7);
  return Message(GetHostMessageText());
}

// ---- Assembler test words and the build ----------------------------------------------------------------------------

int HashValue() {
  unsigned char name[256];
  CToPascalString(Argument(), name, 255);
  ClearTypeLine();
  AppendTypeDecimal(assembler::HashSymbolName(name));
  return TypeLineMessage();
}

int HashTest() {
  assembler::InitDirectiveTable();
  return kOk;
}

int Parse() {
  assembler::InitDirectiveTable();
  char line[kCommandLineSize];
  // The assembler gets a copy in its own writable buffer, so the command line is not what it works
  // on.
  CopyCString(line, Argument());
  assembler::AssembleLine(line);
  return kOk;
}

int Rpn() {
  assembler::SetScanLine(Argument());
  ClearTypeLine();
  // A nonzero result means the expression was not accepted; the message is then empty, though the
  // command still succeeds. Otherwise the operand mode comes first in brackets and the value
  // follows in decimal.
  if (assembler::ParseExpression() == 0) {
    AppendTypeChar('[');
    AppendTypeHex(uint32_t(assembler::GetOperandMode()), 1);
    AppendTypeText("] ");
    AppendTypeDecimal(assembler::EvaluateExpression());
  }
  return TypeLineMessage();
}

int Build() {
  // ListText is cleared so that it can serve as the sign that a build took place: if it is still
  // null after BuildProject, there is no log to show and the command was not valid.
  if (ListText) DisposeHandle(ListText);
  ListText = nullptr;
  Argument();
  const int errors = assembler::BuildProject();
  if (!ListText) return Message("Invalid command", kFail);
  Handle log = ListText;
  // The log is already ListText, a case that MakeTextList allows for. It is listed before the
  // errors are counted, so it can be read after a good build as well as a failed one.
  MakeTextList(log, int32_t(GetHandleSize(log)), false);
  if (errors == 0) return kOk;
  NoteBuildFailed();
  ClearTypeLine();
  AppendTypeText("Build failed: ");
  AppendTypeDecimal(uint32_t(errors));
  AppendTypeText(errors == 1 ? " error" : " errors");
  return TypeLineMessage(kFail);
}

// Commands that reach a part of the system not built yet say so instead of pretending to work.
#define NOT_BUILT(function, word) \
  int function() { return NotBuilt(word); }
NOT_BUILT(Picture, "picture")
NOT_BUILT(Anti, "anti")
NOT_BUILT(Elastic, "elastic")
NOT_BUILT(Curl, "curl")
NOT_BUILT(EmailQor, "emailqor")
NOT_BUILT(Registry, "registry")
NOT_BUILT(ShellExecute, "shellexecute")
NOT_BUILT(SfpGetFile, "sfpgetfile")
NOT_BUILT(SfpSaveFile, "sfpsavefile")
NOT_BUILT(Rsrc, "rsrc")
NOT_BUILT(MenuTest, "menutest")
NOT_BUILT(Bonjour, "bonjour")
NOT_BUILT(PageSetup, "pagesetup")
NOT_BUILT(Speak, "speak")
NOT_BUILT(WinShell, "winshell")
NOT_BUILT(Clip, "clip")
NOT_BUILT(Cicn, "cicn")
#undef NOT_BUILT

struct ConsoleCommand {
  // The word is compared with the start of the line, and run is called with ParseCursor just after
  // it. The result is kOk or kFail.
  const char* word;
  int (*run)();
};

// The order of comparison: the first word that matches runs.
const ConsoleCommand kCommands[kConsoleCommandCount] = {
    {"quit", Quit},
    {"enableconsole", EnableConsole},
    {"readonlylibraries", ReadOnlyLibraries},
    {"netclient", DoNothing},
    {"server", DoNothing},
    {"serverinfo", DoNothing},
    {"cc", CheckDigits},
    {"race", Race},
    {"run", Run},
    {"dump", Dump},
    {"var", Var},
    {"eventlog", EventLogList},
    {"callbacks", CallbacksList},
    {"picture", Picture},
    {"anti", Anti},
    {"elastic", Elastic},
    {"base64", Base64},
    {"unbase64", Unbase64},
    {"pictenable", PictEnable},
    {"pictdisable", PictDisable},
    {"onpictures", OnPictures},
    {"offpictures", OffPictures},
    {"guard", DoNothing},
    {"noguard", NoGuard},
    {"check", Check},
    {"struct", Struct},
    {"x", NearestSymbol},
    {"float", Float},
    {"asigetvalue", AsiGetValue},
    {"databasememory", DatabaseMemory},
    {"regdrives", RegDrives},
    {"switchspeed", SwitchSpeed},
    {"jumpspeed", JumpSpeed},
    {"arraytest", ArrayTest},
    {"watchbyte", WatchByte},
    {"watchword", WatchWord},
    {"watchlong", WatchLong},
    {"break", Break},
    {"unbreak", Unbreak},
    {"clearbreaks", ClearBreaks},
    {"showbreaks", ShowBreaks},
    {"crashcrawl", CrashCrawl},
    {"crashcrawloff", CrashCrawlOff},
    {"ilogon", DoNothing},
    {"ilogoff", ILogOff},
    {"ilog", ILog},
    {"log", Log},
    {"zaplog", ZapLog},
    {"aelog", AELog},
    {"superuser", SuperUser},
    {"url", Url},
    {"http", DoNothing},
    {"reset", Reset},
    {"stackcrawl", StackCrawlList},
    {"logstackcrawl", LogStackCrawl},
    {"symbols", Symbols},
    {"asm", Asm},
    {"ofdlog", DoNothing},
    {"vue", Vue},
    {"curl", Curl},
    {"emailqor", EmailQor},
    {"callbacklog", CallbackLog},
    {"do", Do},
    {"alert", AlertCommand},
    {"stopalert", StopAlertCommand},
    {"savedialog", DoNothing},
    {"registry", Registry},
    {"shellexecute", ShellExecute},
    {"sfpgetfile", SfpGetFile},
    {"sfpsavefile", SfpSaveFile},
    {"getrez", GetRez},
    {"rsrc", Rsrc},
    {"rez", Rez},
    {"menutest", MenuTest},
    {"target", Target},
    {"decimal", Decimal},
    {"address", Address},
    {"watch", Watch},
    {"set", Set},
    {"crashlogzz", CrashLogZZ},
    {"crashlog", CrashLog},
    {"profile", Profile},
    {"ethernetid", EthernetId},
    {"bonjour", Bonjour},
    {"pagesetup", PageSetup},
    {"fakeconsoletest", FakeConsoleTest},
    {"speak", Speak},
    {"winshell", WinShell},
    {"hashvalue", HashValue},
    {"hashtest", HashTest},
    {"parse", Parse},
    {"rpn", Rpn},
    {"clip", Clip},
    {"cicn", Cicn},
    {"build", Build},
    {"screenimage", ScreenImage},
    {"portimage", PortImage},
};

}  // namespace

// Returns null outside the table, so a caller can count up from 0 until it gets null.
const char* ConsoleCommandWord(int32_t index) {
  return index >= 0 && index < kConsoleCommandCount ? kCommands[index].word : nullptr;
}

int DoConsoleCommand() {
  // Arguments end at the last word: "target app " names app.
  for (size_t n = std::strlen(CommandLineBuffer); n > 0 && uint8_t(CommandLineBuffer[n - 1]) <= 32; --n)
    CommandLineBuffer[n - 1] = 0;
  // Leading blanks are skipped for matching, while the echo below shows the buffer with them.
  const char* line = SkipBlanks(CommandLineBuffer);
  ParseCursor = line;
  if (ConsoleEcho) {
    DebugTrace("%s", CommandLineBuffer);
    DebugTrace("%s", "");
  }
  for (const ConsoleCommand& command : kCommands)
    if (MatchCommandWord(line, command.word)) return command.run();
  // Reached only when no word in the table matched, since a match returns its command's result at
  // once.
  return Message("Invalid command", kFail);
}

void ResetConsole() {
  ResetConsoleLoop();
  PicturesDisabled = 0;
  RegDrivesSetting = 0;
  DataWatch = {};
  AppleEventLog = {};
  // The handle owns the records, so the handle, the pointer into its block and both counts are
  // cleared together; a pointer left behind would refer to freed memory.
  if (ProfileHandle) DisposeHandle(ProfileHandle);
  ProfileHandle = nullptr;
  ProfileRecords = nullptr;
  ProfileRecordCapacity = ProfileRecordCount = 0;
}

}  // namespace host
