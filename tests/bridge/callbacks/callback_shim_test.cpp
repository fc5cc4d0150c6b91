// The callbacks that reach the Toolbox stand-in's Windows extensions, through their frames: long file
// names, long dialog item texts, byte swaps, character sets, file specifications from names and paths,
// the windows' state, modifiers and fonts, and the bodies that pass on to a host service (the Windows
// folder, system questions, the shell's open from a window) or only keep what they are given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bridge/callbacks/callback_bodies.h"
#include "bridge/callbacks/callback_fixture.h"
#include "bridge/procedures/procedure_bindings.h"
#include "macshim/events/Events.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "services/pending_calls.h"
#include "support/temporary_folder.h"

namespace {

using bridge_test::Long;
using bridge_test::Pointer;
using bridge_test::Word;

enum : int {
  kWindowClipRgnChange = 8, kSetLongDialogText = 9, kByteSwapFloat = 11, kByteSwapGeneral = 14, kShimFSpec = 18,
  kDirIDFromPath = 20, kClipRgnChange = 21, kRegisterWinMinMax = 22, kShimFoldPixMap = 23, kMainScreenRect = 60,
  kFileNameDOStoWINDOWS = 66, kWindowsFolder = 67, kWinGestalt = 68, kMacRectToWinCoord = 70,
  kConvertAnsiToMac = 76, kConvertMacToAnsi = 77, kWinShellOpen = 79, kByteSwapToBigEndian = 82,
  kFullPathToFSSpec = 139, kShimHFSpec = 140, kGetCurrentModifiers = 157, kSetMinWindowSize = 159,
  kEnableWindows = 160, kDisableWindows = 161, kAddResFontMenu = 163,
};

// A length-prefixed name in a buffer of exactly 256 bytes, as the object code keeps it.
unsigned char nameBuffer[256];
void SetName(const std::string& text) {
  nameBuffer[0] = uint8_t(text.size());
  std::memcpy(nameBuffer + 1, text.data(), text.size());
}
std::string Name() { return std::string(reinterpret_cast<char*>(nameBuffer + 1), nameBuffer[0]); }

FSSpec spec;

class CallbackShim : public bridge_test::CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    volume = macshim::MountFolder(folder.path().string());
    ASSERT_LT(volume, 0);
    spec = FSSpec{};
  }
  SInt16 volume = 0;
  testsupport::TemporaryFolder folder;
};

// The long name is the one on disk (case and all); a name with no file, or a name of 255 characters, is
// left as it was, and the 256-byte buffer is never written past.
TEST_F(CallbackShim, DosNameToLongNameTakesTheNameOnDisk) {
  folder.Write("ReadMe.txt", "x");
  const std::string longName = "Quarterly " + std::string(180, 'R') + ".dvx";
  folder.Write(longName, "x");
  const struct {
    std::string given, expected;
  } cases[] = {{"readme.txt", "ReadMe.txt"},
               {"quarterly " + std::string(180, 'r') + ".DVX", longName},
               {"missing.txt", "missing.txt"},
               {std::string(255, 'a'), std::string(255, 'a')}};
  for (const auto& c : cases) {
    SetName(c.given);
    Call(kFileNameDOStoWINDOWS, {Word(uint16_t(volume)), Pointer(nameBuffer)});
    EXPECT_EQ(Name(), c.expected);
  }
}

TEST_F(CallbackShim, SetLongDialogTextHandsOverTheWholeText) {
  static char longText[301];
  std::memset(longText, 'q', 300);
  Call(kSetLongDialogText, {Long(0x1234), Pointer(longText), Long(300)});
  Call(kSetLongDialogText, {Long(0x1234), Pointer(longText), Long(uint32_t(-1))});  // nothing to copy
  ASSERT_EQ(macshim::ExtensionCalls().size(), 1u);
  EXPECT_EQ(macshim::ExtensionCalls()[0], "Shim_SetBigIText 0x00001234 \"" + std::string(300, 'q') + "\" 300");
}

