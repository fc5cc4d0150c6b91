// BMP and Targa: our own small readers and writers. BMP files are read with the Windows 3 header and its
// later forms (or the OS/2 core header), 1, 4, 8, 16, 24 and 32 bits a pixel, uncompressed or with bit
// fields, bottom-up or top-down; they are written as 24-bit bottom-up files. Targa files are read
// colour-mapped, true-colour or grey, plain or run-length encoded, 8 to 32 bits a pixel, from either
// origin; they are written uncompressed, 24-bit (32-bit with alpha when some pixel is not opaque), top-down.
#include <algorithm>

#include "imagecodecs/CodecsInternal.h"

namespace imagecodecs {
namespace {

// The position of a mask's lowest bit and its width, so (value & mask) >> shift scales to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  // Scales the channel to 0..255, rounding down. The mask 0x7C00 has shift 10 and max 31, so the
  // value 0x4000 gives 16 * 255 / 31 = 131. A channel without a mask gives 0 instead of dividing
  // by zero.
  uint32_t Of(uint32_t value) const { return max ? ((value & mask) >> shift) * 255 / max : 0; }
};
Channel ChannelOf(uint32_t mask) {
  Channel c;
  c.mask = mask;
  // A zero mask has no set bit at which the loop below could stop.
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  // The largest value the channel can hold, provided the mask's bits are contiguous.
  c.max = mask >> c.shift;
  return c;
}

}  // namespace

// Checks each length against the file's size before reading what it covers. A failure may leave
// the image partly filled; Decode clears it then.
bool DecodeBmp(const uint8_t* data, size_t size, Image* image, std::string* why) {
  // The 14-byte file header and the 12-byte core header, the shortest pair accepted.
  if (size < 26) return Fail(why, "damaged BMP: the header is cut short");
  const uint32_t pixelsAt = Le32(data + 10), headerSize = Le32(data + 14);
  const bool core = headerSize == 12;
  // At least 40 bytes of header must be present, which covers the fixed offsets read below. The
  // sum is made in 64 bits so that a huge header size cannot wrap round.
  if (!core && (headerSize < 40 || headerSize > 1024 || 14 + uint64_t(headerSize) > size))
    return Fail(why, "damaged BMP: unknown header");
  // The core header has unsigned 16-bit sides, the others signed 32-bit ones. Held in 64 bits,
  // even the most negative height can be negated.
  const int64_t width = core ? Le16(data + 18) : int32_t(Le32(data + 18));
  int64_t height = core ? Le16(data + 20) : int32_t(Le32(data + 22));
  const uint32_t bits = core ? Le16(data + 24) : Le16(data + 28);
  const uint32_t compression = core ? 0 : Le32(data + 30);
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(why, "damaged BMP: " + std::to_string(bits) + " bits a pixel");
  if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32)))
    return Fail(why, "BMP compression " + std::to_string(compression) + " is not read here");
  // Also refuses a zero or negative width, before the row size is computed from it.
  if (!FitsLimits(width, height, 4, why)) return false;
  // Colours: after the header, 3 bytes each for the core header, else 4.
  std::vector<uint32_t> palette;
  if (bits <= 8) {
    const uint32_t used = core ? 0 : Le32(data + 46);
    // A count of 0 means a full table, 16 entries at 4 bits; a larger count than the pixels can
    // index is cut to that.
    const uint64_t count = used ? std::min<uint32_t>(used, 1u << bits) : 1u << bits;
    const uint64_t entry = core ? 3 : 4, at = 14 + uint64_t(headerSize);
    if (at + count * entry > size) return Fail(why, "damaged BMP: the colour table is cut short");
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* c = data + at + i * entry;
      // Entries are stored blue, green, red; the fourth byte, where there is one, is ignored.
      palette.push_back(Argb(0xFF, c[2], c[1], c[0]));
    }
  }
  // The layout of 16-bit pixels without bit fields: five bits for each colour, the top bit unused.
  Channel red = ChannelOf(0x7C00), green = ChannelOf(0x03E0), blue = ChannelOf(0x001F);
  if (bits == 32) red = ChannelOf(0xFF0000), green = ChannelOf(0xFF00), blue = ChannelOf(0xFF);
  if (compression == 3) {
    // The masks follow a 40-byte header, or lie inside a longer one.
    if (14 + 40 + 12 > size) return Fail(why, "damaged BMP: the bit fields are cut short");
    red = ChannelOf(Le32(data + 54));
    green = ChannelOf(Le32(data + 58));
    blue = ChannelOf(Le32(data + 62));
  }
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  const uint64_t rowBytes = ((uint64_t(width) * bits + 31) / 32) * 4;
  // The first test keeps the subtraction in the second from wrapping.
  if (pixelsAt > size || rowBytes * uint64_t(height) > size - pixelsAt) return Fail(why, "damaged BMP: the pixels are cut short");
  if (!AllocatePixels(image, width, height, why)) return false;
  image->depth = int16_t(bits);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* row = data + pixelsAt + uint64_t(y) * rowBytes;
    // The image keeps its top row first, so a bottom-up file fills it from the end: with 3 rows,
    // file row 0 becomes image row 2.
    uint32_t* to = &image->pixels[size_t(topDown ? y : height - 1 - y) * size_t(width)];
    for (int64_t x = 0; x < width; ++x) {
      uint32_t pixel;
      if (bits <= 8) {
        // The leftmost pixel is in a byte's high bits. At 4 bits, x = 3 is in byte 1 with a shift
        // of 0, the low half.
        const uint32_t perByte = 8 / bits, index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1u << bits) - 1);
        // The table may be shorter than the pixel size allows, so each index is checked.
        if (index >= palette.size()) return Fail(why, "damaged BMP: a colour index lies past its table");
        pixel = palette[index];
      } else if (bits == 24) {
        pixel = Argb(0xFF, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      } else {
        const uint32_t value = bits == 16 ? Le16(row + x * 2) : Le32(row + x * 4);
        pixel = Argb(0xFF, red.Of(value), green.Of(value), blue.Of(value));
      }
      to[x] = pixel;
    }
  }
  return true;
}

