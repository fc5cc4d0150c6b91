// Program entry in-process: program paths, the windows shaped by the settings file, the session's
// records, and a start that fails in the Toolbox set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/startup/startup.h"
#include "host/startup/startup_test_support.h"
#include "host/startup/winmain.h"
#include "macshim/files/Files.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "services/system_information.h"
#include "vm/shared_variables.h"
#include "win/instance_channel.h"
#include "win/winapi.h"

namespace {
// Reads in binary so CR LF pairs come back unchanged for an exact comparison; a file that cannot
// be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes the host only as far as its windows. A test writes its settings first and then calls
// Start, because the windows are shaped while they are created.
class StartupEntry : public test::StartupFolderTest {
 protected:
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // following Start can read it. Opening it also truncates, so each case replaces the settings of
  // the one before.
  void WriteSettings(const std::string& text) { std::ofstream(folder + "/Dorvatix.INI", std::ios::binary) << text; }
  // The && keeps window creation from being tried when the classes could not be registered.
  BOOL Start(int showCommand) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    return host::RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT) && host::InitHostInstance(instance, showCommand);
  }
};
}  // namespace

TEST_F(StartupEntry, ProgramFilePaths) {
  char out[host::kHostPathMax];
  // A bare name is joined to the program folder; the next two, absolute in Unix or in drive-letter
  // form, come back as given.
  EXPECT_STREQ(host::MakeProgramFilePath(out, "Dorvatix.HLP"), (folder + "/Dorvatix.HLP").c_str());
  EXPECT_STREQ(host::MakeProgramFilePath(out, "/elsewhere/x.ini"), "/elsewhere/x.ini");
  EXPECT_STREQ(host::MakeProgramFilePath(out, "C:\\DV\\x.ini"), "C:\\DV\\x.ini");
  win::SetModuleFileName(folder + "/tembrel.exe");
  // A name that is only an extension takes the program file's own path: .exe is replaced by .map
  // here, and below, where the program has no extension, .map is appended.
  EXPECT_STREQ(host::MakeProgramFilePath(out, ".map"), (folder + "/tembrel.map").c_str());
  win::SetModuleFileName(folder + "/tembrel");
  EXPECT_STREQ(host::MakeProgramFilePath(out, ".map"), (folder + "/tembrel.map").c_str());
  // The name alone has as many characters as the buffer has bytes, so even without the folder in
  // front there is no room for the closing NUL.
  std::string tooLong(host::kHostPathMax, 'n');
  EXPECT_STREQ(host::MakeProgramFilePath(out, tooLong.c_str()), "");  // never a cut, wrong path
}

