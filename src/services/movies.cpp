// The movie slots and the window-port pairs over the movie toolbox, and MovieCommand's kinds.
#include "services/movies.h"

#include <algorithm>
#include <cstring>

#include "guest/GuestPtr.h"
#include "macshim/osutils/OSUtils.h"
#include "services/host_utilities.h"

namespace services {

MovieSlot MovieSlots[kMovieSlotCount];
WindowPortSlot WindowPortSlots[kWindowPortSlotCount];
TimeRecord MovieTimeRecord;

namespace {

MovieSlot* SlotAt(int32_t number) {
  return number >= 1 && number <= kMovieSlotCount ? &MovieSlots[number - 1] : nullptr;
}

// The value's 8 bytes and the scale's 4, each turned round: the host's order to the object code's and back.
void ReverseValueAndScale(TimeRecord* time) {
  auto* bytes = reinterpret_cast<uint8_t*>(time);
  std::reverse(bytes, bytes + 8);
  std::reverse(bytes + 8, bytes + 12);
}

// (A nil port releases only the registrations of windows that are gone, a stale pair's among them.)
void FreePair(WindowPortSlot* pair) {
  QuickTimeReleaseWindowPort(QuickTimeGetWindowPort(pair->hwnd));
  *pair = WindowPortSlot{};
}

// The window's pair, freeing a stale one (its Windows window is not the window's any more).
WindowPortSlot* FindPair(WindowPtr window, HWND hwnd) {
  for (WindowPortSlot& pair : WindowPortSlots) {
    if (!pair.window || pair.window != window) continue;
    if (pair.hwnd == hwnd) return &pair;
    Trace(TraceChannel::movies, "window %p: its Windows window changed; its movie port pair is freed", window);
    FreePair(&pair);
  }
  return nullptr;
}

// The cursor's global position at the message, as the message queue keeps it: a mouse message's own point
// (client coordinates of its window), else the last mouse message's. Read so, not from the mouse, because
// reading the mouse polls the desktop, which may send messages to this very window procedure.
Point lastMessagePosition{0, 0};

Point MessagePosition(HWND hwnd, UINT message, LPARAM lParam) {
  Point& last = lastMessagePosition;
  WindowPtr window = Shim_GetwPtr(hwnd);
  // The client-area mouse messages (the wheel's point is a screen point: it keeps the last one).
  if (message < WM_MOUSEMOVE || message >= WM_MOUSEWHEEL || !window) return last;
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  MacSetPort(window);
  Point where{SInt16(window->portRect.top + int16_t(uint32_t(lParam) >> 16)),
              SInt16(window->portRect.left + int16_t(uint32_t(lParam) & 0xFFFF))};
  LocalToGlobal(&where);
  MacSetPort(saved.get());
  last = where;
  return where;
}

bool PortInUse(CGrafPtr port) {
  return port && std::any_of(std::begin(MovieSlots), std::end(MovieSlots),
                             [port](const MovieSlot& s) { return s.movie && s.port == port; });
}

// Kind 1. Every failure leaves the slot free.
int32_t OpenMovie(WindowPtr window, const char* path, const Point* at) {
  if (!path || !at) return 0;
  MovieSlot* slot = std::find_if(std::begin(MovieSlots), std::end(MovieSlots), [](const MovieSlot& s) { return !s.movie; });
  if (slot == std::end(MovieSlots)) return 0;
  const int32_t pair = GetWindowPortSlot(window);
  if (pair == 0) return 0;
  slot->port = WindowPortSlotPort(pair);
  if (!slot->port) return 0;
  FSSpec spec{};
  QuickTimePathToFileSpec(path, &spec, 0);
  QuickTimeSetGraphicsPort(slot->port, 0);
  int16_t reference = 0;
  if (OSErr status = QuickTimeOpenFileRef(&spec, &reference, 1)) {
    Trace(TraceChannel::movies, "movie \"%s\" not opened (%d)", path, status);
    return 0;
  }
  Movie movie = nullptr;
  const OSErr status = QuickTimeReadMovie(&movie, reference, nullptr, nullptr, 1, nullptr);
  QuickTimeCloseFileRef(reference);
  if (status != noErr) {
    Trace(TraceChannel::movies, "movie \"%s\" not read (%d)", path, status);
    return 0;
  }
  slot->movie = movie;
  Rect box;
  QuickTimeMovieBounds(movie, &box);
  QuickTimeShiftRect(&box, int16_t(at->h - box.left), int16_t(at->v - box.top));
  slot->controller = QuickTimeAttachController(movie, &box, 1);
  QuickTimeControllerBounds(slot->controller, &slot->box);
  return int32_t(slot - MovieSlots) + 1;
}

// Kind 3 (F15: a port still drawn in by an open movie is not released).
void ReleaseWindow(WindowPtr window) {
  WindowPortSlot* pair = FindPair(window, MacWindowToHwnd(window));
  if (!pair) return;
  if (PortInUse(QuickTimeGetWindowPort(pair->hwnd))) {
    Trace(TraceChannel::movies, "window %p keeps its movie port: a movie is still open in it", window);
    return;
  }
  FreePair(pair);
}

int32_t RunMovieCommand(MovieSlot* slot, uint32_t command, uint32_t value) {
  if (command == 11) return int32_t(sizeof(TimeRecord));
  Movie movie = slot->movie;
  if (!movie) return 0;
  switch (command) {
#define MOVIE_COMMAND(number, selector, name, result) \
  case number: return Widen##result(QuickTimeMovieCommand##number(movie, int32_t(value)));
#define WidenLong(v) (v)
#define WidenShort(v) int32_t(int16_t(v))
#define WidenBoolean(v) int32_t((v) != 0)
#define WidenNone(v) ((void)(v), 0)
#include "quicktime/movie_commands.def"
#undef WidenLong
#undef WidenShort
#undef WidenBoolean
#undef WidenNone
    case 12:
      QuickTimeGetMovieTimeRecord(movie, &MovieTimeRecord);
      ReverseValueAndScale(&MovieTimeRecord);
      return int32_t(GuestAddress(&MovieTimeRecord));
    case 13: {
      if (!value) return 0;
      TimeRecord time;
      QuickTimeGetMovieTimeRecord(movie, &time);
      std::memcpy(&time, HostPointer<const uint8_t>(value), 12);
      ReverseValueAndScale(&time);
      QuickTimeSetMovieTimeRecord(movie, &time);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

CGrafPtr WindowPortSlotPort(int32_t number) {
  if (number < 1 || number > kWindowPortSlotCount || !WindowPortSlots[number - 1].window) return nullptr;
  return QuickTimeGetWindowPort(WindowPortSlots[number - 1].hwnd);
}

void ResetMovies() {
  std::fill(std::begin(MovieSlots), std::end(MovieSlots), MovieSlot{});
  std::fill(std::begin(WindowPortSlots), std::end(WindowPortSlots), WindowPortSlot{});
  MovieTimeRecord = TimeRecord{};
  lastMessagePosition = Point{0, 0};
  quicktime::ResetQuickTime();
}

}  // namespace services

using namespace services;

int32_t GetWindowPortSlot(WindowPtr window) {
  HWND hwnd = MacWindowToHwnd(window);
  if (!hwnd) return 0;
  if (WindowPortSlot* pair = FindPair(window, hwnd)) return int32_t(pair - WindowPortSlots) + 1;
  // Pairs of disposed windows are freed before a new one is taken.
  for (WindowPortSlot& pair : WindowPortSlots)
    if (pair.window && MacWindowToHwnd(pair.window) != pair.hwnd) FreePair(&pair);
  WindowPortSlot* pair = std::find_if(std::begin(WindowPortSlots), std::end(WindowPortSlots),
                                      [](const WindowPortSlot& p) { return !p.window; });
  if (pair == std::end(WindowPortSlots)) return 0;
  if (QuickTimeRegisterWindow(hwnd, 0, 0) != noErr) return 0;
  *pair = WindowPortSlot{window, hwnd};
  return int32_t(pair - WindowPortSlots) + 1;
}

int32_t MovieCommand(int32_t kind, WindowPtr window, int32_t slotNumber, uint32_t argument4, uint32_t argument5) {
  if (kind == 1) return OpenMovie(window, HostPointer<const char>(argument4), HostPointer<const Point>(argument5));
  if (kind == 3) {
    ReleaseWindow(window);
    return 0;
  }
  MovieSlot* slot = SlotAt(slotNumber);
  if (!slot) return 0;
  switch (kind) {
    case 2:
      if (slot->controller) QuickTimeDetachController(slot->controller);
      if (slot->movie) QuickTimeFreeMovie(slot->movie);
      slot->controller = nullptr;
      slot->movie = nullptr;
      return 0;
    case 4:
      if (slot->controller) QuickTimeControllerTargetPort(slot->controller, slot->port);
      return 0;
    case 5:
      if (slot->controller && argument5) {
        const Rect box = *HostPointer<const Rect>(argument5);
        QuickTimeControllerPlace(slot->controller, &box);
      }
      return 0;
    case 6:
      if (slot->controller && argument4) *HostPointer<Rect>(argument4) = slot->box;
      return 0;
    case 7:
      return RunMovieCommand(slot, argument4, argument5);
    default:
      return 0;
  }
}

void RouteMovieEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (std::none_of(std::begin(MovieSlots), std::end(MovieSlots), [](const MovieSlot& s) { return s.controller; }))
    return;
  const Point where = MessagePosition(hwnd, message, lParam);
  const QuickTimeMessage record{hwnd, message, wParam, lParam, DWORD(uint64_t(TickCount()) * 1000 / 60), where.h,
                                where.v};
  for (const MovieSlot& slot : MovieSlots) {
    if (!slot.controller) continue;
    EventRecord event;
    QuickTimeConvertWindowsMessage(&record, &event);
    QuickTimeControllerEvent(slot.controller, &event);
  }
}

void StartQuickTime() {
  QuickTimeInitializeMediaLayer(0);
  QuickTimeStartMovieToolbox();
  std::fill(std::begin(MovieSlots), std::end(MovieSlots), MovieSlot{});
}

void StopQuickTime() {
  QuickTimeStopMovieToolbox();
  QuickTimeTerminateMediaLayer();
}
