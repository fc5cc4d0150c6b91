// Window classes: registration, the built-in "mdiclient" class, and class names.
#include <cstring>

#include "win/window_manager_internal.h"

namespace win::wm {

void EnsureBuiltInClasses() {
  // A second call must leave the entry alone, since windows point to it. After ResetWindowManager
  // has emptied the map, the next call builds it again.
  if (classes.count("mdiclient")) return;
  WindowClass c;
  c.name = "MDIClient";
  c.wc.lpfnWndProc = MdiClientProc;
  c.builtIn = true;
  classes["mdiclient"] = c;
  // Set on the map's own copy: a pointer taken from the local c would dangle once this function
  // returns.
  classes["mdiclient"].wc.lpszClassName = classes["mdiclient"].name.c_str();
}

}  // namespace win::wm

using namespace win;
using namespace win::wm;

ATOM RegisterClassA(const WNDCLASSA* wc) {
  EnsureBuiltInClasses();
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  // The map ignores case, so "Frame" is refused once "FRAME" exists.
  if (classes.count(wc->lpszClassName)) return 0;  // already registered
  if (wc->cbWndExtra < 0 || wc->cbWndExtra > 40 || wc->cbClsExtra < 0) return 0;
  // Map entries never move, so the pointers into c's strings set below stay valid while other
  // classes come and go.
  WindowClass& c = classes[wc->lpszClassName];
  c.wc = *wc;
  c.name = wc->lpszClassName;
  c.wc.lpszClassName = c.name.c_str();
  if (wc->lpszMenuName && !IS_INTRESOURCE(wc->lpszMenuName)) {
    c.menuName = wc->lpszMenuName;
    c.wc.lpszMenuName = c.menuName.c_str();
  }
  return ATOM(0xC000 + classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  auto it = classes.find(className);
  if (it == classes.end() || it->second.builtIn) return FALSE;
  // Each window holds a bare pointer to its class, so a class must outlive its last window.
  for (auto& [id, w] : windows) {
    if (w->cls == &it->second) return FALSE;  // still in use
  }
  classes.erase(it);
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  return w ? CopyOut(w->className, buffer, size) : 0;
}
