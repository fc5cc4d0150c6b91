// The raster imaging library stand-in over the codec layer: a table of images by handle number, each
// with its file's bytes and pixels, its gamma and its look-up tables.
#include "rastermaster/RasterMaster.h"

#include <map>
#include <string>

#include "imagecodecs/ImageCodecs.h"
#include "macshim/printing/Printing.h"
#include "macshim/windows/ShimWindows.h"
#include "win/device_context.h"
#include "win/trace.h"

namespace rastermaster {
namespace {

// Keeps loaded images in a table under handle numbers so that callers can measure, draw, print,
// resize and save them. Loading adds a record, and the calls that take a handle look it up first
// and answer IMG_INVALID_HANDLE when it is gone. Display and print only choose a port, then share
// Draw, which applies the gamma stored on the record. The table, the next number and the JPEG
// quality are one set of globals shared by all callers.
struct RasterImage {
  imagecodecs::LoadedImage loaded;
  int32_t gamma = 0;
  uint32_t lut1 = 0;
  uint32_t lut2 = 0;
};

std::map<int32_t, RasterImage> images;
int32_t nextHandle = 1;
int32_t quality = 75;
bool lutTraced = false;

// The pointer leads into the map's own node, so later loads do not move it; it ends when the image
// is deleted or the table is reset.
RasterImage* Find(int32_t handle) {
  auto found = images.find(handle);
  return found == images.end() ? nullptr : &found->second;
}

int32_t LoadError(imagecodecs::LoadProblem problem) {
  switch (problem) {
    case imagecodecs::LoadProblem::Unreadable: return IMG_FILE_ERROR;
    case imagecodecs::LoadProblem::UnknownFormat: return IMG_BAD_FORMAT;
    case imagecodecs::LoadProblem::TooLarge: return IMG_TOO_LARGE;
    default: return IMG_DAMAGED;
  }
}

// The signs are tested before the casts, since -1 as uint32_t would be 4294967295. 32767 caps the
// sides even under a higher codec limit, because a Rect keeps its edges as SInt16.
bool SizeInRange(int32_t width, int32_t height) {
  const imagecodecs::Limits& limits = imagecodecs::CurrentLimits();
  return width > 0 && height > 0 && uint32_t(width) <= limits.maxSide && uint32_t(height) <= limits.maxSide &&
         width <= 32767 && height <= 32767;
}

// Unknown tells the caller to refuse the number. FlashPix is not listed here, as saving answers it
// before asking.
imagecodecs::Format SaveFormat(int32_t number) {
  using imagecodecs::Format;
  switch (number) {
    case 0: return Format::Tiff;
    case 1: return Format::Bmp;
    case 3: return Format::Targa;
    case 12: return Format::Jpeg;
    case 20: return Format::MacPaint;
    case 40: return Format::Photoshop;
    case 42: return Format::Png;
    default: return Format::Unknown;
  }
}
constexpr int32_t kFlashPix = 53;

int32_t Draw(int32_t handle, GrafPtr port, int32_t x, int32_t y, int32_t width, int32_t height) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  if (!SizeInRange(width, height) || x < -32767 || y < -32767 || x + width > 32767 || y + height > 32767)
    return IMG_BAD_ARGUMENT;
  const imagecodecs::Image& drawn = imagecodecs::DrawnAt(&image->loaded, width, height, image->gamma);
  // An empty picture means that the scaled copy could not be made, so the port is left untouched.
  if (drawn.pixels.empty()) return IMG_TOO_LARGE;
  // A Rect lists top, left, bottom, right, so y comes before x: x 10, y 20, width 100, height 50
  // gives 20, 10, 70, 110.
  const Rect dst{SInt16(y), SInt16(x), SInt16(y + height), SInt16(x + width)};
  imagecodecs::DrawIntoPort(port, drawn, dst, nullptr);
  return IMG_OK;
}

}  // namespace

// Numbering starts again at 1, so a handle kept from before the reset can name a newly loaded
// image.
void ResetRasterMaster() {
  images.clear();
  nextHandle = 1;
  quality = 75;
  lutTraced = false;
}

int32_t ImageCount() { return int32_t(images.size()); }

}  // namespace rastermaster

using namespace rastermaster;

int32_t IMG_decompress_bitmap(const char* path) {
  if (!path || !*path) return IMG_BAD_ARGUMENT;
  RasterImage image;
  std::string why;
  // Starts without a value and is read only after a failed load, which has to set it.
  imagecodecs::LoadProblem problem;
  if (!imagecodecs::LoadFile(path, &image.loaded, &why, &problem)) {
    Trace(TraceChannel::images, "IMG_decompress_bitmap: %s: %s", path, why.c_str());
    return LoadError(problem);
  }
  // The number is taken only after a successful load: a load, a failure and another load give
  // handles 1 and 2.
  const int32_t handle = nextHandle++;
  images.emplace(handle, std::move(image));
  return handle;
}

