// The session's message calls other than the keys (VirtualKeys.cpp), and their record.
#include "macshim/session/ShimMessages.h"

#include "macshim/events/EventsInternal.h"
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/menus/Menus.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/WindowsInternal.h"
#include "win/window_manager.h"

namespace macshim {
namespace {

bool recording = false;
std::vector<MessageCall> calls;
// Kept whether or not recording is on: Shim_EndSession sets it and only ResetShimMessages or a
// later Shim_EndSession changes it.
bool endingSession = false;

constexpr UInt8 kQKeyCode = 0x0C;

intptr_t Number(const void* p) { return reinterpret_cast<intptr_t>(p); }

// The Event Manager's btnState bit is set while the button is up, hence the negation.
bool ButtonHeld() { return !(events::CurrentModifiers() & btnState); }

// The main window (the MDI client) while a session runs; nil otherwise, when the screen's coordinates
// are the main window's.
HWND MainWindow() {
  // Looked up afresh on each call, and IsWindow is asked because the MDI client may have been
  // destroyed while the session record still names it.
  const SessionParameters* session = CurrentSession();
  return session && IsWindow(session->mdiClient.get()) ? session->mdiClient.get() : nullptr;
}

// Converting an all-zero rectangle to main-window coordinates leaves just the main-window offset,
// which is subtracted to go the other way. With an offset of top 20, left 10, the main-window
// point x 110, y 70 becomes global h 100, v 50.
Point GlobalOfScreen(POINT p) {
  if (HWND main = MainWindow()) ScreenToClient(main, &p);
  Rect offset{0, 0, 0, 0};
  Shim_GlobalToMainWnd(&offset);
  return Point{SInt16(p.y - offset.top), SInt16(p.x - offset.left)};
}

// The point of a mouse message: signed client coordinates in lParam (the screen's for a non-client one).
Point GlobalOfMessage(HWND window, UINT message, LPARAM lParam) {
  // The casts keep the sign: a captured mouse left of the client area can send the low word
  // 0xFFF6, which must be read as -10 and not 65526.
  POINT p{SInt16(LOWORD(lParam)), SInt16(HIWORD(lParam))};
  if (message != WM_NCLBUTTONDOWN && message != WM_NCLBUTTONUP) ClientToScreen(window, &p);
  return GlobalOfScreen(p);
}

// The Toolbox window's structure goes where its Windows window stands; false when nothing moved.
bool FollowWindowsWindow(HWND hwnd) {
  WindowPtr window = Shim_GetwPtr(hwnd);
  // A minimized window is skipped because GetWindowRect then gives the place and size of its
  // minimized form, which would overwrite the Toolbox window's real bounds.
  if (!window || wm::MirroringHostWindow() || IsIconic(hwnd)) return false;
  RECT r;
  GetWindowRect(hwnd, &r);
  const Point topLeft = GlobalOfScreen(POINT{r.left, r.top});
  const Point bottomRight = GlobalOfScreen(POINT{r.right, r.bottom});
  const Rect target{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  Rect now;
  GetWindowBounds(window, kWindowStructureRgn, &now);
  // Bounds that already agree are not set again, so a WM_MOVE or WM_SIZE that changes nothing
  // makes Shim_WindChange answer 0.
  if (MacEqualRect(&now, &target)) return false;
  return SetWindowBounds(window, kWindowStructureRgn, &target) == noErr;
}

// The frame of a Toolbox window: its structure's size less its content's.
POINT FrameSize(WindowPtr window) {
  // A structure 310 wide and 225 high around a content of 300 by 200 gives a frame of x 10, y 25,
  // both sides of each direction together.
  Rect content, structure;
  GetWindowBounds(window, kWindowContentRgn, &content);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  return POINT{(structure.right - structure.left) - (content.right - content.left),
               (structure.bottom - structure.top) - (content.bottom - content.top)};
}

// Hands the result straight back, so a message call can record and return in one statement.
LRESULT Recorded(const char* name, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT result) {
  RecordMessageCall(name, {Number(window), intptr_t(message), intptr_t(wParam), lParam}, result);
  return result;
}

}  // namespace

void RecordMessageCalls(bool on) { recording = on; }
// The reference is to the live list: later recorded calls and ClearMessageCalls change what the
// holder sees.
const std::vector<MessageCall>& MessageCalls() { return calls; }
void ClearMessageCalls() { calls.clear(); }
void RecordMessageCall(const char* name, std::vector<intptr_t> arguments, intptr_t result) {
  // Switching recording off keeps the calls already made; only ClearMessageCalls and
  // ResetShimMessages drop them.
  if (recording) calls.push_back(MessageCall{name, std::move(arguments), result});
}
bool EndingSession() { return endingSession; }

void ResetShimMessages() {
  recording = false;
  calls.clear();
  endingSession = false;
}

}  // namespace macshim

using namespace macshim;

SInt32 Shim_KitchenSink(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (result) *result = 0;
  RecordMessageCall("Shim_KitchenSink", {Number(window), intptr_t(message), intptr_t(wParam), lParam}, 1);
  return 1;
}

LRESULT Shim_EventMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_SETCURSOR:
      result = Shim_GetwPtr(window) ? 1 : 0;
      break;
    case WM_NCHITTEST:
      result = HTCLIENT;
      break;
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      MoveMouseTo(GlobalOfMessage(window, message, lParam));
      break;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      // The mouse is moved before the button changes, so that mouseDown is posted at the message's
      // point and not at the previous one. The button's release below keeps the same order.
      MoveMouseTo(GlobalOfMessage(window, message, lParam));
      // A second down without an up between them presses nothing, so presses and releases stay
      // paired.
      if (!ButtonHeld()) PressButton();
      break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
      MoveMouseTo(GlobalOfMessage(window, message, lParam));
      // An up whose press never reached the Event Manager is ignored for the same reason.
      if (ButtonHeld()) ReleaseButton();
      break;
  }
  return Recorded("Shim_EventMouse", window, message, wParam, lParam, result);
}

