/*
 * Hands out a number as the DC of each window and remembers the pairing in two maps, one for each
 * direction. GetDC fills both on a window's first request and finds the stored DC afterwards.
 * ReleaseDC only checks the pairing and removes nothing; ResetDeviceContexts empties both maps and
 * restarts the numbering.
 */
#include "win/device_context.h"

#include <map>

#include "win/window_manager.h"

namespace win {
namespace {

// Tokens count up from here; the screen's is the first.
constexpr uintptr_t kFirstToken = 0xDC000;
std::map<HWND, HDC> contextOfWindow;
std::map<HDC, HWND> windowOfContext;
uintptr_t nextToken = kFirstToken + 1;

HDC ScreenContext() { return reinterpret_cast<HDC>(kFirstToken); }

}  // namespace

void ResetDeviceContexts() {
  contextOfWindow.clear();
  windowOfContext.clear();
  nextToken = kFirstToken + 1;
}

}  // namespace win

using namespace win;

HDC GetDC(HWND hwnd) {
  if (!hwnd) return ScreenContext();
  if (!IsWindow(hwnd)) return nullptr;
  auto found = contextOfWindow.find(hwnd);
  if (found != contextOfWindow.end()) return found->second;
  HDC dc = reinterpret_cast<HDC>(nextToken++);
  contextOfWindow[hwnd] = dc;
  windowOfContext[dc] = hwnd;
  return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  if (!dc) return 0;
  if (!hwnd) return dc == ScreenContext();
  auto found = contextOfWindow.find(hwnd);
  return found != contextOfWindow.end() && found->second == dc;
}

HWND WindowFromDC(HDC dc) {
  auto found = windowOfContext.find(dc);
  // Entries outlive their windows, so the handle is checked again.
  if (found == windowOfContext.end() || !IsWindow(found->second)) return nullptr;
  return found->second;
}
