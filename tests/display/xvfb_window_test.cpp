// The program on a real X desktop: an Xvfb server of the test's own, the program started on a fixture
// application that opens a window and draws into it, the desktop's screenshot (xwd) against the screen
// image the program writes, a click through the X test extension (xdotool) that reaches the
// application at its local point, Command-Q typed on the keyboard, and the window's close button,
// which asks the application to quit and leaves the window's new place and size in the settings file
// for the next start.
//
// The tests skip only when no Xvfb server can be started on this machine; scripts/setup installs it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "macshim/quickdraw/Screen.h"
#include "support/files.h"
#include "support/temporary_folder.h"
#include "win/window_manager.h"
#include "x11_requests_support.h"
#include "xvfb_server_support.h"

namespace {
namespace fs = std::filesystem;

const fs::path kTop = fs::path(TEMBREL_FIXTURES).parent_path().parent_path();
const fs::path kProgram = fs::path(TEMBREL_BINARY_DIR) / "tembrel";
constexpr DWORD kFrameStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

// A desktop screenshot: xwd's image of the root window, 24-bit TrueColor as Xvfb gives it.
struct DesktopImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

bool ReadXwd(const std::string& bytes, DesktopImage* shot, std::string* why) {
  auto field = [&](int i) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  if (bytes.size() < 100) return (*why = "no xwd image"), false;
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                 byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                 greenMask = field(15), blueMask = field(16), colours = field(19);
  const uint32_t bytesPerPixel = bitsPerPixel / 8;
  if (format != 2 || (bytesPerPixel != 3 && bytesPerPixel != 4) || redMask != 0xFF0000 || greenMask != 0xFF00 ||
      blueMask != 0xFF)
    return (*why = "unexpected xwd format"), false;
  const size_t data = size_t(headerSize) + size_t(colours) * 12;
  if (bytes.size() < data + size_t(bytesPerLine) * height) return (*why = "xwd image cut short"), false;
  shot->width = int(width);
  shot->height = int(height);
  shot->pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p =
          reinterpret_cast<const unsigned char*>(bytes.data()) + data + size_t(y) * bytesPerLine + bytesPerPixel * x;
      uint32_t v = 0;  // the pixel's bytes, least significant first or last
      for (uint32_t i = 0; i < bytesPerPixel; ++i) v |= uint32_t(p[i]) << (8 * (byteOrder == 0 ? i : bytesPerPixel - 1 - i));
      shot->pixels[size_t(y) * width + x] = v & 0xFFFFFF;
    }
  }
  return true;
}

struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
};

class OnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << "build the tembrel target first";
    std::string why;
    if (!server.Start(root, &why)) GTEST_SKIP() << "no X server for the desktop tests: " << why;
    program = root / "program";
    fs::create_directories(program);
    fs::create_directories(root / "runtime");
    fs::copy_file(kProgram, program / "tembrel");
    for (const auto& entry : fs::directory_iterator(fs::path(TEMBREL_FIXTURES) / "display"))
      fs::copy_file(entry.path(), program / entry.path().filename());
    fs::copy_file(kTop / "examples" / "VMOPS.MAC", program / "VMOPS.MAC");
  }
  void TearDown() override {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  std::string Debug() const { return testsupport::ReadFileBytes(root / "debug.txt"); }
  bool Logged(const std::string& text) const { return Debug().find(text) != std::string::npos; }

  void Start() {
    fs::remove(root / "debug.txt");
    fs::remove(program / "screen.png");
    pid = server.StartProgram(program, root);
    ASSERT_GT(pid, 0);
    // The fixture has built itself, opened its window, drawn it and written the screen image.
    ASSERT_TRUE(test::WaitFor([&] { return Logged("drawn") && fs::exists(program / "screen.png"); }, 120))
        << Debug() << testsupport::ReadFileBytes(root / "errors.txt");
    window = X("xdotool search --name '^Dorvatix 6.0$'");
    ASSERT_FALSE(window.empty()) << "no desktop window";
    window = window.substr(0, window.find('\n'));
  }
  // The exit code, or -1 when the program did not end within the time.
  int WaitExit(int seconds) {
    int status = 0;
    if (!test::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs a command on the test's display; its standard output.
  std::string X(const std::string& command) { return server.Run(command); }
  Geometry WindowGeometry() {
    std::map<std::string, int> values;
    std::istringstream lines(X("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return Geometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
  }
  bool TakeScreenshot(DesktopImage* shot, std::string* why) {
    const fs::path file = root / "shot.xwd";
    X("xwd -root -silent -out '" + file.string() + "'");
    return ReadXwd(testsupport::ReadFileBytes(file), shot, why);
  }
  // The window manager's close request, as a window's close button sends it.
  void RequestClose() { ASSERT_TRUE(test::RequestWindowClose(server.Display(), std::stoul(window))); }
  // The settings file's frame rectangle for a window whose client area is this.
  static RECT FrameFor(int x, int y, int width, int height) {
    RECT r{x, y, x + width, y + height};
    AdjustWindowRectEx(&r, kFrameStyle, TRUE, 0);
    return r;
  }

  testsupport::TemporaryFolder temporary;
  fs::path root = temporary.path(), program;
  test::XvfbServer server;
  pid_t pid = -1;
  std::string window;  // the X window's id
};

TEST_F(OnXvfb, TheWindowShowsTheScreenImageAndTakesClicksAndKeys) {
  const RECT frame = FrameFor(100, 90, 600, 400);
  std::ofstream(program / "Dorvatix.INI") << "[FRAME]\r\nleft=" << frame.left << "\r\ntop=" << frame.top
                                          << "\r\nright=" << frame.right << "\r\nbottom=" << frame.bottom << "\r\n";
  Start();
  const Geometry g = WindowGeometry();
  EXPECT_EQ(g.x, 100);
  EXPECT_EQ(g.y, 90);
  EXPECT_EQ(g.width, 600);
  EXPECT_EQ(g.height, 400);

  // The window's pixels are the screen image's, from its top-left corner.
  macshim::PngImage image;
  std::string why;
  ASSERT_TRUE(macshim::ReadPng((program / "screen.png").c_str(), &image, &why)) << why;
  int mismatches = -1;
  test::WaitFor([&] {
    DesktopImage shot;
    if (!TakeScreenshot(&shot, &why)) return false;
    mismatches = 0;
    for (int y = 0; y < std::min(g.height, image.height); ++y)
      for (int x = 0; x < std::min(g.width, image.width); ++x) mismatches += shot.At(g.x + x, g.y + y) != image.At(x, y);
    return mismatches == 0;
  }, 20);
  EXPECT_EQ(mismatches, 0) << why;

  // A click 25 right and 30 down of the application window's content (at global 80, 60).
  X("xdotool mousemove " + std::to_string(g.x + 80 + 25) + " " + std::to_string(g.y + 60 + 30) + " click 1");
  EXPECT_TRUE(test::WaitFor([&] { return Logged("click at h\r\n25\r\n") && Logged("click at v\r\n30\r\n"); }, 20)) << Debug();

  // Ctrl+Q is Command-Q, which the application takes as its quit.
  X("xdotool key ctrl+q");
  EXPECT_EQ(WaitExit(30), 0) << testsupport::ReadFileBytes(root / "errors.txt");
  EXPECT_TRUE(Logged("quit")) << Debug();
}

TEST_F(OnXvfb, TheCloseButtonQuitsAndTheSettingsKeepTheWindowsPlace) {
  Start();
  // Never placed: centred on the desktop at the screen image's size.
  Geometry g = WindowGeometry();
  EXPECT_EQ(g.width, macshim::kDefaultScreenWidth);
  EXPECT_EQ(g.height, macshim::kDefaultScreenHeight);
  EXPECT_EQ(g.x, (1280 - macshim::kDefaultScreenWidth) / 2);

  X("xdotool windowmove " + window + " 150 120 windowsize " + window + " 640 480");
  RequestClose();
  EXPECT_EQ(WaitExit(30), 0) << testsupport::ReadFileBytes(root / "errors.txt");
  EXPECT_TRUE(Logged("quit")) << Debug();
  const std::string settings = testsupport::ReadFileBytes(program / "Dorvatix.INI");
  const RECT frame = FrameFor(150, 120, 640, 480);
  for (const std::string& line : {std::string("Maximized=0"), "left=" + std::to_string(frame.left), "top=" + std::to_string(frame.top),
                                  "right=" + std::to_string(frame.right), "bottom=" + std::to_string(frame.bottom)})
    EXPECT_NE(settings.find(line + "\r\n"), std::string::npos) << line << " in\n" << settings;

  // The next start opens the window where the person left it.
  Start();
  g = WindowGeometry();
  EXPECT_EQ(g.x, 150);
  EXPECT_EQ(g.y, 120);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 480);
  RequestClose();
  EXPECT_EQ(WaitExit(30), 0);
}

// A picture the application copies (with text) is an image/png on the desktop's clipboard, beside the
// text; an image/png another program copies pastes into the application as a picture, and text as text.
TEST_F(OnXvfb, PicturesAsPngAndTextGoToAndComeFromTheDesktop) {
  for (const auto& entry : fs::directory_iterator(fs::path(TEMBREL_FIXTURES) / "display_clipboard"))
    fs::copy_file(entry.path(), program / entry.path().filename(), fs::copy_options::overwrite_existing);
  Start();
  ASSERT_TRUE(Logged("copied")) << Debug();

  const fs::path copied = root / "copied.png";
  X("xclip -selection clipboard -t image/png -o > '" + copied.string() + "'");
  macshim::PngImage image;
  std::string why;
  ASSERT_TRUE(macshim::ReadPng(copied.c_str(), &image, &why)) << why << X("xclip -selection clipboard -t TARGETS -o");
  EXPECT_EQ(image.width, 30);
  EXPECT_EQ(image.height, 20);
  EXPECT_EQ(image.At(10, 10), 0xFF0000u) << "the red box";
  EXPECT_EQ(image.At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(X("xclip -selection clipboard -o"), "copied text") << "the text stays beside the picture";

  // Twelve by eight pixels, each its own colour, copied by another program.
  macshim::PngImage other;
  other.width = 12;
  other.height = 8;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) other.pixels.push_back(uint32_t(x * 20) << 16 | uint32_t(y * 30) << 8 | 0x40);
  std::vector<uint8_t> png;
  ASSERT_TRUE(macshim::EncodePngBytes(other, &png));
  const fs::path offered = root / "offered.png";
  std::ofstream(offered, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // xclip stays to serve the selection: its output must not hold the pipe open.
  X("xclip -selection clipboard -t image/png -i '" + offered.string() + "' >/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  X("xdotool key ctrl+v");
  ASSERT_TRUE(test::WaitFor([&] { return Logged("pasted\r\n"); }, 20)) << Debug();
  EXPECT_FALSE(Logged("pasted\r\n-102")) << "GetScrap found a picture";
  macshim::PngImage pasted;
  ASSERT_TRUE(macshim::ReadPng((program / "pasted.png").c_str(), &pasted, &why)) << why;
  // The window's content starts at global (80, 60); the picture at its local (100, 50).
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(pasted.At(180 + x, 110 + y), other.At(x, y)) << x << "," << y;

  const fs::path text = root / "text.txt";
  std::ofstream(text, std::ios::binary) << "na\u00efve\nline";
  X("xclip -selection clipboard -i '" + text.string() + "' >/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  X("xdotool key ctrl+t");
  EXPECT_TRUE(test::WaitFor([&] { return Logged("text\r\n10\r\n"); }, 20)) << "\"na\u00efve\rline\" as Mac text\n" << Debug();

  X("xdotool key ctrl+q");
  EXPECT_EQ(WaitExit(30), 0) << testsupport::ReadFileBytes(root / "errors.txt");
}

}  // namespace
