// What the display tests ask of an X server directly, as a window manager would: apart from the tests
// because the X headers' names (Cursor, Window, None) clash with the Toolbox's.
#pragma once
#include <string>

namespace test {
// Sends the window the close request a window manager's close button sends (WM_DELETE_WINDOW); false
// when the display cannot be opened.
bool RequestWindowClose(const std::string& display, unsigned long window);
}  // namespace test
