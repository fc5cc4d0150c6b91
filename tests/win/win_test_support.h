// Helpers for the Windows stand-in's tests: a window procedure that records the messages it gets.
// (Temporary folders and file reading are in tests/support.)
#pragma once
#include <string>
#include <vector>

#include "win/win_types.h"

namespace wintest {
struct Message {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
extern std::vector<Message> messages;
// Records every message, then hands it to DefWindowProcA.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::vector<UINT> MessagesFor(HWND hwnd);
}  // namespace wintest
