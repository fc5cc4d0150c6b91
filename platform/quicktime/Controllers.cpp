// Movie controllers: the 16-pixel bar under a movie, with a play/pause button at its left and a time
// slider over the rest. The bar is drawn with QuickDraw in the controller's port whenever the movie's time
// or rate moves, and again at its window's update; a mouse-down on the button starts or stops the movie,
// on the slider moves it to that time.
//
//   +----+------------------------------------------+
//   | >  |  =========[]=============================  |   kControllerBarHeight pixels high
//   +----+------------------------------------------+
#include <algorithm>

#include "quicktime/QuickTimeInternal.h"

namespace quicktime {
namespace {

// Derives the button, slider track and bar afresh from the controller's box both for drawing and
// for hit-testing, so the two agree without cached geometry. Controller and movie point at each
// other, and attaching and detaching keep that link in step. The controller's box covers picture
// and bar together, the movie's box the picture alone. New places and ports are copied to the
// movie and mark its picture stale. Clicks change the movie's rate or time first, then the bar is
// redrawn from the movie's state.
constexpr int16_t kButtonWidth = kControllerBarHeight;
constexpr int16_t kThumbWidth = 6;
constexpr int16_t kSliderInset = 4;

Rect BarOf(MovieController controller) {
  Rect bar = controller->box;
  // A box shorter than the bar gives a bar clipped to the box instead of one starting above it.
  bar.top = SInt16(std::max<int>(bar.top, bar.bottom - kControllerBarHeight));
  return bar;
}
Rect ButtonOf(const Rect& bar) {
  return Rect{bar.top, bar.left, bar.bottom, SInt16(std::min<int>(bar.right, bar.left + kButtonWidth))};
}
// The slider's track: where the thumb's left edge can go.
Rect TrackOf(const Rect& bar) {
  // With 16-pixel bars, a bar from 0 to 320 gives a track from 20 to 310, so the thumb has 290
  // pixels of travel. In a narrow bar the right edge is held at the left one, making the travel
  // zero, not negative.
  return Rect{SInt16(bar.top + kSliderInset), SInt16(bar.left + kButtonWidth + kSliderInset),
              SInt16(bar.bottom - kSliderInset), SInt16(std::max<int>(bar.left + kButtonWidth + kSliderInset,
                                                                        bar.right - kSliderInset - kThumbWidth))};
}

void PaintColoured(const Rect& r, UInt16 grey) {
  const RGBColor colour{grey, grey, grey};
  RGBForeColor(&colour);
  PaintRect(&r);
}

// A right-pointing triangle while stopped, two bars while playing.
void DrawButton(const Rect& button, bool playing) {
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  const int h = button.left + 5, v = button.top + 4;
  if (playing) {
    const Rect left{SInt16(v), SInt16(h), SInt16(v + 8), SInt16(h + 2)};
    const Rect right{SInt16(v), SInt16(h + 4), SInt16(v + 8), SInt16(h + 6)};
    PaintRect(&left);
    PaintRect(&right);
    return;
  }
  for (int row = 0; row < 8; ++row) {
    // Reach runs 0, 1, 2, 3, 3, 2, 1, 0 down the rows, which puts the point at mid-height.
    const int reach = row < 4 ? row : 7 - row;
    MoveTo(SInt16(h), SInt16(v + row));
    MacLineTo(SInt16(h + reach), SInt16(v + row));
  }
}

}  // namespace

void DrawControllerBar(MovieController controller) {
  Movie movie = controller->movie;
  if (!movie || !IsWindowPort(controller->port)) return;
  const Rect bar = BarOf(controller);
  if (bar.right - bar.left < kButtonWidth) return;
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(reinterpret_cast<GrafPtr>(controller->port));
  // Port and foreground colour are borrowed from the program, so both are put back at the end, the
  // colour first while its own port is still current.
  RGBColor fore;
  GetForeColor(&fore);
  PaintColoured(bar, 0xDDDD);
  const RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  MacFrameRect(&bar);
  const Rect button = ButtonOf(bar);
  MacFrameRect(&button);
  DrawButton(button, movie->rate != 0);
  const Rect track = TrackOf(bar);
  // The track ends where the thumb's left edge stops, so the groove runs one thumb width further.
  const Rect groove{SInt16(track.top + 3), track.left, SInt16(track.top + 5), SInt16(track.right + kThumbWidth)};
  PaintColoured(groove, 0x7777);
  const int64_t span = track.right - track.left;
  // A movie without duration keeps its thumb at the left. Otherwise time 150 of 600 over 290
  // pixels gives 72, rounded down.
  const int64_t at = movie->duration > 0 ? CurrentTime(movie) * span / movie->duration : 0;
  const Rect thumb{track.top, SInt16(track.left + at), track.bottom, SInt16(track.left + at + kThumbWidth)};
  PaintColoured(thumb, 0x3333);
  RGBForeColor(&fore);
  MacSetPort(saved.get());
}

}  // namespace quicktime

