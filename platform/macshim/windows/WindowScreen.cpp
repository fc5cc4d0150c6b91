// The screen as the windows share it: each window's visible region after every change of the
// arrangement, and the repaint that follows (frames, exposed content, uncovered desk), drawn in the
// stand-in's simple look.
//
// The Window Manager remembers, per window, the part of its structure the screen shows for it. After a
// change it computes the new parts front to back; content pixels that stay visible stay as they are (a
// moved window takes its pixels along), the rest of each window's visible content is erased with its
// background and added to its update region, frames are redrawn, and desk that no window covers any more
// is painted with the desk colour.
#include <algorithm>
#include <cstring>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim::wm {
namespace {

constexpr uint32_t kDeskPixel = 0x00708090;
constexpr uint32_t kFramePixel = 0x00000000;
constexpr uint32_t kBarPixel = 0x00FFFFFF;
constexpr uint32_t kActiveBarPixel = 0x00C8CCD4;
constexpr uint32_t kInactiveTextPixel = 0x00808080;
constexpr SInt16 kTitleFont = 0;
constexpr SInt16 kTitleSize = 12;

BandRegion deskShown;          // the desk as last painted
CGrafPtr managerPort = nullptr;       // the Window Manager's port: the whole screen, global coordinates

qd::Canvas ScreenCanvas() { return qd::BitsCanvas(reinterpret_cast<const BitMap*>(qd::ScreenPixMap()->get())); }

BandRegion OnScreen(const BandRegion& region) {
  return qd::Combine(region, BandRegion::FromRect(ScreenRect()), qd::SetOp::Sect);
}

template <class F>
void ForEachSpan(const BandRegion& region, F&& span) {
  for (const qd::Band& band : region.bands) {
    const int32_t* edges = region.Edges(band);
    for (int32_t y = band.top; y < band.bottom; ++y)
      for (uint32_t i = 0; i < band.count; i += 2) span(y, edges[i], edges[i + 1]);
  }
}

void FillPixels(const BandRegion& region, uint32_t pixel) {
  const qd::Canvas canvas = ScreenCanvas();
  if (!canvas.pixels) return;
  ForEachSpan(OnScreen(region), [&](int32_t y, int32_t x0, int32_t x1) { std::fill(canvas.Row(y) + x0, canvas.Row(y) + x1, pixel); });
}

BandRegion RectRegion(const Rect& r) { return EmptyRect(&r) ? BandRegion{} : BandRegion::FromRect(r); }

BandRegion Ring(const Rect& outer) {  // the one-pixel outline just inside the rectangle
  Rect inner = outer;
  MacInsetRect(&inner, 1, 1);
  return qd::Combine(RectRegion(outer), RectRegion(inner), qd::SetOp::Diff);
}

BandRegion Sect(const BandRegion& a, const BandRegion& b) { return qd::Combine(a, b, qd::SetOp::Sect); }
BandRegion Diff(const BandRegion& a, const BandRegion& b) { return qd::Combine(a, b, qd::SetOp::Diff); }
BandRegion Union(const BandRegion& a, const BandRegion& b) { return qd::Combine(a, b, qd::SetOp::Union); }

// Makes the Window Manager's port current on the screen's pixels, drawing only inside `clip` (global);
// gives back the port that was current.
GuestPtr<GrafPort> UsePort(const BandRegion& clip) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  if (!managerPort) {
    managerPort = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
    if (!managerPort) return saved;
    OpenCPort(managerPort);
  }
  if (PixMapHandle pm = managerPort->portPixMap.get()) *pm->get() = *qd::ScreenPixMap()->get();
  managerPort->portRect = ScreenRect();
  MacSetPort(reinterpret_cast<GrafPtr>(managerPort));
  qd::WriteRegion(managerPort->visRgn.get(), OnScreen(clip));
  ClipRect(&managerPort->portRect);
  return saved;
}

void LocalVisibleRegion(WindowState& state, const BandRegion& globalVisible) {
  BandRegion local = globalVisible;
  const Point offset = PortOffset(state);
  local.Offset(offset.h, offset.v);
  RgnHandle visRgn = state.record->port.visRgn.get();
  if (state.savedVisRgn) {
    // Inside BeginUpdate: the saved region takes the change, the update clip keeps only what stays visible.
    qd::WriteRegion(state.savedVisRgn, local);
    qd::WriteRegion(visRgn, Sect(qd::ReadRegion(visRgn), local));
  } else {
    qd::WriteRegion(visRgn, local);
  }
}

