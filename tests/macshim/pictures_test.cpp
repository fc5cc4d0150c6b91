// Pictures: what OpenPicture records replays pixel for pixel like the drawing itself, at 1x and at 2x;
// pictures made elsewhere (version 1, big-endian headers, packed bit maps, indexed and direct pixel
// maps) draw as their opcodes say; cut, flipped and unknown data stops the drawing without reading
// past the picture; the port comes back as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "win/debug_output.h"

namespace {

constexpr UInt32 kWhite = 0x00FFFFFF;
constexpr UInt32 kBlack = 0x00000000;
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
// No two rows are equal, so a pattern replayed with the wrong vertical alignment shows as a
// difference.
constexpr Pattern kStripes{{0xF0, 0x0F, 0xCC, 0x33, 0x81, 0x42, 0x24, 0x18}};

// Takes left, top, right, bottom, while Rect stores top, left, bottom, right. Going through this
// helper keeps the two orders from being mixed up.
Rect R(SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) { return Rect{top, left, bottom, right}; }

// Owns an offscreen port 32 bits deep and disposes of it at the end of its scope. Drawing goes to
// the current port, so a test has to call Use or Clear on a world before it draws there.
struct World {
  GWorldPtr port = nullptr;
  World(SInt16 width, SInt16 height) {
    GuestPtr<CGrafPort> made = nullptr;
    Rect bounds = R(0, 0, width, height);
    EXPECT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
    port = made.get();
  }
  ~World() { DisposeGWorld(port); }
  GrafPtr Plain() const { return reinterpret_cast<GrafPtr>(port); }
  const BitMap* Bits() const { return GetPortBitMapForCopyBits(port); }
  UInt32 At(int h, int v) const { return macshim::PortPixel(Plain(), SInt16(h), SInt16(v)); }
  void Use() const { SetGWorld(port, nullptr); }
  // Erases the port and also leaves it current; several tests rely on that and call DrawPicture
  // straight afterwards.
  void Clear() const {
    Use();
    const Rect r = port->portRect;
    EraseRect(&r);
  }
  // Reads row by row from the top left, so in a port of width w pixel i lies at (i % w, i / w).
  std::vector<UInt32> Pixels() const {
    std::vector<UInt32> out;
    const Rect& r = port->portRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) out.push_back(At(h, v));
    return out;
  }
};

// The first differing pixel of two worlds of the same size, as text (empty when they agree).
std::string Difference(const World& a, const World& b) {
  const std::vector<UInt32> x = a.Pixels(), y = b.Pixels();
  const int width = a.port->portRect.right - a.port->portRect.left;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] != y[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel (%d, %d): 0x%06X against 0x%06X", int(i % width), int(i / width), x[i], y[i]);
      return text;
    }
  return "";
}

int Count(const World& w, UInt32 colour) {
  const std::vector<UInt32> pixels = w.Pixels();
  return int(std::count(pixels.begin(), pixels.end(), colour));
}

// Copies by the size of the handle, not by the picture's own size field, so the tests see the
// bytes as they are held.
std::vector<uint8_t> BytesOf(PicHandle pic) {
  const auto* p = reinterpret_cast<const uint8_t*>(pic->get());
  return std::vector<uint8_t>(p, p + GetHandleSize(reinterpret_cast<Handle>(pic)));
}

// A picture handle holding exactly these bytes.
PicHandle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandle(Size(bytes.size()));
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes. The shortest cut picture comes through here empty.
  if (!bytes.empty()) std::memcpy(h->get(), bytes.data(), bytes.size());
  return reinterpret_cast<PicHandle>(h);
}

// A picture made by hand: the host-order header, then the stream.
PicHandle MakePicture(const Rect& frame, const std::vector<uint8_t>& stream) {
  std::vector<uint8_t> bytes(sizeof(Picture));
  // The size counts the header as well as the stream. This header is in host order, whereas the
  // stream behind it is big-endian.
  Picture header{SInt16(sizeof(Picture) + stream.size()), frame};
  std::memcpy(bytes.data(), &header, sizeof header);
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  return HandleOf(bytes);
}

