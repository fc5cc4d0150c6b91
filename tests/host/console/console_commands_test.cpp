// The console's command words: every word reached in its order of comparison, with the message and
// result of a typical line; then the commands whose arguments, state or refusals need more than a line.
#include <cstring>
#include <vector>

#include "host/console/console_fixture.h"
#include "services/registry.h"
#include "macshim/quickdraw/Screen.h"
#include "services/dns_sd_library.h"
#include "services/layer_reset.h"

namespace {

// The command words in the order the interpreter compares them.
const char* const kExpectedOrder[] = {
    "quit", "enableconsole", "readonlylibraries", "netclient", "server", "serverinfo", "cc", "race", "run",
    "dump", "var", "eventlog", "callbacks", "picture", "anti", "elastic", "base64", "unbase64", "pictenable",
    "pictdisable", "onpictures", "offpictures", "guard", "noguard", "check", "struct", "x", "float",
    "asigetvalue", "databasememory", "regdrives", "switchspeed", "jumpspeed", "arraytest", "watchbyte",
    "watchword", "watchlong", "break", "unbreak", "clearbreaks", "showbreaks", "crashcrawl", "crashcrawloff",
    "ilogon", "ilogoff", "ilog", "log", "zaplog", "aelog", "superuser", "url", "http", "reset", "stackcrawl",
    "logstackcrawl", "symbols", "asm", "ofdlog", "vue", "curl", "emailqor", "callbacklog", "do", "alert",
    "stopalert", "savedialog", "registry", "shellexecute", "sfpgetfile", "sfpsavefile", "getrez", "rsrc", "rez",
    "menutest", "target", "decimal", "address", "watch", "set", "crashlogzz", "crashlog", "profile",
    "ethernetid", "bonjour", "pagesetup", "fakeconsoletest", "speak", "winshell", "hashvalue", "hashtest",
    "parse", "rpn", "clip", "cicn", "build", "screenimage", "portimage"};

TEST(ConsoleWords, NinetySevenWordsInTheirOrder) {
  static_assert(std::size(kExpectedOrder) == host::kConsoleCommandCount);
  for (int i = 0; i < host::kConsoleCommandCount; ++i) EXPECT_STREQ(host::ConsoleCommandWord(i), kExpectedOrder[i]);
  EXPECT_EQ(host::ConsoleCommandWord(97), nullptr);
}

struct Case {
  const char* line;
  int result;
  const char* message;  // nil: not checked
};

// One line per word, in the table's order (quit, race and run end or start the program and are tested
// apart). A word that does nothing still answers 1, where an unknown word answers 0 "Invalid command".
const Case kCases[] = {
    {"enableconsole", 1, ""},
    {"readonlylibraries", 1, ""},
    {"netclient", 1, ""},
    {"server somewhere else", 1, ""},
    {"serverinfo", 1, ""},
    {"cc 18", 1, "OK"},
    {"cc 19", 1, "Error"},
    {"cc 125", 1, "OK"},
    {"cc 12a", 1, "Error"},
    {"dump FOO", 1, ""},
    {"eventlog", 1, ""},
    {"callbacks", 1, ""},
    {"picture 80", 0, "picture: not built yet"},
    {"anti", 0, "anti: not built yet"},
    {"elastic 80", 0, ""},
    {"base64 Man", 1, "TWFu"},
    {"unbase64 TWFu", 1, "Man"},
    {"pictenable", 1, "PICT enabled"},
    {"pictdisable", 1, "PICT disabled"},
    {"onpictures", 1, "Pictures ON"},
    {"offpictures", 1, "Pictures OFF"},
    {"guard", 1, ""},
    {"noguard", 1, "Memory Guard OFF"},
    {"check FOO", 1, "Ok"},
    {"struct NOSUCH FOO", 0, "No structure template named NOSUCH"},
    {"x FOO+10", 1, "FOO+0x00010"},
    {"x FOO", 1, "FOO"},
    {"asigetvalue 7FFF", 1, "00000000"},
    {"databasememory 4M", 1, ""},
    {"regdrives 12", 1, ""},
    {"switchspeed 1", 1, ""},
    {"jumpspeed 1", 1, ""},
    {"jumpspeed 10001", 0, "at most 10000 million rounds"},
    {"switchspeed 4294967295", 0, "at most 10000 million rounds"},
    {"arraytest a.b.c.d", 1, "4 b.c"},
    {"watchbyte FOO", 1, ""},
    {"watchword FOO", 1, ""},
    {"watchlong FOO", 1, ""},
    {"break FOO", 1, ""},
    {"unbreak FOO", 1, ""},
    {"clearbreaks", 1, ""},
    {"showbreaks", 1, ""},
    {"crashcrawl", 1, ""},
    {"crashcrawloff", 1, ""},
    {"ilogon", 1, ""},
    {"ilogoff", 1, ""},
    {"ilog", 1, ""},
    {"log", 1, ""},
    {"zaplog", 1, ""},
    {"aelog", 1, "0 Class: ID:"},
    {"superuser", 1, ""},
    {"url http://example", 1, ""},
    {"http", 1, ""},
    {"reset FOO", 1, ""},
    {"stackcrawl", 1, ""},
    {"logstackcrawl", 1, ""},
    {"symbols F", 1, ""},
    {"asm FOO", 1, ""},
    {"ofdlog", 1, ""},
    {"vue three.txt", 1, ""},
    {"curl http://127.0.0.1:9/", 1, ""},  // a closed loopback port: an empty list
    {"emailqor", 1, ""},  // no relay server in the environment: traced
    {"callbacklog", 0, "File does not exist"},
    {"do missing.txt", 0, "the file cannot be read (no such file, or not a file)"},
    {"alert hello", 1, ""},
    {"stopalert hello", 1, ""},
    {"savedialog", 1, ""},
    {"registry HKEY", -1, ""},
    {"shellexecute x", 1, "2"},  // no such file
    {"sfpgetfile", 1, ""},       // headless and unscripted: cancelled
    {"sfpsavefile", 1, ""},
    {"getrez PICT 80", 0, "Resource does not exist"},
    {"rsrc", 0, "rsrc: not built yet"},
    {"menutest", 0, "menutest: not built yet"},
    {"target app", 1, ""},
    {"decimal NOSUCH", 0, "Symbol not found"},
    {"address FOO", 1, "00000010"},
    {"address NOSUCH", 0, "Symbol not found"},
    {"watch 1=FOO", 1, ""},
    {"set r0=10", 1, ""},
    {"crashlogzz crash.log", 1, ""},
    {"crashlog", 0, ""},
    {"profile 10", 1, ""},
    {"ethernetid", 1, ""},
    {"bonjour", 1, ""},  // the browse is refused by the library below
    {"pagesetup", 0, "pagesetup: not built yet"},
    {"fakeconsoletest", 1, "Count 1, 2, 3, 4 and 5, 6, 7"},
    {"speak", 1, ""},
    {"winshell echo hi", 1, ""},
    {"hashtest", 1, ""},
    {"rpn 1+2", 1, "[38] 3"},
    {"clip", 0, "clip: not built yet"},
    {"cicn", 0, "cicn: not built yet"},
    {"Race", 0, "Invalid command"},
    {"racex", 0, "Invalid command"},
    {"", 0, "Invalid command"},
};

// A DNS-SD library that refuses every browse, so that "bonjour" asks no daemon and sends nothing.
DNSServiceErrorType RefuseBrowse(DNSServiceRef*, DNSServiceFlags, uint32_t, const char*, const char*,
                                 DNSServiceBrowseReply, void*) {
  return kDNSServiceErr_Unknown;
}
const services::DnsServiceLibrary kRefusingDnsLibrary = {RefuseBrowse, nullptr, nullptr, nullptr, nullptr};

TEST_F(ConsoleTest, EachWordIsReachedWithItsMessage) {
  services::UseDnsServiceLibrary(&kRefusingDnsLibrary);
  WriteApp();
  WriteFile("three.txt", "one\rtwo\rthree\r");
  ASSERT_EQ(Run("target app"), 1);
  for (const Case& c : kCases) {
    host::ConsoleMessage[0] = 0;
    EXPECT_EQ(Run(c.line), c.result) << c.line;
    if (c.message) {
      EXPECT_STREQ(host::ConsoleMessage, c.message) << c.line;
    }
  }  services::ResetLayer();
}

TEST_F(ConsoleTest, ListsAndSwitchesOfTheCommands) {
  WriteApp();
  WriteFile("three.txt", "one\rtwo\r\nthree\r");
  ASSERT_EQ(Run("target app"), 1);
  const uint32_t foo = vm::ObjectCodeStart + 0x10;

  EXPECT_EQ(Run("dump FOO"), 1);
  EXPECT_EQ(host::ListLineCount, 512);
  EXPECT_EQ(host::ListTop, 256);
  EXPECT_EQ(host::ListBase + 256 * 16, foo);

  EXPECT_EQ(Run("vue three.txt"), 1);  // three lines ended by CR (one of them CR LF) and an empty last
  EXPECT_EQ(host::ListLineCount, 4);

  vm::Write32(foo, 0x12345678);
  EXPECT_EQ(Run("var FOO"), 1);
  EXPECT_STREQ(host::ConsoleMessage, "12345678");
  EXPECT_EQ(Run("watchword FOO"), 1);
  EXPECT_EQ(host::DataWatch.address, foo);
  EXPECT_EQ(host::DataWatch.width, 2u);
  EXPECT_EQ(host::DataWatch.value, 0x5678u);
  EXPECT_EQ(Run("watchlong NOSUCH"), 0);
  EXPECT_EQ(host::DataWatch.width, 0u);

  EXPECT_EQ(Run("databasememory 2000000"), 1);
  EXPECT_EQ(Run("databasememory 4M"), 1);
  EXPECT_EQ(vm::GetShared32(vm::kDatabaseMemorySize), 4194304u);
  EXPECT_EQ(Run("databasememory 2000000"), 1);
  EXPECT_EQ(vm::GetShared32(vm::kDatabaseMemorySize), 4194304u);
  EXPECT_EQ(Run("databasememory 3000001"), 1);
  EXPECT_EQ(vm::GetShared32(vm::kDatabaseMemorySize), 3000001u);
  // Values that do not fit 32 bits are refused rather than wrapped.
  EXPECT_EQ(Run("databasememory 5000M"), 0);
  EXPECT_STREQ(host::ConsoleMessage, "databasememory: the value is too large");
  EXPECT_EQ(Run("databasememory 99999999999"), 0);
  EXPECT_EQ(vm::GetShared32(vm::kDatabaseMemorySize), 3000001u);

  EXPECT_EQ(Run("readonlylibraries"), 1);
  EXPECT_EQ(vm::GetShared16(vm::kReadOnlyLibrariesFlag), 0xFFFF);
  EXPECT_EQ(Run("superuser"), 1);
  EXPECT_EQ(vm::GetShared16(vm::kSuperUserFlag), 1);
  EXPECT_EQ(Run("profile 10"), 1);  // hexadecimal: 16 records
  EXPECT_EQ(host::ProfileRecordCapacity, 16u);
  EXPECT_EQ(GetHandleSize(host::ProfileHandle), 16 * 12);
  EXPECT_EQ(vm::GetShared16(vm::kProfileRecordsMade), 0xFFFF);
  EXPECT_EQ(Run("cc"), 0);  // no digits: fails and leaves the message
  EXPECT_STREQ(host::ConsoleMessage, "databasememory: the value is too large");
  EXPECT_EQ(Run("profile FFFFFFFF"), 0);  // 12 bytes each would pass 2 GB
  EXPECT_STREQ(host::ConsoleMessage, "profile: too many records");
}

TEST_F(ConsoleTest, RegistryAndWinShellWords) {
  setenv("TEMBREL_REGISTRY", folder.File("registry.db").c_str(), 1);
  win::ResetRegistry();
  const std::string value = "hello";
  ASSERT_EQ(WriteRegistryValue("HKCU\\Software\\T:Name", 20, value.c_str(), 6, REG_SZ), 0);
  ASSERT_EQ(WriteRegistryValue("HKCU\\Software\\T:Bytes", 21, "\x01\x02\0\x03", 4, REG_BINARY), 0);
  EXPECT_EQ(Run("registry HKCU\\Software\\T:Name"), 5);
  EXPECT_STREQ(host::ConsoleMessage, "hello");
  EXPECT_EQ(Run("registry HKCU\\Software\\T:Bytes"), 4);
  EXPECT_STREQ(host::ConsoleMessage, "\x01\x02") << "data shown up to its first NUL";
  EXPECT_EQ(Run("registry HKCU\\Software\\T:"), 10);
  EXPECT_STREQ(host::ConsoleMessage, "Name\rBytes");
  host::ConsoleMessage[0] = 0;
  EXPECT_EQ(Run("registry HKCU\\Software\\T:Missing"), -1);
  EXPECT_STREQ(host::ConsoleMessage, "");
  win::ResetRegistry();
  unsetenv("TEMBREL_REGISTRY");

  // Output lines end at CR, CR LF or a lone LF; error output is listed the same way.
  EXPECT_EQ(Run("winshell printf \"one\\ntwo\\r\\nthree\""), 1);
  EXPECT_EQ(host::ListLineCount, 3);
  EXPECT_EQ(Run("winshell ls /no/such/folder"), 1);
  EXPECT_EQ(host::ListLineCount, 2) << "one line of error output and the empty line after its LF";
  EXPECT_EQ(std::string(*host::ListText, 3), "ls:");
}

TEST_F(ConsoleTest, WatchAndSetAssignments) {
  WriteApp();
  ASSERT_EQ(Run("target app"), 1);
  const uint32_t foo = vm::ObjectCodeStart + 0x10;

  EXPECT_EQ(Run("watch 8=FOO"), 0);
  EXPECT_EQ(Run("watch byte 2=r3 3=FOO(r6)"), 1);
  EXPECT_EQ(host::WatchSlots[2].type, host::kWatchByte);
  EXPECT_EQ(host::WatchSlots[2].address, vm::HostAddress(&vm::RegisterFile[3]));
  EXPECT_EQ(host::WatchSlots[3].reg, 7);  // R6
  EXPECT_STREQ(host::WatchSlots[3].text, "FOO(r6)");
  EXPECT_EQ(Run("watch 1="), 1);
  EXPECT_STREQ(host::WatchSlots[1].text, "");
  // A further assignment without "=" fails; what came before stays in force. A trailing blank is
  // trimmed from the line and starts nothing.
  EXPECT_EQ(Run("watch 4=FOO x"), 0);
  EXPECT_STREQ(host::WatchSlots[4].text, "FOO");
  EXPECT_EQ(Run("watch 5=FOO "), 1);

  EXPECT_EQ(Run("set r0=10"), 1);
  EXPECT_EQ(vm::RegisterFile[0], 16u);
  EXPECT_EQ(Run("set r0=10."), 1);
  EXPECT_EQ(vm::RegisterFile[0], 10u);
  EXPECT_EQ(Run("set r0 =10"), 0);
  EXPECT_EQ(Run("set word FOO=1234"), 1);
  EXPECT_EQ(vm::Read16(foo), 0x1234);
  EXPECT_EQ(Run("set byte FOO=0FF"), 1);
  EXPECT_EQ(vm::Read16(foo), 0x12FF);
  // Types that the command cannot write are refused rather than reported as done.
  EXPECT_EQ(Run("set 10=1"), 0);  // host address 0x10: nothing there to write
  EXPECT_STREQ(host::ConsoleMessage, "Bad Address");
  EXPECT_EQ(Run("set cstring FOO=41"), 0);
  EXPECT_STREQ(host::ConsoleMessage, "set: this type cannot be written");
  EXPECT_EQ(vm::Read16(foo), 0x12FF);
}

TEST_F(ConsoleTest, TargetLoadsTheImageAndKeepsTheOldOneWhenTheNewIsMissing) {
  WriteFile("app.lit", std::string(32, '\x01'));
  WriteFile("app.bin", std::string(16, '\x02'));
  WriteFile("app.map", "FOO=1:10\r");
  ASSERT_EQ(Run("target app"), 1);
  EXPECT_EQ(vm::ObjectCodeEnd - vm::ObjectCodeStart, 32u);  // .lit before .bin
  EXPECT_EQ(vm::PC, vm::ObjectCodeStart);
  EXPECT_EQ(vm::Read8(vm::PC), 1);

  const Handle loaded = vm::ObjectCodeHandle;
  EXPECT_EQ(Run("target missing"), 0);
  EXPECT_STREQ(host::ConsoleMessage, ".LIT or .BIN file (object code) not found");
  EXPECT_EQ(vm::ObjectCodeHandle, loaded);
  EXPECT_EQ(vm::PC, vm::ObjectCodeStart);
  uint32_t value;
  host::ParseCursor = "FOO";
  EXPECT_EQ(host::FindSymbolValue("FOO", &value), 1);

  WriteFile("other.bin", std::string(8, '\x03'));
  EXPECT_EQ(Run("target other"), 0);
  EXPECT_STREQ(host::ConsoleMessage, ".Map file (symbol file) not found");
  EXPECT_EQ(vm::ObjectCodeEnd - vm::ObjectCodeStart, 8u);  // the code is loaded, the map is not
  EXPECT_EQ(host::SymbolMap, nullptr);
}

// An image that cannot be object code is refused with the reason, and the loaded one stays; a
// trailing blank is no part of the name.
TEST_F(ConsoleTest, TargetRefusesImagesOfImpossibleSizes) {
  WriteApp();
  ASSERT_EQ(Run("target app "), 1);
  const Handle loaded = vm::ObjectCodeHandle;
  const struct {
    size_t size;
    const char* message;
  } cases[] = {
      {0, "bad.bin is empty"},
      {1, "bad.bin is too short for object code"},
      {size_t(vm::kObjectCodeLimit) + 1, "bad.bin is larger than the image limit of 1499900 bytes"},
  };
  for (const auto& c : cases) {
    WriteFile("bad.bin", std::string(c.size, '\x01'));
    EXPECT_EQ(Run("target bad"), 0) << c.size;
    EXPECT_STREQ(host::ConsoleMessage, c.message);
    EXPECT_EQ(vm::ObjectCodeHandle, loaded);
  }
  WriteFile("bad.bin", std::string(size_t(vm::kObjectCodeLimit), '\x01'));
  EXPECT_EQ(Run("target bad"), 0);  // the largest image loads (its map is missing)
  EXPECT_EQ(vm::ObjectCodeEnd - vm::ObjectCodeStart, uint32_t(vm::kObjectCodeLimit));
}

TEST_F(ConsoleTest, RaceAndRunWithoutAnImageFail) {
  EXPECT_EQ(Run("race"), 0);
  EXPECT_STREQ(host::ConsoleMessage, "race: no object code is loaded (use target first)");
  EXPECT_EQ(Run("run"), 0);
  EXPECT_STREQ(host::ConsoleMessage, "run: no object code is loaded");
  // An image whose code has returned to 0 has nothing left to run either.
  WriteApp();
  ASSERT_EQ(Run("target app"), 1);
  ASSERT_EQ(Run("set pc=0"), 1);
  EXPECT_EQ(Run("race"), 0);
  EXPECT_STREQ(host::ConsoleMessage, "race: PC is 0 (the object code has returned)");
}

// Through callback 80 the object code can reach any command while it runs: those that would restart,
// replace or re-script the running program are refused.
TEST_F(ConsoleTest, RestartingCommandsAreRefusedWhileTheMachineRuns) {
  WriteApp();
  ASSERT_EQ(Run("target app"), 1);
  const Handle loaded = vm::ObjectCodeHandle;
  host::MachineRunning = 1;
  for (const char* word : {"race", "run", "target", "do"}) {
    EXPECT_EQ(Run(std::string(word) + " app"), 0) << word;
    EXPECT_EQ(std::string(host::ConsoleMessage), std::string(word) + ": refused while the object code is running");
  }
  host::MachineRunning = 0;
  EXPECT_EQ(vm::ObjectCodeHandle, loaded);
}

// The crash log's writer rewrites its one record at the start of the file; an older, longer file keeps
// its tail.
TEST_F(ConsoleTest, CrashLogRewritesItsRecordAtTheFileStart) {
  WriteFile("crash.log", std::string(600, '\xEE'));
  ASSERT_EQ(Run("crashlog crash.log"), 1);
  vm::PC = vm::ObjectCodeStart + 0x44;
  vm::WriteCrashData(0);
  ASSERT_EQ(Run("crashlog"), 1);
  const std::string bytes = folder.Read("crash.log");
  ASSERT_EQ(bytes.size(), 600u);
  uint32_t first, afterRecord;
  std::memcpy(&first, bytes.data(), 4);
  std::memcpy(&afterRecord, bytes.data() + 440, 4);
  EXPECT_EQ(first, 0x44u);
  EXPECT_EQ(afterRecord, 0xEEEEEEEEu);
}

TEST_F(ConsoleTest, CrashLogOpensCreatesAndCloses) {
  EXPECT_EQ(Run("crashlog crash.log"), 1);
  EXPECT_EQ(vm::CrashLogOn, 1u);
  EXPECT_NE(vm::CrashLogRefNum, 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "crash.log"));
  EXPECT_EQ(Run("crashlog"), 1);
  EXPECT_EQ(vm::CrashLogOn, 0u);
  EXPECT_EQ(vm::CrashLogRefNum, 0);
  EXPECT_EQ(Run("crashlog"), 0);
  EXPECT_EQ(Run("crashlogzz crash.log"), 1);
  EXPECT_EQ(vm::CrashLogOn, 1u);
  EXPECT_EQ(Run("crashlogzz"), 1);
  EXPECT_EQ(vm::CrashLogOn, 0u);
}

