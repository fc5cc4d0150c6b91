// Start-up after the windows exist: the shared variables it sets, the program folder, the start-up
// script, the Toolbox settings, the quit handler, and the window settings written at an accepted quit.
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
#include "macshim/events/Events.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/session/Session.h"
#include "macshim/session/ToolboxStartup.h"
#include "services/host_utilities.h"
#include "vm/shared_variables.h"
#include "win/instance_channel.h"
#include "win/winapi.h"

namespace {
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProcessEnded {
  UINT code;
};
[[noreturn]] void ThrowOnExit(UINT code) { throw ProcessEnded{code}; }

class StartupHost : public test::StartupFolderTest {
 protected:
  void Start() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(host::RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT));
    ASSERT_TRUE(host::InitHostInstance(instance, SW_SHOWNORMAL));
    host::InitializeHost();
  }
};
}  // namespace

TEST_F(StartupHost, SharedVariablesAndToolboxSettings) {
  std::ofstream(folder + "/DorvatixPC.INI", std::ios::binary) << "enableconsole\r\ntarget hello\r\n";
  Start();
  EXPECT_EQ(vm::GetShared32(vm::kDatabaseMemorySize), 100000000u);
  EXPECT_EQ(vm::GetShared32(vm::kLineSkipMask), 194u);
  EXPECT_EQ(vm::GetShared32(vm::kTitleBarPressed), 0u);
  for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)}) {
    auto h = reinterpret_cast<Handle>(uintptr_t(vm::GetShared32(k)));
    ASSERT_NE(h, nullptr) << k;
    EXPECT_EQ(GetHandleSize(h), 0) << k;
  }

  // The program folder's volume finds the start-up script by name, and the script was read whole.
  SInt16 volume = SInt16(vm::GetShared16(vm::kProgramFolderVRefNum));
  EXPECT_NE(volume, 0);
  FSSpec spec;
  EXPECT_EQ(FSMakeFSSpec(volume, 0, reinterpret_cast<const unsigned char*>("\x0E" "DorvatixPC.INI"), &spec), noErr);
  ASSERT_NE(host::ConsoleScript, nullptr);
  EXPECT_STREQ(*host::ConsoleScript, "enableconsole\r\ntarget hello\r\n");
  EXPECT_EQ(host::ConsoleScriptPosition, 0);

  // The adapter address is the one the adapter query gives (all zero without an adapter).
  uint8_t expected[9] = {};
  GetNetworkAdapterInfo(0, expected);
  EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(vm::SharedVariableAddress(vm::kEthernetAddress)), expected + 1, 6), 0);

  EXPECT_EQ(macshim::CurrentEventMask(), 0xFFFF);
  EXPECT_EQ(macshim::MappedWindowsChar(0xB3), 0xB9);
  EXPECT_EQ(macshim::MappedWindowsChar(0xBA), 0xDD);
  EXPECT_EQ(Shim_SystemValue(0, 75, 0), 0);  // set at the windows' creation, cleared here
  EXPECT_EQ(Shim_SystemValue(0, 183, 0), 1);
  EXPECT_EQ(macshim::SessionFlags(1), 0x20000u);
  EXPECT_EQ(macshim::SessionFlags(2), 0x8000u);
  RECT client;
  GetClientRect(host::MdiClientWindow, &client);
  EXPECT_EQ(host::AppWindowRect.bottom, client.bottom);
  EXPECT_EQ(host::AppWindowRect.right, client.right);
}

TEST_F(StartupHost, NoScriptAndTheQuitHandler) {
  Start();
  EXPECT_EQ(host::ConsoleScript, nullptr);
  EXPECT_EQ(host::InstallQuitHandler(), noErr);
  AEEventHandlerUPP installed = nullptr;
  EXPECT_EQ(AEGetEventHandler(kCoreEventClass, kAEQuitApplication, &installed, nullptr, false), noErr);
  EXPECT_EQ(installed, host::HandleQuitAppleEvent);
}

TEST_F(StartupHost, AcceptedQuitWritesTheFrameSettings) {
  Start();
  HWND frame = host::GetFrameWindow();
  MoveWindow(frame, 10, 20, 600, 400, TRUE);
  win::SetProcessExitHandler(ThrowOnExit);
  try {
    host::HandleQuitAppleEvent(nullptr, nullptr, 0);  // a quit Apple event ends the program
    FAIL() << "the quit handler returned";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.code, 0u);
  }
  EXPECT_EQ(Slurp(folder + "/Dorvatix.INI"),
            "[FRAME]\r\nMaximized=0\r\nleft=10\r\ntop=20\r\nright=610\r\nbottom=420\r\n");
}
