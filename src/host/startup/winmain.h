// The program's entry: single instance, the message queue and window classes, the frame window with
// its MDI client, the Toolbox session and globals, and the Toolbox managers' initialisation.
#pragma once
#include <cstdint>

#include "guest/GuestPtr.h"
#include "macshim/dialogs/Dialogs.h"
#include "win/win_types.h"

namespace host {

constexpr const char* kFrameWindowClass = "TembrelMainWndClass";
constexpr ULONG_PTR kSingleInstanceTag = 0x7FFFFFFF;
// Buffers for paths the host keeps for itself (help and settings files, start directory).
constexpr int kHostPathMax = 1024;

// Configuration flags handed to the Toolbox stand-in.
enum : uint32_t {
  kConfigMdiMode = 0x1,
  kConfig3DLook = 0x100000,
  kConfigDeskMode = 0x200000,
  kDefaultConfiguration = 0x400821,
};

// The process's host state.
extern HINSTANCE HostInstance;
extern HWND FrameWindow;
extern HWND MdiClientWindow;
extern HACCEL AcceleratorTable;
extern const char* CommandLine;
extern char StartDirectory[kHostPathMax];
extern char HelpFilePath[kHostPathMax];
extern char SettingsFilePath[kHostPathMax];
extern HWND NextClipboardViewer;
extern UINT WheelScrollLines;
extern UINT RegisteredWheelMessage;
extern uint32_t ConfigurationFlags;

// Returns the process exit code: 0, or 1 when start-up failed (the reason is on standard error).
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, const char* commandLine, int showCommand);
BOOL RegisterWindowClasses(HINSTANCE instance, UINT extraClassStyle);
BOOL InitHostInstance(HINSTANCE instance, int showCommand);
BOOL CreateHostWindows(const char* title, int showCommand);
BOOL InitToolboxGlobals();
// The frame's rectangle as [FRAME] of the settings file keeps it ("left", "top", "right", "bottom");
// false when a key is missing or the rectangle is smaller than kSmallestFrameSide or lies beyond
// kLargestFrameSide.
constexpr LONG kSmallestFrameSide = 100, kLargestFrameSide = 32000;
bool SavedFrameRect(RECT* r);
// The full path of `name` in the program folder, in out (kHostPathMax bytes); empty when it does
// not fit. A name that begins with "." replaces the program's extension.
char* MakeProgramFilePath(char* out, const char* name);
HWND GetFrameWindow();
int InitMouseWheel();

// Window procedures of the host's classes, and the end of the session when the frame goes.
LRESULT FrameWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT MacWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool mdiChild);
BOOL EndHostSession();
// A wheel message's notch for the console's wheel counter: the delta in the high word of wParam, the
// mouse position in lParam, the lines of one notch as the system gives them.
BOOL ForwardWheelMessage(HWND hwnd, WPARAM wParam, LPARAM lParam);
// Files dropped on a window (WM_DROPFILES), and finishes the drop. While the object code runs they
// become its list of dropped files (DroppedFileNames), the paths that name a file each ended by a CR,
// in place of the previous list; before that they go to the Toolbox's drag and drop (a window's drag
// handlers, or an open-documents event), so that a file reaches the application one way only.
void CollectDroppedFiles(HWND window, HDROP drop);
// Writes the frame's placement to [FRAME] of the settings file ("Maximized", then the window rectangle
// as "left", "top", "right", "bottom"); runs when a quit is accepted (the process exit) and when the
// frame is destroyed, and writes only once the frame has been shown.
void SaveFrameSettings();
// Writes `value` as decimal text (a minus sign for a negative one) under `key` of `section`; failures
// are ignored.
void WriteSettingInt(const char* section, const char* key, int32_t value, const char* file);
// 1 when every child of the MDI client that has no owner answers WM_QUERYENDSESSION with true; 0 at the
// first that refuses (the rest are not asked).
BOOL QueryChildrenEndSession();

// Window routines that nothing in the program calls yet:
// the first child of `window` of class "scrollbar" (in any case) whose style is not 0, or nil;
HWND FirstScrollBarChild(HWND window);
// the message handed to the saved earlier window procedure, 0 when none is saved;
extern WNDPROC SavedWindowProc;
LRESULT CallSavedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// ModalDialog with ModalDialogNesting counting the calls running.
extern int ModalDialogNesting;
void NestedModalDialog(ModalFilterUPP filter, DialogItemIndex* itemHit);

// The host variables that stand for the Toolbox's low-memory and QuickDraw globals.
#pragma pack(push, 2)
struct HostQDGlobals {
  char privates[76];
  int32_t randSeed;
  uint8_t screenBits[14];
  uint8_t arrow[68];
  uint8_t dkGray[8], ltGray[8], gray[8], black[8], white[8];
  GuestPtr<void> thePort;
};
#pragma pack(pop)
static_assert(sizeof(HostQDGlobals) == 206 && offsetof(HostQDGlobals, thePort) == 202);
extern HostQDGlobals HostQD;
// The host variable for a classic low-memory global at `address`, or nil when the host keeps none.
void* ToolboxGlobalVariable(uint32_t address);

void ResetWinMain();
}  // namespace host
