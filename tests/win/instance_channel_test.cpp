// Two processes of one user and one program folder: the second finds the first's frame window, and
// what it sends arrives in the first's window procedure. The second side runs in a forked child
// that waits for the first to be ready.
#include "win/instance_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "win/debug_output.h"
#include "win/event_wait.h"
#include "win/kernel.h"
#include "win/window_manager.h"
#include "support/temporary_folder.h"
#include "win_test_support.h"

namespace {
constexpr const char* kClass = "TembrelMainWndClass";

std::string received;
DWORD receivedLength = 0;
ULONG_PTR receivedTag = 0;
int copyDataCount = 0;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
    received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    receivedLength = cds->cbData;
    receivedTag = cds->dwData;
    ++copyDataCount;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class InstanceChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    win::SetModuleFileName(program.File("tembrel"));
    win::ResetInstanceChannel();
    win::ResetWindowManager();
    received.clear();
    copyDataCount = 0;
  }
  void TearDown() override {
    if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) {  // a test that failed before the release
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (go[1] >= 0) close(go[1]);
    win::ResetWindowManager();
    win::ResetInstanceChannel();
    win::SetModuleFileName("");
    unsetenv("XDG_RUNTIME_DIR");
  }

  // Starts the second side: it waits for a byte on the pipe, runs `body` and exits with its result.
  template <typename Body>
  void StartSecond(Body body) {
    ASSERT_EQ(pipe(go), 0);
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      alarm(20);  // never outlive the test
      close(go[1]);
      char byte;
      if (read(go[0], &byte, 1) != 1) _exit(90);
      win::ResetWindowManager();
      win::ShareWindowClass(kClass);
      _exit(body());
    }
    close(go[0]);
  }
  void Release() {
    char byte = 1;
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    close(go[1]);
    go[1] = -1;
  }
  // Serves events until the second side ends; its exit code.
  int ServeUntilSecondEnds() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      win::WaitForEvents(10);
      if (waitpid(child, &status, WNOHANG) == child) {
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    child = -1;
    return -2;
  }
  HWND MakeFrame() {
    win::ShareWindowClass(kClass);
    EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);  // no other instance: this one claims it
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, kClass, "Dorvatix 6.0", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
  }
  std::string FileWithSuffix(const std::string& suffix) {
    for (const auto& entry : std::filesystem::directory_iterator(runtime.File("tembrel"))) {
      std::string name = entry.path().string();
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return name;
      }
    }
    return "";
  }

  testsupport::TemporaryFolder runtime;
  testsupport::TemporaryFolder program;
  int go[2] = {-1, -1};
  pid_t child = -1;
};

// What a second start does, step by step; the exit code says how far it got.
int SecondStart() {
  HWND other = FindWindowA(kClass, nullptr);
  if (!other) return 10;
  if (IsIconic(other)) {
    ShowWindow(other, SW_RESTORE);
  } else if (!IsWindowVisible(other)) {
    ShowWindow(other, SW_SHOWNORMAL);
  }
  SetForegroundWindow(other);
  static const char data[] = "\"/tmp/a b.dvx\" -x\0tail";  // an inner NUL and no NUL at the end
  COPYDATASTRUCT cds{0x7FFFFFFF, sizeof data - 1, const_cast<char*>(data)};
  SendMessageA(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  return 0;
}
}  // namespace

TEST_F(InstanceChannel, SecondStartRestoresTheFirstAndForwardsItsBytesIntact) {
  StartSecond(SecondStart);
  HWND frame = MakeFrame();
  ASSERT_NE(frame, nullptr);
  ShowWindow(frame, SW_MINIMIZE);
  Release();
  EXPECT_EQ(ServeUntilSecondEnds(), 0);
  ASSERT_EQ(copyDataCount, 1);
  EXPECT_EQ(receivedTag, 0x7FFFFFFFu);
  EXPECT_EQ(receivedLength, 22u);
  EXPECT_EQ(received, std::string("\"/tmp/a b.dvx\" -x\0tail", 22));
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_EQ(win::LastShowCommand(frame), SW_RESTORE);
  EXPECT_EQ(GetForegroundWindow(), frame);
}

TEST_F(InstanceChannel, StaleSocketIsRecovered) {
  StartSecond(SecondStart);
  win::ShareWindowClass(kClass);
  ASSERT_EQ(FindWindowA(kClass, nullptr), nullptr);
  std::string lock = FileWithSuffix(".lock");
  ASSERT_FALSE(lock.empty());
  // A socket file left behind by an instance that died.
  std::string stale = lock.substr(0, lock.size() - 5) + ".sock";
  int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  ASSERT_NE(MakeFrame(), nullptr);
  Release();
  EXPECT_EQ(ServeUntilSecondEnds(), 0);
  EXPECT_EQ(copyDataCount, 1);
}

TEST_F(InstanceChannel, PeerOfAnotherUserIsRefused) {
  StartSecond(SecondStart);
  ASSERT_NE(MakeFrame(), nullptr);
  win::SetExpectedPeerUid(geteuid() + 1);  // as if the peer were someone else
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  Release();
  EXPECT_EQ(ServeUntilSecondEnds(), 0);  // the second start still ends
  win::RecordDebugOutput(false);
  EXPECT_EQ(copyDataCount, 0);
  bool refused = false;
  for (const auto& line : win::RecordedDebugOutput()) refused |= line.find("refused") != std::string::npos;
  EXPECT_TRUE(refused);
}

TEST_F(InstanceChannel, MalformedRequestsAreDropped) {
  StartSecond([] {
    HWND other = FindWindowA(kClass, nullptr);
    if (!other) return 10;
    COPYDATASTRUCT tooBig{0x7FFFFFFF, win::kMaxForwardedBytes + 1, const_cast<char*>("x")};
    if (SendMessageA(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&tooBig)) != 0) return 11;
    // A request whose stated length does not match what came.
    int fd = win::RemoteWindowConnection(other);
    uint32_t raw[5] = {0x4C424D54, 1u | (5u << 16), 0, 0x7FFFFFFF, 100};
    if (send(fd, raw, sizeof raw, 0) != ssize_t(sizeof raw)) return 12;
    char reply[8];
    return recv(fd, reply, sizeof reply, 0) == 0 ? 0 : 13;  // the receiver hangs up
  });
  ASSERT_NE(MakeFrame(), nullptr);
  win::RecordDebugOutput(true);
  Release();
  EXPECT_EQ(ServeUntilSecondEnds(), 0);
  win::RecordDebugOutput(false);
  EXPECT_EQ(copyDataCount, 0);
}

TEST_F(InstanceChannel, RuntimeFolderIsPrivate) {
  std::string folder = win::InstanceRuntimeFolder();
  ASSERT_EQ(folder, runtime.File("tembrel"));
  chmod(folder.c_str(), 0755);  // someone widened it: not trusted any more
  EXPECT_EQ(win::InstanceRuntimeFolder(), "");
  win::ShareWindowClass(kClass);
  EXPECT_EQ(FindWindowA(kClass, nullptr), nullptr);  // runs on its own
}