// Alpha is dropped, since 24-bit pixels have no place for it. A row of 5 pixels takes 15 bytes and
// is padded to 16.
bool EncodeBmp(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  const uint64_t rowBytes = (uint64_t(image.width) * 3 + 3) & ~uint64_t(3);
  const uint64_t total = 54 + rowBytes * uint64_t(image.height);
  // The file's length is stored in 32 bits.
  if (total > UINT32_MAX) return Fail(why, "the image is too large for a BMP file");
  ByteWriter w{bytes};
  w.U8('B');
  w.U8('M');
  w.Le32(uint32_t(total));
  w.Le32(0);
  w.Le32(54);
  w.Le32(40);
  w.Le32(uint32_t(image.width));
  // A positive height says bottom-up, so the rows below must be written from the last to the
  // first.
  w.Le32(uint32_t(image.height));
  w.Le16(1);
  w.Le16(24);
  w.Le32(0);
  w.Le32(uint32_t(rowBytes * uint64_t(image.height)));
  w.Le32(2835);  // 72 dpi
  w.Le32(2835);
  w.Le32(0);
  w.Le32(0);
  for (int32_t y = image.height - 1; y >= 0; --y) {
    const uint32_t* from = &image.pixels[size_t(y) * size_t(image.width)];
    for (int32_t x = 0; x < image.width; ++x) {
      w.U8(BlueOf(from[x]));
      w.U8(GreenOf(from[x]));
      w.U8(RedOf(from[x]));
    }
    w.Zeros(size_t(rowBytes - uint64_t(image.width) * 3));
  }
  return true;
}

// ---- Targa ----

namespace {

// The run-length types are the plain ones plus 8; DecodeTarga relies on all of them being at least
// kRleMapped.
enum TargaType : uint8_t { kMapped = 1, kTrueColour = 2, kGrey = 3, kRleMapped = 9, kRleTrueColour = 10, kRleGrey = 11 };

// Reads one pixel or colour map entry. The caller must have checked the bits: whatever is not
// listed is read as four bytes.
uint32_t TargaPixel(const uint8_t* p, uint32_t bits) {
  switch (bits) {
    case 8: return Argb(0xFF, p[0], p[0], p[0]);
    case 15:
    case 16: {
      const uint32_t v = Le16(p);
      // Repeats the top bits in the low ones so that the range is filled: 31 becomes 248 | 7 =
      // 255, 16 becomes 128 | 4 = 132.
      auto wide = [](uint32_t five) { return (five << 3) | (five >> 2); };
      return Argb(0xFF, wide((v >> 10) & 31), wide((v >> 5) & 31), wide(v & 31));
    }
    case 24: return Argb(0xFF, p[2], p[1], p[0]);
    default: return Argb(p[3], p[2], p[1], p[0]);
  }
}

}  // namespace

// The header has no signature at its start, so the test is whether its fields make sense together.
// DecodeTarga starts with the same test and relies on the pixel sizes it admits.
bool LooksLikeTarga(const uint8_t* data, size_t size) {
  if (size < 18) return false;
  const uint8_t mapType = data[1], type = data[2], bits = data[16];
  const bool mapped = type == kMapped || type == kRleMapped;
  if (mapType > 1 || (mapped && mapType != 1)) return false;
  if (type != kMapped && type != kTrueColour && type != kGrey && type != kRleMapped && type != kRleTrueColour &&
      type != kRleGrey)
    return false;
  if (mapType == 1 && data[7] != 15 && data[7] != 16 && data[7] != 24 && data[7] != 32) return false;
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return false;
  // Mapped and grey pixels are one byte, which is why DecodeTarga reads an index from a single
  // byte.
  if ((mapped || type == kGrey || type == kRleGrey) && bits != 8) return false;
  return Le16(data + 12) > 0 && Le16(data + 14) > 0 && (data[17] & 0xC0) == 0;
}

