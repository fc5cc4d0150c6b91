// Rectangles, ovals, round rectangles and arcs: frame, paint, erase, invert and fill.
//
// All three closed shapes are one shape: a rectangle whose corners are quarter ovals (none for a
// rectangle, the whole rectangle for an oval). Row i of an oval w wide and h high is inset from both
// sides by the distance, rounded, between the rectangle's side and the ellipse at the row's centre
// line, so every shape is symmetric left to right and top to bottom to the pixel. A frame is the
// shape minus the same shape inset by the pen size: it lies wholly inside the rectangle.
#include <string>
#include "macshim/quickdraw/DrawTrace.h"
#include <algorithm>
#include <cmath>

#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim::qd {
namespace {

constexpr int kNoRow = 1 << 20;

// How far row i of an oval w by h lies in from each side (kNoRow when the row misses the oval).
int OvalInset(int w, int h, int i) {
  const double rx = w / 2.0, ry = h / 2.0, yc = i + 0.5 - ry;
  const double t = 1.0 - (yc * yc) / (ry * ry);
  if (t <= 0) return kNoRow;
  return int(std::floor(rx - rx * std::sqrt(t) + 0.5));
}

struct Shape {
  Rect r;
  int ovalWidth;
  int ovalHeight;

  int Width() const { return r.right - r.left; }
  int Height() const { return r.bottom - r.top; }

  // The span [x0, x1) of row y; false when the row misses the shape.
  bool Row(int y, int* x0, int* x1) const {
    const int w = Width(), h = Height(), i = y - r.top;
    if (w <= 0 || h <= 0 || i < 0 || i >= h) return false;
    const int ow = std::min(ovalWidth, w), oh = std::min(ovalHeight, h);
    int inset = 0;
    if (ow > 0 && oh > 0) {
      if (i < oh / 2) inset = OvalInset(ow, oh, i);
      else if (i >= h - oh / 2) inset = OvalInset(ow, oh, oh - (h - i));
    }
    if (2 * inset >= w) return false;
    *x0 = r.left + inset;
    *x1 = r.right - inset;
    return true;
  }

  Shape Inset(int dh, int dv) const {
    Shape inner{Rect{SInt16(r.top + dv), SInt16(r.left + dh), SInt16(r.bottom - dv), SInt16(r.right - dh)},
                std::max(0, ovalWidth - 2 * dh), std::max(0, ovalHeight - 2 * dv)};
    return inner;
  }
};

// Angles scaled to the rectangle: 0 at the top, clockwise, 45 through the top-right corner.
struct ArcRange {
  double cx, cy, rx, ry;
  double start, sweep;

  ArcRange(const Rect& r, int startAngle, int arcAngle) {
    cx = (r.left + r.right) / 2.0;
    cy = (r.top + r.bottom) / 2.0;
    rx = std::max(0.5, (r.right - r.left) / 2.0);
    ry = std::max(0.5, (r.bottom - r.top) / 2.0);
    if (arcAngle < 0) {
      startAngle += arcAngle;
      arcAngle = -arcAngle;
    }
    start = std::fmod(double(startAngle), 360.0);
    if (start < 0) start += 360;
    sweep = arcAngle;
  }

  bool Contains(int x, int y) const {
    if (sweep >= 360) return true;
    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
    double angle = std::atan2(dx, -dy) * (180.0 / M_PI);
    double from = std::fmod(angle - start + 720.0, 360.0);
    return from < sweep;
  }
};

// Hands the painter the parts of [x0, x1) that lie within the arc (or all of it without one).
void SpanInArc(const Painter& painter, const ArcRange* arc, int y, int x0, int x1) {
  if (x0 >= x1) return;
  if (!arc) return painter.Span(y, x0, x1);
  int run = -1;
  for (int x = x0; x < x1; ++x) {
    const bool in = arc->Contains(x, y);
    if (in && run < 0) run = x;
    if (!in && run >= 0) {
      painter.Span(y, run, x);
      run = -1;
    }
  }
  if (run >= 0) painter.Span(y, run, x1);
}

void PaintShape(const Painter& painter, const Shape& shape, const ArcRange* arc) {
  const int top = std::max<int>(shape.r.top, painter.canvas.clip.top);
  const int bottom = std::min<int>(shape.r.bottom, painter.canvas.clip.bottom);
  for (int y = top, x0, x1; y < bottom; ++y)
    if (shape.Row(y, &x0, &x1)) SpanInArc(painter, arc, y, x0, x1);
}

void FrameShape(const Painter& painter, const Shape& shape, Point pen, const ArcRange* arc) {
  if (pen.h <= 0 || pen.v <= 0) return;
  const Shape inner = shape.Inset(pen.h, pen.v);
  const int top = std::max<int>(shape.r.top, painter.canvas.clip.top);
  const int bottom = std::min<int>(shape.r.bottom, painter.canvas.clip.bottom);
  for (int y = top, x0, x1, in0, in1; y < bottom; ++y) {
    if (!shape.Row(y, &x0, &x1)) continue;
    if (inner.Row(y, &in0, &in1)) {
      SpanInArc(painter, arc, y, x0, std::min(in0, x1));
      SpanInArc(painter, arc, y, std::max(in1, x0), x1);
    } else {
      SpanInArc(painter, arc, y, x0, x1);
    }
  }
}

// The shape's rows as a region, for a region being recorded.
BandRegion ShapeRegion(const Shape& shape) {
  BandRegion region;
  for (int y = shape.r.top, x0, x1; y < shape.r.bottom; ++y)
    if (shape.Row(y, &x0, &x1)) {
      const int32_t xs[2] = {x0, x1};
      region.Append(y, y + 1, xs, 2);
    }
  return region;
}

// What a shape call was, as a picture records it.
struct ShapeCall {
  ShapeKind kind = ShapeKind::Rect;
  int startAngle = 0;
  int arcAngle = 0;
};

void Draw(Verb verb, const Rect* r, int ovalWidth, int ovalHeight, const Pattern* pattern,
          const ArcRange* arc = nullptr, ShapeCall call = {}) {
  GrafPtr port = CurrentPort();
  if (!port || !r || EmptyRect(r)) return;
  const Shape shape{*r, ovalWidth, ovalHeight};
  if (verb == Verb::Frame && !arc && IsRecordingRegion(port)) RecordOutline(port, ShapeRegion(shape));
  if (RecordShape(port, verb, call.kind, *r, ovalWidth, ovalHeight, call.startAngle, call.arcAngle, pattern)) return;
  Painter painter{PortCanvas(port), {}};
  if (!painter.canvas.Usable() || !ShapeInk(port, verb, pattern, &painter.ink)) return;
  if (verb == Verb::Frame) {
    FrameShape(painter, shape, port->pnSize, arc);
  } else {
    PaintShape(painter, shape, arc);
  }
}

int Whole(const Rect* r, bool across) { return r ? (across ? r->right - r->left : r->bottom - r->top) : 0; }

void DrawOval(Verb verb, const Rect* r, const Pattern* pattern = nullptr) {
  Draw(verb, r, Whole(r, true), Whole(r, false), pattern, nullptr, ShapeCall{ShapeKind::Oval});
}

void DrawRoundRect(Verb verb, const Rect* r, SInt16 w, SInt16 h, const Pattern* pattern = nullptr) {
  Draw(verb, r, w, h, pattern, nullptr, ShapeCall{ShapeKind::RoundRect});
}

void DrawArc(Verb verb, const Rect* r, SInt16 startAngle, SInt16 arcAngle, const Pattern* pattern = nullptr) {
  if (!r || arcAngle == 0) return;
  const ArcRange arc(*r, startAngle, arcAngle);
  Draw(verb, r, Whole(r, true), Whole(r, false), pattern, &arc, ShapeCall{ShapeKind::Arc, startAngle, arcAngle});
}

}  // namespace

