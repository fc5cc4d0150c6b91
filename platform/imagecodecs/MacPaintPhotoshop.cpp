// MacPaint and flat Photoshop files, and the PackBits rows both use: our own small readers and writers.
// A MacPaint file is a 512-byte header (version, 38 patterns) and 720 PackBits rows of 576 one-bit
// pixels; written images are cut or padded to that page, dark pixels black. A flat Photoshop file is
// read in 8-bit greyscale or RGB (a fourth RGB channel is alpha), raw or PackBits; it is written raw, RGB.
#include <algorithm>

#include "imagecodecs/CodecsInternal.h"
#include "macshim/quickdraw/PictureFormat.h"

namespace imagecodecs {

// Each control byte n is read as signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats
// the next byte 1 - n times. So 02 takes three literal bytes, and FE (-2) writes its following
// byte three times. A row ends only when rowBytes are filled, which is how the next row's start is
// found. On failure `at` and `row` are left part way.
bool UnpackBitsRow(const uint8_t* data, size_t size, size_t* at, uint8_t* row, size_t rowBytes) {
  size_t filled = 0;
  while (filled < rowBytes) {
    if (*at >= size) return false;
    const int8_t n = int8_t(data[(*at)++]);
    // -128 carries no data and fills nothing, so the loop only moves past it.
    if (n == -128) continue;
    if (n >= 0) {
      const size_t count = size_t(n) + 1;
      // Both sides are compared as what remains, not as sums, so the tests cannot overflow. `*at`
      // is at most `size` here, because the control byte was read from inside the data.
      if (count > rowBytes - filled || count > size - *at) return false;
      std::memcpy(row + filled, data + *at, count);
      *at += count;
      filled += count;
    } else {
      const size_t count = size_t(1 - n);
      if (count > rowBytes - filled || *at >= size) return false;
      std::memset(row + filled, data[(*at)++], count);
      filled += count;
    }
  }
  return true;
}

// ---- MacPaint ----

namespace {

constexpr int kPaintWidth = 576, kPaintHeight = 720, kPaintRowBytes = kPaintWidth / 8;
constexpr size_t kPaintHeader = 512;

bool UnpackPaint(const uint8_t* data, size_t size, std::vector<uint8_t>* bits) {
  // 72 bytes fit in one repeat run of two bytes, so 720 rows need at least 1440 bytes after the
  // header. The test also covers the version read below.
  if (size < kPaintHeader + 2 * kPaintHeight) return false;
  const uint32_t version = Be32(data);
  if (version != 0 && version != 2 && version != 3) return false;
  bits->assign(size_t(kPaintRowBytes) * kPaintHeight, 0);
  size_t at = kPaintHeader;
  for (int y = 0; y < kPaintHeight; ++y)
    if (!UnpackBitsRow(data, size, &at, bits->data() + size_t(y) * kPaintRowBytes, kPaintRowBytes)) return false;
  return true;
}

}  // namespace

// The format is recognised by unpacking the whole page: a known version alone is weak evidence,
// since 0 is accepted too.
bool LooksLikeMacPaint(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bits;
  return UnpackPaint(data, size, &bits);
}

bool DecodeMacPaint(const uint8_t* data, size_t size, Image* image, std::string* why) {
  std::vector<uint8_t> bits;
  if (!UnpackPaint(data, size, &bits)) return Fail(why, "damaged MacPaint file: its rows are cut short");
  if (!AllocatePixels(image, kPaintWidth, kPaintHeight, why)) return false;
  image->depth = 1;
  // The leftmost pixel is the high bit: x = 10 is in byte 1, shifted down by 5. Only set bits are
  // written; the other pixels keep what AllocatePixels left there.
  for (int y = 0; y < kPaintHeight; ++y)
    for (int x = 0; x < kPaintWidth; ++x)
      if ((bits[size_t(y) * kPaintRowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1)
        image->pixels[size_t(y) * kPaintWidth + size_t(x)] = 0xFF000000u;
  return true;
}

bool EncodeMacPaint(const Image& image, std::vector<uint8_t>* bytes, std::string*) {
  ByteWriter w{bytes};
  w.Be32(2);
  for (int i = 0; i < 38; ++i) w.Bytes("\x00\x00\x00\x00\x00\x00\x00\x00", 8);  // white patterns
  // 4 + 304 bytes are written so far, so 204 zeros bring the header to 512, where UnpackPaint
  // starts its rows.
  w.Zeros(kPaintHeader - 4 - 38 * 8);
  uint8_t row[kPaintRowBytes];
  for (int y = 0; y < kPaintHeight; ++y) {
    std::memset(row, 0, sizeof row);
    // Past the image's right or bottom edge the loop stops and the cleared row stays white. Pixels
    // less than half opaque count as white too, whatever their colour.
    for (int x = 0; x < kPaintWidth && y < image.height && x < image.width; ++x) {
      const uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
      if (AlphaOf(p) >= 0x80 && LumaOf(p) < 128) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    macshim::qd::pict::PackRow(row, sizeof row, bytes);
  }
  return true;
}

// ---- Photoshop ----

namespace {

constexpr size_t kPsdHeader = 26;

// Skips a section that starts with its 32-bit length.
bool SkipSection(const uint8_t* data, size_t size, size_t* at) {
  // Needs `*at` <= `size`, or the subtraction would wrap; the length test below keeps that true
  // for the next call.
  if (size - *at < 4) return false;
  const uint64_t length = Be32(data + *at);
  if (length > size - *at - 4) return false;
  *at += 4 + size_t(length);
  return true;
}

}  // namespace

bool DecodePhotoshop(const uint8_t* data, size_t size, Image* image, std::string* why) {
  if (size < kPsdHeader) return Fail(why, "damaged Photoshop file: the header is cut short");
  const uint32_t version = Be16(data + 4), channels = Be16(data + 12), depth = Be16(data + 22), mode = Be16(data + 24);
  const int64_t height = Be32(data + 14), width = Be32(data + 18);
  if (version != 1) return Fail(why, "Photoshop version " + std::to_string(version) + " files are not read here");
  if (depth != 8 || (mode != 1 && mode != 3) || channels < (mode == 3 ? 3u : 1u) || channels > 56)
    return Fail(why, "only 8-bit greyscale and RGB Photoshop files are read here");
  // Checked before the planes are allocated. They take at most four bytes a pixel, the same figure
  // as is tested here.
  if (!FitsLimits(width, height, 4, why)) return false;
  size_t at = kPsdHeader;
  for (int section = 0; section < 3; ++section)
    if (!SkipSection(data, size, &at)) return Fail(why, "damaged Photoshop file: a section is cut short");
  if (size - at < 2) return Fail(why, "damaged Photoshop file: no pixels");
  const uint32_t compression = Be16(data + at);
  at += 2;
  if (compression > 1) return Fail(why, "Photoshop compression " + std::to_string(compression) + " is not read here");
  // Further channels are ignored: greyscale uses its first, RGB its first four.
  const uint32_t used = std::min<uint32_t>(channels, mode == 3 ? 4 : 1);
  const uint64_t plane = uint64_t(width) * uint64_t(height);
  std::vector<uint8_t> planes;
  if (compression == 0) {
    if (plane * used > size - at) return Fail(why, "damaged Photoshop file: the pixels are cut short");
    planes.assign(data + at, data + at + plane * used);
  } else {
    // The table has two bytes per row for every channel in the file, not just those used: 5
    // channels of 100 rows take 1000 bytes. It is only stepped over, as UnpackBitsRow finds each
    // row's end from the width.
    const uint64_t counts = uint64_t(channels) * uint64_t(height) * 2;
    if (counts > size - at) return Fail(why, "damaged Photoshop file: the row lengths are cut short");
    size_t rows = at + size_t(counts);
    planes.resize(size_t(plane * used));
    for (uint64_t c = 0; c < used; ++c)
      for (int64_t y = 0; y < height; ++y)
        if (!UnpackBitsRow(data, size, &rows, planes.data() + c * plane + uint64_t(y) * uint64_t(width), size_t(width)))
          return Fail(why, "damaged Photoshop file: a row is cut short");
  }
  if (!AllocatePixels(image, width, height, why)) return false;
  image->depth = int16_t(used * 8);
  // Channels are stored one whole plane after another, so pixel i's green is `plane` bytes after
  // its red.
  for (uint64_t i = 0; i < plane; ++i) {
    const uint32_t r = planes[i], g = mode == 3 ? planes[plane + i] : r, b = mode == 3 ? planes[2 * plane + i] : r;
    const uint32_t a = used == 4 ? planes[3 * plane + i] : 0xFF;
    image->pixels[i] = Argb(a, r, g, b);
  }
  return true;
}

bool EncodePhotoshop(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  if (image.width > 30000 || image.height > 30000) return Fail(why, "the image is too large for a Photoshop file");
  // A fourth channel is written only when some pixel is not fully opaque.
  bool opaque = true;
  for (uint32_t p : image.pixels) opaque = opaque && AlphaOf(p) == 0xFF;
  const uint32_t channels = opaque ? 3 : 4;
  ByteWriter w{bytes};
  w.Bytes("8BPS", 4);
  w.Be16(1);
  w.Zeros(6);
  w.Be16(channels);
  w.Be32(uint32_t(image.height));
  w.Be32(uint32_t(image.width));
  w.Be16(8);
  w.Be16(3);  // RGB
  w.Be32(0);  // colour mode data
  w.Be32(0);  // image resources
  w.Be32(0);  // layers and masks
  w.Be16(0);  // raw
  // Shifts in the file's channel order: red, green, blue, then alpha, which three channels never
  // reach.
  const int kShift[] = {16, 8, 0, 24};
  for (uint32_t c = 0; c < channels; ++c)
    for (uint32_t p : image.pixels) w.U8(p >> kShift[c]);
  return true;
}

}  // namespace imagecodecs
