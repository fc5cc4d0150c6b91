// The desktop window: opening and closing it, drawing the screen image into it, its place and size
// against the frame window's, and its part in the program's waits.
//
// Drawing happens where the program reads input: each Event Manager call may compare the screen image
// with what the window shows (at most every kPresentInterval), and a wait compares once before it
// sleeps. A wait sleeps on the X connection when SDL runs on X11, waking at least every
// kLongestPollWithConnection for input that arrives some other way (an input method); elsewhere it
// looks for input every kLongestPoll.
#include <algorithm>

#include "display/display_internal.h"
#include "display/layer_reset.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/events/Events.h"
#include "macshim/quickdraw/Screen.h"
#include "win/clipboard.h"
#include "win/event_wait.h"
#include "win/kernel.h"
#include "win/window_manager.h"

namespace display {
namespace detail {
namespace {

WindowState state;
bool videoStarted = false;

constexpr uint8_t kOutsideGray = 0x20;  // the room beyond the screen image
constexpr auto kPresentInterval = std::chrono::milliseconds(16);
constexpr auto kPumpInterval = std::chrono::milliseconds(2);
constexpr int kLongestPollWithConnection = 100;
constexpr int kLongestPoll = 10;
constexpr int kSmallestSide = 64, kLargestSide = 16384;

std::string Utf8FromWindows(const std::string& text) {
  std::string utf8;
  for (unsigned char c : text) {
    int32_t u = win::Windows1252ToUnicode(c);
    if (u < 0) u = 0xFFFD;
    if (u < 0x80) {
      utf8.push_back(char(u));
    } else if (u < 0x800) {
      utf8.push_back(char(0xC0 | (u >> 6)));
      utf8.push_back(char(0x80 | (u & 0x3F)));
    } else {
      utf8.push_back(char(0xE0 | (u >> 12)));
      utf8.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      utf8.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return utf8;
}

std::string FrameTitle() {
  char title[256];
  GetWindowTextA(state.frame, title, sizeof title);
  return title;
}

void FollowFrameTitle() {
  std::string title = FrameTitle();
  if (title == state.title) return;
  state.title = title;
  SDL_SetWindowTitle(state.window, Utf8FromWindows(title).c_str());
}

// The frame's border on each side: its window rectangle less its client area.
RECT FrameInsets() {
  RECT window, client;
  GetWindowRect(state.frame, &window);
  GetClientRect(state.frame, &client);
  POINT origin{0, 0};
  ClientToScreen(state.frame, &origin);
  return RECT{origin.x - window.left, origin.y - window.top, window.right - (origin.x + client.right),
              window.bottom - (origin.y + client.bottom)};
}

// True when at least a corner's worth of the rectangle lies on one of the desktop's displays: a place
// saved on a display that has gone is not used.
bool OnSomeDisplay(int x, int y, int w, int h) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds, wanted{x, y, w, h}, common;
    if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&bounds, &wanted, &common) && common.w >= 32 &&
        common.h >= 32)
      return true;
  }
  return false;
}

void CopyToSurface(const macshim::ScreenPixels& screen, SDL_Surface* surface, const SDL_Rect& r) {
  const uint32_t* from = screen.pixels + size_t(r.y) * size_t(screen.stride) + size_t(r.x);
  uint8_t* to = static_cast<uint8_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch) +
                size_t(r.x) * surface->format->BytesPerPixel;
  SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_XRGB8888, from, screen.stride * 4, surface->format->format, to,
                    surface->pitch);
}

// The part of a rectangle of the screen image that the surface shows.
bool Visible(const SDL_Surface* surface, SDL_Rect* r) {
  SDL_Rect all{0, 0, surface->w, surface->h};
  return SDL_IntersectRect(r, &all, r);
}

void AddPollFds(std::vector<pollfd>& fds) {
  if (state.window && state.connectionFd >= 0) fds.push_back({state.connectionFd, POLLIN, 0});
  if (state.window) AddClipboardPollFd(fds);
}

