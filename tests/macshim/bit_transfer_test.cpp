// CopyBits, CopyMask, CopyDeepMask and ScrollRect, checked pixel by pixel against models computed
// here: scaling, the transfer modes, colouring, mask regions and clipping, overlapping copies, 1-bit
// sources and the strip that scrolling uncovers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"

namespace {

// The tests fill small 32-bit offscreen worlds with known pixels, run a transfer, and compare the
// result with values worked out separately from the inputs. World owns one such port, writes
// pixels straight into its memory and reads them back through PortPixel. The destination must be
// made current with SetGWorld before a transfer, because the current port supplies the clip region
// and the colours. Pixels are 0x00RRGGBB, with the top byte zero.
constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;

// Takes left, top, right, bottom, while Rect itself stores top, left, bottom, right. Using this
// helper avoids swapping the axes.
Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }
// The right and bottom edges are outside, as in QuickDraw, so R(0, 0, 4, 1) covers exactly four
// pixels.
bool Inside(const Rect& r, int h, int v) { return h >= r.left && h < r.right && v >= r.top && v < r.bottom; }

// Disposes its port at the end of the scope. Pass it by reference: a copy would dispose the same
// port a second time.
struct World {
  GWorldPtr port = nullptr;
  explicit World(SInt16 width, SInt16 height) {
    GuestPtr<CGrafPort> made = nullptr;
    Rect bounds = R(0, 0, width, height);
    EXPECT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
    port = made.get();
  }
  ~World() { DisposeGWorld(port); }
  GrafPtr Plain() const { return reinterpret_cast<GrafPtr>(port); }
  const BitMap* Bits() const { return GetPortBitMapForCopyBits(port); }
  UInt32* Row(int v) const {
    PixMap* pm = port->portPixMap.get()->get();
    // The top two bits of a pixel map's rowBytes are flags and must be masked off before the value
    // is used as a row length. The offset is in bytes, so it is added before the cast to pixels.
    return reinterpret_cast<UInt32*>(pm->baseAddr.get() + v * (pm->rowBytes & 0x3FFF));
  }
  UInt32 At(int h, int v) const { return macshim::PortPixel(Plain(), SInt16(h), SInt16(v)); }
  // Writes memory directly, past the clip and without a bounds check, so the coordinates must lie
  // inside the world.
  void Set(int h, int v, UInt32 pixel) const { Row(v)[h] = pixel; }
  void Fill(const std::function<UInt32(int, int)>& pixel) const {
    const Rect& r = port->portRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) Set(h, v, pixel(h, v));
  }
};

struct BitTransferTest : ::testing::Test {
  void SetUp() override { macshim::ResetQuickDraw(); }
  // Worlds local to a test are already disposed when this runs, so the reset keeps the next test
  // from starting with a port that is gone.
  void TearDown() override { macshim::ResetQuickDraw(); }

  static void ExpectPixels(const World& w, const std::function<UInt32(int, int)>& expected, const char* what) {
    // All mismatches are counted, but only the first five are printed, so a transfer that is wrong
    // everywhere doesn't flood the log. The final check reports the total.
    int misses = 0;
    const Rect& r = w.port->portRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h)
        if (w.At(h, v) != expected(h, v) && ++misses <= 5)
          ADD_FAILURE() << what << ": pixel (" << h << ", " << v << ") is 0x" << std::hex << w.At(h, v)
                        << ", expected 0x" << expected(h, v);
    EXPECT_EQ(misses, 0) << what;
  }
};

// A repeatable pattern in which neighbouring pixels differ, so a copy that is off by one row or
// column shows. The mask clears the top byte to match what a pixel holds.
UInt32 Noise(int h, int v) { return (UInt32(h * 2654435761u) ^ UInt32(v * 40503u) ^ UInt32(h * v)) & kWhite; }

}  // namespace

