// The display back end: one desktop window, made with SDL2, that shows the Toolbox's screen image and
// brings the desktop's input to the stand-ins.
//
// - The window stands for the host's frame window (a window of the Windows stand-in). It takes the
//   frame's title and follows its changes, starts at the frame's place and size (or, for a frame that
//   was never placed by a person, centred at the screen image's size, maximized when the frame is),
//   and gives the frame its own place, size and maximized state whenever they change, so that the
//   frame's settings keep them. Its close button sends the frame WM_CLOSE.
// - It shows the screen image 1:1 from its top-left corner (the window's client coordinates are global
//   Mac coordinates); room beyond the image is dark. Only damaged areas are redrawn (screen_damage.h).
// - The left mouse button, the pointer, the keyboard (Mac key codes of the ANSI layout, key_map.h) and
//   the modifiers go to the Event Manager's raw input; a wheel notch goes as WM_MOUSEWHEEL (delta 120 a
//   notch, the Mac global point of the pointer in lParam) to the window procedure of the front Toolbox
//   window. A key held down repeats through the Event Manager's own auto-key events.
// - The desktop clipboard is exchanged with the Windows stand-in's clipboard, which the scrap reads and
//   writes (win/clipboard.h): text, and on X11 pictures as image/png (desktop_clipboard.cpp).
// - Files dropped on the window go to the frame as WM_DROPFILES when it takes dropped files; otherwise
//   to the Toolbox's drag and drop (macshim::DeliverDroppedFiles): the window under the drop through
//   its drag handlers, or the application as an open-documents event.
//
// The window draws and reads the desktop only while the program asks the Event Manager for input or
// waits for events, as a program of the classic Toolbox does: object code busy elsewhere leaves it
// unanswered until it asks again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/win_types.h"

namespace display {

struct DisplayOptions {
  HWND frame = nullptr;          // the frame window the desktop window stands for
  bool placeFromFrame = false;   // start at the frame's place and size (else centred, screen-sized)
  const char* videoDriver = nullptr;  // SDL's video driver; nil for its own choice (tests name "dummy")
};

// Opens the window; false with the reason when SDL or the desktop cannot give one (the program then
// runs headless). Opening again first closes the window that is open.
bool OpenDisplay(const DisplayOptions& options, std::string* error);
void CloseDisplay();
bool DisplayIsOpen();


// ---- Tests and diagnostics ---------------------------------------------------------------------------
struct PresentReport {
  int rects = 0;       // rectangles sent to the desktop
  int64_t pixels = 0;  // pixels they cover
  bool whole = false;  // the whole window was redrawn
};
// Compares and draws at once (the whole window when `whole`), whatever the time since the last time.
PresentReport PresentNow(bool whole);
// Reads the desktop's input at once.
void PollNow();
// The window's pixel at a client point as 0x00RRGGBB, 0xFFFFFFFF outside or without a window.
uint32_t ShownPixel(int x, int y);
// The window's place and size (client area, desktop coordinates).
bool WindowGeometry(int* x, int* y, int* width, int* height);

}  // namespace display
