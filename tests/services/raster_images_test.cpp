// The raster image callbacks over the imaging library: a 3 x 2 image of known colours measured (width into
// the third argument), displayed scaled into the window's pixels, printed onto the open page while the
// object code prints (read back from the PDF), saved in every format and read back, resized, and the
// library's handle table and errors. Every image file is written here by the codec layer's writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"
#include "macshim/printing/Printing.h"
#include "rastermaster/RasterMaster.h"
#include "image_files.h"
#include "services/raster_images.h"
#include "support/programs.h"

namespace {

using imagetest::kColours;
using testsupport::RunProgram;

// Passes handles from RasterLoadImage to the display, print, save and resize calls, and checks the
// results in window pixels, in a PDF turned back into pictures, in files read by the codec layer
// and in the library's error codes. A failed load returns its error in place of the handle, so
// tests compare the handle as a signed number. The printing flag is shared state that sends
// RasterDisplayImage to the page instead of the window. Setup clears it and makes the test's
// window the current port, where the drawing is then expected.
struct RasterImagesTest : imagetest::ImageCallbackTest {
  void SetUp() override {
    ImageCallbackTest::SetUp();
    vm::SetShared8(vm::kPrintingFlag, 0);
    MacSetPort(window);
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with the flag still at 1, and the printing test ends that
    // way on purpose, so it is cleared here as well.
    vm::SetShared8(vm::kPrintingFlag, 0);
    macshim::ResetPrinting();
    ImageCallbackTest::TearDown();
  }
  std::string Write(const std::string& name, const imagecodecs::Image& image, imagecodecs::Format format) {
    return imagetest::WriteImage(folder, name, image, format);
  }
};

TEST_F(RasterImagesTest, InfoWritesTheWidthIntoTheThirdArgumentAndDisplayScalesIntoTheRectangle) {
  const RasterImageHandle image = RasterLoadImage(png.c_str());
  ASSERT_GT(int32_t(image), 0);
  int32_t second = 0, third = 0, fourth = 0;
  RasterImageInfo(image, &second, &third, &fourth);
  EXPECT_EQ(second, 2);  // height
  EXPECT_EQ(third, 3);   // width
  EXPECT_EQ(fourth, 24);

  // (top 10, left 20, bottom 110, right 220): x 20, y 10, 200 wide and 100 high.
  RasterDisplayImage(image, 0, 10, 20, 110, 220, 0, 0, 0);
  // Steps of 7 and 9 sample every cell of the scaled picture without reading all 20,000 pixels.
  for (int v = 10; v < 110; v += 7)
    for (int h = 20; h < 220; h += 9) {
      // Integer division finds the source pixel: at h = 86, 66 * 3 / 200 is 0, and at h = 87, 67 *
      // 3 / 200 is 1, so column 1 starts at 87. Row 1 starts at v = 60.
      const int column = (h - 20) * 3 / 200, row = (v - 10) * 2 / 100;
      ASSERT_EQ(Pixel(h, v), kColours[row * 3 + column]) << h << "," << v;
    }
  // Each point lies one pixel outside one edge: left, right, top and bottom in that order.
  for (auto [h, v] : {std::pair{19, 50}, {220, 50}, {100, 9}, {100, 110}}) EXPECT_EQ(Pixel(h, v), 0xFFFFFFu) << h << "," << v;

  // Gamma 0 and 100 leave the colours; 400 lifts a dark one (black stays black, so draw grey).
  const std::string grey = Write("grey.bmp", imagetest::Solid(1, 1, {0x404040}), imagecodecs::Format::Bmp);
  const RasterImageHandle greyImage = RasterLoadImage(grey.c_str());
  // Gamma is in hundredths, so 400 is an exponent of 1/4: 255 * (64 / 255)^(1/4) is about 180, or
  // 0xB4. A gamma of 0 acts as 100.
  for (auto [gamma, expected] : {std::pair{0u, 0x404040u}, {100u, 0x404040u}, {400u, 0xB4B4B4u}}) {
    RasterDisplayImage(greyImage, 0, 150, 0, 160, 10, gamma, 0, 0);
    EXPECT_EQ(Pixel(5, 155), expected) << gamma;
  }
}

TEST_F(RasterImagesTest, WhileTheObjectCodePrintsTheImageLandsOnThePage) {
  const RasterImageHandle image = RasterLoadImage(png.c_str());
  GuestPtr<OpaquePMPrintSession> session;
  GuestPtr<OpaquePMPageFormat> format;
  GuestPtr<OpaquePMPrintSettings> settings;
  ASSERT_EQ(PMCreateSession(&session), noErr);
  ASSERT_EQ(PMCreatePageFormat(&format), noErr);
  ASSERT_EQ(PMCreatePrintSettings(&settings), noErr);
  const std::string pdf = folder.File("printed.pdf");
  // The output path is set before the document begins, so that the pages go to this file.
  macshim::SetPrintOutput({pdf, "", ""});
  ASSERT_EQ(PMSessionBeginDocument(session, settings, format), noErr);
  vm::SetShared8(vm::kPrintingFlag, 1);
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(PMSessionBeginPage(session, format, nullptr), noErr);
    // The second page moves the picture 100 down, so a page that repeated the first one would fail
    // the checks below.
    RasterDisplayImage(image, 0, 10 + SInt16(page * 100), 20, 110 + SInt16(page * 100), 220, 0, 0, 0);
    ASSERT_EQ(PMSessionEndPage(session), noErr);
  }
  vm::SetShared8(vm::kPrintingFlag, 0);
  ASSERT_EQ(PMSessionEndDocument(session), noErr);
  EXPECT_EQ(Pixel(100, 50), 0xFFFFFFu);  // the window is untouched