// Builds opcode data in big-endian order. The methods return the stream itself, so a whole picture
// can be written as one chain of calls.
struct Stream {
  std::vector<uint8_t> b;
  // Keeps the low eight bits, which is why U16 can pass its value on without masking it.
  Stream& U8(int v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Stream& U16(int v) { return U8(v >> 8).U8(v); }
  Stream& U32(uint32_t v) { return U16(int(v >> 16)).U16(int(v & 0xFFFF)); }
  Stream& Box(const Rect& r) { return U16(r.top).U16(r.left).U16(r.bottom).U16(r.right); }
  Stream& Raw(std::initializer_list<int> bytes) {
    for (int x : bytes) U8(x);
    return *this;
  }
  // The start of a version 2 picture: the version opcode and its word, then opcode 0x0C00 with 24
  // bytes of data, 2 + 2 + 4 + 4 + 8 + 4. Opcodes that follow take two bytes, against one byte in
  // a version 1 stream.
  Stream& V2() { return U16(0x0011).U16(0x02FF).U16(0x0C00).U16(0xFFFE).U16(0).U32(0x480000).U32(0x480000).Box(R(0, 0, 32, 32)).U32(0); }
};

// Looks up the port that is current at the moment of the call, so one drawing function can copy
// into the world when it draws directly and into the recorder while a picture is open.
const BitMap* CurrentBits() {
  GuestPtr<GrafPort> port = nullptr;
  GetPort(&port);
  return GetPortBitMapForCopyBits(reinterpret_cast<CGrafPtr>(port.get()));
}

// Mixes the coordinates into a 24-bit colour, so neighbouring pixels differ and a copy that is off
// by one pixel shows.
UInt32 Noise(int h, int v) { return (UInt32(h * 2654435761u) ^ UInt32(v * 40503u) ^ UInt32(h * v)) & kWhite; }

struct PicturesTest : ::testing::Test {
  void SetUp() override { macshim::ResetQuickDraw(); }
  void TearDown() override {
    win::RecordDebugOutput(false);
    macshim::ResetQuickDraw();
  }

  // Records `draw` in a port of its own (which must stay blank) and gives the picture.
  PicHandle Record(const Rect& frame, const std::function<void()>& draw) {
    World recorder(64, 64);
    // Must come before OpenPicture, which starts recording in the current port.
    recorder.Use();
    PicHandle pic = OpenPicture(&frame);
    EXPECT_NE(pic, nullptr);
    EXPECT_TRUE(IsPortPictureBeingDefined(recorder.port));
    draw();
    ClosePicture();
    EXPECT_FALSE(IsPortPictureBeingDefined(recorder.port));
    EXPECT_EQ(Count(recorder, kWhite), 64 * 64) << "a port recording a picture draws nothing";
    // Recording hides the pen, and closing has to undo exactly that, so the visibility level is
    // back at 0.
    EXPECT_EQ(recorder.port->pnVis, 0);
    // The recorder's port is disposed of on return, so the picture has to stand on its own. The
    // caller frees it with KillPicture.
    return pic;
  }
};

}  // namespace

