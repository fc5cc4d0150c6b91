// The sample application's styled-text window on a real X desktop (an Xvfb server of the test's own):
// what the window copies reaches the desktop's clipboard as text, and text another program copies
// afterwards pastes into the window as that text, plain, not as the styled text the window copied last.
//
// The test skips only when no Xvfb server can be started on this machine; scripts/setup installs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "bridge/textengine/engine_glue_fixture.h"
#include "textengine/styles/char_styles.h"
#include "support/files.h"
#include "xvfb_server_support.h"

namespace {
namespace fs = std::filesystem;
using namespace textengine;

const fs::path kTop = fs::path(TEMBREL_FIXTURES).parent_path().parent_path();
const fs::path kProgram = fs::path(TEMBREL_BINARY_DIR) / "tembrel";
const std::string kStartText =
    "Notes\rType here: Command-B for bold, Command-S saves into Notes.\r";

class NotesOnXvfb : public bridge_test::GlueTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << "build the tembrel target first";
    std::string why;
    if (!server.Start(root, &why)) GTEST_SKIP() << "no X server for the desktop tests: " << why;
    GlueTest::SetUp();
    program = root / "program";
    fs::create_directories(program);
    fs::create_directories(root / "runtime");
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "examples")) {
      const fs::path to = program / fs::relative(entry.path(), kTop / "examples");
      if (entry.is_directory()) fs::create_directories(to);
      else fs::copy_file(entry.path(), to);
    }
    fs::copy_file(kProgram, program / "tembrel");
  }
  void TearDown() override {
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    GlueTest::TearDown();
  }

  std::string Debug() const { return testsupport::ReadFileBytes(root / "debug.txt"); }
  bool Logged(const std::string& text) const { return Debug().find(text) != std::string::npos; }
  std::string X(const std::string& command) { return server.Run(command); }

  // Starts the sample on the display and waits until its windows are drawn.
  void Start() {
    pid = server.StartProgram(program, root);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(test::WaitFor([&] { return fs::exists(program / "screen.png"); }, 120))
        << Debug() << testsupport::ReadFileBytes(root / "errors.txt");
    ASSERT_FALSE(X("xdotool search --name '^Dorvatix 6.0$'").empty()) << "no desktop window";
  }
  int WaitExit(int seconds) {
    int status = 0;
    if (!test::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testsupport::TemporaryFolder temporary;
  fs::path root = temporary.path(), program;
  test::XvfbServer server;
  pid_t pid = -1;
};

TEST_F(NotesOnXvfb, TheWindowsCopyReachesTheDesktopAndTheDesktopsTextPastesAsText) {
  Start();
  X("xdotool key ctrl+a ctrl+c");
  ASSERT_TRUE(test::WaitFor([&] { return Logged("notes copied"); }, 20)) << Debug();
  EXPECT_NE(X("xclip -selection clipboard -o").find("Type here: Command-B for bold"), std::string::npos)
      << "the window's text on the desktop's clipboard";

  // Another program copies text of its own; the caret goes to the end and the text is pasted there.
  const fs::path text = root / "text.txt";
  std::ofstream(text, std::ios::binary) << "From the desktop\nsecond line";
  X("xclip -selection clipboard -i '" + text.string() + "' >/dev/null");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  X("xdotool key Right ctrl+v");
  ASSERT_TRUE(test::WaitFor([&] { return Logged("notes pasted text\r\n28\r\n"); }, 20)) << Debug();
  EXPECT_FALSE(Logged("notes pasted styled text")) << Debug();
  X("xdotool key ctrl+s");
  ASSERT_TRUE(test::WaitFor([&] { return Logged("notes saved\r\n0\r\n"); }, 20)) << Debug();
  X("xdotool key ctrl+q");
  EXPECT_EQ(WaitExit(30), 0) << testsupport::ReadFileBytes(root / "errors.txt");

  // The saved document: the desktop's text after the window's own, in Mac line ends and plain style.
  const int16_t file = Open("Notes", testsupport::ReadFileBytes(program / "Notes"));
  const Rectangle area{0, 0, 320, 420};
  Shape vis = sxRectToShape(mem, &area), page = sxRectToShape(mem, &area);
  StylerRef ref = sxNew(globals, 0, vis, page, nullptr, 0);
  sxDisposeShape(vis);
  sxDisposeShape(page);
  documents.push_back(ref);
  ASSERT_EQ(bridge::ReadFromFile(ref, file, mem), 0);
  FSClose(file);
  EXPECT_EQ(Text(ref), kStartText + "From the desktop\rsecond line");
  static StyleInfo info, mask;
  const SelectPair pasted{int32_t(kStartText.size()), int32_t(kStartText.size()) + 28};
  sxGetStyleInfo(ref, &pasted, 0, &info, &mask);
  EXPECT_NE(mask.styles[kBold], 0);
  EXPECT_EQ(info.styles[kBold], 0);
  EXPECT_NE(int32_t(info.point_size), 18 << 16);
}

}  // namespace
