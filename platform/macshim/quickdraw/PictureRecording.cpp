// Recording pictures: OpenPicture, ClosePicture, PicComment, KillPicture and the calls through which
// the drawing calls record themselves.
//
// While a port records, its picSave holds the picture's handle and the opcodes gather host-side; they
// go into the handle at ClosePicture. The recorder keeps the state that a player of the stream has
// reached (pen, patterns, colours, text, clip, origin) and writes an opcode for each setting that
// differs before it writes a drawing opcode, so the stream carries only the changes. The player
// starts from the same state: pen normal, black on white, font 0 of size 0 in srcOr, the wide-open clip.
#include <algorithm>
#include <cstring>
#include <map>

#include "macshim/quickdraw/PictureFormat.h"
#include "macshim/quickdraw/PictureRecorder.h"
#include "macshim/quickdraw/PictureText.h"

namespace macshim::qd {
namespace {

using namespace pict;

constexpr size_t kLongestText = 255;

bool SamePattern(const Pattern& a, const Pattern& b) { return std::memcmp(a.pat, b.pat, 8) == 0; }
bool SameColor(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

struct Recording {
  PicHandle picture = nullptr;
  Writer out;
  PlayerState state;
  Point origin{0, 0};  // the port's top-left when recording began, moved by each origin opcode
};

std::map<const void*, Recording> recordings;

// Outlines framed while a region or polygon is being defined make that shape; they are not drawing.
Recording* RecordingOf(GrafPtr port) {
  if (!port || !port->picSave || IsRecordingRegion(port) || IsRecordingPoly(port)) return nullptr;
  auto it = recordings.find(port);
  if (it == recordings.end() || reinterpret_cast<Handle>(it->second.picture) != port->picSave.get()) return nullptr;
  return &it->second;
}

Pattern BackPattern(GrafPtr port) {
  if (!IsColorPort(port)) return port->bkPat;
  PixPat* pattern = Deref(AsColor(port)->bkPixPat.get());
  return pattern ? pattern->pat1Data : kWhitePattern;
}

void Op(Recording& rec, uint16_t opcode) {
  rec.out.Pad();
  rec.out.U16(opcode);
}

void SyncColors(Recording& rec, GrafPtr port) {
  PlayerState& s = rec.state;
  for (const bool fore : {true, false}) {
    const RGBColor now = PortColor(port, fore);
    RGBColor& was = fore ? s.fore : s.back;
    if (SameColor(now, was)) continue;
    if (IsColorPort(port)) {
      Op(rec, fore ? opRGBFgCol : opRGBBkCol);
      rec.out.U16(now.red);
      rec.out.U16(now.green);
      rec.out.U16(now.blue);
    } else {
      Op(rec, fore ? opFgColor : opBkColor);
      rec.out.U32(uint32_t(fore ? port->fgColor : port->bkColor));
    }
    was = now;
  }
}

void SyncCommon(Recording& rec, GrafPtr port) {
  const Point topLeft{port->portRect.top, port->portRect.left};
  if (!SamePoint(topLeft, rec.origin)) {
    Op(rec, opOrigin);
    rec.out.U16(uint16_t(topLeft.h - rec.origin.h));
    rec.out.U16(uint16_t(topLeft.v - rec.origin.v));
    rec.origin = topLeft;
  }
  const BandRegion clip = ReadRegion(port->clipRgn.get());
  if (!(clip == rec.state.clip)) {
    Op(rec, opClip);
    WriteRegion(rec.out, clip);
    rec.state.clip = clip;
  }
  SyncColors(rec, port);
}

void SyncPattern(Recording& rec, uint16_t opcode, Pattern& was, const Pattern& now) {
  if (SamePattern(was, now)) return;
  Op(rec, opcode);
  rec.out.Bytes(now.pat, 8);
  was = now;
}

void SyncPen(Recording& rec, GrafPtr port) {
  PlayerState& s = rec.state;
  if (!SamePoint(s.pnSize, port->pnSize)) {
    Op(rec, opPnSize);
    rec.out.Pt(port->pnSize);
    s.pnSize = port->pnSize;
  }
  if (s.pnMode != port->pnMode) {
    Op(rec, opPnMode);
    rec.out.U16(uint16_t(port->pnMode));
    s.pnMode = port->pnMode;
  }
  SyncPattern(rec, opPnPat, s.pnPat, PenPattern(port));
}

// The settings a drawing call with this verb draws with.
void SyncFor(Recording& rec, GrafPtr port, Verb verb, const Pattern* pattern) {
  SyncCommon(rec, port);
  switch (verb) {
    case Verb::Frame:
    case Verb::Paint: SyncPen(rec, port); break;
    case Verb::Erase: SyncPattern(rec, opBkPat, rec.state.bkPat, BackPattern(port)); break;
    case Verb::Fill:
      if (pattern) SyncPattern(rec, opFillPat, rec.state.fillPat, *pattern);
      break;
    case Verb::Invert: break;
  }
}

void SyncText(Recording& rec, GrafPtr port) {
  PlayerState& s = rec.state;
  SyncCommon(rec, port);
  if (s.txFont != port->txFont) {
    Op(rec, opTxFont);
    rec.out.U16(uint16_t(port->txFont));
    s.txFont = port->txFont;
  }
  if (s.txFace != port->txFace) {
    Op(rec, opTxFace);
    rec.out.U8(port->txFace);
    s.txFace = port->txFace;
  }
  if (s.txMode != port->txMode) {
    Op(rec, opTxMode);
    rec.out.U16(uint16_t(port->txMode));
    s.txMode = port->txMode;
  }
  if (s.txSize != port->txSize) {
    Op(rec, opTxSize);
    rec.out.U16(uint16_t(port->txSize));
    s.txSize = port->txSize;
  }
}

// A port that records a picture draws nothing while its pen is hidden, as OpenPicture leaves it.
bool Suppressed(GrafPtr port) { return port->pnVis < 0; }

// Until the fonts fill the table in: nothing set, drawn or measured.
void NoText(SInt16) {}
void NoFontNumber(const unsigned char*, SInt16* number) { *number = 0; }
void NoTextDrawn(const void*, SInt16, SInt16) {}
SInt16 NoTextWidth(const void*, SInt16, SInt16) { return 0; }
PictureTextCalls pictureText{NoText, NoText, NoText, NoText, NoFontNumber, NoTextDrawn, NoTextWidth};

}  // namespace

const PictureTextCalls& PictureText() { return pictureText; }
void SetPictureText(const PictureTextCalls& calls) { pictureText = calls; }

bool IsRecordingPicture(GrafPtr port) { return RecordingOf(port) != nullptr; }

bool RecordShape(GrafPtr port, Verb verb, ShapeKind kind, const Rect& r, int ovalWidth, int ovalHeight, int startAngle,
                 int arcAngle, const Pattern* pattern) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  SyncFor(*rec, port, verb, pattern);
  uint16_t base = opRect;
  switch (kind) {
    case ShapeKind::Rect: base = opRect; break;
    case ShapeKind::Oval: base = opOval; break;
    case ShapeKind::Arc: base = opArc; break;
    case ShapeKind::RoundRect: {
      base = opRRect;
      const Point size{SInt16(ovalHeight), SInt16(ovalWidth)};
      if (!SamePoint(size, rec->state.ovSize)) {
        Op(*rec, opOvSize);
        rec->out.Pt(size);
        rec->state.ovSize = size;
      }
      break;
    }
  }
  Op(*rec, uint16_t(base + int(verb)));
  rec->out.Rectangle(r);
  if (kind == ShapeKind::Arc) {
    rec->out.U16(uint16_t(startAngle));
    rec->out.U16(uint16_t(arcAngle));
  }
  return Suppressed(port);
}

bool RecordRegion(GrafPtr port, Verb verb, RgnHandle rgn, const Pattern* pattern) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  SyncFor(*rec, port, verb, pattern);
  Op(*rec, uint16_t(opRgn + int(verb)));
  WriteRegion(rec->out, ReadRegion(rgn));
  return Suppressed(port);
}

