// Packed device-independent bitmaps: the checks every reader makes before it trusts one, its pixels,
// and a 24-bit one made from pixels.
#include <cstring>

#include "win/gdi.h"

namespace win {
namespace {

bool Refuse(std::string* why, const char* reason) {
  if (why) *why = reason;
  return false;
}

// Gives 0x00RRGGBB from the stored order blue, green, red; a fourth byte is ignored.
uint32_t RowPixel(const uint8_t* row, int x, int bitCount, const uint8_t* colors, int colorCount) {
  auto lookup = [&](int index) -> uint32_t {
    // Pixel data can name a colour beyond a short table; that reads as black instead of running
    // past the table.
    if (index >= colorCount) return 0;
    const uint8_t* q = colors + 4 * index;
    return uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
  };
  switch (bitCount) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
    case 1: return lookup((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return lookup((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
    case 8: return lookup(row[x]);
    case 24: return uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
    default: return uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 1]) << 8 | row[4 * x];
  }
}

}  // namespace

// Works from the header alone, without knowing the block's size; MeasureDib adds that check. The
// layout is written only once everything has passed.
bool MeasureDibHeader(const BITMAPINFOHEADER& h, DibLayout* layout, std::string* why) {
  if (h.biSize < sizeof h) return Refuse(why, "header size out of range");
  if (h.biPlanes != 1) return Refuse(why, "planes not 1");
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return Refuse(why, "unknown bit count");
  if (h.biCompression != BI_RGB) return Refuse(why, "compressed");
  // Widened before negation, since the lowest 32-bit value has no positive counterpart in 32 bits.
  const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  if (h.biWidth < 1 || h.biWidth > kMaxDibSide || height < 1 || height > kMaxDibSide)
    return Refuse(why, "width or height out of range");
  const uint64_t maxColors = bits <= 8 ? uint64_t(1) << bits : 256;
  // A zero count means the full table up to 8 bits (256 colours at 8) and no table above that. A
  // 24- or 32-bit bitmap may still carry up to 256 entries, which must be counted to find the
  // rows.
  const uint64_t colors = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? maxColors : 0);
  if (colors > maxColors) return Refuse(why, "colour table too large");
  // Rows are padded to four bytes: 5 pixels at 24 bits are 120 bits, giving 151 / 32 = 4 words, or
  // 16 bytes.
  const uint64_t stride = (uint64_t(h.biWidth) * uint64_t(bits) + 31) / 32 * 4;
  const uint64_t headerBytes = uint64_t(h.biSize) + colors * 4;
  const uint64_t imageBytes = stride * uint64_t(height);
  if (headerBytes + imageBytes > uint64_t(INT32_MAX)) return Refuse(why, "larger than 2 GB");
  layout->width = int(h.biWidth);
  layout->height = int(height);
  layout->topDown = h.biHeight < 0;
  layout->bitCount = bits;
  layout->colors = int(colors);
  layout->headerBytes = size_t(headerBytes);
  layout->stride = size_t(stride);
  layout->imageBytes = size_t(imageBytes);
  layout->totalBytes = size_t(headerBytes + imageBytes);
  return true;
}

bool MeasureDib(const void* dib, size_t size, DibLayout* layout, std::string* why) {
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return Refuse(why, "shorter than a bitmap header");
  BITMAPINFOHEADER h;
  // Copied out because the block need not be aligned for the header type.
  std::memcpy(&h, dib, sizeof h);
  if (h.biSize > size) return Refuse(why, "header size out of range");
  DibLayout measured;
  if (!MeasureDibHeader(h, &measured, why)) return false;
  // Bytes left over after the rows are accepted.
  if (measured.totalBytes > size) return Refuse(why, "rows past the end of the block");
  *layout = measured;
  return true;
}

// The result is always top row first: in a bottom-up bitmap of height 3, y = 0 reads stored row 2.
std::vector<uint32_t> DibRowPixels(const uint8_t* colors, const uint8_t* rows, const DibLayout& layout) {
  std::vector<uint32_t> pixels(size_t(layout.width) * size_t(layout.height));
  for (int y = 0; y < layout.height; ++y) {
    const int stored = layout.topDown ? y : layout.height - 1 - y;
    const uint8_t* row = rows + size_t(stored) * layout.stride;
    uint32_t* out = pixels.data() + size_t(y) * size_t(layout.width);
    for (int x = 0; x < layout.width; ++x) out[x] = RowPixel(row, x, layout.bitCount, colors, layout.colors);
  }
  return pixels;
}

std::vector<uint32_t> DibPixels(const void* dib, const DibLayout& layout) {
  const auto* bytes = static_cast<const uint8_t*>(dib);
  // The colour table ends where the rows begin, so counting back four bytes per colour finds it
  // whatever the header's length.
  return DibRowPixels(bytes + layout.headerBytes - size_t(layout.colors) * 4, bytes + layout.headerBytes, layout);
}

std::vector<uint8_t> PixelsToDib(const uint32_t* pixels, int width, int height) {
  // Three pixels take 9 bytes and are padded to 12; the vector's initial zeros fill the gap.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + stride * size_t(height));
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(stride * size_t(height));
  h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;
  std::memcpy(dib.data(), &h, sizeof h);
  for (int y = 0; y < height; ++y) {
    // A positive height means bottom-up storage, so the first input row goes last. The top byte of
    // each pixel is dropped.
    uint8_t* row = dib.data() + sizeof h + size_t(height - 1 - y) * stride;
    const uint32_t* in = pixels + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = uint8_t(in[x]);
      row[3 * x + 1] = uint8_t(in[x] >> 8);
      row[3 * x + 2] = uint8_t(in[x] >> 16);
    }
  }
  return dib;
}

}  // namespace win