TEST_F(PicturesTest, RecordedDrawingReplaysPixelForPixel) {
  World source(16, 16);
  source.Use();
  for (int v = 0; v < 16; ++v)
    for (int h = 0; h < 16; ++h) {
      const UInt32 n = Noise(h, v);
      // Colour channels are 16 bits wide. Multiplying a byte by 0x101 repeats it, 0xAB giving
      // 0xABAB, so the top byte is the original again.
      const RGBColor c{UInt16((n >> 16) * 0x101), UInt16(((n >> 8) & 0xFF) * 0x101), UInt16((n & 0xFF) * 0x101)};
      RGBForeColor(&c);
      const Rect dot = R(SInt16(h), SInt16(v), SInt16(h + 1), SInt16(v + 1));
      PaintRect(&dot);
    }
  // One drawing that touches pens, patterns, colours, shapes, a region, a bit copy, a polygon,
  // clipping and text. It runs once directly and once while recording, so it may depend only on
  // state that both ports share at the start.
  const std::function<void()> draw = [&] {
    const Rect a = R(2, 2, 30, 20), b = R(20, 10, 60, 40), c = R(5, 35, 40, 60), d = R(40, 40, 62, 62);
    PaintRect(&a);
    PenSize(3, 2);
    PenPat(&kGray);
    FrameOval(&b);
    PenNormal();
    FillRoundRect(&c, 12, 8, &kStripes);
    const RGBColor red{0xFFFF, 0, 0}, blue{0, 0, 0xC000};
    RGBForeColor(&red);
    PaintArc(&d, 30, 200);
    MoveTo(1, 62);
    MacLineTo(62, 30);
    RGBBackColor(&blue);
    BackPat(&kGray);
    const Rect e = R(45, 2, 63, 12);
    EraseRect(&e);
    // CopyBits tints what it copies with the port's colours, so black and white are set again
    // before the noise image is copied further down.
    ForeColor(blackColor);
    BackColor(whiteColor);
    // The rectangle lies wholly inside the oval, so the region built from both outlines has a
    // hole, which a record of the bounds alone would lose.
    RgnHandle shape = NewRgn();
    OpenRgn();
    const Rect o = R(8, 22, 30, 34), hole = R(14, 25, 20, 30);
    FrameOval(&o);
    MacFrameRect(&hole);
    CloseRgn(shape);
    MacInvertRgn(shape);
    DisposeRgn(shape);
    const Rect srcRect = R(0, 0, 16, 16), dstRect = R(44, 14, 60, 30);
    CopyBits(source.Bits(), CurrentBits(), &srcRect, &dstRect, srcCopy, nullptr);
    PolyHandle poly = OpenPoly();
    MoveTo(33, 3);
    MacLineTo(60, 8);
    MacLineTo(40, 30);
    MacLineTo(33, 3);
    ClosePoly();
    PaintPoly(poly);
    KillPoly(poly);
    // From here on nothing right of column 40 may change: the inverted rectangle reaches to 50 and
    // must be cut there in the replay as well.
    const Rect clip = R(0, 0, 40, 64);
    ClipRect(&clip);
    TextSize(12);
    MoveTo(3, 50);
    DrawString(reinterpret_cast<ConstStr255Param>("\x0BHello there"));
    const Rect f = R(30, 44, 50, 64);
    MacInvertRect(&f);
  };
  World direct(64, 64), replayed(64, 64);
  direct.Use();
  draw();
  // Two blank worlds would also compare equal, so the direct drawing must first prove that it
  // marked a fair number of pixels.
  ASSERT_GT(Count(direct, kBlack), 300);
  const Rect frame = R(0, 0, 64, 64);
  PicHandle pic = Record(frame, draw);
  replayed.Use();
  DrawPicture(pic, &frame);
  EXPECT_EQ(Difference(replayed, direct), "");
  KillPicture(pic);
}

