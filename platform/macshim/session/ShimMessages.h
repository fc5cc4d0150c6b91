// The session's message calls: the host's window procedures hand the Windows messages of the frame and
// of the Toolbox windows' windows to these calls, which turn them into Mac events (the mouse, keys,
// activation, updates, menu choices, suspend and resume) or keep the Toolbox windows in step with their
// Windows windows.
//
// Coordinates: a message's client point is turned into global Mac coordinates through the MDI client
// (the main window, whose coordinates lie the main-window offset away from the global ones, see
// ShimWindows.h); a non-client message's point is already the screen's.
//
// Every call is recorded with its arguments and its result while recording is on (tests), so that
// what a window procedure handed over can be checked. Calls marked "records only" have nothing to do
// in this stand-in: it has no Windows menus, controls, non-client frames, palettes or system colours of
// its own. Where a call answers whether it handled the message, "not handled" makes the window
// procedure run its default processing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "win/win_types.h"

// ---- Any message ----------------------------------------------------------------------------------------
// A message the window procedures have no row for. None is handled here: the answer is 1 (not handled)
// with *result 0, and the window procedure runs its default processing.
SInt32 Shim_KitchenSink(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// ---- Input ----------------------------------------------------------------------------------------------
// The mouse messages. WM_MOUSEMOVE, WM_LBUTTONDOWN/UP, WM_RBUTTONDOWN/UP and WM_NCLBUTTONDOWN/UP move the
// Event Manager's mouse to the message's point (client, or screen for the non-client ones, to global);
// the left button's down and up press and release its button, which posts mouseDown and mouseUp. The
// right button has no Mac counterpart: it moves the mouse only. Answers 0, except: WM_SETCURSOR answers 1
// for a Toolbox window's window (the application sets its own cursor) and 0 for any other; WM_NCHITTEST
// answers HTCLIENT (the stand-in's windows have no frame parts of Windows). WM_MOVE of the frame: nothing,
// 0.
LRESULT Shim_EventMouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The key messages, as the display's keyboard does it: the virtual key gives the Mac key code of the key
// in the same place on a Mac keyboard (macshim::MacKeyOfVirtualKey). WM_KEYDOWN and WM_SYSKEYDOWN press
// the key: a modifier (Ctrl is Command, Alt Option, the Windows key Control, Shift and Caps Lock
// themselves) changes the modifiers; a key with a character of its own (Return, arrows, function keys,
// ...) posts keyDown at once; a key that types text waits for its character: the WM_CHAR that follows
// (Windows-1252, turned into Mac Roman) posts keyDown with it, and when none comes before the key goes
// up or the application asks for events, the key's own character is used (the unshifted one, a letter
// in upper case with Shift or Caps Lock). With Command or Control held the key's own character is used
// at once and the control character Windows types is dropped. A repeat of a held key is not pressed
// again (the Event Manager makes the auto-key events itself). WM_KEYUP releases the key (keyUp, while
// the event mask takes them). A WM_CHAR with no key waiting types its character with key code 0;
// control characters of WM_CHAR (their keys carried them) and WM_DEADCHAR make nothing. Answers 0.
LRESULT Shim_EventKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Windows of the Toolbox -----------------------------------------------------------------------------
// WM_ACTIVATE (not WA_INACTIVE), WM_MDIACTIVATE naming this window as the one activated, WM_CHILDACTIVATE
// and WM_MOUSEACTIVATE bring the window's Toolbox window to the front (SelectWindow), which posts the
// deactivate and activate events. Deactivation does nothing: the window that comes to the front brings
// its own. Answers MA_ACTIVATE for WM_MOUSEACTIVATE, else 0; a window that is no Toolbox window's does
// nothing.
LRESULT Shim_EventActivate(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window must be redrawn: its Toolbox window's content is invalidated, so the application gets an
// update event. 1 when it is a Toolbox window's window, else 0 (not handled).
SInt32 Shim_EventUpdate(HWND window);
// The Toolbox window follows its Windows window: WM_MOVE and WM_SIZE place and size it where its Windows
// window now stands (as the structure). Answers 1 when the Toolbox window was moved or sized, else 0.
// WM_ERASEBKGND answers 1 (the Toolbox window erases its own content); WM_HSCROLL and WM_VSCROLL answer
// 0 (the stand-in's windows have no scroll bars of Windows).
LRESULT Shim_WindChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window's tracking sizes from the application's limits of its content: the frame of the Toolbox
// window (structure less content) is added to each, so the smallest and largest Windows window fit the
// smallest and largest content. Nothing for a window that is no Toolbox window's.
void Shim_GetMinMaxInfo4(HWND window, MINMAXINFO* info, SInt16 minWidth, SInt16 minHeight, SInt16 maxWidth,
                         SInt16 maxHeight);
// The same with the smallest size of Shim_SetMinWinSize (when one was set) as the smallest content; the
// largest is left alone. Answers 0, so default processing adds the maximized size and place.
SInt32 Shim_GetMinMaxInfo(HWND window, MINMAXINFO* info);
// The Windows window of the frontmost Toolbox window; nil when there is none.
HWND Shim_TopMainWnd();

// ---- Menus and commands ---------------------------------------------------------------------------------
// A menu selection of Windows for the application. 0xFFFF is the quit request: Command-Q, pressed and
// released as the keyboard does it (the one road a quit takes, also from the desktop window). 0 is no
// selection: records only. Any other selection becomes the answer of the application's next MenuSelect,
// with a mouseDown in the menu bar posted so that the application asks for it.
void Shim_EventMenuSel(UInt32 selection);
// WM_COMMAND of a Toolbox window's window. Records only; answers 0.
LRESULT Shim_EventCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A system command (form 1: the frame's, 0: a Toolbox window's window). SC_CLOSE of a Toolbox window's
// window answers 1 and closes nothing: a Toolbox window is closed by its application, never under it.
// Every other command only records and answers 0, so default processing runs.
SInt32 Shim_SysCommand(SInt32 form, HWND window, WPARAM command);
// A menu of Windows is about to open, or a menu item is hilited. Records only; answers 0.
void Shim_InitMenuMsg(WPARAM menu);
LRESULT Shim_MenuSelect(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_DRAWITEM and WM_MEASUREITEM of owner-drawn menu items (the frame's) and controls (a Toolbox
// window's). Records only; answers 0 (FALSE: not drawn).
LRESULT Shim_MenuUserItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT Shim_UserItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_NCCALCSIZE, WM_NCPAINT, WM_NCACTIVATE: there is no non-client frame to size or paint. Records only;
// answers TRUE for WM_NCACTIVATE (the change is allowed), else 0.
LRESULT Shim_NCMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A menu or dialog of Windows waits for input: the idle task runs (a playing movie's due frames). Answers 0.
LRESULT Shim_EnterIdle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- The session and the system -------------------------------------------------------------------------
// The end of the Windows session is being asked about (1) or no longer (0). Kept (macshim::EndingSession).
void Shim_EndSession(SInt32 ending);
// The system colours or a setting changed. Records only.
void Shim_InitColors();
void Shim_WinIniChange(LPARAM section);
// The application was activated (non-zero) or deactivated: a resume or suspend event (osEvt, message
// 0x01000000, with resumeFlag set on resume).
void Shim_ActivateApp(SInt32 active);
// The clipboard changed. Records only: the Scrap Manager notices the change itself when it is next read.
void Shim_DrawClipboard();
// Palettes: the screen has 32 bits a pixel and no palette to realize. Records only; answers 0.
LRESULT Shim_QueryNewPalette(HWND window);
void Shim_PaletteChanged(HWND window, WPARAM changedBy);

namespace macshim {

constexpr UInt32 kQuitSelection = 0xFFFF;
constexpr UInt32 kSuspendResumeMessage = 0x01000000;
constexpr UInt32 kResumeFlag = 1;

// One recorded call: the call's name, its arguments in order (handles and pointers as numbers) and its
// result (0 for a call without one).
struct MessageCall {
  std::string name;
  std::vector<intptr_t> arguments;
  intptr_t result;
  bool operator==(const MessageCall&) const = default;
};
void RecordMessageCalls(bool on);
const std::vector<MessageCall>& MessageCalls();
void ClearMessageCalls();
// For the message calls' files: adds a call while recording is on.
void RecordMessageCall(const char* name, std::vector<intptr_t> arguments, intptr_t result);

bool EndingSession();

// Back to the start: nothing recorded, recording off, no session ending.
void ResetShimMessages();

}  // namespace macshim
