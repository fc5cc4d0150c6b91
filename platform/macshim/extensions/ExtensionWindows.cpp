// The extensions for windows, input, fonts, dialog items and pixel maps, and the record of the calls
// that only record themselves.
#include <cstdio>

#include "macshim/events/Events.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/ShimWindows.h"

namespace macshim {
namespace {

// Grows by one line per Record call until ClearExtensionCalls or ResetExtensions empties it.
// ExtensionCalls hands out a reference to this very vector, so a caller holding it sees later
// lines and clearings too.
std::vector<std::string> calls;
Point minimumSize{0, 0};
bool windowsEnabled = true;
void* leftEnabled = nullptr;
int fontListUpdates = 0;

void Record(const std::string& line) { calls.push_back(line); }

// Keeps the low 32 bits of the pointer in eight upper-case digits, so the text has the same width
// for every address: 0x4001A000, or 0x00000000 for nil.
std::string Hex(const void* p) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08X", unsigned(uintptr_t(p)));
  return text;
}

}  // namespace

const std::vector<std::string>& ExtensionCalls() { return calls; }
void ClearExtensionCalls() { calls.clear(); }
Point MinimumWindowSize() { return minimumSize; }
bool AppWindowsEnabled() { return windowsEnabled; }
void* WindowLeftEnabled() { return leftEnabled; }
int FontListUpdates() { return fontListUpdates; }

void ResetExtensions() {
  calls.clear();
  minimumSize = Point{0, 0};
  windowsEnabled = true;
  leftEnabled = nullptr;
  fontListUpdates = 0;
}

}  // namespace macshim

using namespace macshim;

// Goes through global coordinates: both corners leave the current port's local system, then the
// whole rectangle is moved into the main window's. The port the rectangle belongs to must
// therefore be current at the call. Nil is ignored.
void Shim_XFormToQDRect(Rect* r) {
  if (!r) return;
  Point topLeft{r->top, r->left}, bottomRight{r->bottom, r->right};
  LocalToGlobal(&topLeft);
  LocalToGlobal(&bottomRight);
  *r = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  Shim_GlobalToMainWnd(r);
}

void Shim_ClipRgnChange(void* windowOrPort) { Record("Shim_ClipRgnChange " + Hex(windowOrPort)); }

// Point takes the vertical value first, so the height comes before the width.
void Shim_SetMinWinSize(SInt16 width, SInt16 height) { minimumSize = Point{height, width}; }

void Shim_EnableWindowsEx(void* except, SInt32 enable, SInt32, SInt32) {
  windowsEnabled = enable != 0;
  leftEnabled = except;
}

UInt16 Shim_GetCurrentModifiers() {
  EventRecord event;
  EventAvail(0, &event);  // no kind asked for: a null event with the modifiers of the moment
  return event.modifiers;
}

void Shim_UpdateFontList(SInt32) {
  ++fontListUpdates;
  macshim::TakeInAddedFonts();
}

void Shim_AddResFontMenu(MenuRef menu, SInt32) { AppendResMenu(menu, FourCharCode("FONT")); }

void Shim_SetBigIText(Handle item, Handle text, SInt16 length) {
  std::string line = "Shim_SetBigIText " + Hex(item) + " \"";
  // The text is quoted only when the handle holds at least that many bytes; otherwise the quotes
  // stay empty while the length is still recorded.
  if (text && *text && length > 0 && GetHandleSize(text) >= length) line.append(text->get(), size_t(length));
  Record(line + "\" " + std::to_string(length));
}

SInt32 Shim_FoldPixMap(void* first, void* second, UInt16 how) {
  Record("Shim_FoldPixMap " + Hex(first) + " " + Hex(second) + " " + std::to_string(how));
  return 0;
}