using namespace quicktime;

MovieController QuickTimeAttachController(Movie movie, const Rect* box, int32_t) {
  if (!IsOpenMovie(movie) || !box) return nullptr;
  // A movie has one controller at a time; the earlier one is deleted here, so its pointer is dead
  // afterwards.
  if (movie->controller) QuickTimeDetachController(movie->controller);
  movie->box = *box;
  movie->pictureStale = true;
  auto* controller = new ControllerRecord{movie, movie->port, *box};
  // Here the given box is the picture's, and the bar is added below it.
  controller->box.bottom = SInt16(box->bottom + kControllerBarHeight);
  movie->controller = controller;
  DrawControllerBar(controller);
  return controller;
}

void QuickTimeDetachController(MovieController controller) {
  if (!controller) return;
  // The movie's link is cleared before the delete so that it can't dangle.
  if (controller->movie) controller->movie->controller = nullptr;
  delete controller;
}

void QuickTimeControllerBounds(MovieController controller, Rect* box) {
  if (box) *box = controller ? controller->box : Rect{};
}

void QuickTimeControllerTargetPort(MovieController controller, CGrafPtr port) {
  if (!controller) return;
  controller->port = port;
  if (Movie movie = controller->movie) {
    movie->port = port;
    movie->pictureStale = true;
  }
}

void QuickTimeControllerPlace(MovieController controller, const Rect* box) {
  if (!controller || !box || box->bottom < box->top || box->right < box->left) return;
  controller->box = *box;
  if (Movie movie = controller->movie) {
    movie->box = *box;
    // Unlike attaching, the given box already includes the bar: heights 0 to 256 leave the picture
    // 0 to 240.
    movie->box.bottom = SInt16(std::max<int>(box->top, box->bottom - kControllerBarHeight));
    movie->pictureStale = true;
  }
  DrawControllerBar(controller);
}

Boolean QuickTimeControllerEvent(MovieController controller, const EventRecord* event) {
  if (!controller || !event || !controller->movie || !IsWindowPort(controller->port)) return false;
  Movie movie = controller->movie;
  if (event->what == updateEvt) {
    if (GetWindowPort(reinterpret_cast<WindowPtr>(uintptr_t(event->message))) == controller->port) {
      movie->pictureStale = true;
      DrawMovie(movie);
      DrawControllerBar(controller);
    }
    return false;  // the window's owner still answers its update
  }
  if (event->what != mouseDown) return false;
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  // GlobalToLocal converts for the current port, so the controller's port is made current just for
  // this.
  MacSetPort(reinterpret_cast<GrafPtr>(controller->port));
  Point where = event->where;
  GlobalToLocal(&where);
  MacSetPort(saved.get());
  const Rect bar = BarOf(controller);
  if (!MacPtInRect(where, &bar)) return false;
  const Rect button = ButtonOf(bar);
  if (MacPtInRect(where, &button)) {
    if (movie->rate != 0) {
      SetRate(movie, 0);
    } else {
      // A movie that has finished playing forwards is rewound first, so that play starts it over.
      if (movie->done && movie->preferredRate > 0) SetCurrentTime(movie, 0);
      SetRate(movie, movie->preferredRate);
    }
  } else {
    const Rect track = TrackOf(bar);
    const int span = std::max(1, track.right - track.left);
    // Half the thumb's width is taken off so the thumb centres on the click. With the track at 20
    // and a span of 290, a click at 168 gives 145, the movie's midpoint. The clamp sends clicks
    // beyond either end to the start or finish.
    const int at = std::clamp(where.h - track.left - kThumbWidth / 2, 0, span);
    SetCurrentTime(movie, movie->duration * at / span);
  }
  DrawControllerBar(controller);
  return true;
}
