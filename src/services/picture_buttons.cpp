// Buttons drawn from 'PICT' and 'cicn' resources, pictures stretched in nine parts, and the live window
// resizing loops.
//
// The tracking loops end when the button goes up, and also once no input is left that could let it go
// (an input script played to its end), so a headless run never hangs in them.
#include "services/picture_buttons.h"

#include "macshim/events/Events.h"
#include "macshim/quickdraw/Icons.h"
#include "services/button_faces.h"
#include "vm/shared_variables.h"

using namespace services;

namespace {

enum : uint16_t { kDrawMessage = 1, kDrawWithTitleMessage = 2, kTrackMessage = 3, kInvalidateMessage = 4 };
constexpr uint16_t kHoverPictureIds = 2200;  // ids above it have hover pictures
constexpr uint16_t kFramedIconButton = 514, kPlainIconButton = 516;
constexpr int32_t kLowerLeftGrowPart = 4;  // the application's part code of a lower-left grow box

bool StillHeld(bool takeMouseUp) {
  return (takeMouseUp ? WaitMouseUp() : StillDown()) && macshim::InputMayArrive();
}

int16_t RectHeight(const Rect& r) { return int16_t(r.bottom - r.top); }
int16_t RectWidth(const Rect& r) { return int16_t(r.right - r.left); }

bool Contains(const Rect& r, Point p) { return MacPtInRect(p, &r); }

// The result of tracking: released inside toggles the value, else it stays.
int16_t TrackedValue(bool releasedInside, uint16_t value) {
  if (releasedInside) return value & 1 ? 0 : 1;
  return int16_t(value & 1);
}

// Follows the mouse, clipped to the control, while the button is held and at least one turn; `crossed`
// hears each change of the mouse's side of the control's edge. True when released inside.
template <class F>
bool TrackInside(const Rect& control, F&& crossed) {
  SavedClip clip;
  clip.Clip(control);
  bool inside = false;
  do {
    Point mouse;
    GetMouse(&mouse);
    if (Contains(control, mouse) != inside) {
      inside = !inside;
      crossed(inside);
    }
  } while (StillHeld(true));
  return inside;
}

// ---- Picture buttons ----

struct PictureButton {
  uint16_t id;
  PicHandle off, on;
  ButtonFace face;

  void Draw(uint16_t value) const { DrawPictureOrFrame(value ? on : off, face.IconRectangle); }
  void DrawHover(bool inside, uint16_t value) const {
    if (id <= kHoverPictureIds) return;
    if (!inside) return Draw(value);
    if (PicHandle hover = GetPicture(int16_t(id + (value ? 3 : 2)))) DrawPictureOrFrame(hover, face.IconRectangle);
  }
};

int16_t TrackPictureButton(const PictureButton& button, const Rect& control, uint16_t value) {
  return TrackedValue(TrackInside(control, [&](bool inside) { button.DrawHover(inside, value); }), value);
}

// ---- Icon buttons ----

// A 'cicn' loaded for one drawing and disposed of after it.
class LoadedIcon {
 public:
  explicit LoadedIcon(int32_t id) : icon_(GetCIcon(int16_t(id))) {}
  ~LoadedIcon() {
    if (icon_) DisposeCIcon(icon_);
  }
  LoadedIcon(const LoadedIcon&) = delete;
  LoadedIcon& operator=(const LoadedIcon&) = delete;
  explicit operator bool() const { return icon_ != nullptr; }
  Rect Bounds() const { return icon_->get()->iconPMap.bounds; }
  void Plot(const Rect& r) const {
    if (icon_) PlotCIcon(&r, icon_);
  }

 private:
  CIconHandle icon_;
};

struct IconButton {
  uint16_t kind, icon, mark;
  ButtonFace face;