// Each row pairs a settings file with a show command and checks the windows that result. The last
// two rows share their settings: Maximized=1 zooms the frame on a normal start, but a minimized
// start wins over it.
TEST_F(StartupEntry, SettingsShapeTheWindows) {
  struct Case {
    const char* settings;
    int show;
    bool scrollBars, threeD, zoomed, iconic;
  } cases[] = {
      {"", SW_SHOWNORMAL, true, true, false, false},
      {"[MDI]\r\nScrollBars=0\r\n3D=0\r\n", SW_SHOWNORMAL, false, false, false, false},
      {"[FRAME]\r\nMaximized=1\r\n", SW_SHOWNORMAL, true, true, true, false},
      {"[FRAME]\r\nMaximized=1\r\n", SW_SHOWMINIMIZED, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    // The windows and flags of the previous row would otherwise still exist when this row starts.
    ResetAll();
    WriteSettings(c.settings);
    ASSERT_TRUE(Start(c.show));
    HWND frame = host::GetFrameWindow();
    ASSERT_NE(frame, nullptr);
    // The scroll bars are read from the style the client window really got, not from the
    // configuration flags.
    DWORD clientStyle = GetWindowLongA(host::MdiClientWindow, GWL_STYLE);
    EXPECT_EQ((clientStyle & (WS_HSCROLL | WS_VSCROLL)) != 0, c.scrollBars);
    EXPECT_EQ((host::ConfigurationFlags & host::kConfig3DLook) != 0, c.threeD);
    EXPECT_EQ(IsZoomed(frame) != 0, c.zoomed);
    EXPECT_EQ(IsIconic(frame) != 0, c.iconic);
    EXPECT_TRUE(IsWindowVisible(frame));
    char title[64];
    GetWindowTextA(frame, title, sizeof title);
    EXPECT_STREQ(title, "Dorvatix 6.0");
  }
}

// Width and height stand or fall together: with Width=0 the valid Height=800 is dropped as well,
// and the screen is 1024 by 768.
TEST_F(StartupEntry, SettingsSizeTheScreen) {
  struct Case {
    const char* settings;
    SInt16 width, height;
  } cases[] = {
      {"", 1024, 768},
      {"[SCREEN]\r\nWidth=1280\r\nHeight=800\r\n", 1280, 800},
      {"[SCREEN]\r\nWidth=0\r\nHeight=800\r\n", 1024, 768},      // out of range: the default
      {"[SCREEN]\r\nWidth=70000\r\nHeight=800\r\n", 1024, 768},
      {"[SCREEN]\r\nWidth=8\r\nHeight=8\r\n", 1024, 768},  // too small to lay out a window
      {"[SCREEN]\r\nWidth=512\r\nHeight=342\r\n", 512, 342},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    ResetAll();
    WriteSettings(c.settings);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(Start(SW_SHOWNORMAL));
    const std::string err = ::testing::internal::GetCapturedStderr();
    const Rect screen = macshim::ScreenRect();
    EXPECT_EQ(screen.right, c.width);
    EXPECT_EQ(screen.bottom, c.height);
    // A row counts as refused when it names a width and still ends at 1024. The empty row names
    // none and 1280 or 512 is kept, so those must print no message. A new row that validly asks
    // for a width of 1024 would break this rule.
    const bool refused = std::string(c.settings).find("Width=") != std::string::npos && c.width == 1024;
    EXPECT_EQ(err.find("is not a screen size from 512x342 to 4095x4095; the screen is 1024x768") != std::string::npos,
              refused) << err;
  }
  // The last row leaves the screen at 512 by 342, so the size is set again before the test ends.
  macshim::SetScreenSize(0, 0);
}

// The host services that reach the frame window and the settings file.
TEST_F(StartupEntry, FrameWindowTitleRectangleAndWindowsFolder) {
  // Filled with non-zero values so that the zero bottom proves the call wrote to it.
  Rect none = {1, 2, 3, 4};
  GetFrameWindowRect(&none);
  EXPECT_EQ(none.bottom, 0) << "no frame window yet";
  WriteSettings("[WINDOWS]\r\nFolder=/opt/windows\r\n[DRIVES]\r\nD=/\r\n");
  ASSERT_TRUE(Start(SW_SHOWNORMAL));
  SetFrameWindowTitle("Dorvatix - Sales");
  char title[64] = "";
  GetWindowTextA(host::FrameWindow, title, sizeof title);
  EXPECT_STREQ(title, "Dorvatix - Sales");
  RECT window{};
  ASSERT_TRUE(GetWindowRect(host::FrameWindow, &window));
  // Rect runs top, left, bottom, right and RECT runs left, top, right, bottom, so the sides are
  // compared by name and not as blocks of memory.
  Rect frame{};
  GetFrameWindowRect(&frame);
  EXPECT_EQ(frame.top, window.top);
  EXPECT_EQ(frame.left, window.left);
  EXPECT_EQ(frame.bottom, window.bottom);
  EXPECT_EQ(frame.right, window.right);
  char folderPath[64];
  // The result is the length without the NUL: 4 characters for /opt and 8 for /windows.
  EXPECT_EQ(GetWindowsFolderPath(folderPath, sizeof folderPath), 12);
  EXPECT_STREQ(folderPath, "/opt/windows");
  EXPECT_EQ(FindCDROMDriveLetter(), 0) << "D is mapped, but no optical disc is mounted there";
}

TEST_F(StartupEntry, SessionGetsItsRecords) {
  ASSERT_TRUE(Start(SW_SHOWNORMAL));
  const SessionParameters* session = macshim::CurrentSession();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->size, 92);
  EXPECT_EQ(session->version, 0x103);
  EXPECT_EQ(session->frameWindow, host::FrameWindow);
  EXPECT_EQ(session->mdiClient, host::MdiClientWindow);
  // The whole word is compared with no settings file present, so a change to the default of any
  // single flag shows up here.
  EXPECT_EQ(session->configurationFlags, 0x500821u);
  EXPECT_STREQ(session->frameClass, "TembrelMainWndClass");
  EXPECT_STREQ(session->subMDIClass, "TembrelSubMDIWndClass");
  EXPECT_STREQ(session->resourceFileName, "ASIPORT.RSR");
  EXPECT_EQ(session->sessionProc1(7, 9), 7u);
  EXPECT_EQ(session->codeTable[0], FourCharCode("carb"));
  EXPECT_EQ(host::SettingsFilePath, folder + "/Dorvatix.INI");
  EXPECT_EQ(host::HelpFilePath, folder + "/Dorvatix.HLP");
  EXPECT_EQ(Shim_SystemValue(0, 12, 0), 5);

  const ToolboxGlobalsRecord* globals = macshim::CurrentToolboxGlobals();
  ASSERT_NE(globals, nullptr);
  // Each comparison adds 1 for a slot that is not null, so adding or dropping a variable in the
  // record changes this count.
  int filled = 0;
  for (void* slot : globals->slots) filled += slot != nullptr;
  EXPECT_EQ(filled, 56);
  EXPECT_EQ(globals->slots[53], nullptr);
  EXPECT_EQ(globals->slots[59], nullptr);
  // Looking a variable up by its address must give a pointer that the record also holds, so that
  // both routes reach the same storage. Its position in the record is left open.
  void* scrapSize = host::ToolboxGlobalVariable(0x960);
  bool inRecord = false;
  for (void* slot : globals->slots) inRecord |= slot == scrapSize;
  EXPECT_TRUE(inRecord);

  const FileTypeEntry* types = macshim::SessionFileTypes();
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types[1].fileType, FourCharCode("WQDB"));
  EXPECT_STREQ(types[1].extension, "DVX");
  EXPECT_EQ(types[4].fileType, 0u);
}