bool ShapeInk(GrafPtr port, Verb verb, const Pattern* pattern, Ink* ink) {
  const bool withPen = verb == Verb::Frame || verb == Verb::Paint;
  if (withPen && port->pnVis < 0) return false;
  switch (verb) {
    case Verb::Frame:
    case Verb::Paint: *ink = PenInk(port); break;
    case Verb::Erase: *ink = BackgroundInk(port); break;
    case Verb::Invert: *ink = TakeHiliteRequest() ? HiliteInk(port) : InvertInk(); break;
    case Verb::Fill:
      if (!pattern) return false;
      *ink = PatternInk(port, *pattern);
      break;
  }
  return true;
}

}  // namespace macshim::qd

using namespace macshim::qd;

static void TraceRect(const char* what, const Rect* r) {
  if (r && macshim::DrawTraceOn())
    macshim::TraceDrawCall(std::string(what) + " " + std::to_string(r->top) + "," + std::to_string(r->left) + "," +
                           std::to_string(r->bottom) + "," + std::to_string(r->right));
}
void MacFrameRect(const Rect* r) {
  TraceRect("frame", r);
  Draw(Verb::Frame, r, 0, 0, nullptr);
}
void PaintRect(const Rect* r) {
  TraceRect("paint", r);
  Draw(Verb::Paint, r, 0, 0, nullptr);
}
void EraseRect(const Rect* r) {
  TraceRect("erase", r);
  Draw(Verb::Erase, r, 0, 0, nullptr);
}
void MacInvertRect(const Rect* r) {
  TraceRect("invert", r);
  Draw(Verb::Invert, r, 0, 0, nullptr);
}
void MacFillRect(const Rect* r, const Pattern* pat) { Draw(Verb::Fill, r, 0, 0, pat); }

void FrameOval(const Rect* r) { DrawOval(Verb::Frame, r); }
void PaintOval(const Rect* r) { DrawOval(Verb::Paint, r); }
void EraseOval(const Rect* r) { DrawOval(Verb::Erase, r); }
void InvertOval(const Rect* r) { DrawOval(Verb::Invert, r); }
void FillOval(const Rect* r, const Pattern* pat) { DrawOval(Verb::Fill, r, pat); }

void FrameRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(Verb::Frame, r, w, h); }
void PaintRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(Verb::Paint, r, w, h); }
void EraseRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(Verb::Erase, r, w, h); }
void InvertRoundRect(const Rect* r, SInt16 w, SInt16 h) { DrawRoundRect(Verb::Invert, r, w, h); }
void FillRoundRect(const Rect* r, SInt16 w, SInt16 h, const Pattern* pat) { DrawRoundRect(Verb::Fill, r, w, h, pat); }

void FrameArc(const Rect* r, SInt16 start, SInt16 arc) { DrawArc(Verb::Frame, r, start, arc); }
void PaintArc(const Rect* r, SInt16 start, SInt16 arc) { DrawArc(Verb::Paint, r, start, arc); }
void EraseArc(const Rect* r, SInt16 start, SInt16 arc) { DrawArc(Verb::Erase, r, start, arc); }
void InvertArc(const Rect* r, SInt16 start, SInt16 arc) { DrawArc(Verb::Invert, r, start, arc); }
void FillArc(const Rect* r, SInt16 start, SInt16 arc, const Pattern* pat) { DrawArc(Verb::Fill, r, start, arc, pat); }
