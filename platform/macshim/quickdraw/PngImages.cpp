// PNG images of ports and of the screen, through libpng; reading them back; and PNG bytes in memory,
// which the desktop's clipboard carries.
//
// libpng reports errors by longjmp, so each libpng call sequence runs in a function of its own whose
// locals hold nothing that needs a destructor across the jump.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim {
namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row by row
  std::vector<png_bytep> rows;  // decoding: where each row goes (kept here, out of reach of longjmp)
  char reason[128] = "";       // libpng's message when it gives up
};

// libpng's messages go to the caller's reason instead of standard error; warnings are dropped.
void StopWithReason(png_structp png, png_const_charp message) {
  Image* image = static_cast<Image*>(png_get_error_ptr(png));
  std::snprintf(image->reason, sizeof image->reason, "%s", message ? message : "");
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// PNG bytes in memory: where reading has got to, and the bytes written so far.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};
void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (n > r->size - r->at) png_error(png, "the image is cut short");
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}
void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))->insert(
      static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))->end(), data, data + n);
}
void FlushNothing(png_structp) {}

// The port's rectangle (its pixel map's part inside portRect) as RGB bytes; the screen for nil.
bool CapturePort(GrafPtr port, Image* image) {
  const qd::Canvas canvas =
      qd::BitsCanvas(port ? qd::PortBits(port) : reinterpret_cast<const BitMap*>(qd::ScreenPixMap()->get()));
  if (!canvas.pixels) return false;
  Rect area = canvas.bounds;
  if (port && !SectRect(&area, &port->portRect, &area)) return false;
  image->width = area.right - area.left;
  image->height = area.bottom - area.top;
  image->rgb.resize(size_t(image->width) * size_t(image->height) * 3);
  uint8_t* out = image->rgb.data();
  for (int y = area.top; y < area.bottom; ++y) {
    const uint32_t* row = canvas.Row(y);
    for (int x = area.left; x < area.right; ++x) {
      *out++ = uint8_t(row[x] >> 16);
      *out++ = uint8_t(row[x] >> 8);
      *out++ = uint8_t(row[x]);
    }
  }
  return image->width > 0 && image->height > 0;
}

// Into the file, or else onto `bytes`.
bool EncodePng(FILE* file, std::vector<uint8_t>* bytes, Image& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &image, StopWithReason, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  if (file)
    png_init_io(png, file);
  else
    png_set_write_fn(png, bytes, WriteToMemory, FlushNothing);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + size_t(y) * size_t(image.width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Decodes as RGB, 3 bytes a pixel, from the file or else from `memory`; sides up to maxSide.
bool DecodePng(FILE* file, MemoryReader* memory, png_uint_32 maxSide, Image* image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, image, StopWithReason, IgnoreWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  if (file)
    png_init_io(png, file);
  else
    png_set_read_fn(png, memory, ReadFromMemory);
  png_set_user_limits(png, maxSide, maxSide);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (width == 0 || height == 0 || width > maxSide || height > maxSide || png_get_rowbytes(png, info) != width * 3)
    png_error(png, "unsupported size or layout");
  image->width = int(width);
  image->height = int(height);
  image->rgb.resize(size_t(width) * height * 3);
  image->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) image->rows[y] = image->rgb.data() + size_t(y) * width * 3;
  png_read_image(png, image->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void ToPixels(const Image& decoded, PngImage* image) {
  image->width = decoded.width;
  image->height = decoded.height;
  image->pixels.resize(size_t(decoded.width) * decoded.height);
  for (size_t i = 0; i < image->pixels.size(); ++i)
    image->pixels[i] = (UInt32(decoded.rgb[3 * i]) << 16) | (UInt32(decoded.rgb[3 * i + 1]) << 8) | decoded.rgb[3 * i + 2];
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WritePortPng(GrafPtr port, const char* path, std::string* error) {
  if (!path || !*path) return Fail(error, "no file name");
  Image image;
  if (!CapturePort(port, &image)) return Fail(error, "the port has no pixels");
  const std::string partial = std::string(path) + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return Fail(error, "cannot write " + partial);
  const bool encoded = EncodePng(file, nullptr, image);
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed || std::rename(partial.c_str(), path) != 0) {
    std::remove(partial.c_str());
    return Fail(error, std::string("cannot write ") + path);
  }
  return true;
}

bool ReadPng(const char* path, PngImage* image, std::string* error) {
  if (!path || !image) return Fail(error, "no file name");
  FILE* file = std::fopen(path, "rb");
  if (!file) return Fail(error, std::string("cannot open ") + path);
  Image decoded;
  const bool ok = DecodePng(file, nullptr, 32767, &decoded);
  std::fclose(file);
  if (!ok) return Fail(error, std::string("not a readable PNG (") + decoded.reason + "): " + path);
  ToPixels(decoded, image);
  return true;
}

bool EncodePngBytes(const PngImage& image, std::vector<uint8_t>* png, std::string* error) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    return Fail(error, "no image");
  Image rgb;
  rgb.width = image.width;
  rgb.height = image.height;
  rgb.rgb.reserve(image.pixels.size() * 3);
  for (UInt32 p : image.pixels) rgb.rgb.insert(rgb.rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
  png->clear();
  if (!EncodePng(nullptr, png, rgb)) return Fail(error, std::string("cannot encode the image: ") + rgb.reason);
  return true;
}

bool DecodePngBytes(const uint8_t* data, size_t size, int maxSide, PngImage* image, std::string* error) {
  if (!data || !image || maxSide <= 0) return Fail(error, "no image");
  MemoryReader reader{data, size, 0};
  Image decoded;
  if (!DecodePng(nullptr, &reader, png_uint_32(maxSide), &decoded))
    return Fail(error, std::string("not a readable PNG (") + decoded.reason + ")");
  ToPixels(decoded, image);
  return true;
}

}  // namespace macshim