// Each code forced on the Toolbox set-up must make the start fail, print the string of the paired
// id and leave the frame hidden.
TEST_F(StartupEntry, FailedToolboxSetUpShowsItsTextAndKeepsTheSettings) {
  struct Case {
    SInt32 code;
    UINT stringId;
  } cases[] = {{1, 2049}, {100, 2052}, {101, 2053}, {102, 2054}, {7, 2056}};
  for (const auto& c : cases) {
    ResetAll();
    // Set after the reset and before Start, so that the reset cannot undo it and the set-up meets
    // it.
    macshim::SetInitGlobalsResult(c.code);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Start(SW_SHOWNORMAL));
    std::string printed = testing::internal::GetCapturedStderr();
    char text[128];
    // The expected wording comes from the string table, so the test checks which string is chosen
    // and not its text. The comparison covers all of standard error, so an extra line fails too.
    LoadStringA(nullptr, c.stringId, text, sizeof text);
    EXPECT_EQ(printed, std::string("Initialization Error: ") + text + "\n") << c.code;
    EXPECT_FALSE(IsWindowVisible(host::FrameWindow));
  }

  // The whole entry: a non-zero exit, the frame gone, the settings file untouched.
  ResetAll();
  WriteSettings("[FRAME]\r\nMaximized=1\r\n");
  macshim::SetInitGlobalsResult(102);
  testing::internal::CaptureStderr();
  EXPECT_EQ(host::WinMain(GetModuleHandleA(nullptr), nullptr, "\"a.dvx\"", SW_SHOWNORMAL), 1);
  // Ends the capture and drops the text, which the loop above has already checked.
  testing::internal::GetCapturedStderr();
  // The quote is still there, so the shared variable holds the first character of the raw command
  // line, before the path is taken out of it.
  EXPECT_EQ(vm::GetShared8(vm::kCommandLineFirstChar), '"');
  EXPECT_EQ(host::GetFrameWindow(), nullptr);
  EXPECT_FALSE(macshim::SessionRunning());
  // With the frame gone this must write nothing; otherwise the Maximized=1 in the file would be
  // lost after a start that never showed a window.
  host::SaveFrameSettings();
  EXPECT_EQ(Slurp(folder + "/Dorvatix.INI"), "[FRAME]\r\nMaximized=1\r\n");
}
