// TIFF through libtiff, from and to memory. Reading takes the first image, in whatever layout and
// colour model libtiff's RGBA reader knows, and stops at the first error; libtiff's single allocations
// are capped at our memory limit, and its messages go to the reason instead of standard error.
// Writing stores 8-bit RGB (RGBA when some pixel is not opaque), LZW-compressed.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "imagecodecs/CodecsInternal.h"

namespace imagecodecs {
namespace {

// Bytes in memory, read or written through libtiff's client procedures.
struct Memory {
  std::vector<uint8_t>* bytes;  // writing
  const uint8_t* data;          // reading
  uint64_t size;
  uint64_t at;
  std::string reason;
};

tmsize_t ReadProc(thandle_t h, void* out, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  if (n < 0) return -1;
  // Past the end reads nothing, as a file does: libtiff takes a -1 there as a count and clears from one
  // byte before its buffer.
  if (m->at >= m->size) return 0;
  const uint64_t count = std::min<uint64_t>(uint64_t(n), m->size - m->at);
  std::memcpy(out, m->data + m->at, size_t(count));
  m->at += count;
  return tmsize_t(count);
}
tmsize_t WriteProc(thandle_t h, void* in, tmsize_t n) {
  Memory* m = static_cast<Memory*>(h);
  if (!m->bytes || n < 0) return -1;
  if (m->at + uint64_t(n) > m->bytes->size()) m->bytes->resize(size_t(m->at + uint64_t(n)));
  std::memcpy(m->bytes->data() + m->at, in, size_t(n));
  m->at += uint64_t(n);
  m->size = std::max<uint64_t>(m->size, m->at);
  return n;
}
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  Memory* m = static_cast<Memory*>(h);
  uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
  const uint64_t to = base + offset;
  if (to < base || to > (uint64_t(1) << 40)) return toff_t(-1);
  m->at = to;
  return to;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Memory*>(h)->size; }
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

int KeepError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  Memory* m = static_cast<Memory*>(user);
  if (m->reason.empty()) {
    char text[200];
    std::vsnprintf(text, sizeof text, format, args);
    m->reason = text;
  }
  return 1;
}
int DropWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* Open(Memory* m, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::min<uint64_t>(CurrentLimits().maxBytes, INT64_MAX)));
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, m);
  TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, m);
  TIFF* tiff = TIFFClientOpenExt("image", mode, m, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapNothing,
                                 UnmapNothing, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace

bool DecodeTiff(const uint8_t* data, size_t size, Image* image, std::string* why) {
  Memory m{nullptr, data, size, 0, ""};
  TIFF* tiff = Open(&m, "rm");
  if (!tiff) return Fail(why, "damaged TIFF: " + (m.reason.empty() ? std::string("no image") : m.reason));
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  char message[1024] = "";
  bool done = FitsLimits(width, height, 4, why);
  if (done && !TIFFRGBAImageOK(tiff, message)) done = Fail(why, std::string("TIFF not readable: ") + message);
  if (done) done = AllocatePixels(image, width, height, why);
  if (done && !TIFFReadRGBAImageOriented(tiff, width, height, image->pixels.data(), ORIENTATION_TOPLEFT, 1))
    done = Fail(why, "damaged TIFF: " + (m.reason.empty() ? std::string("unreadable pixels") : m.reason));
  TIFFClose(tiff);
  if (!done) return false;
  image->depth = int16_t(std::min(samples * bits, 32));
  // libtiff packs R in the low byte: A B G R from the top.
  for (uint32_t& p : image->pixels) p = Argb(p >> 24, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
  return true;
}

bool EncodeTiff(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  Memory m{bytes, nullptr, 0, 0, ""};
  TIFF* tiff = Open(&m, "w");
  if (!tiff) return Fail(why, "TIFF writer: " + m.reason);
  bool opaque = true;
  for (uint32_t p : image.pixels) opaque = opaque && AlphaOf(p) == 0xFF;
  const int samples = opaque ? 3 : 4;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (!opaque) {
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  std::vector<uint8_t> row(size_t(image.width) * size_t(samples));
  bool done = true;
  for (int32_t y = 0; y < image.height && done; ++y) {
    const uint32_t* from = &image.pixels[size_t(y) * size_t(image.width)];
    uint8_t* to = row.data();
    for (int32_t x = 0; x < image.width; ++x) {
      *to++ = uint8_t(RedOf(from[x]));
      *to++ = uint8_t(GreenOf(from[x]));
      *to++ = uint8_t(BlueOf(from[x]));
      if (!opaque) *to++ = uint8_t(AlphaOf(from[x]));
    }
    done = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tiff);
  if (!done || !m.reason.empty()) return Fail(why, "TIFF writer: " + m.reason);
  return true;
}

}  // namespace imagecodecs
