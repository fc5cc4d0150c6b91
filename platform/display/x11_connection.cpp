// The X connection behind an SDL window, so that the event wait can sleep on it. Apart from the rest
// of the back end because the X headers define names (None, Bool, Status) that clash with ours.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace display::detail {

// The descriptor of the window's X connection, or -1 when SDL runs on something else.
int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
    return ConnectionNumber(info.info.x11.display);
#endif
  return -1;
}

}  // namespace display::detail