TEST_F(PicturesTest, ScaledReplayDoublesEveryLength) {
  World source(4, 4);
  source.Use();
  for (int v = 0; v < 4; ++v)
    for (int h = 0; h < 4; ++h) {
      const Rect dot = R(SInt16(h), SInt16(v), SInt16(h + 1), SInt16(v + 1));
      // A checkerboard, so a copied pixel that lands one place off meets the other colour.
      ForeColor((h + v) & 1 ? redColor : blueColor);
      PaintRect(&dot);
    }
  // The same drawing at 1x and at 2x, so the picture can be checked against the drawing at 2x.
  auto drawAt = [&](int k) {
    // Multiplies a length by the scale, so the same code gives the drawing at 1x for the recording
    // and at 2x for the comparison.
    auto S = [k](int n) { return SInt16(n * k); };
    const Rect a = R(S(2), S(3), S(10), S(12)), b = R(S(0), S(0), S(5), S(5)), o = R(S(1), S(13), S(9), S(19));
    PaintRect(&a);
    MacInvertRect(&b);
    PaintOval(&o);
    PenSize(S(1), S(1));
    MoveTo(S(1), S(18));
    MacLineTo(S(18), S(18));
    PenNormal();
    // The source rectangle is not scaled, as the image has 4 by 4 pixels at either scale; the
    // destination grows from 4 by 4 to 8 by 8.
    const Rect srcRect = R(0, 0, 4, 4), dstRect = R(S(12), S(12), S(16), S(16));
    CopyBits(source.Bits(), CurrentBits(), &srcRect, &dstRect, srcCopy, nullptr);
    TextSize(S(12));
    MoveTo(S(11), S(9));
    DrawString(reinterpret_cast<ConstStr255Param>("\x02Hi"));
  };
  // DrawPicture maps the picture's frame onto the given rectangle, so 20 units onto 40 pixels is a
  // scale of 2.
  const Rect frame = R(0, 0, 20, 20), twice = R(0, 0, 40, 40);
  PicHandle pic = Record(frame, [&] { drawAt(1); });
  World direct(40, 40), replayed(40, 40);
  direct.Use();
  drawAt(2);
  replayed.Use();
  DrawPicture(pic, &twice);
  EXPECT_EQ(Difference(replayed, direct), "");
  // Source pixel (0, 0) is recorded at (12, 12) and so covers 24 to 25 in both directions.
  EXPECT_EQ(replayed.At(24, 24), replayed.At(25, 25)) << "a source pixel covers 2 by 2";
  // Moved as well as scaled: the drawing lands inside the destination.
  World moved(64, 64);
  moved.Use();
  // The same scale of 2, moved by 20: pixel (32, 32) goes back to (32 - 20) / 2 = 6 in the
  // picture, which is inside the first rectangle.
  const Rect offset = R(20, 20, 60, 60);
  DrawPicture(pic, &offset);
  EXPECT_EQ(moved.At(19, 19), kWhite);
  EXPECT_EQ(moved.At(32, 32), kBlack);
  KillPicture(pic);
}

// Three rectangles; the picture cut at every length draws exactly the rectangles whose opcodes are
// whole, and a trace says why drawing stopped.
TEST_F(PicturesTest, CutPicturesDrawWhatIsWhole) {
  // Each covers 8 by 8 pixels and none overlap, so the count of black pixels divided by 64 is the
  // number of rectangles drawn.
  const Rect rects[3] = {R(1, 1, 9, 9), R(12, 1, 20, 9), R(1, 12, 9, 20)};
  const Rect frame = R(0, 0, 32, 32);
  PicHandle pic = Record(frame, [&] {
    for (const Rect& r : rects) PaintRect(&r);
  });
  const std::vector<uint8_t> whole = BytesOf(pic);
  KillPicture(pic);
  // Where each rectangle's opcode ends: 0x0031 and the rectangle, big-endian.
  size_t ends[3];
  for (int k = 0; k < 3; ++k) {
    // Rebuilds the opcode's bytes and searches for them, so the test does not depend on what the
    // recorder writes ahead of the rectangles.
    const std::vector<uint8_t> op = Stream().U16(0x31).Box(rects[k]).b;
    auto at = std::search(whole.begin(), whole.end(), op.begin(), op.end());
    ASSERT_NE(at, whole.end());
    ends[k] = size_t(at - whole.begin()) + op.size();
  }
  World out(32, 32);
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  // Stops one short of the full length, so even the longest cut has lost the end of the picture
  // and must leave a trace, though its three rectangles are whole.
  for (size_t length = 0; length < whole.size(); ++length) {
    out.Clear();
    // Emptied for every cut, so the trace found below belongs to this cut and not to an earlier
    // one.
    win::ClearRecordedDebugOutput();
    PicHandle cut = HandleOf(std::vector<uint8_t>(whole.begin(), whole.begin() + ptrdiff_t(length)));
    DrawPicture(cut, &frame);
    int drawn = 0;
    // The comparison adds 1 when the opcode of that rectangle ends within the cut.
    for (int k = 0; k < 3; ++k) drawn += length >= ends[k];
    EXPECT_EQ(Count(out, kBlack), drawn * 64) << "cut at " << length;
    ASSERT_FALSE(win::RecordedDebugOutput().empty()) << "cut at " << length;
    EXPECT_NE(win::RecordedDebugOutput().back().find("DrawPicture"), std::string::npos);
    KillPicture(cut);
  }
}

