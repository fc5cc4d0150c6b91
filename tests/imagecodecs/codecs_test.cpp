// The codec layer: every written format reads back (JPEG within a tolerance) and is found from its bytes;
// GIF files (written here with giflib's encoder) read with their transparency; huge headers are refused
// before anything is allocated; cut-short and damaged files of every format fail with a reason; JPEG
// decodes at a DCT scale; scaling averages; files are replaced only when written whole.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"
#include "support/files.h"
#include "support/temporary_folder.h"

namespace {

using imagecodecs::Format;
using imagecodecs::Image;

// A colour gradient with a few hard edges, opaque.
Image Gradient(int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t r = uint32_t(x * 255 / std::max(1, width - 1));
      const uint32_t g = uint32_t(y * 255 / std::max(1, height - 1));
      const uint32_t b = (x / 8 + y / 8) % 2 ? 0xC0 : 0x20;
      image.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
    }
  return image;
}
// Black and white squares, as a 1-bit format keeps them.
Image Checkers(int32_t width, int32_t height) {
  Image image = Gradient(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      image.pixels[size_t(y * width + x)] = (x / 5 + y / 3) % 2 ? 0xFF000000u : 0xFFFFFFFFu;
  return image;
}

double MeanDifference(const Image& a, const Image& b, int32_t width, int32_t height) {
  double total = 0;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = a.pixels[size_t(y * a.width + x)], q = b.pixels[size_t(y * b.width + x)];
      for (int shift : {0, 8, 16}) total += std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF));
    }
  return total / (double(width) * height * 3);
}

std::vector<uint8_t> Encoded(const Image& image, Format format) {
  std::vector<uint8_t> bytes;
  std::string why;
  EXPECT_TRUE(imagecodecs::Encode(image, format, 90, &bytes, &why)) << imagecodecs::FormatName(format) << ": " << why;
  return bytes;
}

// A small GIF of `width` x `height`, colour index (x + y) % 4, index 3 transparent, written by giflib.
std::vector<uint8_t> GifBytes(int width, int height, bool interlaced) {
  struct Sink {
    static int Write(GifFileType* gif, const GifByteType* data, int n) {
      auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
      out->insert(out->end(), data, data + n);
      return n;
    }
  };
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, Sink::Write, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  GraphicsControlBlock control{};
  control.TransparentColor = 3;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  // An interlaced image's rows go out in pass order.
  std::vector<int> order;
  if (interlaced) {
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  } else {
    for (int y = 0; y < height; ++y) order.push_back(y);
  }
  std::vector<GifPixelType> row(static_cast<size_t>(width));
  for (int y : order) {
    for (int x = 0; x < width; ++x) row[size_t(x)] = GifPixelType((x + y) % 4);
    EGifPutLine(gif, row.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

// A PNG of nothing but its signature and a header chunk claiming width x height.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    for (int shift : {24, 16, 8, 0}) bytes.push_back(uint8_t(v >> shift));
  for (uint8_t b : {8, 6, 0, 0, 0}) bytes.push_back(b);
  const uint32_t crc = uint32_t(crc32(0, bytes.data() + 12, 17));
  for (int shift : {24, 16, 8, 0}) bytes.push_back(uint8_t(crc >> shift));
  return bytes;
}

struct CodecsTest : ::testing::Test {
  void TearDown() override { imagecodecs::SetLimits({}); }
};

TEST_F(CodecsTest, EveryWrittenFormatIsFoundFromItsBytesAndReadsBack) {
  struct Case {
    Format format;
    bool blackAndWhite;
    double tolerance;  // mean difference per colour component
  };
  const Case cases[] = {
      {Format::Jpeg, false, 10},  {Format::Png, false, 0},    {Format::Tiff, false, 0},
      {Format::Bmp, false, 0},   {Format::Targa, false, 0},  {Format::Pict, false, 0},
      {Format::Photoshop, false, 0}, {Format::MacPaint, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(imagecodecs::FormatName(c.format));
    const Image original = c.blackAndWhite ? Checkers(61, 37) : Gradient(61, 37);
    const std::vector<uint8_t> bytes = Encoded(original, c.format);
    EXPECT_EQ(imagecodecs::FormatOf(bytes.data(), bytes.size()), c.format);
    Image read;
    std::string why;
    ASSERT_TRUE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, &why)) << why;
    if (c.format == Format::MacPaint) {
      // A MacPaint page is always 576 x 720; the image sits at its top left on white.
      ASSERT_EQ(read.width, 576);
      ASSERT_EQ(read.height, 720);
      EXPECT_EQ(read.pixels[size_t(700 * 576 + 500)], 0xFFFFFFFFu);
    } else {
      ASSERT_EQ(read.width, original.width);
      ASSERT_EQ(read.height, original.height);
    }
    EXPECT_LE(MeanDifference(read, original, original.width, original.height), c.tolerance);
  }
}

TEST_F(CodecsTest, TransparencyKeepsItsAlphaWhereTheFormatHoldsIt) {
  Image original = Gradient(9, 7);
  original.pixels[3] = 0x00112233u;
  original.pixels[10] = 0x80445566u;
  for (Format format : {Format::Png, Format::Targa, Format::Photoshop}) {
    SCOPED_TRACE(imagecodecs::FormatName(format));
    const std::vector<uint8_t> bytes = Encoded(original, format);
    Image read;
    ASSERT_TRUE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, nullptr));
    EXPECT_EQ(read.pixels, original.pixels);
  }
}

