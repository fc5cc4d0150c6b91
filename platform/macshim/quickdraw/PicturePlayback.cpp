// Playing pictures: DrawPicture and GetPicture.
//
// The picture is copied out of its handle first, so nothing drawn meanwhile can move or free what is
// being read, and every read is bounded by the copy. Each coordinate is mapped from the picture's
// frame onto the destination rectangle (rounded down; a 2x destination doubles every length), pen and
// text sizes scale with it, and bit maps are copied onto their mapped rectangles. The first opcode
// that is cut short, damaged or unknown ends the drawing with a debug trace; what came before it
// stays drawn. The port's pen, patterns, colours, text settings and clip are put back afterwards.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "macshim/quickdraw/HostPixels.h"
#include "macshim/quickdraw/PictureInterpreter.h"
#include "macshim/quickdraw/PictureRecorder.h"
#include "macshim/quickdraw/PictureText.h"
#include "macshim/quickdraw/ShimPictures.h"
#include "macshim/resources/Resources.h"
#include "win/trace.h"

namespace macshim::qd {
namespace {

using namespace pict;

constexpr SInt16 kDefaultTextSize = 12;
// The largest text a picture draws: a glyph costs the square of its size in time and memory (one of
// 32767 pixels takes seconds and most of a gigabyte), and a picture is outside input, so its text sizes,
// as they come or as scaling makes them, stop here.
constexpr SInt16 kLargestPictureTextSize = 512;

// Division rounding down rather than toward zero: -7 / 2 gives -3 with a remainder and differing
// signs, so -4. Without it, coordinates left of or above the frame would round the other way from
// those inside it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
SInt16 Clamp16(int64_t v) { return SInt16(std::clamp<int64_t>(v, -32767, 32767)); }
// MapH, MapV and ScaleLength divide by the frame's width and height, so a frame must pass this
// before a Player is built on it.
bool SoundFrame(const Rect& r) { return r.right > r.left && r.bottom > r.top; }

// What DrawPicture changes in the port, saved before and put back after.
struct SavedPort {
  // GetPenState, GetClip and their setters work on the current port, while the other fields go
  // through this pointer; the port must therefore be the current one both when this is built and
  // when it is destroyed.
  GrafPtr port;
  PenState pen{};
  SInt16 pnVis = 0;
  SInt16 txFont = 0, txMode = 0, txSize = 0;
  UInt8 txFace = 0;
  SInt32 fgColor = 0, bkColor = 0;
  RGBColor rgbFg{}, rgbBk{};
  Pattern bkPat{};
  PixPatHandle pnPixPat = nullptr, bkPixPat = nullptr;
  // Copies of the contents of the port's own pattern records. Saving the handles alone would not
  // bring back a pattern that was overwritten in place.
  PixPat ownPen{}, ownBack{};
  RgnHandle clip = nullptr;

