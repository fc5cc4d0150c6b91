/*
 * Keeps one message list for the whole test program; RecordingProc appends to it and MessagesFor
 * filters it by window, in arrival order. Tests must clear it themselves.
 */
#include "win_test_support.h"

#include <unistd.h>

#include "win/window_manager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wintest {
std::vector<Message> messages;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  messages.push_back({hwnd, msg, wParam, lParam});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::vector<UINT> MessagesFor(HWND hwnd) {
  std::vector<UINT> out;
  for (const auto& m : messages) {
    if (m.hwnd == hwnd) out.push_back(m.msg);
  }
  return out;
}
}  // namespace wintest
