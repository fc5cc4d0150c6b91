// The picture format's regions, pixel data and reserved opcodes. All of it reads outside input: sizes,
// counts and coordinates are checked before they are used, and a picture's pixel map may be no larger
// than a screen may be.
#include "macshim/quickdraw/PictureFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "macshim/quickdraw/Screen.h"

namespace macshim::qd::pict {
namespace {

// Gives the edges found in exactly one of two ascending lists: {0, 20} and {0, 10} give {10, 20}.
// Flipping by that result again restores the other list, so the writer and the reader share this
// step.
std::vector<int32_t> Flip(const std::vector<int32_t>& a, const std::vector<int32_t>& b) {
  std::vector<int32_t> out;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// The fields of a bit map or pixel map that the pixel data depends on.
struct MapHeader {
  // The defaults describe a plain bit map, one bit and one component a pixel, and stand when the
  // pixel map fields are absent.
  bool isPixMap = false;
  int32_t rowBytes = 0;
  Rect bounds{};
  uint16_t packType = 0;
  uint16_t pixelSize = 1;
  uint16_t cmpCount = 1;
};

// Keeps the first reason given, so an outer, vaguer message does not replace the precise one from
// deeper down. Returning false lets callers fail in one statement.
bool Fail(std::string* why, const char* what) {
  if (why && why->empty()) *why = what;
  return false;
}

// Leaves the reader just after the header. On success the size limits and row length hold, and
// ReadPixelData indexes its rows on the strength of them.
bool ReadMapHeader(Reader& r, MapHeader* h, std::string* why) {
  const uint16_t rowBytes = r.U16();
  h->isPixMap = (rowBytes & 0x8000) != 0;
  h->rowBytes = rowBytes & 0x3FFF;
  h->bounds = r.Rectangle();
  if (h->isPixMap) {
    // Fields that are not needed must still be read, to bring the reader to the right place.
    r.U16();  // pmVersion
    h->packType = r.U16();
    r.U32();  // packSize
    r.U32();  // hRes
    r.U32();  // vRes
    r.U16();  // pixelType
    h->pixelSize = r.U16();
    h->cmpCount = r.U16();
    r.U16();  // cmpSize
    r.U32();  // planeBytes
    r.U32();  // pmTable
    r.U32();  // pmReserved
  }
  if (r.failed) return Fail(why, "pixel map cut short");
  const int32_t width = int32_t(h->bounds.right) - h->bounds.left;
  const int32_t height = int32_t(h->bounds.bottom) - h->bounds.top;
  // This also bounds the memory that ReadPixelData sets aside for the image.
  if (width <= 0 || height <= 0 || width > kMaxScreenSide || height > kMaxScreenSide)
    return Fail(why, "pixel map of no size or too large");
  const uint16_t p = h->pixelSize;
  if (p != 1 && p != 2 && p != 4 && p != 8 && p != 16 && p != 32) return Fail(why, "pixel size not supported");
  // Ten pixels of 4 bits need 40 bits, so 5 bytes a row pass and 4 do not. Without this the
  // unpacking loops would run past the row.
  if (int64_t(h->rowBytes) * 8 < int64_t(width) * p) return Fail(why, "rows too short for the pixel map");
  if (p == 32 && h->cmpCount != 3 && h->cmpCount != 4) return Fail(why, "component count not supported");
  return true;
}

// A colour table: entries by their value, or by their place when the device flag is set.
bool ReadColorTable(Reader& r, std::array<uint32_t, 256>* palette, std::string* why) {
  // Indexes the table does not name stay black, so every pixel value up to 255 has a colour.
  palette->fill(kBlackPixel);
  r.U32();  // ctSeed
  const uint16_t flags = r.U16();
  const int32_t count = int32_t(r.U16()) + 1;
  // Asking for all the entries at once, 8 bytes apiece, means the loop cannot run out of data.
  if (r.failed || count > 256 || !r.Has(size_t(count) * 8)) return Fail(why, "colour table damaged or cut short");
  for (int32_t i = 0; i < count; ++i) {
    const uint16_t value = r.U16();
    RGBColor c;
    c.red = r.U16();
    c.green = r.U16();
    c.blue = r.U16();
    const uint32_t index = (flags & 0x8000) ? uint32_t(i) : value;
    // A value above 255 has no place in the palette; the entry is passed over and the table still
    // accepted.
    if (index < 256) (*palette)[index] = PixelOf(c);
  }
  return true;
}

// Repeats the top bits in the low ones so that the range is filled: 31 becomes 255, 16 becomes 132
// and 0 stays 0.
uint32_t Expand5(uint32_t c) { return (c << 3) | (c >> 2); }

// One row of pixel data, unpacked into `row`: raw rows, PackBits rows with a byte or word count, or
// 16-bit runs.
bool ReadRow(Reader& r, const MapHeader& h, bool packed, size_t rowLength, size_t unit, std::vector<uint8_t>* row,
             std::string* why) {
  row->assign(rowLength, 0);
  if (!packed) {
    const uint8_t* raw = r.Take(rowLength);
    if (!raw) return Fail(why, "pixel data cut short");
    std::memcpy(row->data(), raw, rowLength);
    return true;
  }
  // The width of the count follows the header's rowBytes, not rowLength, which differs for 32-bit
  // pixels packed by component. WriteDirectBits uses the same limit of 250.
  const size_t count = h.rowBytes > 250 ? r.U16() : r.U8();
  const uint8_t* data = r.Take(count);
  if (!data) return Fail(why, "pixel data cut short");
  // UnpackRow succeeds only once `row` is full, so callers may index all rowLength bytes.
  if (!UnpackRow(data, count, unit, row)) return Fail(why, "packed row damaged");
  return true;
}

bool ReadPixelData(Reader& r, const MapHeader& h, bool packedOpcode, const std::array<uint32_t, 256>& palette,
                   Pixels* out, std::string* why) {
  const int32_t width = h.bounds.right - h.bounds.left, height = h.bounds.bottom - h.bounds.top;
  out->bounds = h.bounds;
  out->pixels.assign(size_t(width) * size_t(height), kWhitePixel);
  // Rows under 8 bytes are stored raw whatever the opcode or packType says.
  const bool small = h.rowBytes < 8;
  std::vector<uint8_t> row;
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* dst = out->pixels.data() + size_t(y) * size_t(width);
    if (h.pixelSize == 32) {
      const uint16_t pack = h.packType;
      // Raw pixels take four bytes with the first unused, hence the offsets 1 to 3.
      if (small || pack == 1) {
        if (!ReadRow(r, h, false, size_t(h.rowBytes), 1, &row, why)) return false;
        for (int32_t x = 0; x < width; ++x)
          dst[x] = uint32_t(row[size_t(x) * 4 + 1]) << 16 | uint32_t(row[size_t(x) * 4 + 2]) << 8 | row[size_t(x) * 4 + 3];
      } else if (pack == 2) {
        if (!ReadRow(r, h, false, size_t(width) * 3, 1, &row, why)) return false;
        for (int32_t x = 0; x < width; ++x)
          dst[x] = uint32_t(row[size_t(x) * 3]) << 16 | uint32_t(row[size_t(x) * 3 + 1]) << 8 | row[size_t(x) * 3 + 2];
      } else if (pack == 0 || pack == 4) {
        // The components lie one after another, not pixel by pixel. For 32 pixels of three
        // components, red starts at 0, green at 32 and blue at 64; a fourth component moves them
        // all up by 32.
        if (!ReadRow(r, h, true, size_t(width) * h.cmpCount, 1, &row, why)) return false;
        const size_t red = h.cmpCount == 4 ? size_t(width) : 0;  // an alpha plane comes first
        for (int32_t x = 0; x < width; ++x)
          dst[x] = uint32_t(row[red + size_t(x)]) << 16 | uint32_t(row[red + size_t(width) + size_t(x)]) << 8 |
                   row[red + 2 * size_t(width) + size_t(x)];
      } else {
        return Fail(why, "packing of 32-bit pixels not supported");
      }
    } else if (h.pixelSize == 16) {
      // The unit of 2 makes a packed run repeat a whole pixel and not a single byte.
      const bool packed = !small && h.packType != 1;
      if (!ReadRow(r, h, packed, size_t(h.rowBytes), 2, &row, why)) return false;
      for (int32_t x = 0; x < width; ++x) {
        // The high byte comes first: five bits each of red, green and blue, with the top bit
        // ignored.
        const uint32_t v = uint32_t(row[size_t(x) * 2]) << 8 | row[size_t(x) * 2 + 1];
        dst[x] = Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 | Expand5(v & 31);
      }
    } else {
      // Indexed pixels and bit maps are packed or raw by the opcode, as packType is not consulted
      // for them.
      if (!ReadRow(r, h, packedOpcode && !small, size_t(h.rowBytes), 1, &row, why)) return false;
      const int p = h.pixelSize;
      for (int32_t x = 0; x < width; ++x) {
        const int64_t bit = int64_t(x) * p;
        // Pixels fill a byte from its high end. At 4 bits, pixel 3 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, which is the low half.
        const uint32_t index = (row[size_t(bit >> 3)] >> (8 - p - (bit & 7))) & ((1u << p) - 1);
        // A bit map has no table: a set bit is black and a clear one white.
        dst[x] = h.isPixMap ? palette[index] : (index ? kBlackPixel : kWhitePixel);
      }
    }
  }
  return true;
}

}  // namespace

void WriteRegion(Writer& w, const BandRegion& region) {
  // Size 10 is the size word and the bounding box with no rows after them, enough for a rectangle
  // or an empty region.
  if (region.Empty() || region.IsRect()) {
    w.U16(10);
    w.Rectangle(region.Empty() ? Rect{0, 0, 0, 0} : region.Box());
    return;
  }
  // The rows are gathered apart because their total size has to be written before them.
  Writer body;
  std::vector<int32_t> current;
  // Writes a row only where the edges change: its v, the edges that flip, then 0x7FFF. Bands 0 to
  // 10 with edges 0, 20 and 10 to 20 with edges 0, 10 give the rows "0: 0 20", "10: 10 20" and
  // "20: 0 10". With the end markers that is 26 bytes, and a size word of 36.
  auto flipTo = [&](int32_t v, std::vector<int32_t> next) {
    const std::vector<int32_t> flips = Flip(current, next);
    if (!flips.empty()) {
      body.U16(uint16_t(v));
      for (int32_t x : flips) body.U16(uint16_t(x));
      body.U16(0x7FFF);
    }
    current = std::move(next);
  };
  int32_t lastBottom = 0;
  bool first = true;
  for (const Band& band : region.bands) {
    // A gap between bands needs a row that closes the upper one, or it would seem to reach down to
    // the next.
    if (!first && band.top != lastBottom) flipTo(lastBottom, {});
    flipTo(band.top, std::vector<int32_t>(region.Edges(band), region.Edges(band) + band.count));
    lastBottom = band.bottom;
    first = false;
  }
  // Closing the last band flips off its remaining edges; ReadRegion refuses a region left open.
  flipTo(lastBottom, {});
  body.U16(0x7FFF);
  // The size word cannot say more than 32K: a larger region goes as its bounding box.
  if (body.bytes.size() + 10 > 0x7FFF) {
    w.U16(10);
    w.Rectangle(region.Box());
    return;
  }
  w.U16(uint16_t(body.bytes.size() + 10));
  w.Rectangle(region.Box());
  w.Bytes(body.bytes.data(), body.bytes.size());
}

bool ReadRegion(Reader& r, BandRegion* region) {
  const uint16_t size = r.U16();
  const Rect box = r.Rectangle();
  // A size below 10 cannot hold the box. The failure is also marked on the reader, because the
  // place where the next field starts is unknown.
  if (r.failed || size < 10 || !r.Has(size_t(size) - 10)) {
    r.failed = true;
    return false;
  }
  if (size == 10) {
    *region = BandRegion::FromRect(box);
    return true;
  }
  // The rows get a reader of their own, so damaged ones cannot run into the data after the region,
  // and `r` already stands at its end. The box is used only for size 10; here the rows alone
  // decide the shape.
  Reader body{r.Take(size_t(size) - 10), size_t(size) - 10};
  BandRegion out;
  std::vector<int32_t> current;
  int32_t lastRow = 0;
  bool started = false;
  for (;;) {
    const SInt16 v = body.S16();
    if (body.failed) return false;
    if (v == 0x7FFF) break;
    // Rows must go strictly down, or a band would have no height or a negative one.
    if (started && v <= lastRow) return false;
    // The edges in force since lastRow make the band from there to v, so it is added before this
    // row's flips are applied.
    if (started && !current.empty()) out.Append(lastRow, v, current.data(), uint32_t(current.size()));
    std::vector<int32_t> flips;
    for (;;) {
      const SInt16 x = body.S16();
      if (body.failed) return false;
      if (x == 0x7FFF) break;
      // Flip needs ascending input, and a repeated edge would be ambiguous.
      if (!flips.empty() && x <= flips.back()) return false;
      flips.push_back(x);
    }
    current = Flip(current, flips);
    // Edges come in pairs of left and right; an odd one would leave a span without an end.
    if (current.size() % 2) return false;
    lastRow = v;
    started = true;
  }
  // Edges still in force at the end mean the last band has no bottom. The caller's region is not
  // written on this or any earlier failure in the rows.
  if (!current.empty()) return false;
  *region = std::move(out);
  return true;
}

bool ReadBitsOp(Reader& r, bool direct, bool withRegion, bool packed, BitsOp* op, std::string* why) {
  if (direct) r.U32();  // the base address, always 0xFF
  MapHeader h;
  if (!ReadMapHeader(r, &h, why)) return false;
  // Opcode and map must agree, since they decide whether a colour table follows; a mismatch would
  // shift everything read after it.
  if (direct != (h.isPixMap && h.pixelSize >= 16)) return Fail(why, "direct pixels in an indexed opcode or the reverse");
  std::array<uint32_t, 256> palette{};
  if (h.isPixMap && !direct && !ReadColorTable(r, &palette, why)) return false;
  op->srcRect = r.Rectangle();
  op->dstRect = r.Rectangle();
  op->mode = r.S16();
  if (r.failed) return Fail(why, "bits opcode cut short");
  op->hasMask = withRegion;
  // The mask region lies between the mode and the pixel data, so it has to be read here.
  if (withRegion && !ReadRegion(r, &op->maskRgn)) return Fail(why, "mask region damaged or cut short");
  return ReadPixelData(r, h, packed, palette, &op->image, why);
}

bool ReadPixPat(Reader& r, Pattern* pattern, std::string* why) {
  const uint16_t type = r.U16();
  const uint8_t* bits = r.Take(8);
  // A reader that ran out at the type word is caught here as well.
  if (!bits) return Fail(why, "pixel pattern cut short");
  std::memcpy(pattern->pat, bits, 8);
  // The 8-byte pattern already taken is the one used; what follows is read only to get past it.
  if (type == 2) {
    r.Skip(6);
  } else if (type == 1) {
    MapHeader h;
    std::array<uint32_t, 256> palette{};
    // Its pixels are decoded and dropped, because their packed length is known only by going
    // through the rows.
    Pixels ignored;
    if (!ReadMapHeader(r, &h, why) || !ReadColorTable(r, &palette, why) || !ReadPixelData(r, h, true, palette, &ignored, why))
      return false;
  } else if (type != 0) {
    return Fail(why, "pixel pattern of unknown type");
  }
  // Skip returns no answer here, so running short shows in the reader's failed flag.
  return !r.failed || Fail(why, "pixel pattern cut short");
}

// Writes in the order ReadBitsOp reads a direct opcode. The opcode itself is not written here, and
// must be one with a region exactly when maskRgn is given.
void WriteDirectBits(Writer& w, const Pixels& image, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                     const BandRegion* maskRgn) {
  const int32_t width = image.bounds.right - image.bounds.left, height = image.bounds.bottom - image.bounds.top;
  const int32_t rowBytes = width * 4;
  w.U32(0xFF);
  // The reader keeps 14 bits of this field, which covers widths up to 4095 pixels.
  w.U16(uint16_t(rowBytes | 0x8000));
  w.Rectangle(image.bounds);
  w.U16(0);           // pmVersion
  w.U16(4);           // packType: PackBits, component by component
  w.U32(0);           // packSize
  w.U32(0x00480000);  // 72 dpi
  w.U32(0x00480000);
  w.U16(16);  // pixelType: RGB direct
  w.U16(32);
  w.U16(3);  // cmpCount
  w.U16(8);  // cmpSize
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.Rectangle(srcRect);
  w.Rectangle(dstRect);
  w.U16(uint16_t(mode));
  if (maskRgn) WriteRegion(w, *maskRgn);
  std::vector<uint8_t> planes(size_t(width) * 3), packed;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = image.pixels.data() + size_t(y) * size_t(width);
    // Only an image one pixel wide comes here; its rows go raw, as the reader expects below 8
    // bytes, with a zero byte before the colour.
    if (rowBytes < 8) {
      for (int32_t x = 0; x < width; ++x) w.U32(row[x] & kRgbMask);
      continue;
    }
    // Splitting by component puts like bytes side by side, which gives PackRow longer runs.
    for (int32_t x = 0; x < width; ++x) {
      planes[size_t(x)] = uint8_t(row[x] >> 16);
      planes[size_t(width + x)] = uint8_t(row[x] >> 8);
      planes[size_t(2 * width + x)] = uint8_t(row[x]);
    }
    packed.clear();
    PackRow(planes.data(), planes.size(), &packed);
    // Up to 250 bytes a row means at most 62 pixels, or 186 component bytes, so even a row that
    // does not pack keeps its count within one byte.
    if (rowBytes > 250) {
      w.U16(uint16_t(packed.size()));
    } else {
      w.U8(uint8_t(packed.size()));
    }
    w.Bytes(packed.data(), packed.size());
  }
}