  explicit SavedPort(GrafPtr p) : port(p) {
    GetPenState(&pen);
    pnVis = p->pnVis;
    txFont = p->txFont;
    txMode = p->txMode;
    txSize = p->txSize;
    txFace = p->txFace;
    fgColor = p->fgColor;
    bkColor = p->bkColor;
    bkPat = p->bkPat;
    if (IsColorPort(p)) {
      CGrafPtr c = AsColor(p);
      rgbFg = c->rgbFgColor;
      rgbBk = c->rgbBkColor;
      pnPixPat = c->pnPixPat.get();
      bkPixPat = c->bkPixPat.get();
      const OwnPatterns& own = PortPatterns(c);
      if (PixPat* pp = Deref(own.pen)) ownPen = *pp;
      if (PixPat* pp = Deref(own.back)) ownBack = *pp;
    }
    // This region belongs to the SavedPort: the player reads its starting clip from it, and the
    // destructor disposes of it after setting the clip back.
    clip = NewRgn();
    GetClip(clip);
  }
  ~SavedPort() {
    SetPenState(&pen);
    port->pnVis = pnVis;
    port->txFont = txFont;
    port->txMode = txMode;
    port->txSize = txSize;
    port->txFace = txFace;
    port->fgColor = fgColor;
    port->bkColor = bkColor;
    port->bkPat = bkPat;
    if (IsColorPort(port)) {
      CGrafPtr c = AsColor(port);
      c->rgbFgColor = rgbFg;
      c->rgbBkColor = rgbBk;
      const OwnPatterns& own = PortPatterns(c);
      // The contents of the port's own records are restored as well as the handles below, which
      // may point at those records or at others.
      if (PixPat* pp = Deref(own.pen)) *pp = ownPen;
      if (PixPat* pp = Deref(own.back)) *pp = ownBack;
      c->pnPixPat = pnPixPat;
      c->bkPixPat = bkPixPat;
    }
    SetClip(clip);
    DisposeRgn(clip);
  }
  // A copy would restore the port twice and dispose of the same clip region twice.
  SavedPort(const SavedPort&) = delete;
  SavedPort& operator=(const SavedPort&) = delete;
};

// A region handle for the drawing calls, given back at the end.
struct Scratch {
  RgnHandle rgn = NewRgn();
  ~Scratch() { DisposeRgn(rgn); }
};

// Carries out the interpreter's hooks as QuickDraw calls on the current port. Settings reach the
// port as they arrive, already scaled; shapes are mapped when drawn. The oval size and fill
// pattern stay in state_ and are read from there at each drawing.
class Player : public Interpreter {
 public:
  Player(const std::vector<uint8_t>& bytes, const Rect& frame, const Rect& dst, const BandRegion& portClip)
      : Interpreter(bytes, true), frame_(frame), dst_(dst), portClip_(portClip) {}

 private:
  Rect frame_, dst_;
  // The clip the port had before playing. It stays unchanged, as the outer limit of each clip the
  // picture sets.
  BandRegion portClip_;
  // The sum of the picture's origin moves, taken off each coordinate before it is mapped.
  Point origin_{0, 0};
  // From a font number as the picture uses it to the number of the installed font of that name.
  std::map<SInt16, SInt16> fonts_;
  Scratch scratch_;

  void Stopped(size_t at, const char* why, int op) override {
    // No opcode is known when the version is missing or the stream ends where an opcode should
    // start, so the trace leaves it out.
    if (op < 0) {
      Trace(TraceChannel::quickdraw, "DrawPicture: %s at byte %zu; drawing stops", why, at);
    } else {
      Trace(TraceChannel::quickdraw, "DrawPicture: %s (opcode 0x%04X at byte %zu); drawing stops", why, op, at);
    }
  }

  void Begin() override {
    PenNormal();
    // The one-pixel starting pen is scaled too: in a 2x destination it is 2 by 2 before any opcode
    // sets a size.
    PenSize(ScaleLength(1, true), ScaleLength(1, false));
    BackPat(&kWhitePattern);
    ForeColor(blackColor);
    BackColor(whiteColor);
    PictureText().setFont(0);
    PictureText().setFace(0);
    PictureText().setMode(srcOr);
    // Size 0 stays 0 in an unscaled picture, but takes kDefaultTextSize as its base when scaled,
    // so a 2x destination starts with 24.
    PictureText().setSize(ScaledTextSize(0));
    ApplyClip(nullptr);
  }

