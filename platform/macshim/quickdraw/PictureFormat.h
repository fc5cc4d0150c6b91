// The picture format's pieces, shared by the recorder and the player: opcodes, big-endian writing and
// bounded reading, regions in the format's inversion-point form, and pixel data (PackBits rows, bit
// maps, indexed and direct pixel maps).
//
// The opcode stream is version 2: each opcode is a 16-bit word and its data is padded to an even
// length. Version 1 streams (byte opcodes, no padding) are read too.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd::pict {

enum Opcode : uint16_t {
  opNop = 0x0000, opClip = 0x0001, opBkPat = 0x0002, opTxFont = 0x0003, opTxFace = 0x0004, opTxMode = 0x0005,
  opSpExtra = 0x0006, opPnSize = 0x0007, opPnMode = 0x0008, opPnPat = 0x0009, opFillPat = 0x000A,
  opOvSize = 0x000B, opOrigin = 0x000C, opTxSize = 0x000D, opFgColor = 0x000E, opBkColor = 0x000F,
  opTxRatio = 0x0010, opVersion = 0x0011, opBkPixPat = 0x0012, opPnPixPat = 0x0013, opFillPixPat = 0x0014,
  opPnLocHFrac = 0x0015, opChExtra = 0x0016, opRGBFgCol = 0x001A, opRGBBkCol = 0x001B, opHiliteMode = 0x001C,
  opHiliteColor = 0x001D, opDefHilite = 0x001E, opOpColor = 0x001F,
  opLine = 0x0020, opLineFrom = 0x0021, opShortLine = 0x0022, opShortLineFrom = 0x0023,
  opLongText = 0x0028, opDHText = 0x0029, opDVText = 0x002A, opDHDVText = 0x002B, opFontName = 0x002C,
  opRect = 0x0030, opSameRect = 0x0038, opRRect = 0x0040, opSameRRect = 0x0048, opOval = 0x0050,
  opSameOval = 0x0058, opArc = 0x0060, opSameArc = 0x0068, opPoly = 0x0070, opSamePoly = 0x0078,
  opRgn = 0x0080, opSameRgn = 0x0088,
  opBitsRect = 0x0090, opBitsRgn = 0x0091, opPackBitsRect = 0x0098, opPackBitsRgn = 0x0099,
  opDirectBitsRect = 0x009A, opDirectBitsRgn = 0x009B,
  opShortComment = 0x00A0, opLongComment = 0x00A1, opEndPic = 0x00FF, opHeader = 0x0C00,
};

inline constexpr Pattern kBlackPattern{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
inline constexpr Pattern kWhitePattern{{0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr Rect kWideOpen{-32767, -32767, 32767, 32767};

// The settings a stream's opcodes build up, from where every player starts: pen normal, black on
// white, font 0 of size 0 in srcOr, the wide-open clip. The recorder keeps one to write only changes.
struct PlayerState {
  Point pnSize{1, 1};
  SInt16 pnMode = patCopy;
  Pattern pnPat = kBlackPattern;
  Pattern fillPat = kBlackPattern;
  Pattern bkPat = kWhitePattern;
  Point ovSize{0, 0};
  SInt16 txFont = 0;
  UInt8 txFace = 0;
  SInt16 txMode = srcOr;
  SInt16 txSize = 0;
  RGBColor fore{0, 0, 0};
  RGBColor back{0xFFFF, 0xFFFF, 0xFFFF};
  BandRegion clip = BandRegion::FromRect(kWideOpen);
};

// Appends big-endian values; Pad makes the length even, as each version 2 opcode must start on a word.
struct Writer {
  std::vector<uint8_t> bytes;
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v >> 8));
    U8(uint8_t(v));
  }
  void U32(uint32_t v) {
    U16(uint16_t(v >> 16));
    U16(uint16_t(v));
  }
  void Pt(Point p) {
    U16(uint16_t(p.v));
    U16(uint16_t(p.h));
  }
  void Rectangle(const Rect& r) {
    U16(uint16_t(r.top));
    U16(uint16_t(r.left));
    U16(uint16_t(r.bottom));
    U16(uint16_t(r.right));
  }
  void Bytes(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + n);
  }
  void Pad() {
    if (bytes.size() & 1) U8(0);
  }
};

