// Image loading and display: a generated 6,000 x 4,000 picture written as JPEG, PNG and TIFF by the codec
// layer, loaded through the raster imaging library, against libjpeg-turbo's djpeg, netpbm's pngtopnm and
// libtiff's tiff2rgba decoding the same files to /dev/null in the same run; and the JPEG displayed into a
// 1,500 x 1,000 rectangle of a window against `djpeg -scale 1/4`. Target: each ratio at least 1 (ours as
// fast or faster). Best of three runs each. (tiff2rgba cannot write to /dev/null: it writes an
// uncompressed file into the temporary folder.)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "imagecodecs/ImageCodecs.h"
#include "macshim/windows/Windows.h"
#include "rastermaster/RasterMaster.h"
#include "rate.h"
#include "win/device_context.h"
#include "macshim/windows/ShimWindows.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;

// Smooth shading with fine texture, so the codecs have photograph-like work to do.
imagecodecs::Image GeneratedPicture() {
  imagecodecs::Image image;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.resize(size_t(kWidth) * kHeight);
  uint32_t noise = 12345;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      const uint32_t grain = (noise >> 16) & 15;
      const uint32_t r = uint32_t(x * 200 / kWidth) + grain, g = uint32_t(y * 200 / kHeight) + grain;
      const uint32_t b = uint32_t(((x / 37) ^ (y / 29)) & 63) * 3 + grain;
      image.pixels[size_t(y) * kWidth + size_t(x)] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return image;
}

double Best(double a, double b) { return a < 0 ? b : std::min(a, b); }

}  // namespace

int main() {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("tembrel-image-bench-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder);
  const imagecodecs::Image picture = GeneratedPicture();
  struct Case {
    imagecodecs::Format format;
    const char* name;
    std::string baseline;  // the baseline command, the file's path appended
    std::string tail;
  };
  const Case cases[] = {{imagecodecs::Format::Jpeg, "picture.jpg", "djpeg -outfile /dev/null ", ""},
                        {imagecodecs::Format::Png, "picture.png", "pngtopnm ", " > /dev/null"},
                        {imagecodecs::Format::Tiff, "picture.tif", "tiff2rgba -c none ", " '" + folder + "/rgba.tif'"}};
  int status = 0;
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::string why;
    const std::string path = folder + "/" + c.name;
    if (!imagecodecs::Encode(picture, c.format, 85, &bytes, &why) || !imagecodecs::ReplaceFile(path, bytes, &why)) {
      std::fprintf(stderr, "image_bench: %s: %s\n", c.name, why.c_str());
      return 1;
    }
    double baseline = -1, ours = -1;
    for (int run = 0; run < kRuns; ++run) {
      baseline = Best(baseline, bench::TimeCommand(c.baseline + "'" + path + "'" + c.tail));
      const auto start = bench::Clock::now();
      const int32_t image = IMG_decompress_bitmap(path.c_str());
      ours = Best(ours, bench::Seconds(start));
      if (image <= 0) {
        std::fprintf(stderr, "image_bench: %s did not load (%d)\n", c.name, image);
        return 1;
      }
      IMG_delete_bitmap(image);
    }
    const double ratio = baseline > 0 ? baseline / ours : 0;
    std::printf("load %-12s %8.1f ms   %-10s %8.1f ms   ratio %.2f (target >= 1)%s\n", c.name, ours * 1000,
                c.baseline.substr(0, c.baseline.find(' ')).c_str(), baseline * 1000, ratio, ratio >= 1 ? "" : "  MISSED");
    if (baseline < 0) std::printf("  (the baseline did not run: `scripts/setup bench` installs it)\n");
  }

  // Display: each run loads afresh (a second display of the same size is served from the image's cache).
  static unsigned char title[] = "\x05Image";
  const Rect content{0, 0, 1000, 1500};
  WindowPtr window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  HDC dc = GetDC(Shim_GethWnd(window));
  const std::string jpeg = folder + "/picture.jpg";
  double baseline = -1, ours = -1;
  for (int run = 0; run < kRuns; ++run) {
    baseline = Best(baseline, bench::TimeCommand("djpeg -scale 1/4 -outfile /dev/null '" + jpeg + "'"));
    const int32_t image = IMG_decompress_bitmap(jpeg.c_str());
    const auto start = bench::Clock::now();
    const int32_t shown = IMG_display_bitmap(image, dc, 0, 0, 1500, 1000);
    ours = Best(ours, bench::Seconds(start));
    IMG_delete_bitmap(image);
    if (shown != IMG_OK) {
      std::fprintf(stderr, "image_bench: display failed (%d)\n", shown);
      status = 1;
    }
  }
  const double ratio = baseline > 0 ? baseline / ours : 0;
  std::printf("display 1500 x 1000   %8.1f ms   djpeg -scale 1/4 %8.1f ms   ratio %.2f (target >= 1)%s\n",
              ours * 1000, baseline * 1000, ratio, ratio >= 1 ? "" : "  MISSED");
  std::filesystem::remove_all(folder);
  return status;
}