TEST_F(CallbackShim, ByteSwapsInPlace) {
  static uint8_t bytes[16];
  const uint8_t start[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  static const char layout[] = "42";
  const struct {
    int callback;
    uint16_t size;
    int32_t count;
    const char* layout;
    uint8_t expected[16];
  } cases[] = {
      // Two items of a 4-byte and a 2-byte field.
      {kByteSwapGeneral, 6, 2, layout, {4, 3, 2, 1, 6, 5, 10, 9, 8, 7, 12, 11, 13, 14, 15, 16}},
      // Whole 4-byte items, towards big-endian.
      {kByteSwapToBigEndian, 4, 3, nullptr, {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 13, 14, 15, 16}},
      // An item size with no whole-item swap, and a count of 0, change nothing.
      {kByteSwapGeneral, 3, 4, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {kByteSwapGeneral, 4, 0, nullptr, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
  };
  for (const auto& c : cases) {
    std::memcpy(bytes, start, 16);
    Call(c.callback, {Pointer(bytes), Word(c.size), Long(uint32_t(c.count)), Long(c.layout ? vm::HostAddress(c.layout) : 0)});
    EXPECT_EQ(0, std::memcmp(bytes, c.expected, 16)) << c.callback << " size " << c.size;
  }
  std::memcpy(bytes, start, 16);
  Call(kByteSwapFloat, {Pointer(bytes)});
  const uint8_t reversed[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(bytes, reversed, 8));
}

// Windows-1252 to Mac Roman and back gives every byte again; é is 0xE9 in the one and 0x8E in the other.
TEST_F(CallbackShim, AnsiAndMacTextConvertBothWays) {
  static uint8_t ansi[256], mac[256], back[256];
  for (int c = 0; c < 256; ++c) ansi[c] = uint8_t(c);
  EXPECT_EQ(Call(kConvertAnsiToMac, {Pointer(ansi), Pointer(mac), Word(256)}), 256u);
  EXPECT_EQ(mac[0xE9], 0x8E);
  EXPECT_EQ(Call(kConvertMacToAnsi, {Pointer(mac), Pointer(back), Word(256)}), 256u);
  EXPECT_EQ(0, std::memcmp(ansi, back, 256));
  // The host's own pairing holds both ways.
  Shim_ChangeMappedChar(0xB3, 0xB9);
  static uint8_t one[1] = {0xB3}, out[1];
  Call(kConvertMacToAnsi, {Pointer(one), Pointer(out), Word(1)});
  EXPECT_EQ(out[0], 0xB9);
  Call(kConvertAnsiToMac, {Pointer(out), Pointer(out), Word(1)});
  EXPECT_EQ(out[0], 0xB3);
}

// Names, folders and paths give specifications the File Manager opens.
TEST_F(CallbackShim, FileSpecificationsFromNamesAndPaths) {
  std::filesystem::create_directory(folder.path() / "Reports");
  folder.Write("Reports/May.txt", "x");
  folder.Write("Top.txt", "x");
  static const char top[] = "top.txt", missing[] = "none.txt", may[] = "may.txt";
  EXPECT_EQ(int16_t(Call(kShimFSpec, {Word(uint16_t(volume)), Pointer(top), Pointer(&spec)})), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "Top.txt");
  EXPECT_EQ(int16_t(Call(kShimFSpec, {Word(uint16_t(volume)), Pointer(missing), Pointer(&spec)})), fnfErr);

  static char path[512];
  std::snprintf(path, sizeof path, "%s", (folder.path() / "Reports").c_str());
  static SInt16 vRefNum;
  static SInt32 dirID;
  EXPECT_EQ(Call(kDirIDFromPath, {Pointer(path), Pointer(&vRefNum), Pointer(&dirID)}), 0u);
  EXPECT_EQ(vRefNum, volume);
  EXPECT_EQ(int16_t(Call(kShimHFSpec, {Pointer(may), Word(uint16_t(vRefNum)), Long(uint32_t(dirID)), Pointer(&spec)})),
            noErr);
  SInt16 refNum = 0;
  EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &refNum), noErr);
  FSClose(refNum);
  // A file is not a folder.
  std::snprintf(path, sizeof path, "%s", folder.File("Top.txt").c_str());
  EXPECT_EQ(int32_t(Call(kDirIDFromPath, {Pointer(path), Pointer(&vRefNum), Pointer(&dirID)})), dirNFErr);

  spec = FSSpec{};
  Call(kFullPathToFSSpec, {Pointer(path), Pointer(&spec)});
  EXPECT_EQ(spec.vRefNum, volume);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "Top.txt");
}