bool RecordPoly(GrafPtr port, Verb verb, PolyHandle poly, const Pattern* pattern) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  const std::vector<Point> points = PolyPoints(poly);
  if (points.empty() || points.size() > 8000) return Suppressed(port);  // the size word holds 32K
  SyncFor(*rec, port, verb, pattern);
  Op(*rec, uint16_t(opPoly + int(verb)));
  rec->out.U16(uint16_t(10 + 4 * points.size()));
  rec->out.Rectangle(poly->get()->polyBBox);
  for (Point p : points) rec->out.Pt(p);
  return Suppressed(port);
}

bool RecordLine(GrafPtr port, Point from, Point to) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  SyncFor(*rec, port, Verb::Frame, nullptr);
  Op(*rec, opLine);
  rec->out.Pt(from);
  rec->out.Pt(to);
  return Suppressed(port);
}

// Text longer than a text opcode holds goes in pieces, each placed where the one before it ended.
bool RecordText(GrafPtr port, const uint8_t* text, int count) {
  Recording* rec = RecordingOf(port);
  if (!rec || !text || count <= 0) return rec && Suppressed(port);
  SyncText(*rec, port);
  Point at = port->pnLoc;
  for (int done = 0; done < count;) {
    const int piece = std::min<int>(count - done, int(kLongestText));
    Op(*rec, opLongText);
    rec->out.Pt(at);
    rec->out.U8(uint8_t(piece));
    rec->out.Bytes(text + done, size_t(piece));
    at.h = SInt16(at.h + PictureText().width(text, SInt16(done), SInt16(piece)));
    done += piece;
  }
  return Suppressed(port);
}