  // ---- Mapping from the picture's coordinates ----
  int64_t MapH(int64_t h) const {
    const int64_t fw = frame_.right - frame_.left, dw = dst_.right - dst_.left;
    // With a frame from 0 to 100, a destination from 50 to 250 and no origin, h 30 maps to 50 + 30
    // * 200 / 100 = 110; an origin of 10 makes it 90. The product can exceed 32 bits, hence
    // int64_t.
    return dst_.left + FloorDiv((h - origin_.h - frame_.left) * dw, fw);
  }
  int64_t MapV(int64_t v) const {
    const int64_t fh = frame_.bottom - frame_.top, dh = dst_.bottom - dst_.top;
    return dst_.top + FloorDiv((v - origin_.v - frame_.top) * dh, fh);
  }
  Point Map(Point p) const { return Point{Clamp16(MapV(p.v)), Clamp16(MapH(p.h))}; }
  // Each edge is mapped by itself instead of scaling a width, so two rectangles that share an edge
  // in the picture still share it after rounding.
  Rect MapRect(const Rect& r) const {
    return Rect{Clamp16(MapV(r.top)), Clamp16(MapH(r.left)), Clamp16(MapV(r.bottom)), Clamp16(MapH(r.right))};
  }
  // Compares sizes only; a destination that is merely moved does not count as scaled.
  bool Scaled() const {
    return frame_.right - frame_.left != dst_.right - dst_.left || frame_.bottom - frame_.top != dst_.bottom - dst_.top;
  }
  // A length across or down: scaled, and never scaled away to nothing.
  SInt16 ScaleLength(int n, bool across) const {
    // A pen size of 0 draws nothing and has to stay 0, so the minimum of 1 below applies to
    // positive lengths alone.
    if (n <= 0) return SInt16(n);
    const int64_t from = across ? frame_.right - frame_.left : frame_.bottom - frame_.top;
    const int64_t to = across ? dst_.right - dst_.left : dst_.bottom - dst_.top;
    // Rounds to the nearest, halves up: 3 scaled from 100 to 150 is (450 + 50) / 100 = 5. A length
    // of 1 scaled from 100 to 30 comes to 0 and is raised to 1.
    return Clamp16(std::max<int64_t>(1, (n * to + from / 2) / from));
  }
  SInt16 ScaledTextSize(SInt16 size) const {
    // Text follows the vertical scale alone. A size of 300 doubled to 600 is held to 512 by the
    // next line.
    if (Scaled()) size = ScaleLength(size > 0 ? size : kDefaultTextSize, false);
    return std::min(size, kLargestPictureTextSize);
  }
  BandRegion MapRegion(const BandRegion& region) const {
    // Nothing would move, so the region is handed back as it is instead of being rebuilt band by
    // band.
    if (!Scaled() && origin_.h == 0 && origin_.v == 0 && frame_.left == dst_.left && frame_.top == dst_.top)
      return region;
    std::vector<BandRegion> parts;
    for (const Band& band : region.bands) {
      const int64_t top = MapV(band.top), bottom = MapV(band.bottom);
      // Scaling down can leave a band no height: at half size from 0, rows 4 to 5 become 2 to 2
      // and vanish, while rows 5 to 6 become 2 to 3 and stay. Spans that lose their width are
      // dropped the same way below.
      if (top >= bottom) continue;
      std::vector<int32_t> pairs;
      // Edges come in pairs, the left and right of one span, so the index moves by two.
      for (uint32_t k = 0; k < band.count; k += 2) {
        const int64_t x0 = MapH(region.Edges(band)[k]), x1 = MapH(region.Edges(band)[k + 1]);
        if (x0 >= x1) continue;
        // The limits lie outside the 16-bit plane but keep the value within int32_t; ClampToPlane
        // does the final trimming once the bands are joined.
        pairs.push_back(int32_t(std::clamp<int64_t>(x0, -65536, 65536)));
        pairs.push_back(int32_t(std::clamp<int64_t>(x1, -65536, 65536)));
      }
      if (!pairs.empty())
        parts.push_back(FromSpans(int32_t(std::clamp<int64_t>(top, -65536, 65536)),
                                  int32_t(std::clamp<int64_t>(bottom, -65536, 65536)), pairs));
    }
    return ClampToPlane(UnionAll(std::move(parts)));
  }