TEST_F(ConsoleTest, EnableConsoleEchoesEveryLaterLine) {
  EXPECT_EQ(Run("enableconsole"), 1);
  EXPECT_EQ(Run("cc 50%d"), 1);
  const auto& out = win::RecordedDebugOutput();
  ASSERT_GE(out.size(), 3u);
  EXPECT_NE(out[0].find("console enabled"), std::string::npos);
  EXPECT_NE(out[out.size() - 2].find("cc 50%d"), std::string::npos);  // a "%" stays as it is
}

// Callback 80: the message into the handle of variable 212, the list lines (CR-ended) into 213.
TEST_F(ConsoleTest, CaptureKeepsTheMessageAndTheListLines) {
  WriteApp();
  WriteFile("three.txt", "one\rtwo\rthree\r");
  host::CaptureConsoleCommand("target app");
  EXPECT_EQ(HandleText(vm::kConsoleMessageCapture), "");
  host::CaptureConsoleCommand("base64 Man");
  EXPECT_EQ(HandleText(vm::kConsoleMessageCapture), "TWFu");
  EXPECT_EQ(HandleText(vm::kConsoleListCapture), "");
  host::CaptureConsoleCommand("vue three.txt");
  EXPECT_EQ(HandleText(vm::kConsoleListCapture), "one\rtwo\rthree\r\r");
  host::CaptureConsoleCommand("symbols F");
  EXPECT_EQ(HandleText(vm::kConsoleListCapture), "00000010 FOO\r");
  host::CaptureConsoleCommand("cc 18");  // no list: the capture empties
  EXPECT_EQ(HandleText(vm::kConsoleMessageCapture), "OK");
  EXPECT_EQ(HandleText(vm::kConsoleListCapture), "");

  // "dump" lists 512 lines, the first shown one at the address itself (a plain number is a host
  // address; the memory around it is a buffer of the test's own, so that all of it is there to read).
  static uint8_t memory[16384];
  std::memcpy(memory + 8192, "AB", 2);
  char line[40];
  std::snprintf(line, sizeof line, "dump %X", vm::HostAddress(memory + 8192));
  host::CaptureConsoleCommand(line);
  const std::string dump = HandleText(vm::kConsoleListCapture);
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\r'), 512);
  char first[16];
  std::snprintf(first, sizeof first, "%08X", vm::HostAddress(memory + 8192));
  EXPECT_EQ(dump.substr(0, 8), first);
  EXPECT_NE(dump.find("4142 0000"), std::string::npos);
}

