// Movies in the object code's windows, through the movie toolbox (quicktime/QuickTime.h): 32 numbered
// movie slots, each a movie with its controller in a window's port, and 32 window-port pairs that the
// image display shares. One call, MovieCommand, carries every movie operation as a numbered kind:
//
//   1  open the file at arg4 (a NUL-terminated path) in `window`, its box's top-left at the Point at arg5
//      (v, then h), with a controller: the slot number, 0 on failure
//   2  dispose of the slot's controller and movie
//   3  release the window's pair (refused, traced, while an open movie still draws in its port)
//   4  aim the slot's controller at the slot's port again
//   5  place the slot's controller at the rectangle at arg5
//   6  copy the slot's box (its controller's, as opened) to the rectangle at arg4
//   7  movie command arg4 with value arg5 (below)
//
// Commands: 1-10 and 14-16 as quicktime/movie_commands.def lists them; 11 the time record's size (16);
// 12 the current time into the time record, whose address it answers; 13 the time from the 12 bytes at
// arg5 (as command 12 left them). The time record is a binary interface: the object code reads its first
// 12 bytes, the 8-byte value and the 4-byte scale each in the object code's (reversed) byte order.
//
// Slot numbers outside 1-32, other kinds and commands without a movie do nothing and answer 0.
#pragma once
#include <cstdint>

#include "macshim/windows/Windows.h"
#include "quicktime/QuickTime.h"
#include "win/win_types.h"

namespace services {

constexpr int32_t kMovieSlotCount = 32;
constexpr int32_t kWindowPortSlotCount = 32;

// A movie slot is free while its movie is nil.
struct MovieSlot {
  MovieController controller;
  Movie movie;
  CGrafPtr port;
  Rect box;  // the controller's box when the movie opened
};
// A window-port pair is free while its window is nil. The window's port is asked of the movie toolbox
// each time it is needed.
struct WindowPortSlot {
  WindowPtr window;
  HWND hwnd;
};

extern MovieSlot MovieSlots[kMovieSlotCount];         // slot n at index n - 1
extern WindowPortSlot WindowPortSlots[kWindowPortSlotCount];
extern TimeRecord MovieTimeRecord;

// The port of pair `number` (1-32), nil for a free pair or a window without one.
CGrafPtr WindowPortSlotPort(int32_t number);
void ResetMovies();

}  // namespace services

int32_t MovieCommand(int32_t kind, WindowPtr window, int32_t slot, uint32_t argument4, uint32_t argument5);
// The number (1-32) of the window's pair, taking and registering a free one when it has none; 0 when all
// are taken or the window has no Windows window. A pair whose window no longer has the Windows window
// it was taken for (the window was disposed, its address reused) is freed on the way.
int32_t GetWindowPortSlot(WindowPtr window);
// Offers a Windows message, with its time and the cursor's position, to every open movie's controller.
void RouteMovieEvent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The program's start and end: the media layer and the movie toolbox, the slots cleared at the start.
// Open movies are left as they are at the end (the process ends next).
void StartQuickTime();
void StopQuickTime();