  // ---- Settings ----
  void ApplyClip(const BandRegion* recorded) {
    // Starts from the port's clip, not the clip now in force, so each recorded clip replaces the
    // one before it and can still not reach outside the port's own. A null `recorded` gives the
    // port's clip alone.
    BandRegion clip = portClip_;
    if (recorded) clip = Combine(clip, MapRegion(*recorded), SetOp::Sect);
    WriteRegion(scratch_.rgn, clip);
    SetClip(scratch_.rgn);
  }
  void OnClip(const BandRegion& clip) override { ApplyClip(&clip); }
  void OnPenSize(Point size) override { PenSize(ScaleLength(size.h, true), ScaleLength(size.v, false)); }
  void OnPenMode(SInt16 mode) override { PenMode(mode); }
  void OnPenPat(const Pattern& p) override { PenPat(&p); }
  void OnBackPat(const Pattern& p) override { BackPat(&p); }
  void OnTextFont(SInt16 font) override {
    // Only a name found earlier in the stream changes the number, so the picture must name a font
    // before the opcode that selects it.
    auto named = fonts_.find(font);
    PictureText().setFont(named == fonts_.end() ? font : named->second);
  }
  void OnTextFace(UInt8 face) override { PictureText().setFace(face); }
  void OnTextMode(SInt16 mode) override { PictureText().setMode(mode); }
  void OnTextSize(SInt16 size) override { PictureText().setSize(ScaledTextSize(size)); }
  void OnForeColor(SInt32 color) override { ForeColor(color); }
  void OnBackColor(SInt32 color) override { BackColor(color); }
  void OnRGBForeColor(const RGBColor& c) override { RGBForeColor(&c); }
  void OnRGBBackColor(const RGBColor& c) override { RGBBackColor(&c); }
  void OnOrigin(SInt16 dh, SInt16 dv) override {
    // Moves add up. What was already mapped, such as the clip, keeps the origin it was mapped
    // with; later coordinates use the new one.
    origin_.h = Clamp16(int64_t(origin_.h) + dh);
    origin_.v = Clamp16(int64_t(origin_.v) + dv);
  }
  // A font named in the picture is looked up by its name, where the font is installed.
  bool OnFontName() override {
    const uint16_t length = r_.U16();
    const uint8_t* data = r_.Take(length);
    // The data is a font number (2 bytes), a name length and the name, so a six-letter name needs
    // a length of 9. A name that does not fit is passed over and playing goes on, but data cut
    // short has set r_.failed, which makes Play stop.
    if (!data || length < 3 || data[2] > length - 3) return true;
    SInt16 old = SInt16(data[0] << 8 | data[1]);
    Str255 name;
    // Copies the length byte with the name, at most 256 bytes, which is just what a Str255 holds.
    std::memcpy(name, data + 2, size_t(data[2]) + 1);
    SInt16 number = 0;
    PictureText().fontNumber(name, &number);
    // A number of 0 adds no entry, and OnTextFont then uses the picture's own number.
    if (number) fonts_[old] = number;
    return true;
  }

  // ---- Drawing ----
  bool DrawShape(uint16_t kind, Verb verb, const Rect& pictureRect, SInt16 start, SInt16 arc) override {
    // Shape has no result to report, so a shape never stops the playing.
    Shape(kind, verb, pictureRect, start, arc);
    return true;
  }
  void Shape(uint16_t base, Verb verb, const Rect& pictureRect, SInt16 start, SInt16 arc) {
    const Rect r = MapRect(pictureRect);
    // The oval size is kept in picture units and scaled at each use, since opOvSize has no hook of
    // its own.
    const SInt16 ow = ScaleLength(state_.ovSize.h, true), oh = ScaleLength(state_.ovSize.v, false);
    switch (base) {
      case opRect:
        switch (verb) {
          case Verb::Frame: return MacFrameRect(&r);
          case Verb::Paint: return PaintRect(&r);
          case Verb::Erase: return EraseRect(&r);
          case Verb::Invert: return MacInvertRect(&r);
          case Verb::Fill: return MacFillRect(&r, &state_.fillPat);
        }
        return;
      case opRRect:
        switch (verb) {
          case Verb::Frame: return FrameRoundRect(&r, ow, oh);
          case Verb::Paint: return PaintRoundRect(&r, ow, oh);
          case Verb::Erase: return EraseRoundRect(&r, ow, oh);
          case Verb::Invert: return InvertRoundRect(&r, ow, oh);
          case Verb::Fill: return FillRoundRect(&r, ow, oh, &state_.fillPat);
        }
        return;
      case opOval:
        switch (verb) {
          case Verb::Frame: return FrameOval(&r);
          case Verb::Paint: return PaintOval(&r);
          case Verb::Erase: return EraseOval(&r);
          case Verb::Invert: return InvertOval(&r);
          case Verb::Fill: return FillOval(&r, &state_.fillPat);
        }
        return;
      // opArc is the remaining kind. Its angles are passed on unscaled; only the rectangle around
      // it is mapped.
      default:
        switch (verb) {
          case Verb::Frame: return FrameArc(&r, start, arc);
          case Verb::Paint: return PaintArc(&r, start, arc);
          case Verb::Erase: return EraseArc(&r, start, arc);
          case Verb::Invert: return InvertArc(&r, start, arc);
          case Verb::Fill: return FillArc(&r, start, arc, &state_.fillPat);
        }
    }
  }