LRESULT Shim_EventActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool activating = false;
  switch (message) {
    case WM_ACTIVATE:
      activating = LOWORD(wParam) != WA_INACTIVE;
      break;
    case WM_MDIACTIVATE:
      // Windows sends this message to both the child losing activation and the one gaining it;
      // lParam names the gaining one, so only that one counts as activating.
      activating = reinterpret_cast<HWND>(lParam) == window;
      break;
    case WM_CHILDACTIVATE:
    case WM_MOUSEACTIVATE:
      activating = true;
      break;
  }
  WindowPtr toolboxWindow = Shim_GetwPtr(window);
  // A hidden window is not brought forward, and one already in front is not selected again when
  // several activation messages arrive for a single click.
  if (activating && toolboxWindow && MacIsWindowVisible(toolboxWindow) && FrontWindow() != toolboxWindow)
    SelectWindow(toolboxWindow);
  return Recorded("Shim_EventActivate", window, message, wParam, lParam, message == WM_MOUSEACTIVATE ? MA_ACTIVATE : 0);
}

SInt32 Shim_EventUpdate(HWND window) {
  WindowPtr toolboxWindow = Shim_GetwPtr(window);
  if (toolboxWindow) {
    Rect content;
    // Port bounds are in the window's local coordinates, which InvalWindowRect expects.
    GetWindowPortBounds(toolboxWindow, &content);
    InvalWindowRect(toolboxWindow, &content);
  }
  const SInt32 result = toolboxWindow ? 1 : 0;
  RecordMessageCall("Shim_EventUpdate", {Number(window)}, result);
  return result;
}

LRESULT Shim_WindChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (message == WM_MOVE || message == WM_SIZE) {
    // The position or size in lParam is not used; the window's present rectangle is read instead,
    // so both messages are handled alike.
    result = FollowWindowsWindow(window) ? 1 : 0;
  } else if (message == WM_ERASEBKGND) {
    result = 1;
  }
  return Recorded("Shim_WindChange", window, message, wParam, lParam, result);
}

void Shim_GetMinMaxInfo4(HWND window, MINMAXINFO* info, SInt16 minWidth, SInt16 minHeight, SInt16 maxWidth,
                         SInt16 maxHeight) {
  WindowPtr toolboxWindow = Shim_GetwPtr(window);
  if (toolboxWindow && info) {
    // With a frame of 10 by 25, a content limit of 300 by 200 becomes a tracking size of 310 by
    // 225.
    const POINT frame = FrameSize(toolboxWindow);
    info->ptMinTrackSize = POINT{minWidth + frame.x, minHeight + frame.y};
    info->ptMaxTrackSize = POINT{maxWidth + frame.x, maxHeight + frame.y};
  }
  RecordMessageCall("Shim_GetMinMaxInfo4", {Number(window), Number(info), minWidth, minHeight, maxWidth, maxHeight},
                    0);
}

