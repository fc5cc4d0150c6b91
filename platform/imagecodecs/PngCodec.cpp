// PNG through libpng, from and to memory. libpng ends its errors in a longjmp, so each sequence of its
// calls runs in a function whose locals need no destructor across the jump. Its own limits (width,
// height, one chunk's memory) are set to ours before the header is read.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include "imagecodecs/CodecsInternal.h"

namespace imagecodecs {
namespace {

constexpr size_t kReasonSize = 160;

void StopWithReason(png_structp png, png_const_charp message) {
  std::snprintf(static_cast<char*>(png_get_error_ptr(png)), kReasonSize, "%s", message ? message : "");
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t n) {
  MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (n > r->size - r->at) png_error(png, "the image is cut short");
  r->Read(out, n);
}
void WriteToMemory(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void FlushNothing(png_structp) {}

// Inside the jump's scope; `rows` is the caller's, so the jump leaves nothing to destroy here.
bool ReadInto(png_structp png, png_infop info, Image* image, std::vector<png_bytep>* rows, std::string* why) {
  const Limits& limits = CurrentLimits();
  png_set_user_limits(png, limits.maxSide, limits.maxSide);
  png_set_chunk_malloc_max(png, png_alloc_size_t(std::min<uint64_t>(limits.maxBytes, PNG_SIZE_MAX)));
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (!FitsLimits(width, height, 4, why)) return false;
  image->depth = int16_t(png_get_bit_depth(png, info) * png_get_channels(png, info));
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // B, G, R, A in memory: 0xAARRGGBB
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
  if (!AllocatePixels(image, width, height, why)) return false;
  rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(&image->pixels[size_t(y) * width]);
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* image, std::string* why) {
  // The header chunk comes first: its size is checked before libpng reads on (its own limits then only
  // catch what slips past this).
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 && !FitsLimits(Be32(data + 16), Be32(data + 20), 4, why))
    return false;
  MemoryReader reading{data, size, 0};
  char reason[kReasonSize] = "";
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, StopWithReason, IgnoreWarning);
  if (!png) return Fail(why, "out of memory");
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  bool done = false;
  if (!info) {
    Fail(why, "out of memory");
  } else if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reading, ReadFromMemory);
    done = ReadInto(png, info, image, &rows, why);
  } else {
    Fail(why, std::string("damaged PNG: ") + reason);
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return done;
}

bool EncodePng(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  char reason[kReasonSize] = "";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, StopWithReason, IgnoreWarning);
  if (!png) return Fail(why, "out of memory");
  png_infop info = png_create_info_struct(png);
  bool opaque = true;
  for (uint32_t p : image.pixels) opaque = opaque && AlphaOf(p) == 0xFF;
  std::vector<png_bytep> rows(size_t(image.height));
  for (int32_t y = 0; y < image.height; ++y)
    rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(&image.pixels[size_t(y) * size_t(image.width)]));
  bool done = false;
  if (!info) {
    Fail(why, "out of memory");
  } else if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, bytes, WriteToMemory, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the alpha byte is skipped
    png_write_image(png, rows.data());
    png_write_end(png, info);
    done = true;
  } else {
    Fail(why, std::string("PNG writer: ") + reason);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return done;
}

}  // namespace imagecodecs