  Rect MarkRect() const {
    Rect r = face.IconRectangle;
    MacInsetRect(&r, 1, 1);
    return r;
  }
  // Frame, face (pressed or not) and mark of a framed button; the icon of the value for a plain one.
  void Draw(uint16_t value, bool pressed) const {
    if (kind == kFramedIconButton) {
      LoadedIcon(icon + 2).Plot(face.IconRectangle);
      LoadedIcon(icon + (pressed ? 4 : 0)).Plot(face.IconRectangle);
      LoadedIcon(mark + (value & 1)).Plot(MarkRect());
    } else if (kind == kPlainIconButton) {
      LoadedIcon(icon + (value & 1)).Plot(face.IconRectangle);
    }
  }
};

// Only a framed button redraws while tracking: pressed inside, the face alone outside.
int16_t TrackIconButton(const IconButton& button, const Rect& control, uint16_t value) {
  const bool releasedInside = TrackInside(control, [&](bool inside) {
    if (button.kind != kFramedIconButton) return;
    if (inside) {
      button.Draw(value, true);
    } else {
      LoadedIcon(button.icon).Plot(button.face.IconRectangle);
    }
  });
  return TrackedValue(releasedInside, value);
}

// ---- Nine-part pictures ----

// How one axis of a nine-part picture is cut: the three part sizes in the picture and in the
// destination.
struct NinePartAxis {
  int32_t picture[3];
  int32_t tile[3];
};

// One axis from the inner rectangle's near and far edges, the picture's size and the destination's.
NinePartAxis CutAxis(int32_t nearEdge, int32_t farEdge, int32_t pictureSize, int32_t destinationSize, bool vertical) {
  const char* align = vertical ? "t*b" : "l*r";
  if (farEdge == nearEdge) align = farEdge == pictureSize ? "F.." : (vertical ? "T.B" : "L.R");
  NinePartAxis axis;
  axis.picture[0] = nearEdge;
  axis.picture[2] = pictureSize - farEdge;
  axis.picture[1] = pictureSize - axis.picture[0] - axis.picture[2];
  for (int i = 0; i < 3; ++i) {
    switch (align[i]) {
      case 't': case 'l': case 'b': case 'r': axis.tile[i] = axis.picture[i]; break;
      case '*': axis.tile[i] = destinationSize - axis.picture[0] - axis.picture[2]; break;
      case 'T': case 'L': case 'B': case 'R': axis.tile[i] = destinationSize / 2; break;
      case 'F': axis.tile[i] = destinationSize; break;
      default: axis.tile[i] = 0; break;
    }
  }
  return axis;
}

}  // namespace

int16_t HandlePictureButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t pictureId,
                            const unsigned char* title) {
  if (!rect || message < kDrawMessage || message > kInvalidateMessage) return 0;
  PictureButton button;
  button.id = SubstitutedPictureId(pictureId);
  button.off = GetPicture(int16_t(button.id));
  button.on = GetPicture(int16_t(button.id + 1));
  if (!button.off || !button.on) return 0;
  Rect frame;
  QDGetPictureBounds(button.off, &frame);
  button.face = LayOutButtonFace(*rect, RectHeight(frame), RectWidth(frame),
                                 vm::GetShared32(vm::kPictureButtonScale));
  switch (message) {
    case kDrawMessage:
    case kDrawWithTitleMessage: {
      SavedClip clip;
      clip.Clip(*rect);
      button.Draw(value);
      if (message == kDrawWithTitleMessage && rect->right > button.face.TitlePt.h)
        DrawButtonTitle(button.face.TitlePt, title);
      return 0;
    }
    case kTrackMessage: return TrackPictureButton(button, *rect, value);
    default: {
      GuestPtr<GrafPort> port;
      GetPort(&port);
      InvalWindowRect(GetWindowFromPort(reinterpret_cast<CGrafPtr>(port.get())), &button.face.IconRectangle);
      return 0;
    }
  }
}

int16_t HandleIconButton(uint16_t message, const Rect* rect, uint16_t value, uint16_t kind, uint16_t iconId,
                         uint16_t markId, const unsigned char* title) {
  if (!rect || message < kDrawMessage || message > kTrackMessage) return 0;
  Rect bounds;
  {
    LoadedIcon face(iconId);
    if (!face) return 0;
    bounds = face.Bounds();
  }
  IconButton button{kind, iconId, markId, LayOutButtonFace(*rect, RectHeight(bounds), RectWidth(bounds))};
  if (message == kTrackMessage) return TrackIconButton(button, *rect, value);
  if (kind != kFramedIconButton && kind != kPlainIconButton) return 0;
  SavedClip clip;
  clip.Clip(*rect);
  button.Draw(value, false);
  if (message == kDrawWithTitleMessage) DrawButtonTitle(button.face.TitlePt, title);
  return 0;
}

