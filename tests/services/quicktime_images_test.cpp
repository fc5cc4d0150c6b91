// The QuickTime image callbacks over graphics importers and exporters: loading from length-prefixed paths,
// the description's fields, display into the window's pair port with the ImageDisplayClip rectangle, the
// exporter chosen by format code and path ending, the quality scale, resizing, and what fails quietly.
// Every image file is written here by the codec layer's writers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"
#include "macshim/quickdraw/Screen.h"
#include "quicktime/GraphicsImport.h"
#include "image_files.h"
#include "services/movies.h"
#include "services/quicktime_images.h"

namespace {

using imagetest::kColours;

// Paths are handed over as length-prefixed strings in static storage.
unsigned char pathArgument[256];
// Loads a small known picture through the callbacks and checks the effects elsewhere: in window
// pixels, recorded renders, recorded exporter runs and files read back by the codec layer. Pascal
// builds each path in one shared static buffer, so its result holds only until the next call, and
// the text must be at most 255 bytes to fit the length byte and the buffer. The fixture empties
// the clip rectangle before it starts QuickTime, and tests that need the picture load it
// themselves.
const unsigned char* Pascal(const std::string& text) {
  pathArgument[0] = uint8_t(text.size());
  std::memcpy(pathArgument + 1, text.data(), text.size());
  return pathArgument;
}

// Takes the highest byte first, so 0x504E4766 becomes "PNGf".
std::string FourCC(uint32_t code) {
  std::string text;
  for (int shift : {24, 16, 8, 0}) text += char(code >> shift);
  return text;
}

struct QuickTimeImagesTest : imagetest::ImageCallbackTest {
  void SetUp() override {
    ImageCallbackTest::SetUp();
    // An empty rectangle means no clipping: the first display test draws its whole picture with
    // this value in place.
    SetClip(Rect{0, 0, 0, 0});
    StartQuickTime();
  }
  // The 8 bytes are the four 16-bit fields of a Rect, copied straight into the shared variable.
  static void SetClip(const Rect& r) { std::memcpy(vm::HostPtr(vm::SharedVariableAddress(vm::kImageDisplayClip)), &r, 8); }
  QuickTimeImageRef Load() { return QuickTimeLoadImage(Pascal(png)); }
  // Needs at least one recorded run, since back() on an empty list is undefined.
  const quicktime::ExporterRunRecord& LastRun() const { return quicktime::RecordedExporterRuns().back(); }
};

TEST_F(QuickTimeImagesTest, LoadsDescribesAndDisplaysIntoTheWindowsPort) {
  const QuickTimeImageRef image = Load();
  ASSERT_NE(image, 0u);
  int32_t height = 0, width = 0, depth = 0;
  QuickTimeImageInfo(image, &height, &width, &depth);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(depth, 24);

  // The rectangle is given as top, left, bottom, right, while Pixel takes the horizontal position
  // first. The 3 x 2 picture fills 200 x 100 pixels, so (219, 109) is the last one inside and
  // belongs to colour 5, and (19, 10) lies just left of it.
  QuickTimeDisplayImage(image, window, 10, 20, 110, 220, 0, 0, 0);
  ASSERT_EQ(quicktime::RecordedRenders().size(), 1u);
  EXPECT_EQ(quicktime::RecordedRenders()[0].port, GetWindowPort(window));
  EXPECT_EQ(Pixel(20, 10), kColours[0]);
  EXPECT_EQ(Pixel(219, 109), kColours[5]);
  EXPECT_EQ(Pixel(19, 10), 0xFFFFFFu);

  // The clip rectangle limits a black image drawn over the first.
  const std::string black = imagetest::WriteImage(folder, "black.tga", imagetest::Solid(1, 1, {0}), imagecodecs::Format::Targa);
  const QuickTimeImageRef second = QuickTimeLoadImage(Pascal(black));
  ASSERT_NE(second, 0u);
  // The clip covers 20 to 69 across and 10 to 59 down, so (69, 59) is its last black pixel. Just
  // beyond it the first picture must still show: (70, 30) is in column 0 of row 0, and (30, 60) is
  // in row 1, which starts with colour 3.
  SetClip(Rect{10, 20, 60, 70});
  QuickTimeDisplayImage(second, window, 10, 20, 110, 220, 0, 0, 0);
  EXPECT_EQ(Pixel(30, 30), 0u);
  EXPECT_EQ(Pixel(69, 59), 0u);
  EXPECT_EQ(Pixel(70, 30), kColours[0]);
  EXPECT_EQ(Pixel(30, 60), kColours[3]);

  // Info on a released image writes nothing.
  QuickTimeFreeImage(image);
  // No picture has a size of -7, so any write by the call would show.
  height = width = depth = -7;
  QuickTimeImageInfo(image, &height, &width, &depth);
  EXPECT_EQ(height, -7);
  EXPECT_EQ(width, -7);
  EXPECT_EQ(depth, -7);
}

TEST_F(QuickTimeImagesTest, TheThirtyThirdWindowDrawsNothingAndEmptyPathsLoadNothing) {
  std::vector<WindowPtr> windows{window};
  static unsigned char title[] = "\x01W";
  // The fixture's own window is the first, so the loop makes 32 more.
  while (windows.size() < 33) {
    const Rect content{40, 40, 140, 140};
    windows.push_back(NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0));
  }
  // The first 32 windows hold slots 1 to 32 in order, so the last window is the one beyond them.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(GetWindowPortSlot(windows[size_t(i)]), i + 1);
  const QuickTimeImageRef image = Load();
  QuickTimeDisplayImage(image, windows[32], 0, 0, 50, 50, 0, 0, 0);
  EXPECT_TRUE(quicktime::RecordedRenders().empty());
  // (5, 5) lies inside the rectangle that was asked for, so white here means that nothing reached
  // the window.
  EXPECT_EQ(macshim::PortPixel(windows[32], 5, 5) & 0xFFFFFF, 0xFFFFFFu);

