// The program's own Windows resources, compiled in: the string table (LoadStringA) and tokens for
// the icons, cursors, accelerator tables and stock objects the host asks for. Icons, cursors and
// menus are opaque tokens: nothing is drawn.
#pragma once
#include "win/win_types.h"

// Copies string `id` into the buffer (at most size - 1 characters and a NUL) and returns the count
// copied; 0 (and an empty buffer) for a string that is not in the table.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
// "ASIAcc" is the only table: Alt+Backspace 512, Shift+Delete 514, Ctrl+Insert 515, Shift+Insert 516.
HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
HGDIOBJ GetStockObject(int object);

namespace win {
struct Accelerator {
  BYTE flags;  // kAccelAlt, kAccelShift, kAccelControl
  WORD key;    // a virtual-key code
  WORD command;
};
enum : BYTE { kAccelShift = 0x04, kAccelControl = 0x08, kAccelAlt = 0x10 };
// The entries of a table loaded with LoadAcceleratorsA (count set; nil for an unknown handle).
const Accelerator* AcceleratorEntries(HACCEL table, int* count);
}  // namespace win