int32_t IMG_bitmap_info(int32_t handle, int32_t* width, int32_t* height, int32_t* bitsPerPixel) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  const imagecodecs::Image& pixels = image->loaded.image;
  if (width) *width = pixels.width;
  if (height) *height = pixels.height;
  if (bitsPerPixel) *bitsPerPixel = pixels.depth;
  return IMG_OK;
}

int32_t IMG_set_gamma(int32_t handle, int32_t gamma) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  if (gamma < 0) return IMG_BAD_ARGUMENT;
  // Only stored: the pixels stay as they are and Draw passes the value on, so a new gamma replaces
  // the last instead of adding to it, and saving does not apply it.
  image->gamma = gamma;
  return IMG_OK;
}

int32_t IMG_set_lut(int32_t handle, uint32_t lut1, uint32_t lut2) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  image->lut1 = lut1;
  image->lut2 = lut2;
  // Clearing both tables to 0 is not traced, and the flag covers all images, not each one.
  if ((lut1 || lut2) && !lutTraced) {
    lutTraced = true;
    Trace(TraceChannel::images, "IMG_set_lut: look-up tables are kept with the image and not applied");
  }
  return IMG_OK;
}

int32_t IMG_display_bitmap(int32_t handle, HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!Find(handle)) return IMG_INVALID_HANDLE;
  // A window's DC draws into its port; the screen's into the current port (an offscreen world's).
  GrafPtr port = GetQDGlobalsThePort();
  if (HWND hwnd = WindowFromDC(dc)) {
    WindowPtr window = Shim_GetwPtr(hwnd);
    if (!window) return IMG_BAD_ARGUMENT;
    port = reinterpret_cast<GrafPtr>(GetWindowPort(window));
  } else if (dc != GetDC(nullptr)) {
    return IMG_BAD_ARGUMENT;
  }
  return Draw(handle, port, x, y, width, height);
}

int32_t IMG_print_bitmap(int32_t handle, HDC, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Checked before the page, so an unknown handle is reported as such even when nothing is being
  // printed.
  if (!Find(handle)) return IMG_INVALID_HANDLE;
  GrafPtr page = macshim::OpenPagePort();
  if (!page) {
    Trace(TraceChannel::images, "IMG_print_bitmap: no page is open; nothing printed");
    return IMG_NOT_PRINTING;
  }
  return Draw(handle, page, x, y, width, height);
}

int32_t IMG_delete_bitmap(int32_t handle) { return images.erase(handle) ? IMG_OK : IMG_INVALID_HANDLE; }

int32_t IMG_save_bitmap(int32_t handle, const char* path, int32_t format) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  if (!path || !*path) return IMG_BAD_ARGUMENT;
  if (format == kFlashPix) {
    Trace(TraceChannel::images, "IMG_save_bitmap: no FlashPix writer; %s not written", path);
    return IMG_UNSUPPORTED;
  }
  const imagecodecs::Format chosen = SaveFormat(format);
  if (chosen == imagecodecs::Format::Unknown) return IMG_BAD_FORMAT;
  std::vector<uint8_t> bytes;
  std::string why;
  // The steps stop at the first failure and share one reason text. The file is replaced last, so a
  // failure to get the pixels or encode them never touches an existing file.
  if (!imagecodecs::EnsurePixels(&image->loaded, &why) ||
      !imagecodecs::Encode(image->loaded.image, chosen, quality, &bytes, &why) ||
      !imagecodecs::ReplaceFile(path, bytes, &why)) {
    Trace(TraceChannel::images, "IMG_save_bitmap: %s: %s", path, why.c_str());
    return IMG_WRITE_ERROR;
  }
  return IMG_OK;
}

int32_t IMG_resize_bitmap(int32_t handle, int32_t width, int32_t height) {
  RasterImage* image = Find(handle);
  if (!image) return IMG_INVALID_HANDLE;
  if (!SizeInRange(width, height) || !imagecodecs::FitsLimits(width, height, 4, nullptr)) return IMG_BAD_ARGUMENT;
  imagecodecs::LoadedImage& loaded = image->loaded;
  std::string why;
  // The pixels must be in memory before they can be resampled. Each resize starts from the result
  // of the one before, so going from 100 wide to 10 and back to 100 does not bring the detail
  // back.
  if (!imagecodecs::EnsurePixels(&loaded, &why)) return IMG_TOO_LARGE;
  loaded.image = imagecodecs::Resample(loaded.image, width, height);
  // The file's bytes no longer match the pixels: later drawing scales the pixels, never the file.
  loaded.file.clear();
  loaded.format = imagecodecs::Format::Unknown;
  // Emptied too, so that no picture made from the earlier pixels stays with the record.
  loaded.drawn = imagecodecs::Image{};
  return IMG_OK;
}

int32_t IMGLOW_set_comp_quality(int32_t value) {
  if (value < 1 || value > 100) return IMG_BAD_ARGUMENT;
  // Read when a file is saved, so it affects later saves of every image, including those already
  // loaded.
  quality = value;
  return IMG_OK;
}