// Runs of three or more equal bytes are packed; everything else goes as literal stretches.
void PackRow(const uint8_t* row, size_t n, std::vector<uint8_t>* out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    // A pair stays literal because packing it saves nothing and may split a stretch. The bytes 5 5
    // 5 7 8 become FE 05 01 07 08.
    if (run >= 3) {
      // The flag is one less the run: three copies give -2 and the longest run, 128, gives -127,
      // so the no-operation flag -128 does not arise.
      out->push_back(uint8_t(1 - int(run)));
      out->push_back(row[i]);
      i += run;
      continue;
    }
    const size_t start = i;
    while (i < n && i - start < 128 && !(i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2])) ++i;
    // The stretch has at least one byte, since a run of three at its start was dealt with above,
    // and at most 128, so the flag is 0 to 127.
    out->push_back(uint8_t(i - start - 1));
    out->insert(out->end(), row + start, row + i);
  }
}

// The size of `out` says how much to unpack. Data that ends sooner or would overrun it fails;
// packed bytes left over once it is full are ignored.
bool UnpackRow(const uint8_t* packed, size_t packedSize, size_t unit, std::vector<uint8_t>* out) {
  size_t o = 0, p = 0;
  while (o < out->size()) {
    if (p >= packedSize) return false;
    const int flag = int8_t(packed[p++]);
    if (flag >= 0) {
      const size_t n = size_t(flag + 1) * unit;
      // Comparing with what remains, by subtraction, keeps the test from wrapping, as p and o do
      // not pass their ends.
      if (n > packedSize - p || n > out->size() - o) return false;
      std::memcpy(out->data() + o, packed + p, n);
      p += n;
      // The flag -128 falls through both branches: it takes its own byte and produces nothing.
      o += n;
    } else if (flag != -128) {
      // A flag of -2 means three copies of the next unit.
      const size_t times = size_t(1 - flag);
      if (unit > packedSize - p || times * unit > out->size() - o) return false;
      for (size_t k = 0; k < times; ++k, o += unit) std::memcpy(out->data() + o, packed + p, unit);
      p += unit;
    }
  }
  return true;
}