// What the event wait asks: draw what the program drew, then take the desktop's input. Drawing can read
// the X connection, so input is taken again until nothing more arrives.
bool ServiceWait(const std::vector<pollfd>&) {
  if (!state.window) return false;
  bool delivered = false;
  for (int round = 0; round < 4; ++round) {
    if (state.mayHaveDrawn || state.wholeNeeded) Present(false);
    delivered = HandleDesktopEvents() || delivered;
    if (!state.mayHaveDrawn && !state.wholeNeeded) break;
  }
  return delivered;
}

win::EventSource source{AddPollFds, ServiceWait, kLongestPoll};

// The Event Manager's poll: the program runs and may have drawn.
void PollInput() {
  if (!state.window) return;
  state.mayHaveDrawn = true;
  const Clock::time_point now = Clock::now();
  if (now - state.lastPump >= kPumpInterval) {
    state.lastPump = now;
    HandleDesktopEvents();
  }
  if (state.window && (state.wholeNeeded || now - state.lastPresent >= kPresentInterval)) Present(false);
}

}  // namespace

WindowState& State() { return state; }

PresentReport Present(bool whole) {
  PresentReport report;
  if (!state.window) return report;
  state.mayHaveDrawn = false;
  state.lastPresent = Clock::now();
  if (IsWindow(state.frame)) FollowFrameTitle();
  SDL_Surface* surface = SDL_GetWindowSurface(state.window);
  if (!surface) return report;
  if (surface != state.surface || surface->w != state.surfaceWidth || surface->h != state.surfaceHeight) {
    state.surface = surface;
    state.surfaceWidth = surface->w;
    state.surfaceHeight = surface->h;
    whole = true;
  }
  whole = whole || state.wholeNeeded;
  state.wholeNeeded = false;
  const macshim::ScreenPixels screen = macshim::CurrentScreenPixels();
  if (whole) state.shown.Invalidate();
  const std::vector<DamageRect> damage = state.shown.Compare(screen.pixels, screen.width, screen.height, screen.stride);
  if (whole) {
    const Uint32 outside = SDL_MapRGB(surface->format, kOutsideGray, kOutsideGray, kOutsideGray);
    SDL_Rect right{screen.width, 0, std::max(surface->w - screen.width, 0), surface->h};
    SDL_Rect below{0, screen.height, std::min(surface->w, screen.width), std::max(surface->h - screen.height, 0)};
    if (right.w > 0) SDL_FillRect(surface, &right, outside);
    if (below.h > 0) SDL_FillRect(surface, &below, outside);
    SDL_Rect image{0, 0, screen.width, screen.height};
    if (Visible(surface, &image)) CopyToSurface(screen, surface, image);
    SDL_UpdateWindowSurface(state.window);
    report.whole = true;
    report.rects = 1;
    report.pixels = int64_t(surface->w) * surface->h;
    return report;
  }
  std::vector<SDL_Rect> rects;
  for (const DamageRect& d : damage) {
    SDL_Rect r{d.x, d.y, d.width, d.height};
    if (!Visible(surface, &r)) continue;
    CopyToSurface(screen, surface, r);
    rects.push_back(r);
    report.pixels += int64_t(r.w) * r.h;
  }
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(state.window, rects.data(), int(rects.size()));
  report.rects = int(rects.size());
  return report;
}

void FrameFollowsWindow() {
  if (!state.window || !IsWindow(state.frame)) return;
  if (state.shape == WindowShape::Minimized) return;
  if (state.shape == WindowShape::Maximized) {
    if (!IsZoomed(state.frame)) ShowWindow(state.frame, SW_SHOWMAXIMIZED);
    return;
  }
  if (IsZoomed(state.frame)) ShowWindow(state.frame, SW_RESTORE);
  int x, y, w, h;
  SDL_GetWindowPosition(state.window, &x, &y);
  SDL_GetWindowSize(state.window, &w, &h);
  const RECT in = FrameInsets();
  const RECT wanted{x - in.left, y - in.top, x + w + in.right, y + h + in.bottom};
  RECT now;
  GetWindowRect(state.frame, &now);
  if (now.left != wanted.left || now.top != wanted.top || now.right != wanted.right || now.bottom != wanted.bottom)
    MoveWindow(state.frame, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top, TRUE);
}

}  // namespace detail

