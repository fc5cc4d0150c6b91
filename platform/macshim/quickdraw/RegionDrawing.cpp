// Drawing regions (frame, paint, erase, invert, fill) and recording them: between OpenRgn and CloseRgn
// the port's rgnSave holds the region being recorded, and every outline framed meanwhile (rectangles,
// ovals, round rectangles, regions) is added to it by exclusive or, so an outline inside another cuts a
// hole. The pen is hidden while recording, as nothing is drawn.
#include <algorithm>

#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim::qd {
namespace {

RgnHandle RecordingRegion(GrafPtr port) {
  auto* rgn = reinterpret_cast<RgnHandle>(port ? port->rgnSave.get() : nullptr);
  return rgn && macshim::IsValidHandle(reinterpret_cast<Handle>(rgn)) ? rgn : nullptr;
}

void PaintBands(const Painter& painter, const BandRegion& region) {
  for (const Band& band : region.bands) {
    const int top = std::max<int>(band.top, painter.canvas.clip.top);
    const int bottom = std::min<int>(band.bottom, painter.canvas.clip.bottom);
    const int32_t* xs = region.Edges(band);
    for (int y = top; y < bottom; ++y)
      for (uint32_t k = 0; k < band.count; k += 2) painter.Span(y, xs[k], xs[k + 1]);
  }
}

void DrawRegion(Verb verb, RgnHandle rgn, const Pattern* pattern) {
  GrafPtr port = CurrentPort();
  if (!port || !rgn) return;
  if (verb == Verb::Frame) RecordOutline(port, ReadRegion(rgn));
  if (RecordRegion(port, verb, rgn, pattern)) return;
  Painter painter{PortCanvas(port), {}};
  if (!painter.canvas.Usable() || !ShapeInk(port, verb, pattern, &painter.ink)) return;
  const BandRegion region = ReadRegion(rgn);
  if (verb != Verb::Frame) return PaintBands(painter, region);
  const Point pen = port->pnSize;
  if (pen.h > 0 && pen.v > 0) PaintBands(painter, Combine(region, Inset(region, pen.h, pen.v), SetOp::Diff));
}

}  // namespace

bool IsRecordingRegion(GrafPtr port) { return RecordingRegion(port) != nullptr; }

void RecordOutline(GrafPtr port, const BandRegion& outline) {
  if (RgnHandle rgn = RecordingRegion(port)) WriteRegion(rgn, Combine(ReadRegion(rgn), outline, SetOp::Xor));
}

}  // namespace macshim::qd

using namespace macshim::qd;

void OpenRgn() {
  GrafPtr port = CurrentPort();
  if (!port) return;
  if (RgnHandle old = RecordingRegion(port)) {
    DisposeRgn(old);
  } else {
    HidePen();
  }
  port->rgnSave = reinterpret_cast<Handle>(NewRgn());
}

// The recorded region goes to dstRgn (empty when nothing was being recorded).
void CloseRgn(RgnHandle dstRgn) {
  GrafPtr port = CurrentPort();
  RgnHandle recorded = RecordingRegion(port);
  if (!recorded) return SetEmptyRgn(dstRgn);
  MacCopyRgn(recorded, dstRgn);
  DisposeRgn(recorded);
  port->rgnSave = nullptr;
  ShowPen();
}

void MacFrameRgn(RgnHandle rgn) { DrawRegion(Verb::Frame, rgn, nullptr); }
void PaintRgn(RgnHandle rgn) { DrawRegion(Verb::Paint, rgn, nullptr); }
void EraseRgn(RgnHandle rgn) { DrawRegion(Verb::Erase, rgn, nullptr); }
void MacInvertRgn(RgnHandle rgn) { DrawRegion(Verb::Invert, rgn, nullptr); }
void MacFillRgn(RgnHandle rgn, const Pattern* pat) { DrawRegion(Verb::Fill, rgn, pat); }