void DrawNinePartPicture(Handle picture, Rect* inner, const Rect* destination) {
  if (!picture || !inner || !destination) return;
  PicHandle pict = reinterpret_cast<PicHandle>(picture);
  Rect frame;
  QDGetPictureBounds(pict, &frame);
  const int32_t height = frame.bottom - frame.top, width = frame.right - frame.left;
  if (height <= 0 || width <= 0) return;
  // Negative far edges count from the picture's far edges; the caller keeps the resolved values.
  if (inner->bottom < 0) inner->bottom = int16_t(height + inner->bottom);
  if (inner->right < 0) inner->right = int16_t(width + inner->right);
  const NinePartAxis rows = CutAxis(inner->top, inner->bottom, height, destination->bottom - destination->top, true);
  const NinePartAxis columns = CutAxis(inner->left, inner->right, width, destination->right - destination->left, false);

  SavedClip clip;
  int32_t tileTop = destination->top, pictureTop = 0;
  for (int row = 0; row < 3; ++row) {
    int32_t tileLeft = destination->left, pictureLeft = 0;
    for (int column = 0; column < 3; ++column) {
      const Rect tileRect{int16_t(tileTop), int16_t(tileLeft), int16_t(tileTop + rows.tile[row]),
                          int16_t(tileLeft + columns.tile[column])};
      clip.Clip(tileRect);
      if (rows.picture[row] != 0 && columns.picture[column] != 0) {
        // The whole picture scaled so that this cell's part lands on the tile.
        Rect scaleRect;
        scaleRect.top = int16_t(tileTop - pictureTop * rows.tile[row] / rows.picture[row]);
        scaleRect.bottom = int16_t(scaleRect.top + height * rows.tile[row] / rows.picture[row]);
        scaleRect.left = int16_t(tileLeft - pictureLeft * columns.tile[column] / columns.picture[column]);
        scaleRect.right = int16_t(scaleRect.left + width * columns.tile[column] / columns.picture[column]);
        DrawPictureOrFrame(pict, scaleRect);
      }
      tileLeft += columns.tile[column];
      pictureLeft += columns.picture[column];
    }
    tileTop += rows.tile[row];
    pictureTop += rows.picture[row];
  }
}

// ---- Live resizing ----

namespace {

Point GlobalMouse() {
  Point p;
  GetGlobalMouse(&p);
  return p;
}

bool Moved(Point now, Point start) {
  const Point delta = DeltaPoint(now, start);
  return delta.h != 0 || delta.v != 0;
}

int16_t Clamp(int32_t value, int16_t least, int16_t most) {
  if (value > most) value = most;
  if (value < least) value = least;
  return int16_t(value);
}

// The lower-left corner: the structure's left and bottom edges follow the mouse.
void GrowFromLowerLeft(WindowPtr window, Rect limits) {
  // Raised in a copy: the caller's limits stay as they are however often the window grows.
  limits.left = int16_t(limits.left + 4);
  limits.top = int16_t(limits.top + 4);
  Point start = GlobalMouse();
  while (StillHeld(false)) {
    const Point now = GlobalMouse();
    if (!Moved(now, start)) continue;
    Rect bounds;
    if (GetWindowBounds(window, kWindowStructureRgn, &bounds) != noErr) return;
    const int32_t left = bounds.left + now.h - start.h, bottom = bounds.bottom + now.v - start.v;
    bounds.left = int16_t(bounds.right - Clamp(bounds.right - left, limits.left, limits.right));
    bounds.bottom = int16_t(bounds.top + Clamp(bottom - bounds.top, limits.top, limits.bottom));
    SetWindowBounds(window, kWindowStructureRgn, &bounds);
    start = now;
  }
}

// The lower-right corner: the port's size follows the mouse, in its local coordinates.
void GrowFromLowerRight(WindowPtr window, const Rect& limits) {
  WindowPortScope scope(window);
  Point start;
  GetMouse(&start);
  Rect port;
  GetWindowPortBounds(window, &port);
  const int32_t toRight = port.right - start.h, toBottom = port.bottom - start.v;
  while (StillHeld(false)) {
    Point now;
    GetMouse(&now);
    if (!Moved(now, start)) continue;
    SizeWindow(window, Clamp(now.h + toRight, limits.left, limits.right),
               Clamp(now.v + toBottom, limits.top, limits.bottom), true);
    start = now;
  }
}

}  // namespace

void TrackWindowGrow(WindowPtr window, int32_t part, Rect* limits) {
  if (!window || !limits || !macshim::IsLiveWindow(window)) return;
  if (part == kLowerLeftGrowPart) {
    GrowFromLowerLeft(window, *limits);
  } else {
    GrowFromLowerRight(window, *limits);
  }
}

int32_t TrackWindowResize(WindowPtr window, uint32_t, const Rect* limits) {
  if (!window || !limits || !macshim::IsLiveWindow(window)) return 0;
  Rect port;
  GetWindowPortBounds(window, &port);
  int32_t width = port.right - port.left, height = port.bottom - port.top;
  const Point start = GlobalMouse();
  const int32_t toRight = port.right - start.h, toBottom = port.bottom - start.v;
  while (StillHeld(false)) {
    const Point now = GlobalMouse();
    if (!Moved(now, start)) continue;
    width = Clamp(now.h + toRight, limits->left, limits->right);
    height = Clamp(now.v + toBottom, limits->top, limits->bottom);
    SizeWindow(window, int16_t(width), int16_t(height), true);
  }
  return (height << 16) + width;
}
