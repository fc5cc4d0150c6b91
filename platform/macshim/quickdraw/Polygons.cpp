// Polygons: OpenPoly and ClosePoly gather the lines drawn meanwhile; FramePoly, PaintPoly and FillPoly
// draw them.
//
// A polygon's handle holds its size in bytes, its bounding box and its points (host byte order). The
// handle may come from the object code, so its points are read only as far as both the handle and its
// size word reach. Painting samples each pixel at its centre and counts the edges crossed by the row
// through the centre (even-odd); a centre on a left edge counts as inside, one on a right edge as
// outside, so polygons that share an edge cover each pixel once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "macshim/quickdraw/PictureRecorder.h"

namespace macshim::qd {
namespace {

constexpr size_t kMostPoints = (0x7FFF - 10) / 4;  // what the size word can count

struct PolyRecording {
  PolyHandle poly = nullptr;
  std::vector<Point> points;
};
std::map<const void*, PolyRecording> polys;

PolyRecording* PolyRecordingOf(GrafPtr port) {
  if (!port || !port->polySave) return nullptr;
  auto it = polys.find(port);
  if (it == polys.end() || reinterpret_cast<Handle>(it->second.poly) != port->polySave.get()) return nullptr;
  return &it->second;
}

void PaintPolygon(const Painter& painter, const std::vector<Point>& points) {
  if (points.size() < 3) return;
  int top = points[0].v, bottom = points[0].v;
  for (Point p : points) {
    top = std::min<int>(top, p.v);
    bottom = std::max<int>(bottom, p.v);
  }
  top = std::max<int>(top, painter.canvas.clip.top);
  bottom = std::min<int>(bottom, painter.canvas.clip.bottom);
  std::vector<double> crossings;
  for (int y = top; y < bottom; ++y) {
    const double centre = y + 0.5;
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point a = points[i], b = points[(i + 1) % points.size()];
      if ((a.v <= centre) == (b.v <= centre)) continue;
      crossings.push_back(a.h + (centre - a.v) * (b.h - a.h) / double(b.v - a.v));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      painter.Span(y, int(std::ceil(crossings[k] - 0.5)), int(std::ceil(crossings[k + 1] - 0.5)));
  }
}

void DrawPoly(Verb verb, PolyHandle poly, const Pattern* pattern) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  const std::vector<Point> points = PolyPoints(poly);
  if (points.empty() || RecordPoly(port, verb, poly, pattern)) return;
  if (verb == Verb::Frame) {
    if (port->pnVis < 0) return;
    for (size_t i = 1; i < points.size(); ++i) StrokeLine(port, points[i - 1], points[i]);
    return;
  }
  Painter painter{PortCanvas(port), {}};
  if (!painter.canvas.Usable() || !ShapeInk(port, verb, pattern, &painter.ink)) return;
  PaintPolygon(painter, points);
}

}  // namespace

std::vector<Point> PolyPoints(PolyHandle poly) {
  Handle h = reinterpret_cast<Handle>(poly);
  if (!h || !macshim::IsValidHandle(h) || !h->get()) return {};
  const Size held = std::min<Size>(GetHandleSize(h), UInt16(poly->get()->polySize));
  if (held < Size(offsetof(MacPolygon, polyPoints))) return {};
  const size_t count = size_t(held - Size(offsetof(MacPolygon, polyPoints))) / sizeof(Point);
  std::vector<Point> points(count);
  std::memcpy(points.data(), reinterpret_cast<const char*>(poly->get()) + offsetof(MacPolygon, polyPoints),
              count * sizeof(Point));
  return points;
}

bool IsRecordingPoly(GrafPtr port) { return PolyRecordingOf(port) != nullptr; }

void AddPolyLine(GrafPtr port, Point from, Point to) {
  PolyRecording* rec = PolyRecordingOf(port);
  if (!rec || rec->points.size() + 2 > kMostPoints) return;
  if (rec->points.empty()) rec->points.push_back(from);
  rec->points.push_back(to);
}

void ResetPolygons() { polys.clear(); }

}  // namespace macshim::qd

using namespace macshim::qd;

PolyHandle OpenPoly() {
  GrafPtr port = CurrentPort();
  if (!port || IsRecordingPoly(port)) return nullptr;
  PolyHandle poly = NewRecordHandle<MacPolygon>(offsetof(MacPolygon, polyPoints));
  if (!poly) return nullptr;
  poly->get()->polySize = SInt16(offsetof(MacPolygon, polyPoints));
  polys[port] = PolyRecording{poly, {}};
  port->polySave = reinterpret_cast<Handle>(poly);
  HidePen();
  return poly;
}

// The points go into the handle; when it cannot grow, the polygon stays empty.
void ClosePoly() {
  GrafPtr port = CurrentPort();
  PolyRecording* rec = PolyRecordingOf(port);
  if (!rec) return;
  const Size bytes = Size(offsetof(MacPolygon, polyPoints) + rec->points.size() * sizeof(Point));
  Handle h = reinterpret_cast<Handle>(rec->poly);
  SetHandleSize(h, bytes);
  MacPolygon* p = rec->poly->get();
  if (GetHandleSize(h) == bytes && !rec->points.empty()) {
    Rect box{rec->points[0].v, rec->points[0].h, rec->points[0].v, rec->points[0].h};
    for (Point pt : rec->points) {
      box.top = std::min(box.top, pt.v);
      box.left = std::min(box.left, pt.h);
      box.bottom = std::max(box.bottom, pt.v);
      box.right = std::max(box.right, pt.h);
    }
    std::memcpy(reinterpret_cast<char*>(p) + offsetof(MacPolygon, polyPoints), rec->points.data(),
                rec->points.size() * sizeof(Point));
    p->polySize = SInt16(bytes);
    p->polyBBox = box;
  }
  port->polySave = nullptr;
  polys.erase(port);
  ShowPen();
}

void KillPoly(PolyHandle poly) {
  Handle h = reinterpret_cast<Handle>(poly);
  if (!h || !macshim::IsValidHandle(h)) return;
  for (auto it = polys.begin(); it != polys.end(); ++it)
    if (it->second.poly == poly) {
      polys.erase(it);
      break;
    }
  DisposeHandle(h);
}

void FramePoly(PolyHandle poly) { DrawPoly(Verb::Frame, poly, nullptr); }
void PaintPoly(PolyHandle poly) { DrawPoly(Verb::Paint, poly, nullptr); }
void FillPoly(PolyHandle poly, const Pattern* pat) { DrawPoly(Verb::Fill, poly, pat); }
