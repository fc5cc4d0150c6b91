// The sample application's styled-text window "Notes", end to end: the program started headless in a
// program folder holding examples/, with an input script that types into the window. What it saves in
// the file Notes is read back here by the engine, and the window's pixels in the screen image are those
// of the same document drawn here into a port of the window's size; the next start reopens the file.
// A copy and paste inside the window keeps the styles.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/textengine/engine_glue_fixture.h"
#include "macshim/quickdraw/Screen.h"
#include "support/files.h"
#include "support/programs.h"
#include "textengine/document/display.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/char_styles.h"

namespace {

namespace fs = std::filesystem;
using namespace textengine;

const fs::path kTop = fs::path(TEMBREL_FIXTURES).parent_path().parent_path();
const fs::path kProgram = fs::path(TEMBREL_BINARY_DIR) / "tembrel";

// The window as NOTES.MAC makes it: its content's top-left in global coordinates, its size, and the
// document's page inside it.
constexpr int kContentH = 560, kContentV = 60, kWidth = 420, kHeight = 320;
constexpr Rectangle kVisible{0, 0, kHeight, kWidth}, kPage{10, 14, 310, 406};
const std::string kStartText =
    "Notes\rType here: Command-B for bold, Command-S saves into Notes.\r";

using testsupport::Outcome;

class SampleNotes : public bridge_test::GlueTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kProgram)) << kProgram << " is not built: build the tembrel target first";
    GlueTest::SetUp();
    for (const auto& entry : fs::recursive_directory_iterator(kTop / "examples")) {
      const fs::path to = program / fs::relative(entry.path(), kTop / "examples");
      if (entry.is_directory()) fs::create_directories(to);
      else fs::copy_file(entry.path(), to);
    }
    fs::copy_file(kProgram, program / "tembrel");
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(NewGWorld(&port, 32, &bounds, nullptr, nullptr, 0), noErr);
  }
  void TearDown() override {
    for (StylerRef ref : documents) sxDispose(ref);
    documents.clear();
    if (port) DisposeGWorld(port.get());
    GlueTest::TearDown();
  }

  // Runs the sample headless in its folder, with the input script when one is given.
  Outcome Run(const std::string& script = "") {
    std::string environment;
    if (!script.empty()) {
      std::ofstream(root / "input.txt") << script;
      environment = "TEMBREL_INPUT_SCRIPT='" + (root / "input.txt").string() + "' ";
    }
    fs::remove(program / "screen.png");
    const std::string command =
        "cd '" + program.string() + "' && " + environment + "timeout 180 ./tembrel --headless 2>&1";
    return testsupport::RunShellCommand(command);
  }

  // A document on the test's port, laid out as the window's, holding what the file holds.
  StylerRef Reopen(const std::string& bytes) {
    Shape vis = sxRectToShape(mem, &kVisible), page = sxRectToShape(mem, &kPage);
    StylerRef ref = sxNew(globals, int32_t(GuestAddress(port.get())), vis, page, nullptr, 0);
    sxDisposeShape(vis);
    sxDisposeShape(page);
    documents.push_back(ref);
    const int16_t file = Open("Notes" + std::to_string(++files), bytes);
    EXPECT_EQ(bridge::ReadFromFile(ref, file, mem), 0);
    FSClose(file);
    return ref;
  }
  // What WriteToFile saves of the document.
  std::string Saved(StylerRef ref) {
    const int16_t file = Open("Saved" + std::to_string(++files), "");
    EXPECT_EQ(bridge::WriteToFile(ref, file, mem), 0);
    const std::string bytes = Contents(file);
    FSClose(file);
    return bytes;
  }
  // The style the range shares (its mask says which fields all of it shares).
  static StyleInfo StyleOf(StylerRef ref, int32_t begin, int32_t end) {
    static StyleInfo info, mask;
    const SelectPair pair{begin, end};
    sxGetStyleInfo(ref, &pair, 0, &info, &mask);
    EXPECT_NE(mask.styles[kBold], 0) << begin << ".." << end << " is not all one weight";
    return info;
  }
  // The document drawn as the window's update draws it: the content erased, then the whole document.
  macshim::PngImage Drawn(StylerRef ref) {
    GuestPtr<GrafPort> kept = nullptr;
    GetPort(&kept);
    MacSetPort(reinterpret_cast<GrafPtr>(port.get()));
    const Rect content{0, 0, kHeight, kWidth};
    EraseRect(&content);
    sxDisplay(ref, nullptr, 0, 0, nullptr, 2);
    MacSetPort(kept.get());
    const fs::path file = root / "drawn.png";
    std::string why;
    macshim::PngImage image;
    EXPECT_TRUE(macshim::WritePortPng(reinterpret_cast<GrafPtr>(port.get()), file.c_str(), &why)) << why;
    EXPECT_TRUE(macshim::ReadPng(file.c_str(), &image, &why)) << why;
    return image;
  }
  macshim::PngImage Screen() {
    macshim::PngImage image;
    std::string why;
    EXPECT_TRUE(macshim::ReadPng((program / "screen.png").c_str(), &image, &why)) << why;
    return image;
  }
  // Pixels of the window's content in the screen image that differ from the image drawn here.
  static int Mismatches(const macshim::PngImage& screen, const macshim::PngImage& drawn) {
    if (drawn.width != kWidth || drawn.height != kHeight || screen.width < kContentH + kWidth ||
        screen.height < kContentV + kHeight)
      return -1;
    int mismatches = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) mismatches += screen.At(kContentH + x, kContentV + y) != drawn.At(x, y);
    return mismatches;
  }
  static bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  testsupport::TemporaryFolder temporary;
  fs::path root = temporary.path(), program = root;
  GuestPtr<CGrafPort> port;
  int files = 0;
};

