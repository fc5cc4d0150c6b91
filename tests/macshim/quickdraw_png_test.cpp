// The screen image: a port or the screen written as PNG through libpng and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder named after the process ID, so test processes running at the
// same time keep their files apart; TearDown deletes it with whatever the test left there.
struct PngTest : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    macshim::ResetQuickDraw();
    folder = fs::temp_directory_path() / ("tembrel-png-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    fs::remove_all(folder);
    macshim::ResetQuickDraw();
  }
  std::string PathOf(const char* name) const { return (folder / name).string(); }
};

// Rect stores top, left, bottom, right, so the arguments are reordered: R(2, 1, 9, 6) becomes {1,
// 2, 6, 9}.
Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }

}  // namespace

TEST_F(PngTest, APortsPictureReadsBackPixelForPixel) {
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds = R(0, 0, 17, 11);  // odd sizes: no row padding hides a mistake
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  const RGBColor red{0xFFFF, 0, 0}, teal{0, 0x8080, 0x8080};
  RGBForeColor(&red);
  Rect box = R(2, 1, 9, 6);
  PaintRect(&box);
  RGBForeColor(&teal);
  Rect oval = R(6, 3, 17, 11);
  PaintOval(&oval);
  // The line is drawn last, so it lies over the box and the oval where it crosses them.
  ForeColor(blackColor);
  MoveTo(0, 10);
  MacLineTo(16, 0);

  const std::string path = PathOf("picture.png");
  std::string error;
  ASSERT_TRUE(macshim::WritePortPng(reinterpret_cast<GrafPtr>(world.get()), path.c_str(), &error)) << error;
  // A finished write leaves nothing behind at the path with .part added.
  EXPECT_FALSE(fs::exists(path + ".part"));
  macshim::PngImage image;
  ASSERT_TRUE(macshim::ReadPng(path.c_str(), &image, &error)) << error;
  ASSERT_EQ(image.width, 17);
  ASSERT_EQ(image.height, 11);
  // Mismatches are counted and checked once, so a broken image gives one failure here instead of
  // up to 187.
  int differing = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 17; ++x)
      differing += image.At(x, y) != macshim::PortPixel(reinterpret_cast<GrafPtr>(world.get()), SInt16(x), SInt16(y));
  EXPECT_EQ(differing, 0);
  // (2, 1) is the box's top left pixel, clear of the oval, which starts at h = 6. (12, 9) lies in
  // the oval, where the 16-bit 0x8080 comes back as 0x80. The line starts at (0, 10), and no shape
  // reaches (0, 0).
  EXPECT_EQ(image.At(2, 1), 0x00FF0000u);
  EXPECT_EQ(image.At(12, 9), 0x00008080u);
  EXPECT_EQ(image.At(0, 10), 0x00000000u);
  EXPECT_EQ(image.At(0, 0), 0x00FFFFFFu);
  DisposeGWorld(world);
}

TEST_F(PngTest, TheScreenIsOneImage) {
  macshim::SetScreenSize(40, 30);
  CGrafPtr port = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
  OpenCPort(port);
  Rect r = R(10, 5, 20, 25);
  PaintRect(&r);
  const std::string path = PathOf("screen.png");
  // A null port asks for the whole screen, hence the 40 by 30 image below.
  ASSERT_TRUE(macshim::WritePortPng(nullptr, path.c_str()));
  macshim::PngImage image;
  ASSERT_TRUE(macshim::ReadPng(path.c_str(), &image));
  EXPECT_EQ(image.width, 40);
  EXPECT_EQ(image.height, 30);
  // The rectangle's left edge, 10, belongs to it; pixel 9 is still background.
  EXPECT_EQ(image.At(10, 5), 0u);
  EXPECT_EQ(image.At(9, 5), 0x00FFFFFFu);
  // The port has to be closed while its memory is still there, so DisposePtr comes second.
  CloseCPort(port);
  DisposePtr(reinterpret_cast<Ptr>(port));
  macshim::SetScreenSize(0, 0);  // back to the default
  EXPECT_EQ(macshim::ScreenRect().right, macshim::kDefaultScreenWidth);
}

TEST_F(PngTest, DamagedFilesAndUnwritablePlacesFailCleanly) {
  const std::string path = PathOf("cut.png");
  ASSERT_TRUE(macshim::WritePortPng(nullptr, path.c_str()));
  const auto size = fs::file_size(path);
  macshim::PngImage image;
  std::string error;
  for (auto keep : {uintmax_t(0), uintmax_t(7), uintmax_t(40), size / 2, size - 1}) {
    fs::resize_file(path, keep);
    EXPECT_FALSE(macshim::ReadPng(path.c_str(), &image, &error)) << keep;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(macshim::ReadPng(PathOf("missing.png").c_str(), &image));
  // The parent folder doesn't exist, so the write has to return false and leave nothing at that
  // path.
  const std::string nowhere = PathOf("no-such-folder/screen.png");
  EXPECT_FALSE(macshim::WritePortPng(nullptr, nowhere.c_str(), &error));
  EXPECT_FALSE(fs::exists(nowhere));
}