  bool DrawRegion(Verb verb, const BandRegion& region) override {
    // The scratch region is overwritten at each use, here and in ApplyClip, which saves making a
    // handle for every drawing.
    WriteRegion(scratch_.rgn, MapRegion(region));
    switch (verb) {
      case Verb::Frame: MacFrameRgn(scratch_.rgn); break;
      case Verb::Paint: PaintRgn(scratch_.rgn); break;
      case Verb::Erase: EraseRgn(scratch_.rgn); break;
      case Verb::Invert: MacInvertRgn(scratch_.rgn); break;
      case Verb::Fill: MacFillRgn(scratch_.rgn, &state_.fillPat); break;
    }
    return true;
  }

  bool DrawPoly(Verb verb, const std::vector<Point>& points, const Rect& box) override {
    // An opSamePoly before any polygon, or a polygon of size 10, has no points; it is skipped and
    // playing goes on, as it does when no handle can be had.
    if (points.empty()) return true;
    PolyHandle poly = reinterpret_cast<PolyHandle>(NewHandle(Size(10 + 4 * points.size())));
    if (!poly) return true;
    MacPolygon* p = poly->get();
    // The same layout as in the stream, a size word, a box of 8 bytes and 4 bytes per point, so 5
    // points make 30 bytes.
    p->polySize = SInt16(10 + 4 * points.size());
    p->polyBBox = MapRect(box);
    std::vector<Point> mapped;
    for (Point pt : points) mapped.push_back(Map(pt));
    // The points are mapped into a vector first and then copied in one piece to where polyPoints
    // begins, behind the size and the box.
    std::memcpy(reinterpret_cast<char*>(p) + offsetof(MacPolygon, polyPoints), mapped.data(), mapped.size() * sizeof(Point));
    switch (verb) {
      case Verb::Frame: FramePoly(poly); break;
      case Verb::Paint: PaintPoly(poly); break;
      case Verb::Fill: FillPoly(poly, &state_.fillPat); break;
      default: break;  // erasing and inverting polygons are not built
    }
    DisposeHandle(reinterpret_cast<Handle>(poly));
    return true;
  }

  bool DrawText(const uint8_t* text, size_t count) override {
    const Point at = Map(textAt_);
    MoveTo(at.h, at.v);
    // The count came from a single byte in the stream, so it is at most 255 and fits an SInt16.
    PictureText().draw(text, 0, SInt16(count));
    return true;
  }

  bool DrawLine(Point from, Point to) override {
    // Both ends are mapped separately, so a line that starts where the last one ended still meets
    // it after rounding. The start comes from the stream's own pen position, which text drawn in
    // between does not move.
    const Point a = Map(from), b = Map(to);
    MoveTo(a.h, a.v);
    MacLineTo(b.h, b.v);
    return true;
  }

  bool DrawBits(const BitsOp& bits) override {
    const PixelSource source = BufferSource(bits.image.pixels, bits.image.bounds);
    BandRegion mask;
    if (bits.hasMask) mask = MapRegion(bits.maskRgn);
    // srcRect is in the image's own coordinates and stays unmapped; dstRect and the mask are in
    // the picture's and are mapped.
    CopyIntoPort(source, bits.srcRect, MapRect(bits.dstRect), bits.mode, bits.hasMask ? &mask : nullptr);
    return true;
  }
};

// The header's byte order: the one whose size matches the picture's and whose frame is sound; the
// host's when both or neither size matches.
bool ReadHeader(const std::vector<uint8_t>& bytes, Rect* frame) {
  Picture host;
  // The caller must have checked that the bytes hold a whole Picture; both callers compare the
  // handle's size first.
  std::memcpy(&host, bytes.data(), sizeof host);
  Reader r{bytes.data(), bytes.size()};
  const uint16_t bigSize = r.U16();
  const Rect big = r.Rectangle();
  // The header's size is a 16-bit word, so only the low 16 bits can be compared: a picture of
  // 70000 bytes has to show 4464.
  const uint16_t size = uint16_t(bytes.size());
  const bool hostSound = SoundFrame(host.picFrame), bigSound = SoundFrame(big);
  const bool hostSized = uint16_t(host.picSize) == size, bigSized = bigSize == size;
  // For a big-endian picture of 300 bytes a little-endian host reads the size as 11265, which does
  // not match, while the big-endian reading does; if that frame is sound too, this test fails and
  // the big-endian frame is taken below.
  if (hostSound && (hostSized || !bigSized || !bigSound)) {
    *frame = host.picFrame;
    return true;
  }
  if (bigSound) {
    *frame = big;
    return true;
  }
  return false;
}

}  // namespace
}  // namespace macshim::qd

