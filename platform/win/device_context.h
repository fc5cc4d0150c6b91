// Device contexts of the Windows stand-in: a token per window (and one for the screen) that names where
// drawing would go. Nothing draws through them here; the Toolbox stand-in draws on its own screen image,
// and a DC lets a caller find the window it stands for.
#pragma once
#include "win/win_types.h"

// The DC of a window's client area, or of the screen for nil; nil for a handle that is no window. The same
// window always gets the same DC.
HDC GetDC(HWND hwnd);
// 1 when the DC belongs to the window (the DC stays valid: it is the window's own).
int ReleaseDC(HWND hwnd, HDC dc);
// The window of a DC; nil for the screen's DC and for a DC this stand-in did not make.
HWND WindowFromDC(HDC dc);

namespace win {
void ResetDeviceContexts();
}  // namespace win