// Every byte flipped in turn: nothing is read outside the picture (the sanitizer build watches the
// copy), and whatever lies whole before the flipped byte is still drawn.
TEST_F(PicturesTest, FlippedBytesNeverReadOutsideThePicture) {
  World source(6, 6);
  const Rect frame = R(0, 0, 32, 32);
  // The picture mixes a rectangle, a region, a bit image and a string, so the flipped bytes also
  // hit the sizes and counts of data that varies in length.
  PicHandle pic = Record(frame, [&] {
    const Rect a = R(1, 1, 9, 9), o = R(12, 1, 28, 9);
    PaintRect(&a);
    RgnHandle rgn = NewRgn();
    OpenRgn();
    FrameOval(&o);
    CloseRgn(rgn);
    PaintRgn(rgn);
    DisposeRgn(rgn);
    const Rect srcRect = R(0, 0, 6, 6), dstRect = R(2, 20, 14, 32);
    CopyBits(source.Bits(), CurrentBits(), &srcRect, &dstRect, srcOr, nullptr);
    MoveTo(16, 28);
    DrawString(reinterpret_cast<ConstStr255Param>("\x03" "abc"));
  });
  const std::vector<uint8_t> whole = BytesOf(pic);
  KillPicture(pic);
  const std::vector<uint8_t> first = Stream().U16(0x31).Box(R(1, 1, 9, 9)).b;
  // The offset just past the first rectangle, counted from the start of the handle and so
  // including the header.
  const size_t firstEnd = size_t(std::search(whole.begin(), whole.end(), first.begin(), first.end()) - whole.begin()) + first.size();
  World out(32, 32);
  win::RecordDebugOutput(true);
  for (size_t i = 0; i < whole.size(); ++i) {
    std::vector<uint8_t> bytes = whole;
    bytes[i] ^= 0xFF;
    out.Clear();
    PicHandle flipped = HandleOf(bytes);
    DrawPicture(flipped, &frame);
    // An earlier flip may hit the header or the rectangle itself, in which case nothing can be
    // said about pixel (4, 4).
    if (i >= firstEnd) {
      EXPECT_EQ(out.At(4, 4), kBlack) << "flipped byte " << i;
    }
    KillPicture(flipped);
  }
}

TEST_F(PicturesTest, AnUnknownOpcodeEndsTheDrawingWithATrace) {
  const Rect frame = R(0, 0, 32, 32);
  PicHandle pic = MakePicture(frame, Stream().V2().U16(0x0031).Box(R(0, 0, 4, 4)).U16(0x8200).U32(0).U16(0x0031)
                                         .Box(R(10, 10, 14, 14)).U16(0x00FF).b);
  World out(32, 32);
  out.Use();
  win::RecordDebugOutput(true);
  win::ClearRecordedDebugOutput();
  DrawPicture(pic, &frame);
  EXPECT_EQ(out.At(1, 1), kBlack);
  // The second rectangle lies behind the unknown opcode. Its length is not known, so there is no
  // telling where the next opcode begins.
  EXPECT_EQ(out.At(11, 11), kWhite);
  ASSERT_FALSE(win::RecordedDebugOutput().empty());
  EXPECT_NE(win::RecordedDebugOutput().back().find("unknown opcode (opcode 0x8200"), std::string::npos)
      << win::RecordedDebugOutput().back();
  KillPicture(pic);
  // A reserved opcode whose length the format gives is stepped over.
  pic = MakePicture(frame, Stream().V2().U16(0x0024).U16(3).Raw({1, 2, 3, 0}).U16(0x0031).Box(R(10, 10, 14, 14))
                               .U16(0x00FF).b);
  // The opcode's length of 3 is followed by three bytes and one byte of padding, because version 2
  // opcodes start at even offsets. Missing that byte would misread the 0x0031 behind it. The pixel
  // was still white after the first picture, so black here comes from this one.
  DrawPicture(pic, &frame);
  EXPECT_EQ(out.At(11, 11), kBlack);
  KillPicture(pic);
}