using namespace macshim::qd;

// True when the picture was drawn through to its end. False can mean that nothing was drawn or
// that playing stopped partway, with the earlier drawing left in place.
bool macshim::PlayPicture(PicHandle myPicture, const Rect* dstRect) {
  GrafPtr port = CurrentPort();
  Handle h = reinterpret_cast<Handle>(myPicture);
  if (!port || !dstRect || !h || !macshim::IsValidHandle(h) || !h->get()) return false;
  const Size size = GetHandleSize(h);
  if (size < Size(sizeof(Picture))) {
    Trace(TraceChannel::quickdraw, "DrawPicture: the picture is shorter than its header; nothing drawn");
    return false;
  }
  const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(h->get()),
                                   reinterpret_cast<const uint8_t*>(h->get()) + size);
  // A picture the host made of a clipboard bitmap holds rows, not opcodes: it is marked, or after the
  // copies of a paste it is recognised by its header (an opcode stream never starts with one).
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  // The mark or first byte only suggests a bitmap; when ReadBitmapPicture refuses the data, it
  // goes on to be played as opcodes.
  if ((macshim::HandleHasCBit(h) || (bytes.size() > sizeof(Picture) && bytes[sizeof(Picture)] == sizeof(BITMAPINFOHEADER))) &&
      ReadBitmapPicture(bytes.data(), bytes.size(), &pixels, &width, &height)) {
    PixelSource source;
    source.bounds = Rect{0, 0, SInt16(height), SInt16(width)};
    // The source only points at `pixels`, which must live until the copy below is done.
    source.pixels = pixels.data();
    source.stride = width;
    CopyIntoPort(source, source.bounds, *dstRect, srcCopy, nullptr);
    return true;
  }
  Rect frame;
  if (!ReadHeader(bytes, &frame) || dstRect->right <= dstRect->left || dstRect->bottom <= dstRect->top) {
    Trace(TraceChannel::quickdraw, "DrawPicture: the picture's frame or the destination is empty; nothing drawn");
    return false;
  }
  // Made before the player, whose Begin resets the port, and destroyed after it, so the settings
  // come back however playing ends. The clip saved here is also the player's outer limit.
  SavedPort saved(port);
  return Player(bytes, frame, *dstRect, ReadRegion(saved.clip)).Play();
}

void DrawPicture(PicHandle myPicture, const Rect* dstRect) { macshim::PlayPicture(myPicture, dstRect); }

Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect) {
  if (!outRect) return outRect;
  *outRect = Rect{0, 0, 0, 0};
  Handle h = reinterpret_cast<Handle>(picH);
  if (!h || !macshim::IsValidHandle(h) || !h->get() || GetHandleSize(h) < Size(sizeof(Picture))) return outRect;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(h->get());
  // The result can be ignored: without a sound frame ReadHeader leaves outRect alone, so it stays
  // the empty rectangle set above.
  ReadHeader(std::vector<uint8_t>(bytes, bytes + GetHandleSize(h)), outRect);
  return outRect;
}

// The handle is passed on just as GetResource gives it, with no check that it holds a picture;
// PlayPicture does its own checks, a null handle included.
PicHandle GetPicture(SInt16 picID) { return reinterpret_cast<PicHandle>(GetResource(FourCharCode("PICT"), picID)); }