SInt32 Shim_GetMinMaxInfo(HWND window, MINMAXINFO* info) {
  WindowPtr toolboxWindow = Shim_GetwPtr(window);
  const Point smallest = MinimumWindowSize();
  // One positive dimension is enough. The other then adds nothing to the frame: a smallest size of
  // h 200, v 0 with a frame of 10 by 25 gives 210 by 25.
  if (toolboxWindow && info && (smallest.h > 0 || smallest.v > 0)) {
    const POINT frame = FrameSize(toolboxWindow);
    info->ptMinTrackSize = POINT{smallest.h + frame.x, smallest.v + frame.y};
  }
  RecordMessageCall("Shim_GetMinMaxInfo", {Number(window), Number(info)}, 0);
  return 0;
}

HWND Shim_TopMainWnd() {
  HWND top = Shim_GethWnd(FrontWindow());
  RecordMessageCall("Shim_TopMainWnd", {}, Number(top));
  return top;
}

void Shim_EventMenuSel(UInt32 selection) {
  if (selection == kQuitSelection) {
    // Command goes down before Q and comes up after it, so that the Q is pressed with the Command
    // modifier; in another order the application could see a plain q.
    PressKey(kCommandKeyCode, 0);
    PressKey(kQKeyCode, 'q');
    ReleaseKey(kQKeyCode, 'q');
    ReleaseKey(kCommandKeyCode, 0);
  } else if (selection != 0) {
    // The choice is queued before the click is posted, so it is already waiting when the
    // application answers the mouseDown with MenuSelect.
    QueueMenuChoice(SInt32(selection));
    const Rect bar = MenuBarRect();
    // One pixel inside the bar's top left corner, so the click lies in the bar and not on its
    // edge: a bar at 0, 0 gives v 1, h 1.
    events::PostEventAt(mouseDown, 0, Point{SInt16(bar.top + 1), SInt16(bar.left + 1)});
  }
  RecordMessageCall("Shim_EventMenuSel", {intptr_t(selection)}, 0);
}

LRESULT Shim_EventCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Recorded("Shim_EventCommand", window, message, wParam, lParam, 0);
}

SInt32 Shim_SysCommand(SInt32 form, HWND window, WPARAM command) {
  // All three conditions must hold for a 1: SC_CLOSE with form 1, or for a window without a
  // Toolbox window, answers 0.
  const SInt32 handled = form == 0 && command == SC_CLOSE && Shim_GetwPtr(window) ? 1 : 0;
  RecordMessageCall("Shim_SysCommand", {form, Number(window), intptr_t(command)}, handled);
  return handled;
}

void Shim_InitMenuMsg(WPARAM menu) { RecordMessageCall("Shim_InitMenuMsg", {intptr_t(menu)}, 0); }

LRESULT Shim_MenuSelect(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Recorded("Shim_MenuSelect", window, message, wParam, lParam, 0);
}

LRESULT Shim_MenuUserItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Recorded("Shim_MenuUserItem", window, message, wParam, lParam, 0);
}

LRESULT Shim_UserItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Recorded("Shim_UserItem", window, message, wParam, lParam, 0);
}

LRESULT Shim_NCMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answering FALSE to WM_NCACTIVATE would keep Windows from carrying out a deactivation.
  return Recorded("Shim_NCMessage", window, message, wParam, lParam, message == WM_NCACTIVATE ? TRUE : 0);
}

LRESULT Shim_EnterIdle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  RunIdleTask();
  return Recorded("Shim_EnterIdle", window, message, wParam, lParam, 0);
}

void Shim_EndSession(SInt32 ending) {
  endingSession = ending != 0;
  RecordMessageCall("Shim_EndSession", {ending}, 0);
}

void Shim_InitColors() { RecordMessageCall("Shim_InitColors", {}, 0); }

void Shim_WinIniChange(LPARAM section) { RecordMessageCall("Shim_WinIniChange", {section}, 0); }

void Shim_ActivateApp(SInt32 active) {
  // Any non-zero value counts as active: activation posts 0x01000001, deactivation 0x01000000.
  PostEvent(osEvt, kSuspendResumeMessage | (active ? kResumeFlag : 0));
  RecordMessageCall("Shim_ActivateApp", {active}, 0);
}

void Shim_DrawClipboard() { RecordMessageCall("Shim_DrawClipboard", {}, 0); }

LRESULT Shim_QueryNewPalette(HWND window) {
  RecordMessageCall("Shim_QueryNewPalette", {Number(window)}, 0);
  return 0;
}

void Shim_PaletteChanged(HWND window, WPARAM changedBy) {
  RecordMessageCall("Shim_PaletteChanged", {Number(window), intptr_t(changedBy)}, 0);
}