TEST_F(BitTransferTest, ScalingMapsEachDestinationPixelToItsSourcePixel) {
  World src(8, 8), dst(24, 24);
  src.Fill(Noise);
  SetGWorld(dst.port, nullptr);
  struct Case {
    Rect srcRect, dstRect;
  } cases[] = {
      {R(0, 0, 8, 8), R(0, 0, 16, 16)},   // 2x: each pixel doubled
      {R(0, 0, 8, 8), R(3, 5, 11, 13)},   // moved, 1x
      {R(2, 2, 6, 6), R(0, 0, 12, 8)},    // 3x across, 2x down
      {R(0, 0, 8, 8), R(0, 0, 4, 4)},     // halved: every second pixel
      {R(-4, -4, 4, 4), R(0, 0, 16, 16)}, // partly outside the source: those pixels stay
  };
  for (const Case& c : cases) {
    // A flat colour marks the pixels that a copy must leave alone.
    dst.Fill([](int, int) { return 0x00123456; });
    CopyBits(src.Bits(), dst.Bits(), &c.srcRect, &c.dstRect, srcCopy, nullptr);
    const int sw = c.srcRect.right - c.srcRect.left, sh = c.srcRect.bottom - c.srcRect.top;
    const int dw = c.dstRect.right - c.dstRect.left, dh = c.dstRect.bottom - c.dstRect.top;
    ExpectPixels(dst, [&](int h, int v) -> UInt32 {
      if (!Inside(c.dstRect, h, v)) return 0x00123456;
      // Integer division rounds down to the source pixel. In the third case h = 5 gives 2 + 5 * 4
      // / 12 = 3, and v = 5 gives 2 + 5 * 4 / 8 = 4.
      const int sx = c.srcRect.left + (h - c.dstRect.left) * sw / dw, sy = c.srcRect.top + (v - c.dstRect.top) * sh / dh;
      // In the last case h = 7 maps to -4 + 7 * 8 / 16 = -1, outside the source, so the old pixel
      // stays, while h = 8 maps to 0 and is copied. No case reaches past the right or bottom edge,
      // so the lower bound is enough here.
      return sx >= 0 && sy >= 0 ? Noise(sx, sy) : 0x00123456;
    }, "scaled copy");
  }
}

TEST_F(BitTransferTest, ModesTreatBlackSourcePixelsAsSetBits) {
  World src(4, 1), dst(4, 1);
  // Source: black, white, black, white over destination: black, black, white, white, so each mode's
  // four cases show in one row.
  const UInt32 s[4] = {kBlack, kWhite, kBlack, kWhite};
  const UInt32 d[4] = {kBlack, kBlack, kWhite, kWhite};
  // For srcXor, black source pixels invert the destination and white ones leave it: black over
  // black gives white, black over white gives black. The notSrc modes do the same with the source
  // inverted first.
  struct Case {
    SInt16 mode;
    UInt32 expected[4];
  } cases[] = {
      {srcCopy, {kBlack, kWhite, kBlack, kWhite}},    {srcOr, {kBlack, kBlack, kBlack, kWhite}},
      {srcXor, {kWhite, kBlack, kBlack, kWhite}},     {srcBic, {kWhite, kBlack, kWhite, kWhite}},
      {notSrcCopy, {kWhite, kBlack, kWhite, kBlack}}, {notSrcOr, {kBlack, kBlack, kWhite, kBlack}},
      {notSrcXor, {kBlack, kWhite, kWhite, kBlack}},  {notSrcBic, {kBlack, kWhite, kWhite, kWhite}},
      {transparent, {kBlack, kBlack, kBlack, kWhite}},
  };
  SetGWorld(dst.port, nullptr);
  const Rect r = R(0, 0, 4, 1);
  for (const Case& c : cases) {
    // The destination is rebuilt for each mode, because the modes combine with what is already
    // there.
    for (int h = 0; h < 4; ++h) {
      src.Set(h, 0, s[h]);
      dst.Set(h, 0, d[h]);
    }
    CopyBits(src.Bits(), dst.Bits(), &r, &r, c.mode, nullptr);
    for (int h = 0; h < 4; ++h) EXPECT_EQ(dst.At(h, 0), c.expected[h]) << "mode " << c.mode << ", pixel " << h;
  }
}