  // The count already includes the image loaded above. Failed loads must bring it back to this
  // value, or they would leak an importer.
  const int32_t open = quicktime::OpenComponentCount();
  EXPECT_EQ(QuickTimeLoadImage(Pascal("")), 0u);
  EXPECT_EQ(QuickTimeLoadImage(Pascal(folder.File("none.png"))), 0u);
  // A PNG's signature and header chunk take 33 bytes, so 40 bytes still look like a PNG but hold
  // no complete picture data. The load has to fail after the type is recognised.
  folder.Write("cut.png", folder.Read("colours.png").substr(0, 40));
  EXPECT_EQ(QuickTimeLoadImage(Pascal(folder.File("cut.png"))), 0u);
  EXPECT_EQ(quicktime::OpenComponentCount(), open);
}

TEST_F(QuickTimeImagesTest, ResizePlacesTheImageAtTheOriginInWidthAndHeight) {
  const QuickTimeImageRef image = Load();
  // The arguments are width, then height, so 200 becomes the right edge and 100 the bottom one.
  EXPECT_EQ(QuickTimeResizeImage(image, 200, 100), 0);
  const Rect bounds = quicktime::ImporterBounds(image);
  EXPECT_EQ(bounds.top, 0);
  EXPECT_EQ(bounds.left, 0);
  EXPECT_EQ(bounds.bottom, 100);
  EXPECT_EQ(bounds.right, 200);
  // Only the low 16 bits count; the export takes the placed size.
  EXPECT_EQ(QuickTimeResizeImage(image, 0x10000 + 40, 0x20000 + 30), 0);
  ASSERT_EQ(QuickTimeSaveImage(image, Pascal(folder.File("small.bmp")), 1), 0);
  imagecodecs::LoadedImage loaded;
  ASSERT_TRUE(imagecodecs::LoadFile(folder.File("small.bmp"), &loaded, nullptr));
  EXPECT_EQ(loaded.image.width, 40);
  EXPECT_EQ(loaded.image.height, 30);
}