TEST_F(ConsoleTest, QuitEndsTheProcessAtOnce) {
  EXPECT_EXIT(Run("quit"), ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// "build" runs the assembler on a project of the program folder and lists its log, one line per CR.
TEST_F(ConsoleTest, BuildListsTheAssemblersLog) {
  const std::filesystem::path top = std::filesystem::path(TEMBREL_FIXTURES).parent_path().parent_path();
  for (const char* name : {"HELLO.MAC", "hello.\xC2\xB5"})
    std::filesystem::copy_file(std::filesystem::path(TEMBREL_FIXTURES) / "console" / name, folder.path() / name);
  std::filesystem::copy_file(top / "examples" / "VMOPS.MAC", folder.path() / "VMOPS.MAC");
  macshim::SetDefaultFolder(folder.path().string());  // the assembler reads and writes the default folder
  host::CaptureConsoleCommand("build hello");
  const std::string log = HandleText(vm::kConsoleListCapture);
  EXPECT_NE(log.find("Assembling HELLO"), std::string::npos) << log;
  EXPECT_NE(log.find("Finished."), std::string::npos) << log;
  EXPECT_EQ(host::ListLineCount, int32_t(std::count(log.begin(), log.end(), '\r')));
  EXPECT_NE(host::ListText, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "hello.bin"));
  EXPECT_EQ(Run("target hello"), 1);
  EXPECT_EQ(Run("build nosuchproject"), 0);  // a build that fails says so, and still has its log to show
  EXPECT_STREQ(host::ConsoleMessage, "Build failed: 1 error");
  EXPECT_GT(host::ListLineCount, 0);
}

}  // namespace