  const std::string prefix = folder.File("page");
  // At 72 dots per inch one pixel is one PDF point, so page positions serve as pixel positions.
  // The test needs pdftoppm on the machine.
  ASSERT_TRUE(RunProgram({"pdftoppm", "-r", "72", "-png", pdf, prefix}));
  for (int page = 1; page <= 2; ++page) {
    macshim::PngImage rendered;
    ASSERT_TRUE(macshim::ReadPng((prefix + "-" + std::to_string(page) + ".png").c_str(), &rendered)) << page;
    // The page's printable area starts a quarter inch (18 points) in; each page shifts its image 100 down.
    const int top = 18 + 10 + (page - 1) * 100, left = 18 + 20;
    // Colours may differ by up to 8 in each channel, since the trip through the PDF and its
    // rendering need not be exact. The top byte is not compared.
    auto near = [](uint32_t a, uint32_t b) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
      return true;
    };
    // The point 30 across and 25 down lies in column 0 of row 0. The next one is in column 170 * 3
    // / 200 = 2 and row 75 * 2 / 100 = 1, which is colour 5.
    EXPECT_TRUE(near(rendered.At(left + 30, top + 25), kColours[0])) << std::hex << rendered.At(left + 30, top + 25);
    EXPECT_TRUE(near(rendered.At(left + 170, top + 75), kColours[5])) << std::hex << rendered.At(left + 170, top + 75);
    EXPECT_TRUE(near(rendered.At(left - 5, top + 25), 0xFFFFFF));
  }
  // Printing with no page open prints nothing and says so.
  vm::SetShared8(vm::kPrintingFlag, 1);
  // The flag alone is not enough: the document has ended, so there is no page to print on.
  EXPECT_EQ(IMG_print_bitmap(int32_t(image), nullptr, 0, 0, 10, 10), IMG_NOT_PRINTING);
}