TEST_F(BitTransferTest, SrcCopyColoursWithTheForegroundAndBackground) {
  World src(2, 1), dst(2, 1);
  src.Set(0, 0, kBlack);
  src.Set(1, 0, kWhite);
  SetGWorld(dst.port, nullptr);
  const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xFFFF};
  // Black in the source becomes the foreground colour and white the background, so red and blue
  // replace them in the copy.
  RGBForeColor(&red);
  RGBBackColor(&blue);
  const Rect r = R(0, 0, 2, 1);
  CopyBits(src.Bits(), dst.Bits(), &r, &r, srcCopy, nullptr);
  EXPECT_EQ(dst.At(0, 0), 0x00FF0000u);
  EXPECT_EQ(dst.At(1, 0), 0x000000FFu);
  // srcOr paints black source pixels in the foreground and leaves the rest.
  dst.Set(0, 0, 0x00ABCDEF);
  // A colour that is neither source, foreground nor background shows that srcOr really leaves this
  // pixel alone.
  dst.Set(1, 0, 0x00ABCDEF);
  CopyBits(src.Bits(), dst.Bits(), &r, &r, srcOr, nullptr);
  EXPECT_EQ(dst.At(0, 0), 0x00FF0000u);
  EXPECT_EQ(dst.At(1, 0), 0x00ABCDEFu);
}

TEST_F(BitTransferTest, MaskRegionAndClipRegionLimitTheCopy) {
  // The destination is not filled, so the expectation of white outside the mask relies on a new
  // world starting white.
  World src(32, 32), dst(32, 32);
  src.Fill([](int, int) { return kBlack; });
  SetGWorld(dst.port, nullptr);
  const Rect whole = R(0, 0, 32, 32);
  RgnHandle mask = NewRgn();
  // Between OpenRgn and CloseRgn the framed oval is collected as a region outline and not drawn,
  // so the destination is still blank before the copy.
  OpenRgn();
  const Rect oval = R(4, 4, 28, 20);
  FrameOval(&oval);
  CloseRgn(mask);
  RgnHandle clip = NewRgn();
  const Rect clipRect = R(0, 0, 16, 32);  // the left half only
  RectRgn(clip, &clipRect);
  SetClip(clip);
  CopyBits(src.Bits(), dst.Bits(), &whole, &whole, srcCopy, mask);
  ExpectPixels(dst, [&](int h, int v) {
    // Point stores v before h, the reverse of the lambda's arguments.
    Point pt{SInt16(v), SInt16(h)};
    return PtInRgn(pt, mask) && h < 16 ? kBlack : kWhite;
  }, "masked and clipped");
  // A copy into bits other than the port's ignores the port's clip.
  World other(32, 32);
  // dst is still the current port, with its clip set to the left half. Pixels from h = 16 on must
  // be copied all the same.
  CopyBits(src.Bits(), other.Bits(), &whole, &whole, srcCopy, mask);
  ExpectPixels(other, [&](int h, int v) {
    Point pt{SInt16(v), SInt16(h)};
    return PtInRgn(pt, mask) ? kBlack : kWhite;
  }, "masked only");
  DisposeRgn(mask);
  DisposeRgn(clip);
}