TEST_F(CallbackShim, WindowsStateModifiersAndFonts) {
  Call(kSetMinWindowSize, {Word(300), Word(200)});
  EXPECT_EQ(macshim::MinimumWindowSize().h, 300);
  EXPECT_EQ(macshim::MinimumWindowSize().v, 200);
  Call(kDisableWindows, {Long(0x4000)});
  EXPECT_FALSE(macshim::AppWindowsEnabled());
  EXPECT_EQ(macshim::WindowLeftEnabled(), reinterpret_cast<void*>(0x4000));
  Call(kEnableWindows, {Long(0)});
  EXPECT_TRUE(macshim::AppWindowsEnabled());

  EXPECT_EQ(Call(kGetCurrentModifiers, {}) & shiftKey, 0u);
  macshim::PressKey(kShiftKeyCode, 0);
  EXPECT_NE(Call(kGetCurrentModifiers, {}) & shiftKey, 0u);

  MenuRef fonts = NewMenu(200, reinterpret_cast<const unsigned char*>("\x05" "Fonts"));
  Call(kAddResFontMenu, {Pointer(fonts)});
  EXPECT_GT(CountMenuItems(fonts), 0);
  DisposeMenu(fonts);

  static Rect screen;
  Call(kMainScreenRect, {Pointer(&screen)});
  const Rect app = Shim_GetAppWinRect();
  EXPECT_EQ(0, std::memcmp(&screen, &app, sizeof app));
}

// A rectangle in a window's local coordinates lands at the window's place, moved by the main window's
// offset from the global origin.
TEST_F(CallbackShim, MacRectToWinCoordMovesALocalRectangle) {
  static Rect bounds = {40, 50, 240, 350};
  WindowPtr window = NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\x01W"), true,
                                documentProc, reinterpret_cast<WindowPtr>(-1), false, 0);
  ASSERT_NE(window, nullptr);
  SetPortWindowPort(window);
  macshim::SetMainWindowOffset(-5, -7);
  static Rect r = {0, 0, 10, 20};
  Call(kMacRectToWinCoord, {Pointer(&r)});
  EXPECT_EQ(r.top, 40 - 7);
  EXPECT_EQ(r.left, 50 - 5);
  EXPECT_EQ(r.bottom, 50 - 7);
  EXPECT_EQ(r.right, 70 - 5);
  macshim::SetMainWindowOffset(0, 0);
  DisposeWindow(window);
}

// The bodies that pass on to a host service: arguments as the service takes them, its answer back.
TEST_F(CallbackShim, ServicesBehindTheWrappers) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = config ? config : "";
  setenv("XDG_CONFIG_HOME", "/tmp/settings", 1);
  static unsigned char folderName[256];
  std::memset(folderName, 0x55, sizeof folderName);
  Call(kWindowsFolder, {Pointer(folderName)});
  EXPECT_EQ(std::string(reinterpret_cast<char*>(folderName + 1), folderName[0]), "/tmp/settings/Tembrel");
  if (config) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  static const char key[] = "WIN_Version";
  static int32_t answer;
  Call(kWinGestalt, {Pointer(key), Long(11), Pointer(&answer)});
  EXPECT_EQ(answer, 6);
  static const char document[] = "/nonexistent/report.pdf";
  EXPECT_EQ(Call(kWinShellOpen, {Long(0), Pointer(document)}), 2u);  // the shell's "file not found"
  EXPECT_TRUE(services::PendingCalls().empty());
}

// Procedures the host keeps and never calls: each binding answers nil.
TEST_F(CallbackShim, KeptProceduresAnswerNil) {
  EXPECT_EQ(Call(2, {Long(0x1110)}), 0u);  // MakeDialogHookUPP
  EXPECT_EQ(Call(3, {Long(0x2220)}), 0u);  // MakeFileFilterUPP
  EXPECT_EQ(Call(16, {Long(0x3330)}), 0u);  // MakePrintIdleUPP
  Call(kRegisterWinMinMax, {Long(0x4440)});
  EXPECT_EQ(bridge::KeptDialogHookProc(), 0x1110u);
  EXPECT_EQ(bridge::KeptFileFilterProc(), 0x2220u);
  EXPECT_EQ(bridge::KeptPrintIdleProc(), 0x3330u);
  EXPECT_EQ(bridge::KeptWinMinMaxProc(), 0x4440u);
}

// The clip-region notices and the pixel-map fold only record themselves.
TEST_F(CallbackShim, RecordingExtensions) {
  Call(kWindowClipRgnChange, {Long(0x5000)});
  Call(kClipRgnChange, {Long(0x6000)});
  EXPECT_EQ(Call(kShimFoldPixMap, {Long(0x7000), Long(0x8000), Word(3)}), 0u);
  EXPECT_EQ(macshim::ExtensionCalls(),
            (std::vector<std::string>{"Shim_ClipRgnChange 0x00005000", "Shim_ClipRgnChange 0x00006000",
                                      "Shim_FoldPixMap 0x00007000 0x00008000 3"}));
}

}  // namespace