TEST_F(RasterImagesTest, SavesReadBackInEveryFormatAndRefuseWhatTheyCannotWrite) {
  const RasterImageHandle image = RasterLoadImage(png.c_str());
  ASSERT_GT(int32_t(image), 0);
  struct Case {
    int32_t code;
    imagecodecs::Format format;
  };
  const Case cases[] = {{0, imagecodecs::Format::Tiff},     {1, imagecodecs::Format::Bmp},
                        {3, imagecodecs::Format::Targa},    {12, imagecodecs::Format::Jpeg},
                        {20, imagecodecs::Format::MacPaint}, {40, imagecodecs::Format::Photoshop},
                        {42, imagecodecs::Format::Png}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The name has no ending, so the code alone must choose the format.
    const std::string path = folder.File("saved" + std::to_string(c.code));
    ASSERT_EQ(RasterSaveImage(image, path.c_str(), c.code), IMG_OK);
    imagecodecs::LoadedImage loaded;
    std::string why;
    ASSERT_TRUE(imagecodecs::LoadFile(path, &loaded, &why)) << why;
    EXPECT_EQ(loaded.format, c.format);
    // MacPaint holds only black and white and JPEG loses detail, so exact colours are expected of
    // the other formats alone. The mask drops the alpha byte.
    if (c.format != imagecodecs::Format::MacPaint && c.format != imagecodecs::Format::Jpeg) {
      for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded.image.pixels[size_t(i)] & 0xFFFFFF, kColours[i]);
    }
  }
  const std::string kept = folder.File("kept.png");
  folder.Write("kept.png", "keep me");
  EXPECT_EQ(RasterSaveImage(image, kept.c_str(), 53), IMG_UNSUPPORTED);  // FlashPix
  EXPECT_EQ(RasterSaveImage(image, kept.c_str(), 7), IMG_BAD_FORMAT);
  // Both refusals must come before the file is opened for writing, or the old contents would be
  // lost.
  EXPECT_EQ(folder.Read("kept.png"), "keep me");
  EXPECT_EQ(RasterSaveImage(image, folder.File("no/such/folder.png").c_str(), 42), IMG_WRITE_ERROR);

  // Quality: JPEG files grow with it; out of range is refused.
  EXPECT_EQ(RasterSetSaveQuality(0), IMG_BAD_ARGUMENT);
  EXPECT_EQ(RasterSetSaveQuality(101), IMG_BAD_ARGUMENT);
  const std::string photo = Write("photo.png", [] {
    imagecodecs::Image p;
    p.width = 64, p.height = 64;
    // The product wraps at 32 bits, and its upper 24 bits become the colour. Such noise gives JPEG
    // much detail to discard, so the quality has a clear effect on the file's size.
    for (uint32_t i = 0; i < 64 * 64; ++i) p.pixels.push_back(0xFF000000u | (i * 2654435761u >> 8));
    return p;
  }(), imagecodecs::Format::Png);
  const RasterImageHandle noisy = RasterLoadImage(photo.c_str());
  std::vector<size_t> sizes;
  for (int32_t quality : {10, 95}) {
    EXPECT_EQ(RasterSetSaveQuality(quality), IMG_OK);
    ASSERT_EQ(RasterSaveImage(noisy, folder.File("q.jpg").c_str(), 12), IMG_OK);
    // Both rounds write the same path, so the size is read before the next save replaces the file.
    sizes.push_back(folder.Read("q.jpg").size());
  }
  EXPECT_LT(sizes[0], sizes[1]);
}

TEST_F(RasterImagesTest, HandlesAreNumbersAndBadOnesAreErrors) {
  const RasterImageHandle image = RasterLoadImage(png.c_str());
  // Numbers start at 1 for this test, and the later load relies on that when it expects 2.
  ASSERT_EQ(int32_t(image), 1);
  EXPECT_EQ(RasterResizeImage(image, 30, 20), IMG_OK);
  int32_t height = 0, width = 0, depth = 0;
  RasterImageInfo(image, &height, &width, &depth);
  EXPECT_EQ(width, 30);
  EXPECT_EQ(height, 20);
  // A side of 0 and a side of 100000 are both refused as bad arguments.
  EXPECT_EQ(RasterResizeImage(image, 0, 20), IMG_BAD_ARGUMENT);
  EXPECT_EQ(RasterResizeImage(image, 30, 100000), IMG_BAD_ARGUMENT);
  RasterFreeImage(image);
  EXPECT_EQ(rastermaster::ImageCount(), 0);
  EXPECT_EQ(IMG_bitmap_info(int32_t(image), &width, &height, &depth), IMG_INVALID_HANDLE);
  EXPECT_EQ(RasterSaveImage(image, folder.File("x.png").c_str(), 42), IMG_INVALID_HANDLE);
  EXPECT_EQ(IMG_delete_bitmap(int32_t(image)), IMG_INVALID_HANDLE);
  // This number was never handed out, so it must be refused by the lookup and not used to reach an
  // image.
  EXPECT_EQ(IMG_display_bitmap(0x40001000, nullptr, 0, 0, 10, 10), IMG_INVALID_HANDLE);
  // A new image never takes a freed number.
  EXPECT_EQ(int32_t(RasterLoadImage(png.c_str())), 2);

  // Loads that fail answer the error, traced.
  const std::string bytes = folder.Read("colours.png");
  folder.Write("cut.png", bytes.substr(0, bytes.size() / 2));
  folder.Write("text.png", "plain text");
  // Half a PNG is recognised and then found damaged, while plain text is not recognised at all
  // despite its name. A missing file and an empty path have errors of their own.
  EXPECT_EQ(int32_t(RasterLoadImage(folder.File("cut.png").c_str())), IMG_DAMAGED);
  EXPECT_EQ(int32_t(RasterLoadImage(folder.File("text.png").c_str())), IMG_BAD_FORMAT);
  EXPECT_EQ(int32_t(RasterLoadImage(folder.File("none.png").c_str())), IMG_FILE_ERROR);
  EXPECT_EQ(int32_t(RasterLoadImage("")), IMG_BAD_ARGUMENT);
  // Only the reloaded image is alive: the four failed loads added nothing to the table.
  EXPECT_EQ(rastermaster::ImageCount(), 1);
}

}  // namespace