TEST_F(BitTransferTest, OverlappingCopiesWithinOneWorldReadBeforeWriting) {
  // The first two cases need opposite copying directions, and the scaled one reads a source pixel
  // several times, so a simple loop in one fixed order would pick up pixels it had already
  // written.
  struct Case {
    Rect srcRect, dstRect;
  } cases[] = {
      {R(0, 0, 20, 20), R(3, 5, 23, 25)},   // down and right
      {R(5, 5, 25, 25), R(1, 0, 21, 20)},   // up and left
      {R(0, 0, 10, 10), R(2, 2, 22, 22)},   // scaled over itself
  };
  for (const Case& c : cases) {
    // A new world for each case, since the copy destroys part of its own source.
    World w(32, 32);
    w.Fill(Noise);
    SetGWorld(w.port, nullptr);
    CopyBits(w.Bits(), w.Bits(), &c.srcRect, &c.dstRect, srcCopy, nullptr);
    const int sw = c.srcRect.right - c.srcRect.left, dw = c.dstRect.right - c.dstRect.left;
    ExpectPixels(w, [&](int h, int v) {
      if (!Inside(c.dstRect, h, v)) return Noise(h, v);
      // Expected values come from Noise, the contents before the copy, not from the world. The
      // rectangles are square, so one ratio serves both axes: in the scaled case h = 13 gives 11 *
      // 10 / 20 = 5.
      return Noise(c.srcRect.left + (h - c.dstRect.left) * sw / dw, c.srcRect.top + (v - c.dstRect.top) * sw / dw);
    }, "overlapping copy");
  }
}

TEST_F(BitTransferTest, OneBitSourcesAndMasks) {
  World dst(16, 8);
  SetGWorld(dst.port, nullptr);
  // A 16 by 8 bit map: the left byte of each row set, the right clear.
  Ptr rows = NewPtrClear(2 * 8);
  // Each row is two bytes, so v * 2 is the byte for pixels 0 to 7. A set bit means black.
  for (int v = 0; v < 8; ++v) rows[v * 2] = char(0xFF);
  BitMap bits{rows, 2, R(0, 0, 16, 8)};
  const Rect r = R(0, 0, 16, 8);
  // Grey shows that srcCopy writes both values: clear bits must turn the pixel white, not leave
  // it.
  dst.Fill([](int, int) { return 0x00808080; });
  CopyBits(&bits, dst.Bits(), &r, &r, srcCopy, nullptr);
  ExpectPixels(dst, [](int h, int) { return h < 8 ? kBlack : kWhite; }, "1-bit source");

  // CopyMask: a 32-bit source through a 1-bit mask whose rows are the checkerboard of bytes.
  World src(16, 8);
  src.Fill([](int, int) { return 0x00FF0000; });
  Ptr maskRows = NewPtrClear(2 * 8);
  // Even rows set the left byte and odd rows the right one: row 1 sets byte 1 * 2 + 1 = 3, which
  // covers pixels 8 to 15.
  for (int v = 0; v < 8; ++v) maskRows[v * 2 + (v & 1)] = char(0xFF);
  BitMap mask{maskRows, 2, R(0, 0, 16, 8)};
  dst.Fill([](int, int) { return kWhite; });
  CopyMask(src.Bits(), &mask, dst.Bits(), &r, &r, &r);
  ExpectPixels(dst, [](int h, int v) { return (h / 8) == (v & 1) ? 0x00FF0000u : kWhite; }, "CopyMask");

  // CopyDeepMask with a 32-bit mask blends by darkness: black takes the source, mid grey half of it.
  World deep(16, 8);
  deep.Fill([](int h, int) { return h < 8 ? kBlack : 0x00808080u; });
  dst.Fill([](int, int) { return kWhite; });
  CopyDeepMask(src.Bits(), deep.Bits(), dst.Bits(), &r, &r, &r, srcCopy, nullptr);
  EXPECT_EQ(dst.At(0, 0), 0x00FF0000u);
  // The mask 0x80 lets through 127/255 of the source. Red is 0xFF on both sides and stays, while
  // green and blue go from 255 towards 0 by 127 and end at 128, or 0x80.
  EXPECT_EQ(dst.At(12, 3), 0x00FF8080u);
  // The bit maps only point at these blocks, so they are freed by hand once the last copy has read
  // them.
  DisposePtr(rows);
  DisposePtr(maskRows);
}