namespace {

// "screenimage" writes the screen and "portimage" a port as PNG files in the program folder; a name
// that would leave the folder is refused.
TEST_F(ConsoleTest, ImagesOfTheScreenAndOfAPort) {
  macshim::ResetQuickDraw();
  macshim::SetScreenSize(48, 32);
  EXPECT_EQ(Run("screenimage shot.png"), 1);
  macshim::PngImage image;
  ASSERT_TRUE(macshim::ReadPng((folder.path() / "shot.png").c_str(), &image));
  EXPECT_EQ(image.width, 48);
  EXPECT_EQ(image.height, 32);

  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, 5, 7};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  EXPECT_EQ(Run("portimage 0 port.png"), 0);  // no port at 0
  char line[64];
  std::snprintf(line, sizeof line, "portimage %X port.png", world.bits());
  EXPECT_EQ(Run(line), 1);
  ASSERT_TRUE(macshim::ReadPng((folder.path() / "port.png").c_str(), &image));
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);

  EXPECT_EQ(Run("screenimage ::escaped.png"), 0);  // a step above the folder's volume
  EXPECT_EQ(Run("screenimage ../escaped.png"), 1);  // a Mac name: "/" is a character, not a step
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "..:escaped.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escaped.png"));
  DisposeGWorld(world);
  macshim::SetScreenSize(0, 0);
  macshim::ResetQuickDraw();
}

}  // namespace

