// The image codec layer under the imaging stand-ins: image files read into 32-bit pixels and written
// back, each format through the library made for it (libjpeg-turbo, libpng, libtiff, giflib for reading),
// BMP, Targa, MacPaint and flat Photoshop files through our own small readers and writers, and pictures
// through QuickDraw's recorder and player.
//
// A file's format is found from its bytes, never from its name. Image files are outside input: the
// width, height, bytes per row and total memory of every image are checked (64-bit) against the limits
// before anything is allocated, and each library is given the same limits; a damaged or cut-short file
// is refused with a reason, never half read. Damage that leaves valid data behind (a changed byte of raw
// BMP, Targa or Photoshop pixels, a flipped bit that still decodes as JPEG data) cannot be told from an
// image and reads as one.
//
// Writing a file goes to a new file beside it, which replaces the old one only once it is complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "macshim/quickdraw/Quickdraw.h"

namespace imagecodecs {

enum class Format { Unknown, Jpeg, Png, Tiff, Gif, Bmp, Targa, Pict, MacPaint, Photoshop };
const char* FormatName(Format format);

struct Limits {
  uint32_t maxSide = 16384;             // pixels, each way
  uint64_t maxBytes = uint64_t(256) << 20;  // the decoded pixels, and any one allocation of a library
};
void SetLimits(const Limits& limits);
const Limits& CurrentLimits();
// Whether a width x height image of `bytesPerPixel` fits the limits; the reason when not.
bool FitsLimits(int64_t width, int64_t height, int64_t bytesPerPixel, std::string* why);

// Pixels 0xAARRGGBB (alpha 0xFF opaque), row by row without padding (none while a loaded JPEG waits to be
// decoded). `depth` is the bits per pixel the
// file stored (1, 8, 24, 32, ...).
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  int16_t depth = 32;
  std::vector<uint32_t> pixels;
};

Format FormatOf(const uint8_t* data, size_t size);

// Decodes the whole image. With a fit size, a JPEG whose image is at least twice that size each way is
// decoded already scaled down by its DCT (to the smallest scale still at least the fit size).
bool Decode(const uint8_t* data, size_t size, Image* image, std::string* why, int32_t fitWidth = 0,
            int32_t fitHeight = 0);
// The formats with a writer: every one but GIF. Quality 1..100 (JPEG only).
bool Encode(const Image& image, Format format, int quality, std::vector<uint8_t>* bytes, std::string* why);

// A whole file, refused when it is larger than the limits' memory.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* why);
// Writes a new file beside `path` and renames it over `path` only when all of it was written.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);

// `image` scaled to width x height: an area average where it shrinks, the nearest pixel where it grows.
Image Resample(const Image& image, int32_t width, int32_t height);
// Each colour component c becomes 255 * (c / 255) ^ (1 / gamma).
void ApplyGamma(Image* image, double gamma);

// An image file as loaded: its bytes, its size and depth, its pixels, and the last copy drawn (scaled and
// gamma-corrected), kept while the same size and gamma are asked for again. A JPEG is checked whole when
// it loads but its full-size pixels are decoded only when something needs them (EnsurePixels): drawn
// small, it is decoded at the scale it is drawn at.
struct LoadedImage {
  Format format = Format::Unknown;
  std::vector<uint8_t> file;
  Image image;
  Image drawn;
  int32_t drawnGamma = 0;
};
// Why a load failed, for callers that answer with error numbers.
enum class LoadProblem { None, Unreadable, UnknownFormat, TooLarge, Damaged };
bool LoadFile(const std::string& path, LoadedImage* loaded, std::string* why, LoadProblem* problem = nullptr);
// Decodes the full-size pixels when they are not there yet.
bool EnsurePixels(LoadedImage* loaded, std::string* why);
// The image at that size, gamma applied (gamma 0 or 100 leaves the pixels; any other is gamma / 100) and
// what is transparent laid over white.
const Image& DrawnAt(LoadedImage* loaded, int32_t width, int32_t height, int32_t gamma);

// Draws `image` into the port at `dstRect` (the port's coordinates, 1:1) as CopyBits does: clipped by
// the port's regions and by `clip` when given, recorded when the port records a picture.
void DrawIntoPort(GrafPtr port, const Image& image, const Rect& dstRect, RgnHandle clip);

}  // namespace imagecodecs