void DrawTitle(const WindowState& state, const Rect& bar, const BandRegion& clip) {
  const unsigned char* title =
      state.record->titleHandle ? reinterpret_cast<const unsigned char*>(state.record->titleHandle->get()) : nullptr;
  if (!title || !title[0]) return;
  Rect room{SInt16(bar.top + 1), SInt16(bar.left + 1), SInt16(bar.bottom - 1), SInt16(bar.right - 1)};
  const Rect content = ContentRect(state);
  if (state.look.closeBox) room.left = SInt16(CloseBoxRect(state.look, content).right + 4);
  if (state.look.zoomBox) room.right = SInt16(ZoomBoxRect(state.look, content).left - 4);
  GuestPtr<GrafPort> saved = UsePort(Sect(clip, RectRegion(room)));
  TextFont(kTitleFont);
  TextSize(kTitleSize);
  TextFace(0);
  TextMode(srcOr);
  RGBColor ink = qd::ColorOf(state.record->hilited ? kFramePixel : kInactiveTextPixel);
  RGBForeColor(&ink);
  FontInfo info;
  GetFontInfo(&info);
  const SInt16 width = StringWidth(title);
  const SInt16 middle = SInt16((content.left + content.right) / 2);
  const SInt16 rows = SInt16(room.bottom - room.top);
  MoveTo(SInt16(std::max<int>(room.left, middle - width / 2)),
         SInt16(room.top + (rows - info.ascent - info.descent) / 2 + info.ascent));
  DrawString(title);
  ForeColor(blackColor);
  MacSetPort(saved);
}

}  // namespace

SInt16 TitleWidth(ConstStr255Param title) {
  if (!title) return 0;
  GuestPtr<GrafPort> saved = UsePort(BandRegion{});
  TextFont(kTitleFont);
  TextSize(kTitleSize);
  TextFace(0);
  const SInt16 width = StringWidth(title);
  MacSetPort(saved);
  return width;
}

void DrawFrame(const WindowState& state, const BandRegion& clip) {
  const Rect content = ContentRect(state);
  const Look& look = state.look;
  const BandRegion area = Diff(clip, RectRegion(content));
  if (area.Empty()) return;
  const Rect structure = StructureRect(look, content);
  Rect outline = structure;
  outline.right = SInt16(outline.right - look.shadow);
  outline.bottom = SInt16(outline.bottom - look.shadow);
  FillPixels(Sect(area, RectRegion(outline)), kBarPixel);
  FillPixels(Sect(area, Ring(outline)), kFramePixel);
  if (look.border > 1) {
    Rect inner = content;
    MacInsetRect(&inner, -1, -1);
    FillPixels(Sect(area, Ring(inner)), kFramePixel);
  }
  if (look.shadow) {
    const BandRegion shadow = Union(
        RectRegion(Rect{SInt16(structure.top + look.shadow), outline.right, structure.bottom, structure.right}),
        RectRegion(Rect{outline.bottom, SInt16(structure.left + look.shadow), structure.bottom, structure.right}));
    FillPixels(Sect(area, shadow), kFramePixel);
  }
  if (!look.titleBar) return;
  const Rect bar = TitleBarRect(look, content);
  const bool active = state.record->hilited;
  const Rect inside{SInt16(bar.top + 1), SInt16(bar.left + 1), SInt16(bar.bottom - 1), SInt16(bar.right - 1)};
  if (active) FillPixels(Sect(area, RectRegion(inside)), kActiveBarPixel);
  FillPixels(Sect(area, RectRegion(Rect{SInt16(bar.bottom - 1), bar.left, bar.bottom, bar.right})), kFramePixel);
  if (active && look.closeBox) {
    const Rect box = CloseBoxRect(look, content);
    FillPixels(Sect(area, RectRegion(box)), kBarPixel);
    FillPixels(Sect(area, Ring(box)), kFramePixel);
  }
  if (active && look.zoomBox) {
    const Rect box = ZoomBoxRect(look, content);
    FillPixels(Sect(area, RectRegion(box)), kBarPixel);
    FillPixels(Sect(area, Ring(box)), kFramePixel);
    FillPixels(Sect(area, Ring(Rect{box.top, box.left, SInt16(box.bottom - 4), SInt16(box.right - 4)})), kFramePixel);
  }
  DrawTitle(state, bar, area);
}

void PaintDesk(const BandRegion& area) { FillPixels(Sect(area, DeskRegion()), kDeskPixel); }

void EraseContent(const WindowState& state, const BandRegion& area) { FillPixels(area, qd::PixelOf(state.background)); }

void CopyScreenPixels(const BandRegion& destination, int32_t dh, int32_t dv) {
  const qd::Canvas canvas = ScreenCanvas();
  if (!canvas.pixels) return;
  BandRegion reachable = BandRegion::FromRect(ScreenRect());  // where pixels from the screen can land
  reachable.Offset(dh, dv);
  // Rows are copied away from the direction of the move, so that no source row is overwritten first.
  std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> spans;
  ForEachSpan(Sect(OnScreen(destination), reachable),
              [&](int32_t y, int32_t x0, int32_t x1) { spans.push_back({y, {x0, x1}}); });
  if (dv > 0) std::reverse(spans.begin(), spans.end());
  for (const auto& [y, xs] : spans)
    std::memmove(canvas.Row(y) + xs.first, canvas.Row(y - dv) + xs.first - dh, size_t(xs.second - xs.first) * 4);
}

