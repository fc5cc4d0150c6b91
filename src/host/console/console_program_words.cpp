// The console's words about the program: loading and starting the object code, scripts, alerts and
// resources, the switches that the object code and the host read, and the words of parts not built yet.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/console/console.h"
#include "host/console/console_words.h"
#include "host/console/console_internal.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources/Resources.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "services/file_dialogs.h"
#include "services/dns_sd.h"
#include "services/host_utilities.h"
#include "services/http_transfers.h"
#include "services/picture_buttons.h"
#include "services/registry.h"
#include "services/system_information.h"
#include "services/smtp_mail.h"
#include "vm/machine_state.h"
#include "vm/run_guard.h"
#include "vm/shared_variables.h"
#include "win/event_wait.h"
#include "win/kernel.h"
#include "win/trace.h"

namespace host {

namespace {

// Decimal digits read in 64 bits, so that a value too large for 32 bits is seen rather than wrapped.
bool ParseDecimal64(uint64_t* value) {
  uint64_t v = 0;
  bool overflow = false;
  while (*ParseCursor >= '0' && *ParseCursor <= '9') {
    v = v * 10 + uint64_t(*ParseCursor++ - '0');
    overflow |= v > 0xFFFFFFFFull;
  }
  *value = v;
  return !overflow;
}

int ShowAlert(SInt16 (*alert)(SInt16, ModalFilterUPP)) {
  unsigned char text[256];
  CToPascalString(ConsoleArgument(), text, 255);
  ParamText(text, nullptr, nullptr, nullptr);
  alert(500, nullptr);
  return kWordSucceeded;
}

int OpenedResourceFile(SInt16 refNum) {
  if (refNum != -1) return ConsoleReply("Resource loaded");
  ClearTypeLine();
  AppendTypeText("Resource load failed: -");
  AppendTypeDecimal(uint32_t(-int32_t(ResError())));
  return TypeLineReply(kWordFailed);
}

// The screen, or the port at an address, as a PNG file named relative to the program folder. The
// File Manager makes the path, so a name never leaves the folder's volume (callback 80 hands these
// commands to the object code too).
int WriteImage(GrafPtr port) {
  FSSpec spec;
  OSErr error;
  std::string path;
  const char* name = ConsoleArgument();
  if (!*name || (!ProgramFolderSpec(name, &spec, &error) && error != fnfErr) || macshim::FSSpecToPath(&spec, &path) != noErr)
    return ConsoleReply("image: no such place in the program folder", kWordFailed);
  std::string why;
  if (!macshim::WritePortPng(port, path.c_str(), &why)) return ConsoleReply(why.c_str(), kWordFailed);
  return ConsoleReply("image written");
}

// A run that did not end by returning ends the program with an error saying where it stopped. (The
// fast loop keeps its PC to itself, so after a fault only the address it touched is known.)
[[noreturn]] void EndRaceEarly() {
  if (LastRunEnd == vm::RunEnd::kFault) {
    std::fprintf(stderr, "tembrel: race: %s (access to 0x%llX)\n", ConsoleMessage,
                 static_cast<unsigned long long>(vm::LastFaultAddress));
    ExitProcess(1);
  }
  std::fprintf(stderr, "tembrel: race: %s at code offset 0x%X\n", ConsoleMessage,
               unsigned(vm::PC - vm::ObjectCodeStart));
  ExitProcess(128 + win::QuitSignalNumber());
}

}  // namespace

namespace words {

int Quit() { ExitToShell(); }

int EnableConsole() {
  ConsoleEcho = 1;
  Trace(TraceChannel::console, "console enabled\n");
  return kWordSucceeded;
}

int ReadOnlyLibraries() {
  vm::SetShared16(vm::kReadOnlyLibrariesFlag, 0xFFFF);
  return kWordSucceeded;
}

int DoNothing() { return kWordSucceeded; }

// Luhn's mod-10 check: counting from the right, every second digit from the next-to-last is doubled.
int CheckDigits() {
  const char* s = ConsoleArgument();
  int32_t n = 0;
  while (s[n] > ' ') ++n;
  if (n == 0) return kWordFailed;
  static const char kDoubled[] = "0864297531";
  int32_t sum = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const char c = s[i - 1];
    // A character that is not a digit cannot pass the check.
    if (c < '0' || c > '9') return ConsoleReply("Error");
    const int d = c - '0';
    sum += (n + i) % 2 == 1 ? kDoubled[d] - '0' : 10 - d;
  }
  while (sum > 9) sum -= 10;
  return ConsoleReply(sum == 0 ? "OK" : "Error");
}

int Race() {
  if (RefuseWhileRunning("race")) return kWordFailed;
  if (!vm::ObjectCodeHandle || vm::PC == 0) {
    NoteRaceRefused();
    return ConsoleReply(vm::ObjectCodeHandle ? "race: PC is 0 (the object code has returned)"
                                        : "race: no object code is loaded (use target first)", kWordFailed);
  }
  ForgetDebugWindow();
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = nullptr;
  DebuggerGo();
  if (LastRunEnd != vm::RunEnd::kReturned) EndRaceEarly();
  ExitToShell();
}

int Run() {
  if (RefuseWhileRunning("run")) return kWordFailed;
  if (!vm::ObjectCodeHandle) return ConsoleReply("run: no object code is loaded", kWordFailed);
  if (vm::PC == 0) return ConsoleReply("run: PC is 0 (the object code has returned)", kWordFailed);
  DebuggerGo();
  return kWordSucceeded;
}

int Base64() {
  const char* text = ConsoleArgument();
  char encoded[2 * kCommandLineSize];
  const int32_t n = Base64EncodeText(reinterpret_cast<const uint8_t*>(text), TextLength(text), encoded, 0);
  encoded[n] = 0;
  return ConsoleReply(encoded);
}

int Unbase64() {
  const char* text = ConsoleArgument();
  uint8_t decoded[kCommandLineSize];
  const int32_t n = Base64DecodeText(text, TextLength(text), decoded);
  decoded[n] = 0;
  return ConsoleReply(reinterpret_cast<const char*>(decoded));
}

// The nine-part drawing of a picture, at its own size and then 100 taller and 150 wider. It was made for
// the debug window, which is never created: it draws in the current port.
int Elastic() {
  PicHandle picture = GetPicture(SInt16(ParseNumber(ConsoleArgument())));
  if (!picture) return kWordFailed;
  Rect destination;
  QDGetPictureBounds(picture, &destination);
  MacOffsetRect(&destination, 2, 109);
  Rect inner{18, 18, -4, -4};
  DrawNinePartPicture(reinterpret_cast<Handle>(picture), &inner, &destination);
  destination.left = SInt16(destination.left + 100);
  destination.bottom = SInt16(destination.bottom + 100);
  destination.right = SInt16(destination.right + 150);
  DrawNinePartPicture(reinterpret_cast<Handle>(picture), &inner, &destination);
  ReleaseResource(reinterpret_cast<Handle>(picture));
  return kWordSucceeded;
}

int PictEnable() { PicturesDisabled = 0; return ConsoleReply("PICT enabled"); }

int PictDisable() { PicturesDisabled = 1; return ConsoleReply("PICT disabled"); }

int OnPictures() { ButtonPicturesOn = 1; return ConsoleReply("Pictures ON"); }

int OffPictures() { ButtonPicturesOn = 0; return ConsoleReply("Pictures OFF"); }

int AsiGetValue() {
  ClearTypeLine();
  AppendTypeHex(uint32_t(Shim_SystemValue(0, SInt32(ParseNumber(ConsoleArgument()) & 0xFFFF), 0)), 4);
  return TypeLineReply();
}

int DatabaseMemory() {
  ConsoleArgument();
  uint64_t value;
  bool fits = ParseDecimal64(&value);
  if (*ParseCursor == 'K' || *ParseCursor == 'k') value *= 1024;
  if (*ParseCursor == 'M' || *ParseCursor == 'm') value *= 1048576;
  fits = fits && value <= 0xFFFFFFFFull;
  if (!fits) return ConsoleReply("databasememory: the value is too large", kWordFailed);
  if (value >= 3000001) vm::SetShared32(vm::kDatabaseMemorySize, uint32_t(value));
  return kWordSucceeded;
}

int RegDrives() {
  RegDrivesSetting = uint16_t(ParseDecimalDigits(ConsoleArgument()));
  return kWordSucceeded;
}

// The speed tests loop N million times: N is bounded, and a quit request (SIGINT, SIGTERM) ends the
// loop at the next million, as it ends a run of the object code before its next instruction.
constexpr uint32_t kSpeedRoundsLimit = 10000;  // millions

bool SpeedRounds(uint64_t* millions) {
  const uint32_t n = ParseDecimalDigits(ConsoleArgument());
  if (n > kSpeedRoundsLimit) {
    ClearTypeLine();
    AppendTypeText("at most ");
    AppendTypeDecimal(kSpeedRoundsLimit);
    AppendTypeText(" million rounds");
    TypeLineReply(kWordFailed);
    return false;
  }
  *millions = n;
  return true;
}

int SwitchSpeed() {
  uint64_t millions = 0;
  if (!SpeedRounds(&millions)) return kWordFailed;
  volatile uint32_t counter = 0;
  for (uint64_t m = 0; m < millions && !vm::StopRequested(); ++m) {
    for (uint32_t i = 0; i < 1000000u; ++i) {
      switch (i % 4) {
        case 0: counter = counter + 1; break;
        case 1: counter = counter + 2; break;
        case 2: counter = counter + 3; break;
        default: counter = counter + 4; break;
      }
    }
  }
  return kWordSucceeded;
}

int JumpSpeed() {
  uint64_t millions = 0;
  if (!SpeedRounds(&millions)) return kWordFailed;
  uint32_t counter = 0;
  for (uint64_t m = 0; m < millions && !vm::StopRequested(); ++m)
    for (uint32_t i = 0; i < 1000000u; ++i) JumpSpeedTable[i % 4](&counter);
  return kWordSucceeded;
}

int ArrayTest() {
  const char* text = ConsoleArgument();
  const int32_t length = TextLength(text);
  char fields[kCommandLineSize];
  ExtractTextFields(fields, text, length, 1, 2, '.');
  ClearTypeLine();
  AppendTypeDecimal(uint32_t(CountTextFields(text, length, '.')));
  AppendTypeChar(' ');
  AppendTypeText(fields);
  return TypeLineReply();
}

int SuperUser() {
  vm::SetShared16(vm::kSuperUserFlag, 1);
  return kWordSucceeded;
}

int Url() {
  (void)TextLength(ConsoleArgument());
  return kWordSucceeded;
}

// do FILE: the file's lines run in place of the rest of the running script. A file that cannot be read
// is reported, and the running script goes on.
constexpr int32_t kScriptFileLimit = 16 * 1024 * 1024;

int Do() {
  if (RefuseWhileRunning("do")) return kWordFailed;
  int32_t size = -1;
  Handle script = ReadWholeFileWithin(ConsoleArgument(), kScriptFileLimit, &size);
  if (!script || size == 0) {
    if (script) DisposeHandle(script);
    return ConsoleReply(!script && size < 0 ? "the file cannot be read (no such file, or not a file)"
                        : !script           ? "the file is larger than 16 MB"
                                            : "the file is empty, or not a regular file",
                        kWordFailed);
  }
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = script;
  ConsoleScriptPosition = 0;
  return kWordSucceeded;
}

int AlertCommand() { return ShowAlert(Alert); }

int StopAlertCommand() { return ShowAlert(StopAlert); }

int GetRez() {
  const char* p = ConsoleArgument();
  if (TextLength(p) < 4) return ConsoleReply("Resource does not exist", kWordFailed);
  const ResType type = ResType(uint8_t(p[0])) << 24 | ResType(uint8_t(p[1])) << 16 |
                       ResType(uint8_t(p[2])) << 8 | ResType(uint8_t(p[3]));
  ParseCursor = p + std::min<int32_t>(5, TextLength(p));
  const SInt16 id = SInt16(ParseNumber(ParseCursor));
  Handle resource = GetResource(type, id);
  if (!resource) return ConsoleReply("Resource does not exist", kWordFailed);
  ClearTypeLine();
  AppendTypeText("Resource size: ");
  AppendTypeDecimal(uint32_t(GetHandleSize(resource)));
  return TypeLineReply();
}

int Rez() {
  const char* name = ConsoleArgument();
  if (*name == 0) return NotBuiltReply("rez without a name");
  unsigned char pascal[256];
  CToPascalString(name, pascal, 255);
  const SInt16 folder = SInt16(vm::GetShared16(vm::kProgramFolderVRefNum));
  return OpenedResourceFile(HOpenResFile(folder, 0, pascal, 0));
}

// target: the new image replaces the loaded one only once it has been read, so a failed load leaves
// the machine as it was.
int Target() {
  if (RefuseWhileRunning("target")) return kWordFailed;
  const char* name = ConsoleArgument();
  char path[kCommandLineSize + 8];
  int32_t size = -1;
  std::snprintf(path, sizeof path, "%s.lit", name);
  Handle image = ReadWholeFileWithin(path, vm::kObjectCodeLimit, &size);
  if (!image && size < 0) {
    std::snprintf(path, sizeof path, "%s.bin", name);
    image = ReadWholeFileWithin(path, vm::kObjectCodeLimit, &size);
  }
  if (!image && size < 0) return ConsoleReply(".LIT or .BIN file (object code) not found", kWordFailed);
  if (!image || size < vm::kObjectCodeMinimum) {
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
    return TypeLineReply(kWordFailed);
  }
  if (vm::ObjectCodeHandle) DisposeHandle(vm::ObjectCodeHandle);
  HLock(image);
  vm::ObjectCodeHandle = image;
  vm::ObjectCodeStart = vm::HostAddress(*image);
  vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(size);
  vm::PC = vm::ObjectCodeStart;
  std::snprintf(path, sizeof path, "%s.map", name);
  Handle map = ReadWholeFile(path, nullptr);
  SetSymbolMap(map);
  if (!map) return ConsoleReply(".Map file (symbol file) not found", kWordFailed);
  // Lines the look-ups cannot use are skipped; one warning counts them.
  if (const int32_t unreadable = CountUnreadableSymbolLines()) {
    std::fprintf(stderr, "tembrel: %s: %d line%s could not be read (not NAME=n:HEX) and %s skipped\n", path,
                 int(unreadable), unreadable == 1 ? "" : "s", unreadable == 1 ? "is" : "are");
  }
  return kWordSucceeded;
}

int EthernetId() {
  uint8_t address[16];
  GetNetworkAdapterInfo(0, address);
  GetNetworkAdapterInfo(1, address);
  return kWordSucceeded;
}

int Registry() {
  const char* path = ConsoleArgument();
  char data[100] = {};
  const int32_t count = ReadRegistryValue(path, int32_t(strnlen(path, 255)), data, sizeof data);
  if (count <= 0) return count;
  // Data that is not text shows up to its first NUL.
  return ConsoleReply(std::string(data, strnlen(data, sizeof data)).c_str(), count);
}

int Speak() {
  SpeakWithSystemVoice(ConsoleArgument());
  return kWordSucceeded;
}

int WinShell() {
  constexpr int32_t kCapacity = 50000;
  Handle output = NewHandleClear(kCapacity + 1);  // a NUL after the text ends its last line
  if (!output) return kWordFailed;
  HLock(output);
  const int32_t count = RunHiddenProcess(ConsoleArgument(), 30, *output, kCapacity);
  // Error output, placed at the buffer's start, is listed as output is.
  MakeTextList(output, count < 0 ? -count : count, true);
  return kWordSucceeded;
}

int Curl() {
  constexpr int32_t kDownloadCapacity = 500000;
  Handle buffer = NewHandle(kDownloadCapacity);
  if (!buffer) return kWordFailed;
  HLock(buffer);
  const int32_t count = TestCurlDownload(ConsoleArgument(), reinterpret_cast<uint8_t*>(static_cast<char*>(*buffer)), kDownloadCapacity);
  // A response that did not fit lists the part that was stored.
  MakeTextList(buffer, count < 0 ? -count : count, true);
  return kWordSucceeded;
}

int EmailQor() {
  TestSendMail();
  return kWordSucceeded;
}

int Bonjour() {
  TestBrowseDnsServices();
  return kWordSucceeded;
}

int FakeConsoleTest() {
  ClearHostMessage();
  AppendHostMessage("Count %d, %d, %d, %d", 1, 2, 3, 4);
  AppendHostMessage(" and %d, %d, %d", 5, 6, 7);
  return ConsoleReply(GetHostMessageText());
}


int ScreenImage() { return WriteImage(nullptr); }

int PortImage() {
  uint32_t address;
  ConsoleArgument();
  if (!ParseAddressExpression(&address)) return kWordFailed;
  const uint16_t guard = vm::MemoryGuard;
  vm::MemoryGuard = 1;
  const bool readable = address && CheckReadAddress(address) && CheckReadAddress(address + sizeof(GrafPort) - 1);
  vm::MemoryGuard = guard;
  if (!readable) return ConsoleReply("Bad Address", kWordFailed);
  return WriteImage(HostPointer<GrafPort>(address));
}

// The file dialogs and the shell's open, for trying them by hand. The debug window that would own them is
// never made, so they have no owner.
int ShellExecute() {
  const int32_t code = ShellOpenDocument(nullptr, ConsoleArgument());
  const std::string message = std::to_string(code);
  return ConsoleReply(message.c_str());
}

int SfpGetFile() {
  ConsoleOpenDatabaseDialog(nullptr);
  return kWordSucceeded;
}

int SfpSaveFile() {
  ConsoleSaveDatabaseDialog(nullptr);
  return kWordSucceeded;
}

// The words that reach a part of the system not built yet say so instead of pretending to work.
#define NOT_BUILT(word, function) \
  int function() { return NotBuiltReply(word); }
#include "host/console/console_words.def"

}  // namespace words

}  // namespace host
