// What the Window Manager's files share: the list of windows front to back with the host-side state of
// each, the look of a definition number, the geometry it gives, and the repaint that follows every
// change of the screen's arrangement.
//
// Regions here are band regions in global coordinates; the records' region handles are written from
// them (structure, content and update: global; the port's visible region: local).
#pragma once
#include <vector>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/windows/Windows.h"
#include "win/win_types.h"

namespace macshim::wm {

using qd::BandRegion;

// What the built-in definition draws and hit-tests, from the definition number or the class.
struct Look {
  bool titleBar = false;
  bool closeBox = false;
  bool zoomBox = false;
  bool growBox = false;
  SInt16 border = 1;   // frame lines around the content (and above it without a title bar)
  SInt16 shadow = 0;   // a shadow right and below, outside the frame
};

constexpr SInt16 kTitleBarHeight = 19;  // from the frame's top line to the content, the separator included
constexpr SInt16 kBoxSize = 11;         // close and zoom boxes
constexpr SInt16 kBoxInset = 8;         // their distance from the title bar's ends
constexpr SInt16 kGrowBoxSize = 15;

struct WindowState {
  WindowPeek record = nullptr;
  bool color = false;
  bool ownsStorage = false;  // the record came from the arena
  SInt16 procID = 0;
  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  Look look;
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};  // what exposed content is erased with
  RgnHandle savedVisRgn = nullptr;               // between BeginUpdate and EndUpdate
  BandRegion shown;  // the part of the structure the screen shows for this window, as last painted
  Rect shownContent{};  // the content rectangle it was painted at
  bool frameStale = true;
  HWND hwnd = nullptr;
};

// The windows front to back.
std::vector<WindowState*>& List();
WindowState* Find(const void* window);
inline WindowPtr AsWindow(const WindowState* state) { return reinterpret_cast<WindowPtr>(state->record); }

// Look and geometry
Look LookOfProcID(SInt16 procID, bool goAway);
Look LookOfClass(WindowClass windowClass, WindowAttributes attributes);
// The global content rectangle: the port rectangle placed where the port's bounds put it.
Rect ContentRect(const WindowState& state);
Rect StructureRect(const Look& look, const Rect& content);
Rect TitleBarRect(const Look& look, const Rect& content);  // empty without a title bar
Rect CloseBoxRect(const Look& look, const Rect& content);
Rect ZoomBoxRect(const Look& look, const Rect& content);
Rect GrowBoxRect(const Look& look, const Rect& content);
// Writes the structure and content regions from the port's place and size.
void ComputeShape(WindowState& state);
BandRegion StructureOf(const WindowState& state);

// The desk: the screen less the menu bar.
BandRegion DeskRegion();

// Recomputes every window's visible region and brings the screen up to date: newly shown frames are
// drawn, newly exposed content is erased and added to the update region (unless `noUpdateFor` is that
// window), newly uncovered desk is painted. `moved`, when given, is a window whose shown pixels travel
// by (dh, dv) with it.
struct Shift {
  const WindowState* window = nullptr;
  int32_t dh = 0;
  int32_t dv = 0;
};
void Rearrange(const Shift& move = {}, const WindowState* noUpdateFor = nullptr);
// Redraws the frame of one window (its title, hilite or boxes changed).
void RedrawFrame(WindowState& state);

// Drawing on the screen through the Window Manager's own port, clipped to a global region.
void DrawFrame(const WindowState& state, const BandRegion& clip);
void PaintDesk(const BandRegion& area);
void EraseContent(const WindowState& state, const BandRegion& area);
void CopyScreenPixels(const BandRegion& destination, int32_t dh, int32_t dv);
// An outline on the screen while the mouse drags it (drawn in inverse, so drawing it twice removes it).
void ToggleOutline(const BandRegion& outline);
SInt16 TitleWidth(ConstStr255Param title);  // in the title bar's font
void ResetDrawing();

// Activation: the frontmost visible window is active and hilited; a change posts its events.
void UpdateActivation();
void ForgetActivateEvents(const WindowState* state);
void ResetActivation();
void InstallWindowEvents();

// The Windows stand-in's window of each Toolbox window.
void CreateHostWindow(WindowState& state);
void MirrorHostWindow(const WindowState& state);
void DestroyHostWindow(WindowState& state);
// True while MirrorHostWindow moves a Windows window: the messages that sends are its own echo.
bool MirroringHostWindow();

// Global <-> local for a window's port.
inline Point PortOffset(const WindowState& state) {
  const Rect* bounds = qd::PortBoundsCell(AsWindow(&state));
  return bounds ? Point{bounds->top, bounds->left} : Point{0, 0};
}
BandRegion LocalToGlobalRegion(const WindowState& state, RgnHandle local);
void AddToUpdate(WindowState& state, const BandRegion& global);
void RemoveFromUpdate(WindowState& state, const BandRegion& global);


}  // namespace macshim::wm