bool DecodeTarga(const uint8_t* data, size_t size, Image* image, std::string* why) {
  if (!LooksLikeTarga(data, size)) return Fail(why, "damaged Targa header");
  const uint8_t type = data[2], bits = data[16], descriptor = data[17];
  const uint32_t mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
  const int64_t width = Le16(data + 12), height = Le16(data + 14);
  if (!FitsLimits(width, height, 4, why)) return false;
  // The header's first byte gives the length of a field that follows it and is skipped.
  size_t at = 18 + size_t(data[0]);
  std::vector<uint32_t> map;
  // A map is read whatever the image type, because the pixels come after it even when they do not
  // use it.
  if (data[1] == 1) {
    const size_t entry = (mapBits + 7) / 8;
    if (at + size_t(mapLength) * entry > size) return Fail(why, "damaged Targa: the colour map is cut short");
    for (uint32_t i = 0; i < mapLength; ++i) map.push_back(TargaPixel(data + at + i * entry, mapBits));
    at += size_t(mapLength) * entry;
  }
  if (!AllocatePixels(image, width, height, why)) return false;
  image->depth = int16_t(bits);
  const bool mapped = type == kMapped || type == kRleMapped, rle = type >= kRleMapped;
  const size_t bytes = (bits + 7) / 8;
  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  auto colour = [&](const uint8_t* p, uint32_t* out) {
    if (!mapped) {
      *out = TargaPixel(p, bits);
      return true;
    }
    const uint32_t index = p[0];
    // The map may start above 0: with a first index of 16 and 4 entries, only 16 to 19 are valid.
    if (index < mapFirst || index - mapFirst >= map.size()) return false;
    *out = map[index - mapFirst];
    return true;
  };
  const uint64_t count = uint64_t(width) * uint64_t(height);
  uint64_t done = 0;
  // Turns the running count, which follows the file's order, into a position by origin. In a 4 x 2
  // image stored bottom-up and left to right, pixel 5 is file row 1, column 1, and goes to image
  // row 0, column 1.
  auto place = [&](uint32_t pixel) {
    const uint64_t y = done / uint64_t(width), x = done % uint64_t(width);
    const uint64_t row = topDown ? y : uint64_t(height) - 1 - y, column = rightToLeft ? uint64_t(width) - 1 - x : x;
    image->pixels[size_t(row * uint64_t(width) + column)] = pixel;
    ++done;
  };
  while (done < count) {
    uint64_t run = 1;
    bool repeated = false;
    if (rle) {
      if (at >= size) return Fail(why, "damaged Targa: the pixels are cut short");
      repeated = data[at] & 0x80;
      // A packet covers 1 to 128 pixels and may run across the end of a row. Cutting it to the
      // pixels still missing keeps place() inside the image.
      run = std::min<uint64_t>((data[at] & 0x7F) + 1, count - done);
      ++at;
    } else {
      run = count - done;
    }
    // A repeated packet stores a single pixel: at 24 bits, 0x83 and 3 bytes make 4 pixels.
    const uint64_t need = repeated ? bytes : run * bytes;
    // The position can already lie past the end after a long skipped field, so it is capped before
    // subtracting.
    if (need > size - std::min(at, size)) return Fail(why, "damaged Targa: the pixels are cut short");
    for (uint64_t i = 0; i < run; ++i) {
      uint32_t pixel;
      if (!colour(data + at + (repeated ? 0 : i * bytes), &pixel)) return Fail(why, "damaged Targa: a colour index lies past its map");
      place(pixel);
    }
    at += size_t(need);
  }
  // Without an alpha channel (the descriptor's low bits), 32-bit pixels are opaque.
  if (bits == 32 && (descriptor & 0x0F) == 0)
    for (uint32_t& p : image->pixels) p = Opaque(p);
  return true;
}

bool EncodeTarga(const Image& image, std::vector<uint8_t>* bytes, std::string* why) {
  // The header holds each side in 16 bits.
  if (image.width > 0xFFFF || image.height > 0xFFFF) return Fail(why, "the image is too large for a Targa file");
  bool opaque = true;
  for (uint32_t p : image.pixels) opaque = opaque && AlphaOf(p) == 0xFF;
  ByteWriter w{bytes};
  w.Zeros(2);
  w.U8(kTrueColour);
  // Brings the header to offset 12, where the width belongs; the zeros leave the map and origin
  // fields empty.
  w.Zeros(9);
  w.Le16(uint32_t(image.width));
  w.Le16(uint32_t(image.height));
  w.U8(opaque ? 24 : 32);
  w.U8(0x20 | (opaque ? 0 : 8));  // top-down; 8 bits of alpha
  for (uint32_t p : image.pixels) {
    w.U8(BlueOf(p));
    w.U8(GreenOf(p));
    w.U8(RedOf(p));
    if (!opaque) w.U8(AlphaOf(p));
  }
  return true;
}

}  // namespace imagecodecs