TEST_F(QuickTimeImagesTest, TheQualityScaleReachesTheExporterLessOne) {
  const QuickTimeImageRef image = Load();
  const std::string path = folder.File("out.png");
  QuickTimeSaveImage(image, Pascal(path), 42);
  EXPECT_EQ(LastRun().quality, 511);  // never set
  struct Case {
    int32_t quality;
    int32_t stored;
  };
  // Values above 100 are held at 1025 and negative ones at 1, so in these cases the exporter gets
  // 0 to 1024. For example, 50 is stored as 514 and arrives as 513. With -2000000000 even a
  // doubling would overflow 32 bits, so the limit must hold for extreme input too.
  const Case cases[] = {{50, 514}, {100, 1025}, {250, 1025}, {0, 2}, {-1, 1}, {-2000000000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(QuickTimeSetSaveQuality(c.quality), 0);
    EXPECT_EQ(services::ImageSaveQuality, c.stored);
    QuickTimeSaveImage(image, Pascal(path), 42);
    EXPECT_EQ(LastRun().quality, c.stored - 1);
  }
}

TEST_F(QuickTimeImagesTest, TheExporterComesFromTheCodeOrThePathsEnding) {
  const QuickTimeImageRef image = Load();
  struct Case {
    int32_t code;
    const char* name;
    const char* subtype;
    imagecodecs::Format written;
  };
  // Code -1 chooses by the path's ending, whatever its case, and an ending that is unknown or
  // absent gives PICT. Any other code decides alone: 0 writes TIFF into l.png, and 7, which has no
  // exporter of its own, gives PICT despite the .png.
  const Case cases[] = {
      {-1, "OUT.JPEG", "JPEG", imagecodecs::Format::Jpeg},   {-1, "a.Jpg", "JPEG", imagecodecs::Format::Jpeg},
      {-1, "b.tif", "TIFF", imagecodecs::Format::Tiff},      {-1, "c.TIFF", "TIFF", imagecodecs::Format::Tiff},
      {-1, "d.bmp", "BMPf", imagecodecs::Format::Bmp},       {-1, "e.png", "PNGf", imagecodecs::Format::Png},
      {-1, "f.psb", "8BPS", imagecodecs::Format::Photoshop}, {-1, "g.targa", "TPIC", imagecodecs::Format::Targa},
      {-1, "h.tga", "TPIC", imagecodecs::Format::Targa},     {-1, "i.psd", "8BPS", imagecodecs::Format::Photoshop},
      {-1, "j.gif", "PICT", imagecodecs::Format::Pict},      {-1, "k", "PICT", imagecodecs::Format::Pict},
      {0, "l.png", "TIFF", imagecodecs::Format::Tiff},       {3, "m", "TPIC", imagecodecs::Format::Targa},
      {12, "n", "JPEG", imagecodecs::Format::Jpeg},          {20, "o", "PNTG", imagecodecs::Format::MacPaint},
      {40, "p", "8BPS", imagecodecs::Format::Photoshop},     {42, "q.jpg", "PNGf", imagecodecs::Format::Png},
      {7, "r.png", "PICT", imagecodecs::Format::Pict},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.name);
    const std::string path = folder.File(c.name);
    EXPECT_EQ(QuickTimeSaveImage(image, Pascal(path), c.code), 0);  // a new file is made
    EXPECT_EQ(FourCC(LastRun().subtype), c.subtype);
    imagecodecs::LoadedImage loaded;
    std::string why;
    ASSERT_TRUE(imagecodecs::LoadFile(path, &loaded, &why)) << why;
    EXPECT_EQ(loaded.format, c.written);
    // MacPaint pages have a fixed size of 576 x 720, so the picture's own 3 x 2 cannot come back
    // from them.
    if (c.written != imagecodecs::Format::MacPaint) {
      EXPECT_EQ(loaded.image.width, 3);
      EXPECT_EQ(loaded.image.height, 2);
    }
  }
  // FlashPix has no writer: nothing is written and the answer is still 0.
  EXPECT_EQ(QuickTimeSaveImage(image, Pascal(folder.File("s.fpx")), -1), 0);
  EXPECT_EQ(FourCC(LastRun().subtype), "FPix");
  // The failure shows in the recorded run but not in the callback's answer.
  EXPECT_EQ(LastRun().result, unimpErr);
  EXPECT_TRUE(folder.Read("s.fpx").empty());
  // An empty path or a folder that is not there saves nothing.
  const size_t runs = quicktime::RecordedExporterRuns().size();
  EXPECT_EQ(QuickTimeSaveImage(image, Pascal(""), 42), 0);
  EXPECT_EQ(QuickTimeSaveImage(image, Pascal(folder.File("none/x.png")), 42), 0);
  // These paths fail before any exporter runs, unlike the FlashPix save, which left a record.
  EXPECT_EQ(quicktime::RecordedExporterRuns().size(), runs);
  // The one component still open is the importer behind image.
  EXPECT_EQ(quicktime::OpenComponentCount(), 1);  // the exporters are released
}

TEST_F(QuickTimeImagesTest, EndsWithPascalTextComparesLettersInUpperCase) {
  struct Case {
    const char* text;
    const char* suffix;
    int32_t result;
  };
  // A text equal to its suffix matches, one shorter than the suffix does not, and an empty suffix
  // matches nothing. The last pair guards the folding of case: 0x7F and '_' (0x5F) differ only in
  // the bit that separates small letters from capitals, so clearing that bit in every character
  // would make them equal.
  const Case cases[] = {{"photo.JPEG", ".jpeg", 1}, {"photo.jpeg", ".JPEG", 1}, {"a.jpg", ".jpeg", 0},
                        {".jpg", ".jpg", 1},       {"jpg", ".jpg", 0},         {"anything", "", 0},
                        {"x.jp_", ".jp_", 1},      {"x.jp\x7f", ".jp_", 0}};
  for (const Case& c : cases) {
    unsigned char text[64], suffix[64];
    // Lengths are taken from the first byte and no NUL is copied, so the comparison must not look
    // for one.
    text[0] = uint8_t(std::strlen(c.text));
    std::memcpy(text + 1, c.text, text[0]);
    suffix[0] = uint8_t(std::strlen(c.suffix));
    std::memcpy(suffix + 1, c.suffix, suffix[0]);
    EXPECT_EQ(EndsWithPascalText(text, suffix), c.result) << c.text << " " << c.suffix;
  }
}

}  // namespace
