// The Windows stand-in's window manager, headless: window classes, windows with their geometry and
// styles, synchronous messages, window properties and extra bytes, the default procedures of plain,
// frame and MDI-child windows, and the built-in "mdiclient" class.
//
// Honest limits: nothing is drawn and no input arrives by itself; messages come only from calls into
// this layer (SendMessageA, ShowWindow, ...), from the instance channel, or from tests. Frame
// metrics are the stand-in's own fixed values (see GetSystemMetrics). Window handles of another
// process (found through the instance channel) accept only the calls a second start makes.
#pragma once
#include <string>
#include <vector>

#include "win/win_types.h"

ATOM RegisterClassA(const WNDCLASSA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the message; win::DeliverPostedMessages sends what is queued (the stand-in has no message loop:
// a modal dialog delivers after each step, the rest waits for the next delivery).
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefFrameProcA(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL ShowWindow(HWND hwnd, int showCommand);
BOOL UpdateWindow(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
// The foreground window when it is one of this process.
HWND GetActiveWindow();
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HWND GetParent(HWND hwnd);
HWND GetWindow(HWND hwnd, UINT command);
BOOL IsChild(HWND parent, HWND hwnd);

BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

int GetSystemMetrics(int index);
BOOL SystemParametersInfoA(UINT action, UINT param, PVOID out, UINT winIni);
UINT RegisterWindowMessageA(LPCSTR name);
BOOL SetMessageQueue(int size);

// Shell and help: drop acceptance is a per-window flag; help requests are recorded. A drop holds
// its paths until DragFinish.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// 0xFFFFFFFF as the index gives the count; otherwise copies path `index` (cut to fit `size` with its
// NUL) and gives its length, or with a nil buffer just the length; 0 for a bad drop or index.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR file, UINT size);
void DragFinish(HDROP drop);
BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);
// The clipboard viewer chain: viewers are kept in a list, newest first.
HWND SetClipboardViewer(HWND hwnd);
BOOL ChangeClipboardChain(HWND remove, HWND next);

namespace win {
// GWL_WNDPROC values are tokens for native window procedures (a pointer does not fit 32 bits): the
// token of a procedure, to subclass a window with SetWindowLongA, and the procedure of a token.
LONG ProcedureToken(WNDPROC proc);
WNDPROC ProcedureOfToken(LONG token);

// Test and diagnostic access to what the headless windows hold.
bool AcceptsDroppedFiles(HWND hwnd);
// A drop of these paths, as the desktop makes it for WM_DROPFILES; the receiver ends it with DragFinish.
HDROP NewDrop(const std::vector<std::string>& paths);
int OpenDropCount();  // drops not finished yet
int LastShowCommand(HWND hwnd);  // -1 before the first ShowWindow
struct HelpRequest {
  std::string file;
  UINT command;
  ULONG_PTR data;
};
const HelpRequest* LastHelpRequest();  // nil when none was made
int WindowCount();
// The default procedures' calls while recording is on, outermost only (DefFrameProcA's own call of
// DefWindowProcA, or what a default procedure sends on, is not recorded again).
struct DefaultCall {
  std::string procedure;  // "DefWindowProcA", "DefFrameProcA" or "DefMDIChildProcA"
  HWND hwnd;
  UINT msg;
  bool operator==(const DefaultCall&) const = default;
};
void RecordDefaultProcessing(bool on);
const std::vector<DefaultCall>& DefaultProcessingCalls();
void ClearDefaultProcessingCalls();
// Sends the posted messages in the order they were posted (messages to windows gone are dropped).
void DeliverPostedMessages();
// Destroys every window and class and clears recorded state (between tests).
void ResetWindowManager();

// The instance channel's view of this layer: windows that stand for a window of another process.
HWND NewRemoteWindow(int connection);
int RemoteWindowConnection(HWND hwnd);  // -1 for a local window
HWND FindLocalWindow(LPCSTR className);
}  // namespace win
