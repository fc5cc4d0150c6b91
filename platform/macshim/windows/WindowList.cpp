// The window list: making and disposing of windows, their order front to back (mirrored in the records'
// nextWindow fields for object code that walks them), showing and hiding, selecting and hiliting.
//
// Each change of the arrangement ends in Rearrange, which brings the visible regions and the screen up
// to date, and in UpdateActivation, which keeps the frontmost visible window the active one.
#include <algorithm>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/WindowsInternal.h"

namespace macshim::wm {
namespace {

// This vector decides the order; the records' nextWindow fields are rebuilt from it. It holds the
// states that MakeWindow allocates and DisposeWindow deletes.
std::vector<WindowState*> windowList;  // front to back
// Observers stay registered across ResetWindowManager.
std::vector<void (*)(WindowPtr)> disposalObservers;

// The 32-bit form of -1. In a 64-bit build it differs from a native (WindowPtr)-1, which is why
// InFront accepts both.
const WindowPtr kInFront = reinterpret_cast<WindowPtr>(static_cast<uintptr_t>(0xFFFFFFFFu));

// (WindowPtr)-1, as native code writes it or as it arrives from a 4-byte slot.
bool InFront(WindowPtr behind) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(behind);
  return bits == 0xFFFFFFFFu || bits == ~uintptr_t(0);
}

// Relinks every record after each change of the list, with the last one pointing to null. Code
// that edits windowList must call this, or walkers of nextWindow see the old order.
void LinkRecords() {
  for (size_t i = 0; i < windowList.size(); ++i)
    windowList[i]->record->nextWindow = i + 1 < windowList.size() ? windowList[i + 1]->record : nullptr;
}

// The marker for the front puts the window first, a listed window puts it directly behind that
// one, and null or an unknown pointer puts it at the back.
void Insert(WindowState* state, WindowPtr behind) {
  auto at = windowList.end();
  if (InFront(behind)) {
    at = windowList.begin();
  } else if (WindowState* other = Find(behind)) {
    // The search cannot fail, since Find has just found the state in this same list, so stepping
    // one past the result is valid.
    at = std::find(windowList.begin(), windowList.end(), other) + 1;
  }
  windowList.insert(at, state);
  LinkRecords();
}

void Unlink(WindowState* state) {
  windowList.erase(std::remove(windowList.begin(), windowList.end(), state), windowList.end());
  LinkRecords();
  // LinkRecords no longer reaches the removed record, so its link has to be cleared here.
  state->record->nextWindow = nullptr;
}

// Keeps the title as a length byte followed by the text, so "Map" takes 4 bytes and a null title
// is a single zero byte. The drawn width is stored with it for centring the title.
void StoreTitle(WindowState& state, ConstStr255Param title) {
  WindowPeek w = state.record;
  Handle h = w->titleHandle.get();
  const Size length = title ? title[0] + 1 : 1;
  if (!h) {
    h = NewHandle(length);
    if (!h) return;
    w->titleHandle = h;
  } else {
    SetHandleSize(h, length);
    // When the handle cannot be resized, the old title and its width stay together unchanged.
    if (GetHandleSize(h) != length) return;
  }
  if (title)
    std::memcpy(h->get(), title, size_t(length));
  else
    h->get()[0] = 0;
  // Measured from the stored copy, after the text is in place.
  w->titleWidth = TitleWidth(reinterpret_cast<const unsigned char*>(h->get()));
}

// The port's place: local 0,0 at the content rectangle's top-left, on the screen's pixels.
void PlacePort(WindowState& state, const Rect& content) {
  GrafPtr port = AsWindow(&state);
  // The port rectangle carries only the size; the position lies entirely in the port's bounds,
  // from which ContentRect recovers it.
  port->portRect = Rect{0, 0, SInt16(content.bottom - content.top), SInt16(content.right - content.left)};
  if (Rect* bounds = qd::PortBoundsCell(port)) {
    const Rect screen = ScreenRect();
    *bounds = screen;
    // Shifting the screen's rectangle the opposite way puts local 0,0 on the content's corner:
    // with the screen at 0,0 and content at left 100, top 60, the bounds start at left -100, top
    // -60.
    MacOffsetRect(bounds, SInt16(-content.left), SInt16(-content.top));
  }
  // The whole content counts as visible for now; Finish calls Rearrange, which takes the other
  // windows into account.
  RectRgn(port->visRgn.get(), &port->portRect);
}

// Builds the record, port, regions and title, but does not list the window, so Find does not know
// it until Finish inserts it. The only failure reported is a missing record.
WindowState* MakeWindow(void* storage, const Rect& content, ConstStr255Param title, bool color) {
  WindowPeek record = static_cast<WindowPeek>(storage);
  const bool own = record == nullptr;
  if (own) record = reinterpret_cast<WindowPeek>(NewPtrClear(sizeof(WindowRecord)));
  if (!record) return nullptr;
  // Caller storage may hold old data, and later steps rely on null handles and false flags, for
  // instance StoreTitle when it looks for an existing handle.
  if (!own) std::memset(record, 0, sizeof(WindowRecord));
  auto* state = new WindowState;
  state->record = record;
  state->color = color;
  // Decides at disposal whether the record's memory is released or left to the caller.
  state->ownsStorage = own;
  GuestPtr<GrafPort> saved;
  // Opening a port makes it the current one, so the caller's port is saved here and restored once
  // the new port is open.
  GetPort(&saved);
  if (color)
    OpenCPort(reinterpret_cast<CGrafPtr>(record));
  else
    OpenPort(&record->port);
  MacSetPort(saved);
  record->strucRgn = NewRgn();
  record->contRgn = NewRgn();
  record->updateRgn = NewRgn();
  record->windowKind = userKind;
  PlacePort(*state, content);
  StoreTitle(*state, title);
  InstallWindowEvents();
  return state;
}

// Everything after the record and the look are set: the zoom states, the shape, the list and the screen.
WindowPtr Finish(WindowState* state, bool visible, WindowPtr behind) {
  // The callers must have set the look, class and attributes by now, because the flags, zoom
  // states, shape and Windows window are derived from them.
  WindowPeek w = state->record;
  w->goAwayFlag = state->look.closeBox;
  w->spareFlag = state->look.zoomBox;
  if (state->look.zoomBox) {
    auto* data = reinterpret_cast<GuestPtr<WStateData>*>(NewHandleClear(sizeof(WStateData)));
    if (data) {
      const Rect content = ContentRect(*state);
      Rect standard = DeskRect();
      // Leaves room for the title bar plus 2 rows below the menu bar, and 3 pixels at the sides
      // and bottom. With a desk from top 20, left 0 to bottom 480, right 640, the title bar would
      // start at row 22 and the content would span columns 3 to 637 and end at row 477.
      standard.top = SInt16(standard.top + kTitleBarHeight + 2);
      MacInsetRect(&standard, 3, 0);
      standard.bottom = SInt16(standard.bottom - 3);
      data->get()->userState = content;
      data->get()->stdState = standard;
    }
    w->dataHandle = reinterpret_cast<Handle>(data);
  }
  w->visible = visible;
  ComputeShape(*state);
  // The window must be in the list, with its visible flag and shape set, before the screen and the
  // activation are brought up to date.
  Insert(state, behind);
  CreateHostWindow(*state);
  Rearrange();
  UpdateActivation();
  return AsWindow(state);
}

WindowPtr NewWindowOf(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                      SInt16 procID, WindowPtr behind, Boolean goAwayFlag, SInt32 refCon, bool color) {
  // Without bounds nothing is allocated.
  if (!boundsRect) return nullptr;
  WindowState* state = MakeWindow(storage, *boundsRect, title, color);
  if (!state) return nullptr;
  state->procID = procID;
  state->look = LookOfProcID(procID, goAwayFlag);
  state->record->refCon = refCon;
  // The class is worked out from the same split of the number as in LookOfProcID. In family 65,
  // 1040 and 1041 are plain, 1042 is modal and 1043 movable modal. Combinations not listed keep
  // the class a new WindowState starts with.
  const SInt16 variation = procID & 15;
  const SInt16 family = procID >> 4;
  if (family == 0 && (variation == dBoxProc || variation == altDBoxProc))
    state->windowClass = kModalWindowClass;
  else if (family == 0 && variation == plainDBox)
    state->windowClass = kPlainWindowClass;
  else if (family == 0 && variation == movableDBoxProc)
    state->windowClass = kMovableModalWindowClass;
  else if (family == 65)
    state->windowClass = variation <= 1 ? kPlainWindowClass : (variation & 1) ? kMovableModalWindowClass : kModalWindowClass;
  else if (family == 66)
    state->windowClass = kFloatingWindowClass;
  // Derived from the finished look, so that a later ChangeWindowAttributes, which sets the boxes
  // from the attributes, keeps the boxes the window was made with.
  WindowAttributes attributes = kWindowNoAttributes;
  if (state->look.closeBox) attributes |= kWindowCloseBoxAttribute;
  if (state->look.zoomBox) attributes |= kWindowFullZoomAttribute;
  if (state->look.growBox) attributes |= kWindowResizableAttribute;
  state->attributes = attributes;
  return Finish(state, visible != 0, behind);
}

}  // namespace