// On true, the reader stands at the data and `length` says how many bytes to skip, which may be 0.
// False means either an opcode not listed here or a length that could not be read.
bool ReservedLength(uint16_t op, Reader& r, size_t* length) {
  auto counted = [&](bool wide) {
    *length = wide ? r.U32() : r.U16();
    return !r.failed;
  };
  auto sized = [&] {  // a polygon or region: its size word counts itself
    // A size word of 10 leaves 8 bytes to skip; below 2 it could not even cover itself.
    const uint16_t size = r.U16();
    *length = size >= 2 ? size - 2u : 0;
    return !r.failed && size >= 2;
  };
  *length = 0;
  if (op >= 0x0017 && op <= 0x0019) return true;
  if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002D && op <= 0x002F)) return counted(false);
  if (op >= 0x0030 && op <= 0x006F) {
    // The low four bits choose the form. From 5 to 7 a rectangle follows, 8 bytes; from 0x0D on it
    // is left out. In the 0x60 group two angles add 4 bytes, giving 12 and 4.
    const int inGroup = op & 0x0F;
    if (inGroup < 5 || (inGroup >= 8 && inGroup < 0x0D)) return false;  // drawing opcodes, handled by the player
    const bool same = inGroup >= 8;
    *length = same ? (op >= 0x0060 ? 4 : 0) : (op >= 0x0060 ? 12 : 8);
    return true;
  }
  if ((op >= 0x0075 && op <= 0x0077) || (op >= 0x0085 && op <= 0x0087)) return sized();
  if ((op >= 0x007D && op <= 0x007F) || (op >= 0x008D && op <= 0x008F)) return true;
  if ((op >= 0x0092 && op <= 0x0097) || (op >= 0x009C && op <= 0x009F) || (op >= 0x00A2 && op <= 0x00AF))
    return counted(false);
  if (op >= 0x00B0 && op <= 0x00CF) return true;
  // This range counts its data in a long word, unlike the word counts above.
  if (op >= 0x00D0 && op <= 0x00FE) return counted(true);
  return false;
}

}  // namespace macshim::qd::pict
