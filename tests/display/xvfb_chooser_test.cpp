// The file chooser on a real X desktop: the display back end in the test process on an Xvfb server of
// the test's own, a Navigation Services open dialog shown in the desktop window, and clicks through the
// X test extension (xdotool) on a name in its list and then on OK, which answer that file.
//
// The test skips only when no Xvfb server can be started on this machine; scripts/setup installs it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "display/display.h"
#include "macshim/files/Files.h"
#include "macshim/navigation/FileChooser.h"
#include "services/file_dialogs.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "win/window_manager.h"
#include "xvfb_server_support.h"

namespace {

namespace fs = std::filesystem;

// Clicks at global points of the screen image, which the desktop window shows 1:1 from its corner.
class Clicker {
 public:
  explicit Clicker(const test::XvfbServer& server) : server_(server) {}
  // Waits for the window, then clicks each point in turn.
  void Start(const std::vector<Point>& points) {
    thread_ = std::thread([this, points] {
      std::string window;
      for (int i = 0; i < 200 && window.empty(); ++i) {
        window = server_.Run("xdotool search --name '^Chooser test$'");
        window = window.substr(0, window.find('\n'));
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // drawn and taking input
      int x = 0, y = 0;
      std::istringstream lines(server_.Run("xdotool getwindowgeometry --shell " + window));
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) y = std::stoi(line.substr(2));
      }
      for (const Point& p : points) {
        server_.Run("xdotool mousemove " + std::to_string(x + p.h) + " " + std::to_string(y + p.v) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
      }
      server_.Run("xdotool key Escape");  // a chooser the clicks did not end is cancelled, not left waiting
    });
  }
  ~Clicker() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  const test::XvfbServer& server_;
  std::thread thread_;
};

class ChooserOnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!server.Start(folder.path(), &why)) GTEST_SKIP() << "no X server for the desktop tests: " << why;
    setenv("DISPLAY", server.Display().c_str(), 1);
    Reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ChooserTestFrame";
    ASSERT_TRUE(RegisterClassA(&wc));
    frame = CreateWindowExA(0, "ChooserTestFrame", "Chooser test", WS_OVERLAPPEDWINDOW, 0, 0, 1000, 760, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    ShowWindow(frame, SW_SHOWNORMAL);
    display::DisplayOptions options;
    options.frame = frame;
    options.videoDriver = "x11";
    ASSERT_TRUE(display::OpenDisplay(options, &why)) << why;
    for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt"}) folder.Write(name, "text");
    fs::create_directories(folder.path() / "sub");
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    test::ResetLayers();
  }

  testsupport::TemporaryFolder folder;
  test::XvfbServer server;
  HWND frame = nullptr;
};

TEST_F(ChooserOnXvfb, AClickOnANameThenOKAnswersThatFile) {
  const macshim::ChooserGeometry g = macshim::PlanChooser(win::ChooserRequest{});
  // Rows: the folder "sub/", then alpha.txt, beta.txt, gamma.txt.
  const Point beta{SInt16(g.list.top + 2 * g.rowHeight + g.rowHeight / 2), SInt16(g.list.left + 30)};
  const Point ok{SInt16((g.okButton.top + g.okButton.bottom) / 2), SInt16((g.okButton.left + g.okButton.right) / 2)};
  static FSSpec spec;
  static FInfo info;
  Clicker clicker(server);
  clicker.Start({beta, ok});
  EXPECT_EQ(NavOpenFileDialog(&spec, &info, 0, nullptr, 0), -1);
  std::string path;
  ASSERT_EQ(macshim::FSSpecToPath(&spec, &path), noErr);
  EXPECT_EQ(path, folder.File("beta.txt"));
}

}  // namespace
