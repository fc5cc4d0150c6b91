// What the codec files share: one reader and one writer per format, each checking sizes against the
// limits before it allocates, and the small byte helpers of our own readers.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imagecodecs/ImageCodecs.h"

namespace imagecodecs {

// Each reader is handed bytes whose format FormatOf found; each fails with a reason.
// Checking only: the whole file is decoded and checked, but `image` gets its size and depth, no pixels.
bool DecodeJpeg(const uint8_t* data, size_t size, Image* image, std::string* why, int32_t fitWidth, int32_t fitHeight,
                bool checkOnly = false);
bool DecodePng(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodeTiff(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodeGif(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodeBmp(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodeTarga(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodePict(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodeMacPaint(const uint8_t* data, size_t size, Image* image, std::string* why);
bool DecodePhotoshop(const uint8_t* data, size_t size, Image* image, std::string* why);

bool EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>* bytes, std::string* why);
bool EncodePng(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodeTiff(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodeBmp(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodeTarga(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodePict(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodeMacPaint(const Image& image, std::vector<uint8_t>* bytes, std::string* why);
bool EncodePhotoshop(const Image& image, std::vector<uint8_t>* bytes, std::string* why);

// The sniffers our own formats need beyond a magic number.
bool LooksLikePict(const uint8_t* data, size_t size);
bool LooksLikeMacPaint(const uint8_t* data, size_t size);
bool LooksLikeTarga(const uint8_t* data, size_t size);

// Sets *why and answers false: the readers' and writers' way to fail.
inline bool Fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}
// Sizes the image's pixels after checking width x height against the limits.
bool AllocatePixels(Image* image, int64_t width, int64_t height, std::string* why);

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint32_t Opaque(uint32_t pixel) { return pixel | 0xFF000000u; }
inline uint32_t RedOf(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t GreenOf(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t BlueOf(uint32_t p) { return p & 0xFF; }
inline uint32_t AlphaOf(uint32_t p) { return p >> 24; }
inline uint32_t LumaOf(uint32_t p) { return (RedOf(p) * 299 + GreenOf(p) * 587 + BlueOf(p) * 114) / 1000; }

// Little- and big-endian reads of our own readers; the caller has checked the bounds.
inline uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
inline uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }
struct ByteWriter {
  std::vector<uint8_t>* out;
  void U8(uint32_t v) { out->push_back(uint8_t(v)); }
  void Le16(uint32_t v) { U8(v); U8(v >> 8); }
  void Le32(uint32_t v) { Le16(v); Le16(v >> 16); }
  void Be16(uint32_t v) { U8(v >> 8); U8(v); }
  void Be32(uint32_t v) { Be16(v >> 16); Be16(v); }
  void Bytes(const void* p, size_t n) { out->insert(out->end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  void Zeros(size_t n) { out->insert(out->end(), n, 0); }
};

// PackBits: one row unpacked from `data` (advancing `at`: the rows follow each other without lengths),
// false when the data runs out or a run overshoots the row. Rows are packed by the picture format's
// PackRow.
bool UnpackBitsRow(const uint8_t* data, size_t size, size_t* at, uint8_t* row, size_t rowBytes);

// Bytes in memory as the libraries' read callbacks walk them.
struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
  // Up to n bytes into out; how many.
  size_t Read(void* out, size_t n) {
    const size_t count = std::min(n, size - at);
    std::memcpy(out, data + at, count);
    at += count;
    return count;
  }
};

}  // namespace imagecodecs