TEST_F(PicturesTest, PicturesMadeElsewhere) {
  const Rect frame = R(0, 0, 32, 32);
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    // Gives the colour that a pixel of the 32 by 32 world must have, including those the picture
    // should leave white.
    std::function<UInt32(int, int)> expected;
  } cases[] = {
      {"version 1: comment, clip, pen pattern, rectangle",
       Stream().Raw({0x11, 0x01, 0xA0, 0x00, 0x82, 0x01}).U16(10).Box(R(0, 0, 16, 32))
           .Raw({0x09, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0x31}).Box(R(2, 2, 30, 6)).Raw({0xFF}).b,
       [](int h, int v) {
         // The rectangle runs to column 30, but the clip in the stream ends at 16.
         const bool in = h >= 2 && h < 16 && v >= 2 && v < 6;
         // Even rows take the pattern byte 0xAA and odd rows 0x55, with the highest bit leftmost.
         // At (2, 2) bit 5 of 0xAA is set, so the pixel is black; its right neighbour is white.
         return in && ((0xAA55 >> (v & 1 ? 0 : 8)) >> (7 - (h & 7)) & 1) ? kBlack : kWhite;
       }},
      {"packed 1-bit bit map, 64 wide",
       [] {
         Stream s;
         // The image is 8 bytes, or 64 pixels, wide, but the source rectangle takes the left 32,
         // so a row has to be unpacked in full and then drawn in part.
         s.V2().U16(0x0098).U16(8).Box(R(0, 0, 64, 4)).Box(R(0, 0, 32, 4)).Box(R(0, 0, 32, 4)).U16(srcCopy);
         // A packed row starts with its byte count, here 2. The byte 0xF9 then means a run of 257
         // - 249 = 8 copies, which fills the 8 bytes of the row.
         for (int v = 0; v < 4; ++v) s.Raw({2, 0xF9, v & 1 ? 0x00 : 0xFF});
         return s.U16(0x00FF).b;
       }(),
       [](int, int v) { return v < 4 && !(v & 1) ? kBlack : kWhite; }},
      {"indexed 8-bit pixel map through its colour table",
       [] {
         Stream s;
         // The top bit of the row size marks a pixel map and is not part of the width, which is 8
         // bytes for 8 pixels.
         s.V2().U16(0x0098).U16(0x8000 | 8).Box(R(0, 0, 8, 2)).U16(0).U16(0).U32(0).U32(0x480000).U32(0x480000)
             .U16(0).U16(8).U16(1).U16(8).U32(0).U32(0).U32(0);
         // The colour table holds its entry count less one, so 1 stands for two entries: index 0
         // is red and index 1 is green.
         s.U32(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0).U16(1).U16(0).U16(0xFFFF).U16(0);
         s.Box(R(0, 0, 8, 2)).Box(R(4, 4, 12, 6)).U16(srcCopy);
         // Nine packed bytes: the 7 announces 7 + 1 = 8 literal bytes, which alternate between the
         // two indices.
         for (int v = 0; v < 2; ++v) s.Raw({9, 7, 0, 1, 0, 1, 0, 1, 0, 1});
         return s.U16(0x00FF).b;
       }(),
       [](int h, int v) -> UInt32 {
         if (h < 4 || h >= 12 || v < 4 || v >= 6) return kWhite;
         return (h - 4) & 1 ? 0x0000FF00 : 0x00FF0000;
       }},
      {"direct 32-bit pixel map packed component by component, scaled 2x",
       [] {
         Stream s;
         s.V2().U16(0x009A).U32(0xFF).U16(0x8000 | 32).Box(R(0, 0, 8, 1)).U16(0).U16(4).U32(0).U32(0x480000)
             .U32(0x480000).U16(16).U16(32).U16(3).U16(8).U32(0).U32(0).U32(0);
         // One row of 8 pixels is drawn over 16 by 2. Its packed count of 13 is 2 bytes for the
         // red run, 1 + 8 for the green literals and 2 for the blue run.
         s.Box(R(0, 0, 8, 1)).Box(R(0, 10, 16, 12)).U16(srcCopy);
         // Red plane: a run of eight 0x20; green: 0..7 literal; blue: a run of eight 0x40.
         s.Raw({13, 0xF9, 0x20, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0xF9, 0x40});
         return s.U16(0x00FF).b;
       }(),
       [](int h, int v) -> UInt32 {
         if (h >= 16 || v < 10 || v >= 12) return kWhite;
         // Each source pixel covers two columns, and its green value is its own position: column 5
         // shows source pixel 2, so 0x00200240.
         return 0x00200040 | UInt32(h / 2) << 8;
       }},
  };
  World out(32, 32);
  for (const Case& c : cases) {
    out.Clear();
    PicHandle pic = MakePicture(frame, c.stream);
    DrawPicture(pic, &frame);
    int misses = 0;
    for (int v = 0; v < 32; ++v)
      for (int h = 0; h < 32; ++h)
        if (out.At(h, v) != c.expected(h, v) && ++misses <= 3)
          ADD_FAILURE() << c.what << ": pixel (" << h << ", " << v << ") is 0x" << std::hex << out.At(h, v);
    KillPicture(pic);
  }
}

