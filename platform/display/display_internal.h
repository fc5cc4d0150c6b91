// What the display back end's files share: the window and its state, the drawing, and the input.
#pragma once
#include <SDL2/SDL.h>

#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/screen_damage.h"

namespace display::detail {

using Clock = std::chrono::steady_clock;

enum class WindowShape { Normal, Maximized, Minimized };

struct WindowState {
  SDL_Window* window = nullptr;
  HWND frame = nullptr;
  ShownImage shown;
  SDL_Surface* surface = nullptr;  // the window surface last drawn into
  int surfaceWidth = 0, surfaceHeight = 0;
  WindowShape shape = WindowShape::Normal;  // as the desktop last reported it
  bool wholeNeeded = true;  // exposed or resized: everything is drawn again
  std::string title;        // the frame's title as last given to the window (Windows-1252)
  int connectionFd = -1;    // the X connection, when SDL runs on X11
  bool mayHaveDrawn = true;  // the program ran since the last comparison
  Clock::time_point lastPresent{}, lastPump{};
};
WindowState& State();

// The descriptor of the window's X connection, or -1 (x11_connection.cpp).
int X11ConnectionFd(SDL_Window* window);

// Drawing (display_window.cpp).
PresentReport Present(bool whole);
// Gives the frame window the desktop window's place, size and maximized state.
void FrameFollowsWindow();

// Input (desktop_input.cpp): handles every event SDL holds; true when something reached the stand-ins.
bool HandleDesktopEvents();
// Lets go of every key and the button the desktop still holds down (focus lost, window closed).
void ReleaseHeldInput();
// Takes the Caps Lock state the desktop has now.
void ConnectInput();

// The clipboard (desktop_clipboard.cpp): the X11 selection of a connection of its own when SDL runs on
// X11, else SDL's text clipboard.
void ConnectClipboard();
void DisconnectClipboard();
// SDL says the desktop's clipboard changed.
void DesktopClipboardChanged();
// Answers the desktop's requests and takes what another program copied.
void ServiceDesktopClipboard();
void AddClipboardPollFd(std::vector<pollfd>& fds);
void ResetInput();
// Dropped files (dropped_files.cpp): the last drop forgotten.

}  // namespace display::detail
