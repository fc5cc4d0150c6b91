// Both ends of the single-instance hand-over's text: the sender's absolute path and the receiver's
// path taken out of what arrived.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/startup/single_instance.h"
#include "host/startup/startup.h"
#include "host/startup/winmain.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/events/Events.h"
#include "macshim/session/Session.h"
#include "support/layers.h"
#include "win/instance_channel.h"
#include "win/winapi.h"
#include "support/temporary_folder.h"

// The folder goes in front of a relative path, inside the opening quote if there is one, and a
// slash is added only where the folder lacks it: /d/ and rel/x.dvx give /d/rel/x.dvx. Absolute
// paths, empty lines and empty quotes stay as they are, and what follows the path is kept.
TEST(StartupForwarding, SenderMakesThePathAbsolute) {
  struct Case {
    const char* line;
    const char* directory;
    const char* expected;
  } cases[] = {
      {"\"a b.dvx\" -x", "/home/u", "\"/home/u/a b.dvx\" -x"},
      {"rel/x.dvx", "/d/", "/d/rel/x.dvx"},
      {"/abs/x.dvx -x", "/home/u", "/abs/x.dvx -x"},
      {"\"/abs/x.dvx\"", "/home/u", "\"/abs/x.dvx\""},
      {"", "/home/u", ""},
      {"\"\" -x", "/home/u", "\"\" -x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::AbsoluteForwardedCommandLine(c.line, c.directory), c.expected) << c.line;
  }
}

TEST(StartupForwarding, ReceiverTakesThePathWithinTheLength) {
  struct Case {
    // A std::string with an explicit length can carry a NUL inside it: the first row's 14 bytes
    // are 13 visible characters and the NUL.
    std::string data;
    bool found;
    std::string path;
  } cases[] = {
      {std::string("\"/a b.dvx\" -x\0", 14), true, "/a b.dvx"},
      {"/plain path -x", true, "/plain path -x"},  // no NUL at all: the length bounds it
      {"\"/unterminated", true, "/unterminated"},
      {std::string("\0junk", 5), false, ""},
      {"", false, ""},
      {std::string(300, 'p'), true, std::string(255, 'p')},
  };
  for (const auto& c : cases) {
    // Room for 255 characters and the NUL, which is why 300 letters come back as 255.
    char out[256];
    EXPECT_EQ(host::ForwardedPath(c.data.data(), DWORD(c.data.size()), out, sizeof out), c.found) << c.data;
    // Checked for the refused rows too: when nothing is found, the buffer must still hold an empty
    // string.
    EXPECT_EQ(out, c.path) << c.data;
  }
}

namespace {
// The files of the 'odoc' events waiting, by name, each event's taken off.
std::vector<std::vector<std::string>> OpenDocumentsEvents() {
  std::vector<std::vector<std::string>> events;
  // Static because a lambda that becomes a plain function pointer cannot capture; the loop below
  // points it at the list of the event being handled.
  static std::vector<std::string>* names;
  AEEventHandlerUPP collect = [](const AppleEvent* event, AppleEvent*, SRefCon) -> OSErr {
    AEDescList files;
    SInt32 count = 0;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) == noErr) AECountItems(&files, &count);
    // Apple event lists count from 1.
    for (SInt32 i = 1; i <= count; ++i) {
      FSSpec spec;
      // The name is a Pascal string: for sales.dvx the first byte is 9 and the text follows it.
      if (AEGetNthPtr(&files, i, typeFSS, nullptr, nullptr, &spec, sizeof spec, nullptr) == noErr)
        names->push_back(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]));
    }
    AEDisposeDesc(&files);
    return noErr;
  };
  AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, collect, 0, false);
  EventRecord event;
  while (GetNextEvent(highLevelEventMask, &event)) {
    // Added before the event is handled, so an event without readable files still shows as an
    // empty list. The pointer is taken afresh each time because growing the outer vector can move
    // its elements.
    names = &events.emplace_back();
    AEProcessAppleEvent(&event);
  }
  return events;
}
}  // namespace