// A text size past the largest a picture draws (512) draws as that size, as it comes and as scaling
// makes it: a glyph of 32767 pixels would cost seconds and most of a gigabyte.
TEST_F(PicturesTest, HugeTextSizesDrawAtTheLargestPictureTextSize) {
  // A version 1 picture that sets the text size and then draws MIM at a point, written with the
  // vertical coordinate 60 first and the horizontal 0 after it.
  const auto text = [](int size) {
    return Stream().Raw({0x11, 0x01, 0x0D}).U16(size).Raw({0x28}).U16(60).U16(0).Raw({3, 'M', 'I', 'M', 0xFF}).b;
  };
  const Rect frame = R(0, 0, 256, 64);
  World largest(256, 64), huge(256, 64), scaled(256, 64);
  largest.Clear();
  PicHandle pic = MakePicture(frame, text(512));
  DrawPicture(pic, &frame);
  KillPicture(pic);
  // Without this check, a size that drew nothing at all would make the comparison below pass on
  // two blank worlds.
  EXPECT_GT(Count(largest, kBlack), 0) << "the glyphs show";

  huge.Clear();
  pic = MakePicture(frame, text(32767));
  DrawPicture(pic, &frame);
  KillPicture(pic);
  EXPECT_EQ(Difference(huge, largest), "");

  scaled.Clear();  // 256 scaled by 64 from a frame 1 pixel tall
  // The size in the stream, 256, is itself within the limit; the vertical scale of 64 / 1 would
  // make it 16384, so the limit has to hold after scaling too.
  pic = MakePicture(R(0, 0, 256, 1), Stream().Raw({0x11, 0x01, 0x0D}).U16(256).Raw({0x28}).U16(1).U16(0)
                                         .Raw({3, 'M', 'I', 'M', 0xFF}).b);
  DrawPicture(pic, &frame);
  KillPicture(pic);
  EXPECT_GT(Count(scaled, kBlack), 0);
}

TEST_F(PicturesTest, ABigEndianHeaderIsReadAsSuch) {
  const Rect frame = R(0, 0, 16, 16);
  PicHandle pic = Record(frame, [] {
    const Rect r = R(2, 2, 6, 6);
    PaintRect(&r);
  });
  std::vector<uint8_t> bytes = BytesOf(pic);
  KillPicture(pic);
  // Overwrites the size and frame in front and leaves the opcodes alone. Read in the wrong byte
  // order on a little-endian host, the right edge 16 would become 4096 and the scale would be far
  // off.
  const std::vector<uint8_t> header = Stream().U16(int(bytes.size())).Box(frame).b;
  std::copy(header.begin(), header.end(), bytes.begin());
  pic = HandleOf(bytes);
  World out(32, 32);
  out.Use();
  const Rect twice = R(0, 0, 32, 32);
  DrawPicture(pic, &twice);
  // The 4 by 4 square is doubled to 8 by 8, which is 64 pixels, and starts at (4, 4).
  EXPECT_EQ(Count(out, kBlack), 64);
  EXPECT_EQ(out.At(4, 4), kBlack);
  KillPicture(pic);
}