std::vector<WindowState*>& List() { return windowList; }

// The pointer is only compared with the listed records and never read, so the address of a
// disposed window simply gives null. The public calls rely on this to ignore pointers that are not
// windows.
WindowState* Find(const void* window) {
  if (!window) return nullptr;
  for (WindowState* state : windowList)
    if (state->record == window) return state;
  return nullptr;
}

}  // namespace macshim::wm

namespace macshim {

bool IsLiveWindow(const void* window) { return wm::Find(window) != nullptr; }

// Registering the same function twice has no further effect, and null is ignored.
void AddWindowDisposalObserver(void (*observer)(WindowPtr window)) {
  if (observer && std::find(wm::disposalObservers.begin(), wm::disposalObservers.end(), observer) ==
                      wm::disposalObservers.end())
    wm::disposalObservers.push_back(observer);
}

int WindowCount() { return int(wm::windowList.size()); }

// Goes through DisposeWindow, so observers are told of each window, and each pass removes the
// front one. Activation and drawing are reset last because disposing still uses them.
void ResetWindowManager() {
  while (!wm::windowList.empty()) DisposeWindow(wm::AsWindow(wm::windowList.front()));
  wm::ResetActivation();
  wm::ResetDrawing();
}

}  // namespace macshim

using namespace macshim;
using namespace macshim::wm;

