// Windows and their ports, the graphics port movies are read in, paths, and Windows messages made Toolbox
// events. A registered window's port is its Toolbox window's own colour port; a port is drawn in only while
// its window still exists, so a movie left in a disposed window draws nothing.
#include <algorithm>
#include <string>

#include "macshim/windows/ShimWindows.h"
#include "quicktime/QuickTimeInternal.h"

namespace quicktime {
namespace {

std::vector<HWND> registeredWindows;

}  // namespace

bool IsWindowPort(CGrafPtr port) { return port && GetWindowFromPort(port) != nullptr; }

void ResetWindowPorts() { registeredWindows.clear(); }

}  // namespace quicktime

using namespace quicktime;

OSErr QuickTimeRegisterWindow(HWND hwnd, int32_t, int32_t) {
  if (!Shim_GetwPtr(hwnd)) return paramErr;
  if (std::find(registeredWindows.begin(), registeredWindows.end(), hwnd) == registeredWindows.end())
    registeredWindows.push_back(hwnd);
  return noErr;
}

CGrafPtr QuickTimeGetWindowPort(HWND hwnd) {
  if (std::find(registeredWindows.begin(), registeredWindows.end(), hwnd) == registeredWindows.end()) return nullptr;
  WindowPtr window = Shim_GetwPtr(hwnd);
  return window ? GetWindowPort(window) : nullptr;
}

void QuickTimeReleaseWindowPort(CGrafPtr port) {
  std::erase_if(registeredWindows, [port](HWND hwnd) {
    WindowPtr window = Shim_GetwPtr(hwnd);
    return !window || GetWindowPort(window) == port;
  });
}

void QuickTimeSetGraphicsPort(CGrafPtr port, int32_t) {
  if (IsWindowPort(port)) MacSetPort(reinterpret_cast<GrafPtr>(port));
}

OSErr QuickTimePathToFileSpec(const char* path, FSSpec* spec, int32_t) {
  if (!path || !spec || !*path) return paramErr;
  return macshim::PathToFSSpec(path, spec);
}

void QuickTimeConvertWindowsMessage(const QuickTimeMessage* message, EventRecord* event) {
  if (!event) return;
  *event = EventRecord{};
  if (!message) return;
  event->when = UInt32(uint64_t(message->time) * 60 / 1000);
  event->where = Point{SInt16(message->y), SInt16(message->x)};
  event->modifiers = btnState;
  switch (message->message) {
    case WM_LBUTTONDOWN:
      event->what = mouseDown;
      event->modifiers = 0;
      break;
    case WM_LBUTTONUP:
      event->what = mouseUp;
      break;
    case WM_KEYDOWN:
      event->what = keyDown;
      event->message = UInt32(message->wParam & 0xFF);
      break;
    case WM_KEYUP:
      event->what = keyUp;
      event->message = UInt32(message->wParam & 0xFF);
      break;
    case WM_PAINT:
      event->what = updateEvt;
      event->message = UInt32(reinterpret_cast<uintptr_t>(Shim_GetwPtr(message->hwnd)));
      break;
    case WM_ACTIVATE:
      event->what = activateEvt;
      event->message = UInt32(reinterpret_cast<uintptr_t>(Shim_GetwPtr(message->hwnd)));
      if (message->wParam & 0xFFFF) event->modifiers |= activeFlag;
      break;
    default:
      event->what = nullEvent;
  }
}
