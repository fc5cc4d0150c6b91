// The session's window calls between the Toolbox windows and the Windows stand-in: each Toolbox window
// has a window of the Windows stand-in (a child of the application's MDI client while a session runs,
// otherwise a window of the stand-in's own class) that follows its place, size, title and visibility.
//
// Global Mac coordinates are the screen image's; the application window's (the main window's)
// coordinates lie the main-window offset away from them. The offset is 0 unless a test or a display back
// end sets it.
#pragma once
#include "macshim/windows/Windows.h"
#include "win/win_types.h"

// The Windows window of a Toolbox window, nil for anything else.
HWND Shim_GethWnd(WindowPtr window);
// The Toolbox window of a Windows window, nil when it is none.
WindowPtr Shim_GetwPtr(HWND hwnd);
// The device context of the current port: its window's when the port is a window's, else the screen's.
HDC Shim_GetCurrentDC();
// A global rectangle in the main window's coordinates.
void Shim_GlobalToMainWnd(Rect* r);

namespace macshim {
// Where global 0,0 lies in the main window's coordinates.
void SetMainWindowOffset(SInt16 dh, SInt16 dv);
}  // namespace macshim
