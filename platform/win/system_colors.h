// The system's colours, as the Windows stand-in reports them: the standard scheme's, fixed.
#pragma once
#include "win/win_types.h"

typedef DWORD COLORREF;  // 0x00BBGGRR
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16; }

enum : int {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_GRAYTEXT = 17,
};

// The colour of a display element; 0 (black) for a number the scheme lacks.
COLORREF GetSysColor(int index);