TEST(StartupForwarding, ForwardedAndCommandLineFilesArriveAsOpenDocuments) {
  host::ResetStartup();
  macshim::ResetAppleEvents();
  macshim::ResetEvents();
  testsupport::TemporaryFolder temporary;
  const std::string folder = temporary.path().string();
  temporary.Write("sales.dvx", "S");
  std::string line = "\"" + folder + "/sales.dvx\" -x";
  // This length leaves the NUL out, while the second message counts it; the receiver has to cope
  // with both.
  COPYDATASTRUCT data{host::kSingleInstanceTag, DWORD(line.size()), line.data()};
  // The window procedure is called directly, so no frame window has to exist.
  host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
  std::string missing = folder + "/missing.dvx";
  COPYDATASTRUCT absent{host::kSingleInstanceTag, DWORD(missing.size() + 1), missing.data()};
  host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&absent));
  // Both messages are in before the queue is read, so a single event with a single file shows that
  // the missing path added nothing.
  EXPECT_EQ(OpenDocumentsEvents(), (std::vector<std::vector<std::string>>{{"sales.dvx"}}))
      << "a path that names no file posts nothing";

  // This start's own command line, relative to the folder it started in.
  const char* savedLine = host::CommandLine;
  std::snprintf(host::StartDirectory, sizeof host::StartDirectory, "%s", folder.c_str());
  host::CommandLine = "sales.dvx";
  host::PostCommandLineDocuments();
  // The empty line runs before the queue is read again, so an event posted for it would appear as
  // a second entry.
  host::CommandLine = "";
  host::PostCommandLineDocuments();
  host::CommandLine = savedLine;
  EXPECT_EQ(OpenDocumentsEvents(), (std::vector<std::vector<std::string>>{{"sales.dvx"}}));
  macshim::ResetAppleEvents();
  macshim::ResetEvents();
  host::ResetStartup();
}

namespace {
WNDPROC frameProcedure = nullptr;
std::vector<DWORD> forwardedLengths;
// Stands in front of the frame's own procedure: it notes the length of each forwarded line and
// passes every message on, so the sender gets the real answer.
LRESULT RecordForwarded(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) forwardedLengths.push_back(reinterpret_cast<COPYDATASTRUCT*>(lParam)->cbData);
  return frameProcedure(hwnd, msg, wParam, lParam);
}
}  // namespace

// The whole entry twice in one folder: the second WinMain (in a child process) finds the first's
// frame, sends even an empty command line (one byte, its NUL), makes no window and returns 0.
TEST(StartupForwarding, SecondWinMainSendsAnEmptyCommandLineAndMakesNoWindow) {
  testsupport::TemporaryFolder temporary;
  const std::string folder = temporary.path().string();
  // Set before the fork, like the program name, so that both processes look for the single
  // instance in the same folder.
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  win::SetModuleFileName(folder + "/tembrel");
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  // Forked before the parent makes its windows, so any window the child counts at the end is its
  // own.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends a child that hangs, so that it does not outlive the test.
    alarm(20);
    // Without this the child would itself hold the write end open, and its read could never see
    // the parent give up. Exit code 90 means that the go byte did not come.
    close(go[1]);
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(90);
    int result = host::WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL);
    // Leaves at once, without running the exit handlers copied from the test program; 91 reports a
    // wrong result or a window made.
    _exit(result == 0 && win::WindowCount() == 0 ? 0 : 91);
  }
  close(go[0]);
  HINSTANCE instance = GetModuleHandleA(nullptr);
  host::PrepareSingleInstance();
  ASSERT_EQ(FindWindowA(host::kFrameWindowClass, nullptr), nullptr);
  ASSERT_TRUE(host::RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT));
  ASSERT_TRUE(host::InitHostInstance(instance, SW_SHOWNORMAL));
  frameProcedure = win::ProcedureOfToken(GetWindowLongA(host::FrameWindow, GWL_WNDPROC));
  // In place before the go byte is written, so the child's message cannot arrive ahead of the
  // recorder.
  SetWindowLongA(host::FrameWindow, GWL_WNDPROC, win::ProcedureToken(RecordForwarded));
  char byte = 1;
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  close(go[1]);
  int status = -1;
  // The parent keeps handling events while it polls, because the child waits for this process to
  // answer; a blocking waitpid would leave each waiting for the other. If the child never ends,
  // status stays -1, which does not count as a normal exit.
  for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) != child; ++i) win::WaitForEvents(10);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(forwardedLengths, std::vector<DWORD>{1});
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 0) << "an empty command line opens nothing";
  test::ResetLayers();
  win::SetModuleFileName("");
  unsetenv("XDG_RUNTIME_DIR");
}
