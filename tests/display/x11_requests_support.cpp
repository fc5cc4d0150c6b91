/*
 * Asks a window to close through a short-lived X connection of its own; closing that connection
 * also flushes the buffered message, and true tells only that the display opened.
 */
#include "x11_requests_support.h"

#include <X11/Xlib.h>

namespace test {

bool RequestWindowClose(const std::string& display, unsigned long window) {
  ::Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XCloseDisplay(d);
  return true;
}

}  // namespace test
