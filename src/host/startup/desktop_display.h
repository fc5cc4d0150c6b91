// The desktop window at start-up: whether the program shows the screen image in a window of its own
// (the display back end) or runs headless.
#pragma once

namespace host {

// Set by the program's entry when a desktop session is there (DISPLAY or WAYLAND_DISPLAY) and the
// command line does not say --headless; false in every other use of the host (tests among them).
extern bool DesktopDisplayRequested;

// After the frame window is shown: opens the desktop window for it unless not requested or the
// settings file says [SCREEN] Headless=1. `framePlaced` tells that the frame took its place and size
// from the settings file; otherwise the window gets the screen image's size. A desktop that refuses
// the window is reported on standard error, and the program goes on headless.
void StartDesktopDisplay(bool framePlaced);

}  // namespace host
