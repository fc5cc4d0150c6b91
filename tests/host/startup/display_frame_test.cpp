// The frame window's side of the desktop window, in-process and headless: the frame opens where the
// settings file's [FRAME] keys put it, its close button asks the application to quit as Command-Q does
// (unless a child refuses), and a wheel message on a Mac window reaches the console's wheel counter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/console/console.h"
#include "host/startup/startup_test_support.h"
#include "host/startup/winmain.h"
#include "macshim/events/Events.h"
#include "vm/shared_variables.h"
#include "win/winapi.h"

namespace {

LRESULT RefusingChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_QUERYENDSESSION) return 0;
  return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}

class DisplayFrame : public test::StartupFolderTest {
 protected:
  void WriteSettings(const std::string& text) { std::ofstream(folder + "/Dorvatix.INI", std::ios::binary) << text; }
  void Start() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(host::RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT) && host::InitHostInstance(instance, SW_SHOWNORMAL));
    FlushEvents(everyEvent, 0);
  }
  // The key-down events waiting, as (message, modifiers).
  static std::vector<std::pair<UInt32, EventModifiers>> KeyDowns() {
    std::vector<std::pair<UInt32, EventModifiers>> downs;
    EventRecord e;
    while (GetNextEvent(keyDownMask, &e)) downs.push_back({+e.message, EventModifiers(e.modifiers & cmdKey)});
    return downs;
  }
};

TEST_F(DisplayFrame, TheFrameOpensWhereTheSettingsKeptIt) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  struct Case {
    const char* settings;
    RECT expected;
  } cases[] = {
      {"[FRAME]\r\nleft=-20\r\ntop=30\r\nright=780\r\nbottom=630\r\n", {-20, 30, 780, 630}},
      {"[FRAME]\r\nleft=-20\r\ntop=30\r\nright=780\r\n", work},                  // a key missing
      {"[FRAME]\r\nleft=10\r\ntop=30\r\nright=90\r\nbottom=630\r\n", work},      // too narrow to use
      {"[FRAME]\r\nleft=10\r\ntop=30\r\nright=99999\r\nbottom=630\r\n", work},   // beyond any desktop
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    ResetAll();
    WriteSettings(c.settings);
    Start();
    RECT r;
    GetWindowRect(host::FrameWindow, &r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
}

TEST_F(DisplayFrame, TheCloseButtonAsksTheApplicationToQuitAsCommandQDoes) {
  Start();
  SendMessageA(host::FrameWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(vm::GetShared8(vm::kFrameCloseRequested), 1);
  EXPECT_EQ(KeyDowns(), (std::vector<std::pair<UInt32, EventModifiers>>{{0x0C71, cmdKey}}));
  EXPECT_TRUE(IsWindow(host::FrameWindow)) << "the application ends the program itself";
  // A child that refuses to end keeps the application running: nothing is asked.
  vm::SetShared8(vm::kFrameCloseRequested, 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = RefusingChildProc;
  wc.lpszClassName = "RefusingChild";
  ASSERT_TRUE(RegisterClassA(&wc));
  ASSERT_TRUE(CreateWindowExA(0, "RefusingChild", "busy", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                              host::MdiClientWindow, nullptr, nullptr, nullptr));
  SendMessageA(host::FrameWindow, WM_CLOSE, 0, 0);
  EXPECT_EQ(vm::GetShared8(vm::kFrameCloseRequested), 0);
  EXPECT_TRUE(KeyDowns().empty());
}

TEST_F(DisplayFrame, AWheelNotchOnAMacWindowReachesTheConsolesWheelCounter) {
  Start();
  HWND mac = CreateWindowExA(0, "TembrelSubWndClass", "w", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100,
                             host::MdiClientWindow, nullptr, nullptr, nullptr);
  ASSERT_TRUE(mac);
  SendMessageA(mac, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), MAKELPARAM(150, 170));
  EXPECT_EQ(host::PendingWheelLines, -int32_t(host::WheelScrollLines));
  host::ConsoleEventRecord event{};
  ASSERT_TRUE(host::FetchNextEvent(host::kConsoleEventMask, &event, 0));
  EXPECT_EQ(event.what, host::kWheelEvent);
  EXPECT_EQ(int32_t(event.message), -int32_t(host::WheelScrollLines));
  EXPECT_EQ(event.where.h, 150);
  EXPECT_EQ(event.where.v, 170);
}

}  // namespace