WindowPtr NewWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 theProc,
                    WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  return NewWindowOf(storage, boundsRect, title, visible, theProc, behind, goAwayFlag, refCon, false);
}

WindowPtr NewCWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                     WindowPtr behind, Boolean goAwayFlag, SInt32 refCon) {
  return NewWindowOf(storage, boundsRect, title, visible, procID, behind, goAwayFlag, refCon, true);
}

OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         GuestPtr<GrafPort>* outWindow) {
  if (!contentBounds || !outWindow) return paramErr;
  // The class is checked before anything is allocated, and an unknown one also clears the caller's
  // pointer.
  switch (windowClass) {
    case kAlertWindowClass: case kMovableAlertWindowClass: case kModalWindowClass: case kMovableModalWindowClass:
    case kFloatingWindowClass: case kDocumentWindowClass: case kUtilityWindowClass: case kHelpWindowClass:
    case kSheetWindowClass: case kToolbarWindowClass: case kPlainWindowClass: case kOverlayWindowClass:
    case kSheetAlertWindowClass: case kAltPlainWindowClass: case kDrawerWindowClass:
      break;
    default:
      *outWindow = nullptr;
      return errUnrecognizedWindowClass;
  }
  // The window gets storage of its own, a colour port and an empty title. Finish then puts it in
  // front but hidden, so the caller has to show it.
  WindowState* state = MakeWindow(nullptr, *contentBounds, nullptr, true);
  if (!state) {
    *outWindow = nullptr;
    return memFullErr;
  }
  state->windowClass = windowClass;
  state->attributes = attributes;
  state->look = LookOfClass(windowClass, attributes);
  if (windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass ||
      windowClass == kModalWindowClass || windowClass == kMovableModalWindowClass)
    state->record->windowKind = dialogKind;
  *outWindow = Finish(state, false, kInFront);
  return noErr;
}

