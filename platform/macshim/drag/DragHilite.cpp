// The drop highlight: a 2-pixel ring in the highlight colour, drawn straight into the port's pixels with
// what lay beneath kept, so that hiding it puts the window back as it was without an update.
#include "macshim/drag/DragInternal.h"
#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/windows/Windows.h"

using namespace macshim;
using namespace macshim::drag;
using namespace macshim::qd;

namespace {

constexpr int32_t kHiliteWidth = 2;

std::vector<DragHiliteCall> hiliteLog;

// Where drawing may land in the port's pixels.
BandRegion DrawableArea(const Canvas& canvas) {
  return canvas.region ? *canvas.region : BandRegion::FromRect(canvas.clip);
}

// A window's port goes with the window: its pixels are not touched after that.
bool PortAlive(const DragState& drag, GrafPtr port) {
  return !drag.window || (IsLiveWindow(drag.window) && GetWindowPort(drag.window) == AsColor(port));
}

}  // namespace

namespace macshim::drag {

void RemoveHilite(DragState& drag) {
  Hilite& hilite = drag.hilite;
  if (!hilite.port) return;
  if (PortAlive(drag, hilite.port)) {
    const Canvas canvas = PortCanvas(hilite.port);
    if (canvas.Usable()) {
      const BandRegion area = DrawableArea(canvas);
      for (const HiddenPixel& p : hilite.pixels)
        if (area.Contains(p.h, p.v)) canvas.Row(p.v)[p.h] = p.beneath;
    }
  }
  hiliteLog.push_back({false, hilite.box});
  hilite = Hilite{};
}

void ResetHiliteLog() { hiliteLog.clear(); }

}  // namespace macshim::drag

OSErr ShowDragHilite(DragRef theDrag, RgnHandle hiliteFrame, Boolean inside) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  if (!hiliteFrame) return paramErr;
  RemoveHilite(*drag);
  GrafPtr port = drag->window ? reinterpret_cast<GrafPtr>(GetWindowPort(drag->window)) : CurrentPort();
  if (!port) return paramErr;
  const BandRegion area = ReadRegion(hiliteFrame);
  const BandRegion ring = inside ? Combine(area, Inset(area, kHiliteWidth, kHiliteWidth), SetOp::Diff)
                                 : Combine(Inset(area, -kHiliteWidth, -kHiliteWidth), area, SetOp::Diff);
  Hilite& hilite = drag->hilite;
  hilite.port = port;
  hilite.box = ring.Box();
  const Canvas canvas = PortCanvas(port);
  if (canvas.Usable()) {
    const BandRegion shown = Combine(ring, DrawableArea(canvas), SetOp::Sect);
    const UInt32 colour = HilitePixel(port);
    for (const Band& band : shown.bands) {
      const int32_t* xs = shown.Edges(band);
      for (int32_t v = band.top; v < band.bottom; ++v)
        for (uint32_t i = 0; i < band.count; i += 2)
          for (int32_t h = xs[i]; h < xs[i + 1]; ++h) {
            UInt32& pixel = canvas.Row(v)[h];
            hilite.pixels.push_back({h, v, pixel});
            pixel = colour;
          }
    }
  }
  hiliteLog.push_back({true, hilite.box});
  return noErr;
}

OSErr HideDragHilite(DragRef theDrag) {
  DragState* drag = FindDrag(theDrag);
  if (!drag) return badDragRefErr;
  RemoveHilite(*drag);
  return noErr;
}

const std::vector<DragHiliteCall>& macshim::DragHiliteCalls() { return hiliteLog; }