TEST_F(BitTransferTest, BitMapsThatDoNotHoldTheirRowsAreNotRead) {
  World dst(16, 8);
  SetGWorld(dst.port, nullptr);
  // The map below claims 2 * 8 = 16 bytes, so its rows run past the end of this block.
  Ptr rows = NewPtrClear(4);  // far fewer bytes than 2 bytes by 8 rows
  BitMap bits{rows, 2, R(0, 0, 16, 8)};
  const Rect r = R(0, 0, 16, 8);
  CopyBits(&bits, dst.Bits(), &r, &r, srcCopy, nullptr);
  BitMap stack{nullptr, 2, R(0, 0, 16, 8)};
  CopyBits(&stack, dst.Bits(), &r, &r, srcCopy, nullptr);
  ExpectPixels(dst, [](int, int) { return kWhite; }, "nothing copied");
  DisposePtr(rows);
}

TEST_F(BitTransferTest, ScrollRectMovesPixelsAndReturnsTheUncoveredStrip) {
  // The last case shifts by 40, more than the area's width of 24, so nothing remains and the whole
  // area is uncovered.
  struct Case {
    SInt16 dh, dv;
  } cases[] = {{5, 3}, {-4, 0}, {0, -7}, {-3, 6}, {40, 0}};
  const Rect area = R(4, 6, 28, 26);
  for (const Case& c : cases) {
    World w(32, 32);
    w.Fill(Noise);
    SetGWorld(w.port, nullptr);
    RgnHandle update = NewRgn();
    ScrollRect(&area, c.dh, c.dv, update);
    ExpectPixels(w, [&](int h, int v) {
      if (!Inside(area, h, v)) return Noise(h, v);
      // A pixel now shows what stood at (h - dh, v - dv), if that lay inside the area. With dh = 5
      // and the left edge at 4, column 9 takes column 4, while column 8 would need column 3 and
      // becomes white.
      return Inside(area, h - c.dh, v - c.dv) ? Noise(h - c.dh, v - c.dv) : kWhite;
    }, "scrolled");
    for (int v = 0; v < 32; ++v)
      for (int h = 0; h < 32; ++h) {
        Point pt{SInt16(v), SInt16(h)};
        // The update region must match the white strip pixel for pixel, since it tells the caller
        // what to redraw.
        EXPECT_EQ(PtInRgn(pt, update) != 0, Inside(area, h, v) && !Inside(area, h - c.dh, v - c.dv))
            << "update region at " << h << ", " << v;
      }
    DisposeRgn(update);
  }
}

TEST_F(BitTransferTest, ScrollRectStaysInsideTheClipRegion) {
  World w(32, 32);
  w.Fill(Noise);
  SetGWorld(w.port, nullptr);
  const Rect clipRect = R(0, 0, 16, 32);
  ClipRect(&clipRect);
  const Rect area = R(0, 0, 32, 32);
  RgnHandle update = NewRgn();
  // The area spans the full width, so the clip alone has to limit the scroll to columns 0 to 15.
  ScrollRect(&area, 4, 0, update);
  ExpectPixels(w, [](int h, int v) {
    // Pixels beyond the clip neither move nor receive what is pushed across its edge. Within it,
    // columns 4 to 15 take columns 0 to 11.
    if (h >= 16) return Noise(h, v);
    return h < 4 ? kWhite : Noise(h - 4, v);
  }, "scrolled within the clip");
  Rect box;
  // The uncovered strip is a plain rectangle here, four columns wide and the full height, so
  // comparing its bounds is sufficient.
  GetRegionBounds(update, &box);
  const Rect strip = R(0, 0, 4, 32);
  EXPECT_TRUE(MacEqualRect(&box, &strip));
  DisposeRgn(update);
}