void ToggleOutline(const BandRegion& outline) {
  const qd::Canvas canvas = ScreenCanvas();
  if (!canvas.pixels) return;
  const BandRegion frame = Diff(outline, qd::Inset(outline, 1, 1));
  ForEachSpan(Sect(OnScreen(frame), DeskRegion()), [&](int32_t y, int32_t x0, int32_t x1) {
    for (uint32_t* p = canvas.Row(y) + x0; p < canvas.Row(y) + x1; ++p) *p ^= qd::kRgbMask;
  });
}

void Rearrange(const Shift& move, const WindowState* noUpdateFor) {
  const BandRegion desk = DeskRegion();
  BandRegion covered;
  std::vector<BandRegion> shown(List().size());
  for (size_t i = 0; i < List().size(); ++i) {
    WindowState& state = *List()[i];
    if (state.record->visible) {
      const BandRegion structure = StructureOf(state);
      shown[i] = Diff(Sect(structure, desk), covered);
      covered = Union(covered, structure);
    }
    LocalVisibleRegion(state, Sect(shown[i], RectRegion(ContentRect(state))));
  }
  for (size_t i = 0; i < List().size(); ++i) {
    WindowState& state = *List()[i];
    const Rect content = ContentRect(state);
    const BandRegion contentNow = Sect(shown[i], RectRegion(content));
    BandRegion kept;  // content pixels already on the screen in the right place
    if (&state == move.window) {
      kept = Sect(state.shown, RectRegion(state.shownContent));
      kept.Offset(move.dh, move.dv);
      kept = Sect(kept, contentNow);
      CopyScreenPixels(kept, move.dh, move.dv);
    } else if (state.shownContent.top == content.top && state.shownContent.left == content.left) {
      kept = Sect(Sect(state.shown, RectRegion(state.shownContent)), contentNow);
    }
    const BandRegion exposed = Diff(contentNow, kept);
    if (!exposed.Empty()) {
      EraseContent(state, exposed);
      if (&state != noUpdateFor && !(state.attributes & kWindowNoUpdatesAttribute)) AddToUpdate(state, exposed);
    }
    const bool sameFrame = !state.frameStale && state.shown == shown[i] &&
                           MacEqualRect(&state.shownContent, &content);
    if (!sameFrame) DrawFrame(state, shown[i]);
    state.shown = std::move(shown[i]);
    state.shownContent = content;
    state.frameStale = false;
  }
  const BandRegion deskNow = Diff(desk, covered);
  PaintDesk(Diff(deskNow, deskShown));
  deskShown = deskNow;
}

void RedrawFrame(WindowState& state) {
  if (!state.record->visible) return;
  DrawFrame(state, state.shown);
}

void ResetDrawing() {
  deskShown = BandRegion{};
  if (managerPort) {
    CloseCPort(managerPort);
    DisposePtr(reinterpret_cast<Ptr>(managerPort));
    managerPort = nullptr;
  }
}

}  // namespace macshim::wm

using namespace macshim;
using namespace macshim::wm;

// The outlines of the scroll bars' places along the right and bottom edges, and the grow box in the
// corner while the window is active; inside the window's visible region, as it draws.
void DrawGrowIcon(WindowPtr window) {
  WindowState* state = Find(window);
  if (!state || !state->record->visible) return;
  const Rect content = ContentRect(*state);
  const BandRegion visible = LocalToGlobalRegion(*state, state->record->port.visRgn.get());
  const SInt16 barLeft = SInt16(content.right - kGrowBoxSize - 1);
  const SInt16 barTop = SInt16(content.bottom - kGrowBoxSize - 1);
  FillPixels(Sect(visible, RectRegion(Rect{content.top, barLeft, content.bottom, SInt16(barLeft + 1)})), kFramePixel);
  FillPixels(Sect(visible, RectRegion(Rect{barTop, content.left, SInt16(barTop + 1), content.right})), kFramePixel);
  const Rect box{SInt16(barTop + 1), SInt16(barLeft + 1), content.bottom, content.right};
  FillPixels(Sect(visible, RectRegion(box)), qd::PixelOf(state->background));
  if (!state->record->hilited) return;
  FillPixels(Sect(visible, Ring(Rect{SInt16(box.top + 3), SInt16(box.left + 3), SInt16(box.top + 10), SInt16(box.left + 10)})),
             kFramePixel);
  FillPixels(Sect(visible, Ring(Rect{SInt16(box.top + 5), SInt16(box.left + 5), SInt16(box.top + 13), SInt16(box.left + 13)})),
             kFramePixel);
}

// Every visible region is recomputed from the whole list, which includes the windows behind this one.
void CalcVisBehind(WindowPtr startWindow, RgnHandle) {
  if (Find(startWindow)) Rearrange();
}
