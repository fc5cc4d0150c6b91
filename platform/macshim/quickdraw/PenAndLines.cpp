// The pen: its state, its movement and lines.
//
// The pen is a rectangle pnSize wide and high that hangs below and to the right of its point. A line
// from the pen's point to another covers every place the pen takes on the way, both ends included: the
// points of the line are stepped one pixel at a time along its longer axis, the pen is stamped at each,
// and each row is filled once with the union of the stamps (so xor modes invert each pixel once).
#include <string>
#include "macshim/quickdraw/DrawTrace.h"
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim::qd {
namespace {

struct RowExtent {
  int lo = 1 << 30;
  int hi = -(1 << 30);
};

// The line's points, stepped along its longer axis and rounded to the nearest pixel, recorded as the
// leftmost and rightmost point of each row they pass. Both sequences are monotonic down the rows.
std::vector<RowExtent> PointRows(Point from, Point to) {
  const int dx = std::abs(to.h - from.h), dy = std::abs(to.v - from.v);
  const int sx = to.h >= from.h ? 1 : -1;
  const int steps = std::max(dx, dy);
  std::vector<RowExtent> rows(size_t(dy) + 1);
  // Products reach 2 * 65535 * 65535: they are worked out in 64 bits.
  const int64_t twice = 2 * int64_t(steps);
  for (int64_t k = 0; k <= steps; ++k) {
    const int x = from.h + sx * int(steps ? (2 * k * dx + steps) / twice : 0);
    const int j = int(steps ? (2 * k * dy + steps) / twice : 0);  // rows counted from `from`
    RowExtent& row = rows[size_t(to.v >= from.v ? j : dy - j)];
    row.lo = std::min(row.lo, x);
    row.hi = std::max(row.hi, x);
  }
  return rows;
}

}  // namespace

void StrokeLine(GrafPtr port, Point from, Point to) {
  const int pw = port->pnSize.h, ph = port->pnSize.v;
  if (pw <= 0 || ph <= 0 || port->pnVis < 0) return;
  Painter painter{PortCanvas(port), PenInk(port)};
  if (!painter.canvas.Usable()) return;
  const std::vector<RowExtent> points = PointRows(from, to);
  const int top = std::min(from.v, to.v);
  const int last = int(points.size()) - 1;
  // Row r is covered by the pen stamped at the points of rows r-ph+1 .. r; as the extents are
  // monotonic, the union over that window is decided by its two end rows.
  const int first = std::max(top, int(painter.canvas.clip.top));
  const int end = std::min(top + last + ph, int(painter.canvas.clip.bottom));
  for (int y = first; y < end; ++y) {
    const int a = std::max(0, y - top - ph + 1), b = std::min(last, y - top);
    painter.Span(y, std::min(points[size_t(a)].lo, points[size_t(b)].lo),
                 std::max(points[size_t(a)].hi, points[size_t(b)].hi) + pw);
  }
}

namespace {

constexpr Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

}  // namespace
}  // namespace macshim::qd

using namespace macshim::qd;

void HidePen() {
  if (GrafPtr port = CurrentPort()) --port->pnVis;
}

void ShowPen() {
  if (GrafPtr port = CurrentPort()) ++port->pnVis;
}

void GetPen(Point* pt) {
  GrafPtr port = CurrentPort();
  if (port && pt) *pt = port->pnLoc;
}

void GetPenState(PenState* pnState) {
  GrafPtr port = CurrentPort();
  if (!port || !pnState) return;
  *pnState = PenState{port->pnLoc, port->pnSize, port->pnMode, PenPattern(port)};
}

void SetPenState(const PenState* pnState) {
  GrafPtr port = CurrentPort();
  if (!port || !pnState) return;
  const PenState state = *pnState;  // the record may lie in the port itself
  port->pnLoc = state.pnLoc;
  port->pnSize = state.pnSize;
  port->pnMode = state.pnMode;
  PenPat(&state.pnPat);
}

void PenSize(SInt16 width, SInt16 height) {
  if (GrafPtr port = CurrentPort()) port->pnSize = Point{height, width};
}

void PenMode(SInt16 mode) {
  if (GrafPtr port = CurrentPort()) port->pnMode = mode;
}

void PenPat(const Pattern* pat) {
  if (pat) SetPortPattern(CurrentPort(), PortPattern::Pen, *pat);
}

void PenNormal() {
  GrafPtr port = CurrentPort();
  if (!port) return;
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  PenPat(&kBlack);
}

void MoveTo(SInt16 h, SInt16 v) {
  if (GrafPtr port = CurrentPort()) port->pnLoc = Point{v, h};
}

void Move(SInt16 dh, SInt16 dv) {
  if (GrafPtr port = CurrentPort()) port->pnLoc = Point{SInt16(port->pnLoc.v + dv), SInt16(port->pnLoc.h + dh)};
}

void MacLineTo(SInt16 h, SInt16 v) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  const Point to{v, h};
  AddPolyLine(port, port->pnLoc, to);
  if (!RecordLine(port, port->pnLoc, to)) StrokeLine(port, port->pnLoc, to);
  port->pnLoc = to;
}

void Line(SInt16 dh, SInt16 dv) {
  GrafPtr port = CurrentPort();
  if (port && macshim::DrawTraceOn())
    macshim::TraceDrawCall("line " + std::to_string(port->pnLoc.h) + "," + std::to_string(port->pnLoc.v) + " " +
                           (dh < 0 ? "" : "+") + std::to_string(dh) + "," + (dv < 0 ? "" : "+") + std::to_string(dv));
  if (port) MacLineTo(SInt16(port->pnLoc.h + dh), SInt16(port->pnLoc.v + dv));
}
