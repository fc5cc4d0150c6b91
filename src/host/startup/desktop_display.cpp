/*
 * Opens the desktop window over an existing frame window when one was requested; a failure is only
 * reported on stderr and the program runs on.
 */
#include "host/startup/desktop_display.h"

#include <cstdio>
#include <string>

#include "display/display.h"
#include "host/startup/winmain.h"
#include "win/profile.h"

namespace host {

bool DesktopDisplayRequested = false;

void StartDesktopDisplay(bool framePlaced) {
  if (!DesktopDisplayRequested || !FrameWindow) return;
  // A missing Headless setting counts as 0, so the window is opened by default.
  if (GetPrivateProfileIntA("SCREEN", "Headless", 0, SettingsFilePath) != 0) return;
  display::DisplayOptions options;
  options.frame = FrameWindow;
  options.placeFromFrame = framePlaced;
  std::string error;
  if (!display::OpenDisplay(options, &error))
    std::fprintf(stderr, "tembrel: no desktop window (%s); running without one\n", error.c_str());
}

}  // namespace host