TEST_F(CodecsTest, GifReadsItsFirstImageWithTheTransparentIndex) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "progressive");
    const std::vector<uint8_t> bytes = GifBytes(13, 11, interlaced);
    ASSERT_EQ(imagecodecs::FormatOf(bytes.data(), bytes.size()), Format::Gif);
    Image read;
    std::string why;
    ASSERT_TRUE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, &why)) << why;
    ASSERT_EQ(read.width, 13);
    ASSERT_EQ(read.height, 11);
    const uint32_t expected[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FFFFFFu};
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(read.pixels[size_t(y * 13 + x)], expected[(x + y) % 4]) << x << "," << y;
  }
}

TEST_F(CodecsTest, HugeImagesAreRefusedBeforeAnythingIsAllocated) {
  // Each header claims 100,000 x 100,000 pixels (40 GB): reading any further would fail to allocate.
  std::vector<uint8_t> bmp(54, 0), targa(18, 0), psd(26, 0);
  bmp[0] = 'B', bmp[1] = 'M', bmp[14] = 40, bmp[28] = 24;
  for (int i = 0; i < 4; ++i) bmp[size_t(18 + i)] = bmp[size_t(22 + i)] = uint8_t(100000 >> (8 * i));
  targa[2] = 2, targa[12] = targa[14] = 0xFF, targa[13] = targa[15] = 0xFF, targa[16] = 24;  // 65,535 a side
  std::memcpy(psd.data(), "8BPS\0\1", 6);
  psd[13] = 3, psd[23] = 8, psd[25] = 3;
  for (int i = 0; i < 4; ++i) psd[size_t(17 - i)] = psd[size_t(21 - i)] = uint8_t(100000 >> (8 * i));
  std::vector<uint8_t> gif = GifBytes(4, 4, false);
  gif[6] = gif[8] = 0xFF, gif[7] = gif[9] = 0xFF;  // the screen: 65,535 a side
  const std::vector<std::vector<uint8_t>> headers = {PngHeader(100000, 100000), bmp, targa, psd, gif};
  for (const auto& bytes : headers) {
    SCOPED_TRACE(imagecodecs::FormatName(imagecodecs::FormatOf(bytes.data(), bytes.size())));
    Image read;
    std::string why;
    EXPECT_FALSE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, &why));
    EXPECT_NE(why.find("a side"), std::string::npos) << why;
    EXPECT_TRUE(read.pixels.empty());
  }
  // Within the sides but past the memory: 16,000 x 16,000 at 4 bytes is over 256 MB.
  const std::vector<uint8_t> wide = PngHeader(16000, 16000);
  std::string why;
  Image read;
  EXPECT_FALSE(imagecodecs::Decode(wide.data(), wide.size(), &read, &why));
  EXPECT_NE(why.find("MB"), std::string::npos) << why;
  // Limits of our own: a 61 x 37 image fails under 60 a side.
  imagecodecs::SetLimits({60, uint64_t(1) << 20});
  const std::vector<uint8_t> jpeg = Encoded(Gradient(61, 37), Format::Jpeg);
  EXPECT_FALSE(imagecodecs::Decode(jpeg.data(), jpeg.size(), &read, &why));
}