TEST_F(PicturesTest, CommentsAreRecordedWithinTheirHandle) {
  const Rect frame = R(0, 0, 16, 16);
  Handle data = NewHandle(4);
  std::memcpy(data->get(), "ABCD", 4);
  PicHandle pic = Record(frame, [&] {
    // Without data the comment takes the short form, opcode 0xA0 and the kind, with no length.
    PicComment(130, 0, nullptr);
    PicComment(100, 1000, data);  // more than the handle holds: cut to its four bytes
  });
  const std::vector<uint8_t> bytes = BytesOf(pic);
  const std::vector<uint8_t> shortComment = Stream().U16(0xA0).U16(130).b;
  const std::vector<uint8_t> longComment = Stream().U16(0xA1).U16(100).U16(4).Raw({'A', 'B', 'C', 'D'}).U16(0xFF).b;
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), shortComment.begin(), shortComment.end()), bytes.end());
  // Matched against the very end of the handle, so the comment must be followed directly by the
  // closing opcode 0x00FF, with no further bytes of the 1000 asked for.
  EXPECT_TRUE(std::equal(longComment.begin(), longComment.end(), bytes.end() - ptrdiff_t(longComment.size())));
  EXPECT_EQ(UInt16(pic->get()->picSize), bytes.size());
  EXPECT_TRUE(MacEqualRect(&pic->get()->picFrame, &frame));
  KillPicture(pic);
  DisposeHandle(data);
}

TEST_F(PicturesTest, DrawingAPictureLeavesThePortAsItWas) {
  const Rect frame = R(0, 0, 16, 16);
  // Changes the pen, colour, font, size, face and clip while recording, so the replay has to set
  // them in the target port and then undo them.
  PicHandle pic = Record(frame, [] {
    PenSize(4, 4);
    PenMode(patXor);
    ForeColor(redColor);
    TextFont(3);
    TextSize(20);
    TextFace(bold);
    const Rect clip = R(0, 0, 8, 8);
    ClipRect(&clip);
    const Rect r = R(1, 1, 12, 12);
    MacFrameRect(&r);
  });
  World out(16, 16);
  out.Use();
  // Values unlike both the defaults and the picture's own, so a port reset to its defaults would
  // fail just as one left with the picture's settings would.
  PenSize(2, 3);
  const RGBColor green{0, 0x8000, 0};
  RGBForeColor(&green);
  TextSize(9);
  const Rect clip = R(0, 0, 14, 14);
  ClipRect(&clip);
  MoveTo(5, 6);
  DrawPicture(pic, &frame);
  PenState pen;
  GetPenState(&pen);
  EXPECT_EQ(pen.pnSize.h, 2);
  EXPECT_EQ(pen.pnSize.v, 3);
  EXPECT_EQ(pen.pnMode, patCopy);
  EXPECT_EQ(pen.pnLoc.h, 5);
  EXPECT_EQ(pen.pnLoc.v, 6);
  RGBColor fore;
  GetForeColor(&fore);
  EXPECT_EQ(fore.green, 0x8000);
  EXPECT_EQ(out.port->txSize, 9);
  // Font and face were not set in this port, so they must be back at 0, not at the picture's 3 and
  // bold.
  EXPECT_EQ(out.port->txFont, 0);
  EXPECT_EQ(out.port->txFace, 0);
  Rect box;
  GetRegionBounds(out.port->clipRgn.get(), &box);
  EXPECT_TRUE(MacEqualRect(&box, &clip));
  // The picture's own clip held inside the port's: nothing beyond 8, 8.
  EXPECT_NE(out.At(1, 1), kWhite);
  // This pixel is on the top edge of the recorded frame, which runs to column 12, but lies beyond
  // the picture's clip at 8.
  EXPECT_EQ(out.At(11, 1), kWhite);
  KillPicture(pic);
}