namespace {

// "elastic" draws a picture in nine parts twice in the current port: in its frame moved 2 right and 109
// down, then 150 wider and 100 taller.
TEST_F(ConsoleTest, ElasticDrawsAPictureInNinePartsTwice) {
  macshim::ResetQuickDraw();
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, 320, 260};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  static const unsigned char file[] = "\x08Pictures";
  const SInt16 vRefNum = SInt16(vm::GetShared16(vm::kProgramFolderVRefNum));
  HCreateResFile(vRefNum, 0, file);
  ASSERT_GT(HOpenResFile(vRefNum, 0, file, fsRdWrPerm), 0);
  const Rect frame{0, 0, 30, 30};
  PicHandle picture = OpenPicture(&frame);
  PaintRect(&frame);
  ClosePicture();
  static const unsigned char noName[] = {0};
  AddResource(reinterpret_cast<Handle>(picture), FourCharCode("PICT"), 0x80, noName);
  ASSERT_EQ(ResError(), noErr);

  EXPECT_EQ(Run("elastic 80"), 1);
  auto black = [&](int h, int v) { return macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(h), SInt16(v)) == 0; };
  EXPECT_TRUE(black(2, 109));
  EXPECT_TRUE(black(31, 138));
  EXPECT_FALSE(black(32, 139));
  EXPECT_TRUE(black(181, 238)) << "the second drawing";
  EXPECT_FALSE(black(182, 239));
  EXPECT_EQ(Run("elastic 81"), 0);
  DisposeGWorld(world);
  macshim::ResetQuickDraw();
}

}  // namespace