void DisposeWindow(WindowPtr window) {
  WindowState* state = Find(window);
  if (!state) return;
  // Observers run first, while the window is still listed and its record, port and handles are
  // intact.
  for (auto observer : disposalObservers) observer(window);
  WindowPeek w = state->record;
  // Remembered because the flag is cleared next, and only a window that was showing leaves an area
  // to uncover.
  const bool wasVisible = w->visible;
  w->visible = false;
  // Leaves the list before Rearrange, so that the visible regions and the active window are worked
  // out without it.
  Unlink(state);
  ForgetActivateEvents(state);
  if (wasVisible) Rearrange();
  UpdateActivation();
  DestroyHostWindow(*state);
  DisposeRgn(w->strucRgn.get());
  DisposeRgn(w->contRgn.get());
  DisposeRgn(w->updateRgn.get());
  DisposeRgn(state->savedVisRgn);
  DisposeHandle(w->titleHandle.get());
  DisposeHandle(w->dataHandle.get());
  // The port is closed with the call that matches how MakeWindow opened it.
  if (state->color)
    CloseCPort(reinterpret_cast<CGrafPtr>(w));
  else
    ClosePort(&w->port);
  // The record goes last among the Toolbox data, since the calls above read their handles from it.
  // Storage supplied by the caller is left alone.
  if (state->ownsStorage) DisposePtr(reinterpret_cast<Ptr>(w));
  delete state;
}

// Does nothing when the state would not change. The place in the list is kept, so a window shown
// again reappears at its old depth.
void ShowHide(WindowPtr window, Boolean showFlag) {
  WindowState* state = Find(window);
  if (!state || bool(state->record->visible) == (showFlag != 0)) return;
  state->record->visible = showFlag != 0;
  MirrorHostWindow(*state);
  Rearrange();
  UpdateActivation();
}

void MacShowWindow(WindowPtr window) { ShowHide(window, true); }

void HideWindow(WindowPtr window) { ShowHide(window, false); }

void BringToFront(WindowPtr window) {
  WindowState* state = Find(window);
  if (!state || windowList.front() == state) return;
  Unlink(state);
  Insert(state, kInFront);
  // Moving a hidden window changes nothing on the screen, so only the order is updated.
  if (state->record->visible) Rearrange();
  UpdateActivation();
}

// Hiliting is left to UpdateActivation, which BringToFront calls when the order changes.
void SelectWindow(WindowPtr window) { BringToFront(window); }

void SendBehind(WindowPtr window, WindowPtr behindWindow) {
  WindowState* state = Find(window);
  // A window cannot be placed behind itself; the order then stays as it is.
  if (!state || state == Find(behindWindow)) return;
  Unlink(state);
  // When the other pointer is not a listed window, null is passed on and the window goes to the
  // back.
  Insert(state, Find(behindWindow) ? behindWindow : nullptr);
  if (state->record->visible) Rearrange();
  UpdateActivation();
}

// Changes the flag and the frame but neither the order nor the activation. The flag also decides
// whether the boxes answer in FindWindow.
void HiliteWindow(WindowPtr window, Boolean fHilite) {
  WindowState* state = Find(window);
  if (!state || bool(state->record->hilited) == (fHilite != 0)) return;
  state->record->hilited = fHilite != 0;
  RedrawFrame(*state);
}

WindowPtr FrontWindow() {
  for (WindowState* state : windowList)
    if (state->record->visible) return AsWindow(state);
  return nullptr;
}

// Follows the record's own link, so hidden windows are included, unlike in FrontWindow.
WindowPtr MacGetNextWindow(WindowPtr window) {
  WindowState* state = Find(window);
  return state ? reinterpret_cast<WindowPtr>(state->record->nextWindow.get()) : nullptr;
}

WindowPtr GetWindowList() { return windowList.empty() ? nullptr : AsWindow(windowList.front()); }

Boolean MacIsWindowVisible(WindowPtr window) {
  WindowState* state = Find(window);
  return state && state->record->visible;
}

void SetWTitle(WindowPtr window, ConstStr255Param title) {
  WindowState* state = Find(window);
  if (!state) return;
  // The title is stored first, because the Windows window and the frame both take it from the
  // record.
  StoreTitle(*state, title);
  MirrorHostWindow(*state);
  RedrawFrame(*state);
}

void GetWTitle(WindowPtr window, Str255 title) {
  WindowState* state = Find(window);
  if (!title) return;
  // An unknown window or one without a title yields an empty string; a null buffer is left alone.
  title[0] = 0;
  if (!state || !state->record->titleHandle) return;
  const unsigned char* stored = reinterpret_cast<const unsigned char*>(state->record->titleHandle->get());
  // The length byte is copied along with the text, so at most 256 bytes are written, the full size
  // of a Str255.
  std::memcpy(title, stored, size_t(stored[0]) + 1);
}
