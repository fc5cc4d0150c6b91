// What a window carries: its text, window longs and extra bytes, named properties, dropped-file
// acceptance, help requests and the clipboard viewer chain.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>

#include "win/window_manager_internal.h"

namespace win::wm {

// Holds what hangs on a window besides its position, along with dropped files, the last help
// request and the clipboard viewers. Text goes in by message and out through a copy that fits the
// caller's buffer; window longs come from named fields for the negative indexes and from the extra
// bytes for the rest. Drops live on the heap and are listed in a set from creation until they are
// finished or reset, and that set decides whether a handle may be used.
int CopyOut(const std::string& s, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = std::min<int>(int(s.size()), size - 1);
  std::memcpy(buffer, s.data(), size_t(n));
  buffer[n] = 0;
  return n;
}

}  // namespace win::wm

struct HDROP__ {
  std::vector<std::string> paths;
};

namespace {
// Owns the open drops. Handles are checked against it before they are followed, so a finished one
// is never read.
std::set<HDROP> openDrops;
}  // namespace

namespace win {
HDROP NewDrop(const std::vector<std::string>& paths) {
  HDROP drop = new HDROP__{paths};
  openDrops.insert(drop);
  return drop;
}

int OpenDropCount() { return int(openDrops.size()); }

void wm::ResetDrops() {
  for (HDROP drop : openDrops) delete drop;
  openDrops.clear();
}
}  // namespace win

using namespace win;
using namespace win::wm;

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!Find(hwnd)) return FALSE;
  // Sent as a message, so the window's procedure can act on the new text.
  return BOOL(SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}


int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  // An unknown window still empties the buffer, so the caller does not read old text.
  return w ? CopyOut(w->title, buffer, size) : CopyOut("", buffer, size);
}

LONG GetWindowLongA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return LONG(w->style);
    case GWL_EXSTYLE:
      return LONG(w->exStyle);
    case GWL_WNDPROC:
      // A procedure pointer may not fit in a LONG, so a token stands in for it, and SetWindowLongA
      // turns the token back.
      return ProcedureToken(w->proc);
    case GWL_HINSTANCE:
      return LONG(reinterpret_cast<uintptr_t>(w->instance));
    case GWL_ID:
      // A child has no menu, and its menu field carries its control id instead.
      return (w->style & WS_CHILD) ? LONG(reinterpret_cast<uintptr_t>(w->menu)) : 0;
    case GWL_USERDATA:
      return w->userData;
  }
  // All four bytes must lie inside the extra bytes: with 8 of them, index 4 is the last that works
  // and 5 answers 0.
  if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
  LONG v;
  std::memcpy(&v, w->extra.data() + index, 4);
  return v;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before anything is written, as the old value is the result.
  LONG old = GetWindowLongA(hwnd, index);
  switch (index) {
    case GWL_STYLE:
      w->style = DWORD(value);
      return old;
    case GWL_EXSTYLE:
      w->exStyle = DWORD(value);
      return old;
    case GWL_WNDPROC:
      if (WNDPROC proc = ProcedureOfToken(value)) w->proc = proc;  // anything else is refused
      return old;
    case GWL_ID:
      if (w->style & WS_CHILD) w->menu = reinterpret_cast<HMENU>(uintptr_t(ULONG(value)));
      return old;
    case GWL_USERDATA:
      w->userData = value;
      return old;
  }
  if (index < 0 || size_t(index) + 4 > w->extra.size()) return 0;
  std::memcpy(w->extra.data() + index, &value, 4);
  return old;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  HANDLE data = it->second;
  w->props.erase(it);
  return data;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (Window* w = Find(hwnd)) w->acceptsFiles = accept != FALSE;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size) {
  if (!openDrops.count(drop)) return 0;
  // This index asks for the number of files, so it is handled before the range check, which would
  // refuse it.
  if (index == 0xFFFFFFFF) return UINT(drop->paths.size());
  if (index >= drop->paths.size()) return 0;
  const std::string& path = drop->paths[index];
  // Without a buffer the answer is the length alone, with no room counted for the closing zero.
  if (!file) return UINT(path.size());
  return UINT(CopyOut(path, file, int(std::min<UINT>(size, 0x7FFFFFFF))));
}

void DragFinish(HDROP drop) {
  // Erasing first makes a second call on the same handle harmless, since only a handle still in
  // the set is deleted.
  if (openDrops.erase(drop)) delete drop;
}

BOOL WinHelpA(HWND, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  lastHelp = HelpRequest{helpFile ? helpFile : "", command, data};
  haveHelp = true;
  return TRUE;
}

HWND SetClipboardViewer(HWND hwnd) {
  if (!Find(hwnd)) return nullptr;
  // The newest viewer goes to the front and is given the one before it, to which it passes
  // messages on. The first viewer gets null, which ends the chain.
  HWND next = clipboardViewers.empty() ? nullptr : clipboardViewers.front();
  clipboardViewers.insert(clipboardViewers.begin(), hwnd);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND) {
  auto it = std::find(clipboardViewers.begin(), clipboardViewers.end(), remove);
  if (it == clipboardViewers.end()) return FALSE;
  clipboardViewers.erase(it);
  return TRUE;
}