// The input script's events play from the program's start, and those that come due while the console
// still runs its start-up script are the console's (its Command-Q would end the program before the
// sample runs). So the typing comes after ten seconds of clicks on the desktop, which neither the
// console nor the sample takes for anything but keep the sample from ending for want of events.
std::string AfterTheSampleStarted(const std::string& typing) {
  std::string script;
  for (int i = 0; i < 10; ++i) script += "60 down 10 700\n1 up 10 700\n";
  return script + typing;
}

// Command-B, "Hello", Command-S, Command-Q.
const std::string kTypeHelloInBold = AfterTheSampleStarted(
    "1 key b command\n"
    "1 key H\n1 key e\n1 key l\n1 key l\n1 key o\n"
    "1 key s command\n"
    "2 key q command\n");

TEST_F(SampleNotes, TypedBoldTextIsSavedShownAndReopened) {
  ASSERT_FALSE(fs::exists(program / "Notes"));
  const Outcome first = Run(kTypeHelloInBold);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_TRUE(Contains(first.output, "notes saved\r\n0\r\n")) << first.output;
  ASSERT_TRUE(fs::exists(program / "Notes")) << first.output;
  const std::string saved = testsupport::ReadFileBytes(program / "Notes");

  // The engine reads the file back as the window held it: the heading in bold 18 points, the body
  // plain, "Hello" bold at the body's size; laid out and saved again it is the same file.
  StylerRef ref = Reopen(saved);
  ASSERT_EQ(Text(ref), kStartText + "Hello");
  const int32_t hello = int32_t(kStartText.size());
  const StyleInfo heading = StyleOf(ref, 0, 5), body = StyleOf(ref, 6, hello - 1),
                  typed = StyleOf(ref, hello, hello + 5);
  EXPECT_EQ(heading.styles[kBold], 1);
  EXPECT_EQ(int32_t(heading.point_size), 18 << 16);
  EXPECT_EQ(body.styles[kBold], 0);
  EXPECT_NE(int32_t(body.point_size), 18 << 16);
  EXPECT_EQ(typed.styles[kBold], 1);
  EXPECT_EQ(int32_t(typed.point_size), int32_t(body.point_size));

  // The window in the screen image is the document as the engine draws it here.
  const macshim::PngImage shown = Screen();
  const macshim::PngImage drawn = Drawn(ref);
  EXPECT_EQ(Mismatches(shown, drawn), 0);
  EXPECT_EQ(Saved(ref), saved);

  // The next start reads the file and shows the same screen image, and leaves the file as it was.
  const Outcome second = Run();
  ASSERT_EQ(second.exitCode, 0) << second.output;
  EXPECT_TRUE(Contains(second.output, "notes opened\r\n0\r\n")) << second.output;
  const macshim::PngImage again = Screen();
  EXPECT_EQ(Mismatches(again, drawn), 0);
  EXPECT_TRUE(again.pixels == shown.pixels) << "the whole screen image as the first run left it";
  EXPECT_EQ(testsupport::ReadFileBytes(program / "Notes"), saved);
}

// Everything selected and copied, the caret moved to the end and the scrap pasted there: the second
// half of the document has the styles of the first, run for run.
TEST_F(SampleNotes, CopyAndPasteInTheWindowKeepTheStyles) {
  const Outcome run = Run(AfterTheSampleStarted(
      "1 key b command\n"
      "1 key H\n1 key i\n"
      "1 key a command\n"
      "1 key c command\n"
      "1 key right\n"
      "1 key v command\n"
      "1 key s command\n"
      "2 key q command\n"));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "notes copied")) << run.output;
  EXPECT_TRUE(Contains(run.output, "notes pasted styled text")) << run.output;
  StylerRef ref = Reopen(testsupport::ReadFileBytes(program / "Notes"));
  const std::string once = kStartText + "Hi";
  ASSERT_EQ(Text(ref), once + once);
  const int32_t n = int32_t(once.size());
  struct Range {
    int32_t begin, end;
    int16_t bold;
    bool large;
  };
  for (const Range& r : {Range{0, 5, 1, true}, Range{6, n - 3, 0, false}, Range{n - 2, n, 1, false}}) {
    for (int32_t half : {0, n}) {
      const StyleInfo style = StyleOf(ref, half + r.begin, half + r.end);
      EXPECT_EQ(style.styles[kBold], r.bold) << half + r.begin;
      EXPECT_EQ(style.point_size == 18 << 16, r.large) << half + r.begin;
    }
  }
}

}  // namespace