// Reads within [data, data + size); every read checks the bytes are there and sets `failed` (and
// returns 0) when they are not, so a picture cut short is never read past.
struct Reader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool failed = false;

  bool Has(size_t n) const { return !failed && n <= size - at; }
  bool Need(size_t n) {
    if (!Has(n)) failed = true;
    return !failed;
  }
  uint8_t U8() { return Need(1) ? data[at++] : 0; }
  uint16_t U16() {
    if (!Need(2)) return 0;
    const uint16_t v = uint16_t(data[at] << 8 | data[at + 1]);
    at += 2;
    return v;
  }
  SInt16 S16() { return SInt16(U16()); }
  uint32_t U32() {
    const uint32_t high = U16();
    return high << 16 | U16();
  }
  Point Pt() {
    const SInt16 v = S16();
    return Point{v, S16()};
  }
  Rect Rectangle() {
    Rect r;
    r.top = S16();
    r.left = S16();
    r.bottom = S16();
    r.right = S16();
    return r;
  }
  const uint8_t* Take(size_t n) {
    if (!Need(n)) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  }
  void Skip(size_t n) { Take(n); }
};

// A region as the format keeps it: size word, bounding box, then (when the size exceeds 10) rows of
// inversion points, each a row number, the columns where membership flips, and 0x7FFF; a final 0x7FFF.
void WriteRegion(Writer& w, const BandRegion& region);
// False when the data is cut short or does not describe a sound region.
bool ReadRegion(Reader& r, BandRegion* region);

// Pixels read from a bit or pixel map opcode: 32-bit pixels covering `bounds`.
struct Pixels {
  Rect bounds{};
  std::vector<uint32_t> pixels;
};

// Reads a bit map or pixel map (from rowBytes on, after the base address of direct opcodes), then
// srcRect, dstRect and mode, the mask region when `withRegion`, and the pixel data (rows of 1 to 8
// bits packed only when `packed`). False when anything is cut short or damaged; `why` says what.
struct BitsOp {
  Pixels image;
  Rect srcRect{};
  Rect dstRect{};
  SInt16 mode = srcCopy;
  BandRegion maskRgn;
  bool hasMask = false;
};
bool ReadBitsOp(Reader& r, bool direct, bool withRegion, bool packed, BitsOp* op, std::string* why);
// A pixel pattern's data after its opcode: its bit pattern, and its pixels skipped.
bool ReadPixPat(Reader& r, Pattern* pattern, std::string* why);

// Writes a direct bits opcode's data (after the opcode): the 32-bit pixels of `image`, srcRect,
// dstRect, mode, the mask region when given, and the pixels packed component by component.
void WriteDirectBits(Writer& w, const Pixels& image, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                     const BandRegion* maskRgn);

// PackBits: one row packed, and one row unpacked into exactly `out.size()` bytes (false when the data
// does not fill it exactly or runs past `packed`). `unit` is 1 or 2 bytes per item.
void PackRow(const uint8_t* row, size_t n, std::vector<uint8_t>* out);
bool UnpackRow(const uint8_t* packed, size_t packedSize, size_t unit, std::vector<uint8_t>* out);

// How many data bytes an opcode that the format reserves below 0x0100 carries (the player skips
// them); false for every other opcode. The two-byte opcodes above are left to extensions (compressed
// images among them) that no picture of this system holds: the player stops at them, as a stream
// that went astray usually shows itself there.
bool ReservedLength(uint16_t opcode, Reader& r, size_t* length);

}  // namespace macshim::qd::pict