TEST_F(CodecsTest, CutShortAndDamagedFilesFail) {
  // Where one flipped bit breaks each format: its checksum, a size or depth, an offset or its marker.
  struct Case {
    Format format;
    size_t flipAt;  // from the start; the JPEG's is found from its frame marker
    uint8_t mask;
  };
  const Case cases[] = {
      {Format::Png, 40, 0x10},        // inside the image data: the chunk's checksum fails
      {Format::Jpeg, 0, 0x04},        // the frame's sample precision: 8 becomes 12
      {Format::Tiff, 7, 0x40},        // the directory's offset points past the end
      {Format::Gif, 0, 0},            // (the GIF case below)
      {Format::Bmp, 28, 0x01},        // 24 bits a pixel becomes 25
      {Format::Targa, 16, 0x01},      // 24 bits a pixel becomes 25
      {Format::Pict, 527, 0x01},      // the header opcode becomes no opcode
      {Format::Photoshop, 23, 0x01},  // 8 bits a channel becomes 9
      {Format::MacPaint, 3, 0x80},    // the version is no version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(imagecodecs::FormatName(c.format));
    std::vector<uint8_t> bytes;
    if (c.format == Format::Gif)
      bytes = GifBytes(40, 30, false);
    else
      bytes = Encoded(c.format == Format::MacPaint ? Checkers(61, 37) : Gradient(61, 37), c.format);
    for (size_t length : {bytes.size() / 2, bytes.size() * 3 / 4}) {
      Image read;
      std::string why;
      EXPECT_FALSE(imagecodecs::Decode(bytes.data(), length, &read, &why)) << "cut to " << length;
      EXPECT_FALSE(why.empty());
      EXPECT_TRUE(read.pixels.empty());
    }
    std::vector<uint8_t> flipped = bytes;
    size_t at = c.flipAt;
    uint8_t mask = c.mask;
    if (c.format == Format::Jpeg) {
      for (size_t i = 0; i + 4 < flipped.size(); ++i)
        if (flipped[i] == 0xFF && flipped[i + 1] == 0xC0) at = i + 4;
    }
    if (c.format == Format::Gif) at = 13 + 3 * 4 + 8 + 10, mask = 0x08;  // the LZW code size: 2 becomes 10
    flipped[at] ^= mask;
    Image read;
    std::string why;
    EXPECT_FALSE(imagecodecs::Decode(flipped.data(), flipped.size(), &read, &why)) << "flipped at " << at;
  }
}

TEST_F(CodecsTest, ATiffWhoseStripsLiePastTheDataFailsCleanly) {
  // Every strip offset of a written TIFF moved far past the end of the bytes.
  std::vector<uint8_t> bytes = Encoded(Gradient(61, 37), Format::Tiff);
  ASSERT_EQ(bytes[0], 'I');  // little-endian, as our writer stores it
  auto u16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  };
  const size_t directory = u32(4);
  int moved = 0;
  for (uint32_t i = 0; i < u16(directory); ++i) {
    const size_t entry = directory + 2 + 12 * i;
    if (u16(entry) != 273) continue;  // StripOffsets, LONG
    const uint32_t count = u32(entry + 4);
    const size_t values = count == 1 ? entry + 8 : u32(entry + 8);
    for (uint32_t k = 0; k < count; ++k, ++moved) put32(values + 4 * k, 0x50000000 + 4096 * k);
  }
  ASSERT_GT(moved, 0);
  Image read;
  std::string why;
  EXPECT_FALSE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, &why));
  EXPECT_NE(why.find("TIFF"), std::string::npos) << why;
  EXPECT_TRUE(read.pixels.empty());
}

TEST_F(CodecsTest, JpegDecodesAtTheSmallestDctScaleStillCoveringTheFit) {
  const std::vector<uint8_t> bytes = Encoded(Gradient(640, 480), Format::Jpeg);
  struct Case {
    int32_t fitWidth, fitHeight, width, height;
  };
  const Case cases[] = {{0, 0, 640, 480}, {320, 240, 320, 240}, {100, 75, 160, 120}, {80, 60, 80, 60},
                        {10, 200, 320, 240}, {401, 10, 480, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fitWidth) + " x " + std::to_string(c.fitHeight));
    Image read;
    ASSERT_TRUE(imagecodecs::Decode(bytes.data(), bytes.size(), &read, nullptr, c.fitWidth, c.fitHeight));
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
  }
}