using namespace detail;

bool OpenDisplay(const DisplayOptions& options, std::string* error) {
  CloseDisplay();
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    CloseDisplay();
    return false;
  };
  if (!options.frame || !IsWindow(options.frame)) return fail("no frame window to show");
  // The program handles quit signals itself, and a desktop program leaves the screen saver alone.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (options.videoDriver)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, options.videoDriver);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // SDL_VIDEODRIVER in the environment, or SDL's own choice
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(SDL_GetError());
  videoStarted = true;
  state.frame = options.frame;
  state.title = FrameTitle();

  const macshim::ScreenPixels screen = macshim::CurrentScreenPixels();
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, w = screen.width, h = screen.height;
  const bool zoomed = IsZoomed(state.frame);
  if (options.placeFromFrame && !zoomed) {
    RECT client;
    GetClientRect(state.frame, &client);
    POINT origin{0, 0};
    ClientToScreen(state.frame, &origin);
    if (client.right >= kSmallestSide && client.bottom >= kSmallestSide && client.right <= kLargestSide &&
        client.bottom <= kLargestSide) {
      w = client.right;
      h = client.bottom;
      if (OnSomeDisplay(origin.x, origin.y, w, h)) {
        x = origin.x;
        y = origin.y;
      }
    }
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
  if (zoomed) flags |= SDL_WINDOW_MAXIMIZED;
  state.window = SDL_CreateWindow(Utf8FromWindows(state.title).c_str(), x, y, w, h, flags);
  if (!state.window) return fail(SDL_GetError());
  SDL_SetWindowMinimumSize(state.window, kSmallestSide, kSmallestSide);
  const Uint32 shown = SDL_GetWindowFlags(state.window);
  state.shape = (shown & SDL_WINDOW_MAXIMIZED)   ? WindowShape::Maximized
                : (shown & SDL_WINDOW_MINIMIZED) ? WindowShape::Minimized
                                                 : WindowShape::Normal;
  state.connectionFd = X11ConnectionFd(state.window);
  source.longestPollMs = state.connectionFd >= 0 ? kLongestPollWithConnection : kLongestPoll;
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  ConnectClipboard();
  ConnectInput();
  win::SetEventSource(&source);
  macshim::SetInputPoll(PollInput);
  macshim::SetAlertsAsDialogs(true);
  win::AddProcessExitHook(CloseDisplay);
  FrameFollowsWindow();
  Present(true);
  return true;
}

void CloseDisplay() {
  if (state.window) {
    ReleaseHeldInput();
    DisconnectClipboard();
    win::SetEventSource(nullptr);
    macshim::SetInputPoll(nullptr);
    macshim::SetAlertsAsDialogs(false);
    win::RemoveProcessExitHook(CloseDisplay);
    SDL_DestroyWindow(state.window);
  }
  state = WindowState{};
  ResetInput();
  if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoStarted = false;
}

bool DisplayIsOpen() { return state.window != nullptr; }

PresentReport PresentNow(bool whole) { return Present(whole); }

void PollNow() {
  if (!state.window) return;
  state.lastPump = Clock::now();
  HandleDesktopEvents();
}

uint32_t ShownPixel(int x, int y) {
  SDL_Surface* surface = state.window ? SDL_GetWindowSurface(state.window) : nullptr;
  if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h || surface->format->BytesPerPixel != 4)
    return 0xFFFFFFFF;
  const Uint32 raw = *reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(surface->pixels) +
                                                      size_t(y) * size_t(surface->pitch) + size_t(x) * 4);
  Uint8 r, g, b;
  SDL_GetRGB(raw, surface->format, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

bool WindowGeometry(int* x, int* y, int* width, int* height) {
  if (!state.window) return false;
  SDL_GetWindowPosition(state.window, x, y);
  SDL_GetWindowSize(state.window, width, height);
  return true;
}

void ResetLayer() {
  CloseDisplay();
}

}  // namespace display