bool RecordBits(GrafPtr port, const PixelSource& source, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                const BandRegion* maskRgn) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  Pixels image;
  image.pixels = CopyOut(source, srcRect, &image.bounds);
  if (image.pixels.empty()) return Suppressed(port);
  SyncCommon(*rec, port);
  Op(*rec, maskRgn ? opDirectBitsRgn : opDirectBitsRect);
  WriteDirectBits(rec->out, image, srcRect, dstRect, mode, maskRgn);
  return Suppressed(port);
}

bool RecordComment(GrafPtr port, SInt16 kind, const uint8_t* data, size_t size) {
  Recording* rec = RecordingOf(port);
  if (!rec) return false;
  if (!data || size == 0) {
    Op(*rec, opShortComment);
    rec->out.U16(uint16_t(kind));
    return true;
  }
  Op(*rec, opLongComment);
  rec->out.U16(uint16_t(kind));
  rec->out.U16(uint16_t(size));
  rec->out.Bytes(data, size);
  return true;
}

void ResetPictures() { recordings.clear(); }

}  // namespace macshim::qd

using namespace macshim::qd;
using namespace macshim::qd::pict;

PicHandle OpenPicture(const Rect* picFrame) {
  GrafPtr port = CurrentPort();
  if (!port || !picFrame || IsRecordingPicture(port)) return nullptr;
  PicHandle picture = NewRecordHandle<Picture>();
  if (!picture) return nullptr;
  picture->get()->picSize = sizeof(Picture);
  picture->get()->picFrame = *picFrame;
  Recording& rec = recordings[port];
  rec = Recording{};
  rec.picture = picture;
  rec.origin = Point{port->portRect.top, port->portRect.left};
  Writer& w = rec.out;
  w.U16(opVersion);
  w.U16(0x02FF);
  w.U16(opHeader);
  w.U16(0xFFFE);  // the extended version 2 header
  w.U16(0);
  w.U32(0x00480000);  // 72 dpi
  w.U32(0x00480000);
  w.Rectangle(*picFrame);
  w.U32(0);
  port->picSave = reinterpret_cast<Handle>(picture);
  HidePen();
  return picture;
}

// The handle takes the stream; when it cannot grow that far, it keeps an empty picture.
void ClosePicture() {
  GrafPtr port = CurrentPort();
  Recording* rec = RecordingOf(port);
  if (!rec) return;
  Op(*rec, opEndPic);
  Handle h = reinterpret_cast<Handle>(rec->picture);
  const std::vector<uint8_t>& bytes = rec->out.bytes;
  static const uint8_t kEmpty[] = {0x00, 0x11, 0x02, 0xFF, 0x00, 0xFF};
  const uint8_t* body = bytes.data();
  size_t length = bytes.size();
  SetHandleSize(h, Size(sizeof(Picture) + length));
  if (MemError() != noErr) {
    body = kEmpty;
    length = sizeof kEmpty;
    SetHandleSize(h, Size(sizeof(Picture) + length));
  }
  if (GetHandleSize(h) == Size(sizeof(Picture) + length)) {
    std::memcpy(h->get() + sizeof(Picture), body, length);
    rec->picture->get()->picSize = SInt16(uint16_t(sizeof(Picture) + length));
  }
  port->picSave = nullptr;
  recordings.erase(port);
  ShowPen();
}

// A data size beyond the handle's is cut to the handle's.
void PicComment(SInt16 kind, SInt16 dataSize, Handle dataHandle) {
  GrafPtr port = CurrentPort();
  size_t size = dataSize > 0 ? size_t(dataSize) : 0;
  const uint8_t* data = nullptr;
  if (size && dataHandle && macshim::IsValidHandle(dataHandle) && dataHandle->get()) {
    size = std::min(size, size_t(GetHandleSize(dataHandle)));
    data = reinterpret_cast<const uint8_t*>(dataHandle->get());
  }
  RecordComment(port, kind, data, data ? size : 0);
}

void KillPicture(PicHandle myPicture) {
  Handle h = reinterpret_cast<Handle>(myPicture);
  if (!h || !macshim::IsValidHandle(h)) return;
  for (auto it = recordings.begin(); it != recordings.end(); ++it)
    if (it->second.picture == myPicture) {
      recordings.erase(it);
      break;
    }
  DisposeHandle(h);
}