TEST_F(CodecsTest, ALoadedJpegIsCheckedWholeAndDecodedOnlyWhenNeeded) {
  testsupport::TemporaryFolder folder;
  const Image original = Gradient(640, 480);
  const std::vector<uint8_t> bytes = Encoded(original, Format::Jpeg);
  folder.Write("good.jpg", std::string(bytes.begin(), bytes.end()));
  std::vector<uint8_t> flipped = bytes;
  flipped[flipped.size() / 2] = 0xFF;  // an end marker inside the entropy-coded data
  flipped[flipped.size() / 2 + 1] = 0xD9;
  folder.Write("marked.jpg", std::string(flipped.begin(), flipped.end()));
  folder.Write("cut.jpg", std::string(bytes.begin(), bytes.end() - 3));
  imagecodecs::LoadedImage loaded;
  std::string why;
  imagecodecs::LoadProblem problem;
  for (const char* name : {"marked.jpg", "cut.jpg"}) {
    EXPECT_FALSE(imagecodecs::LoadFile(folder.File(name), &loaded, &why, &problem)) << name;
    EXPECT_EQ(problem, imagecodecs::LoadProblem::Damaged) << name << ": " << why;
  }
  ASSERT_TRUE(imagecodecs::LoadFile(folder.File("good.jpg"), &loaded, &why)) << why;
  EXPECT_EQ(loaded.image.width, 640);
  EXPECT_EQ(loaded.image.height, 480);
  EXPECT_EQ(loaded.image.depth, 24);
  EXPECT_TRUE(loaded.image.pixels.empty());
  // Drawn at a quarter, straight from the DCT: the full-size pixels are still not needed.
  const Image& quarter = imagecodecs::DrawnAt(&loaded, 160, 120, 0);
  ASSERT_EQ(quarter.pixels.size(), size_t(160 * 120));
  EXPECT_LE(MeanDifference(quarter, imagecodecs::Resample(original, 160, 120), 160, 120), 10);
  EXPECT_TRUE(loaded.image.pixels.empty());
  const Image& most = imagecodecs::DrawnAt(&loaded, 600, 400, 0);
  EXPECT_EQ(most.pixels.size(), size_t(600 * 400));
  EXPECT_EQ(loaded.image.pixels.size(), size_t(640 * 480));
}

TEST_F(CodecsTest, ScalingAveragesWhenShrinkingAndRepeatsWhenGrowing) {
  Image image;
  image.width = 4;
  image.height = 2;
  image.pixels = {0xFF000000, 0xFFFFFFFF, 0xFF0000FF, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000};
  const Image half = imagecodecs::Resample(image, 2, 1);
  EXPECT_EQ(half.pixels, (std::vector<uint32_t>{0xFF808080, 0xFF000080}));
  const Image grown = imagecodecs::Resample(image, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(grown.pixels[size_t(y * 8 + x)], image.pixels[size_t(y / 2 * 4 + x / 2)]);
  Image grey = half;
  imagecodecs::ApplyGamma(&grey, 2.0);
  EXPECT_EQ(grey.pixels[0], 0xFFB5B5B5u);  // 255 * sqrt(128 / 255)
}

TEST_F(CodecsTest, FilesAreReplacedOnlyWhenWrittenWhole) {
  testsupport::TemporaryFolder folder;
  const std::string path = folder.File("picture.png");
  folder.Write("picture.png", "old");
  const std::vector<uint8_t> bytes = Encoded(Gradient(5, 5), Format::Png);
  std::string why;
  ASSERT_TRUE(imagecodecs::ReplaceFile(path, bytes, &why)) << why;
  imagecodecs::LoadedImage loaded;
  ASSERT_TRUE(imagecodecs::LoadFile(path, &loaded, &why)) << why;
  EXPECT_EQ(loaded.format, Format::Png);
  // A folder that is not there: nothing is written, and nothing is left behind.
  EXPECT_FALSE(imagecodecs::ReplaceFile(folder.File("missing/picture.png"), bytes, &why));
  EXPECT_NE(why.find("missing"), std::string::npos);
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);
  imagecodecs::LoadProblem problem;
  EXPECT_FALSE(imagecodecs::LoadFile(folder.File("none.png"), &loaded, &why, &problem));
  EXPECT_EQ(problem, imagecodecs::LoadProblem::Unreadable);
  folder.Write("text.png", "not an image at all");
  EXPECT_FALSE(imagecodecs::LoadFile(folder.File("text.png"), &loaded, &why, &problem));
  EXPECT_EQ(problem, imagecodecs::LoadProblem::UnknownFormat);
}

}  // namespace
