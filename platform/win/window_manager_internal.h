// What the window manager's files share: the classes, the windows with their geometry and state, and
// the helpers that place, show, activate and destroy them. Only the files of the window manager
// (window_manager.cpp, window_classes.cpp, window_positions.cpp, window_messages.cpp,
// window_properties.cpp) include it.
#pragma once
#include <strings.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win/window_manager.h"

namespace win::wm {

// Window class and property names compare without regard to case, as Windows' atoms do.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

struct WindowClass {
  WNDCLASSA wc{};
  std::string name;
  std::string menuName;
  bool builtIn = false;
};

struct Window {
  HWND handle = nullptr;
  const WindowClass* cls = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;
  std::vector<HWND> children;  // front to back
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};         // in the parent's client coordinates, or the screen's for a top-level window
  RECT restoreRect{};  // where SW_RESTORE puts a minimized or maximized window
  bool restoreToMaximized = false;
  HMENU menu = nullptr;  // top-level: the menu bar; child: its id
  HINSTANCE instance = nullptr;
  std::map<std::string, HANDLE, NoCase> props;
  std::vector<uint8_t> extra;
  LONG userData = 0;
  bool destroying = false;
  bool needsPaint = true;
  bool acceptsFiles = false;
  int lastShowCommand = -1;
  // The "mdiclient" class keeps its children's state here.
  UINT mdiFirstChild = 0;
  HWND mdiActive = nullptr;
  int remoteConnection = -1;
};

extern std::map<std::string, WindowClass, NoCase> classes;
extern std::map<uintptr_t, std::unique_ptr<Window>> windows;
extern std::vector<HWND> topLevel;  // front to back
extern uintptr_t nextHandle;
extern HWND foreground;
extern HWND focus;
extern std::vector<HWND> clipboardViewers;
extern std::map<std::string, UINT, NoCase> registeredMessages;

extern UINT nextRegisteredMessage;
extern HelpRequest lastHelp;
extern bool haveHelp;

// The stand-in's screen and frame metrics.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024, kTaskbarHeight = 40;
constexpr int kScrollBar = 17, kCaption = 23, kBorder = 1, kDialogFrame = 3, kSizingFrame = 4,
              kMenuBar = 20;

Window* Find(HWND hwnd);
Window* FindAny(HWND hwnd);
std::vector<HWND>& Siblings(Window* w);
void BringToFront(Window* w);
RECT FrameInsets(DWORD style, bool menu, DWORD exStyle);
POINT ClientOriginOnScreen(const Window* w);
RECT MaximizedRect(const Window* w);
WPARAM SizeKind(const Window* w);
void Place(Window* w, const RECT& r);
void SendSize(Window* w);
void Activate(HWND hwnd);
void ShowState(Window* w, int command);
void DestroyTree(HWND hwnd);
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void EnsureBuiltInClasses();
bool HasMenuBar(const Window* w);
RECT ClientArea(const Window* w);
RECT WorkArea();
bool IsMdiClient(const Window* w);
// Copies the text into the buffer as the Get...TextA calls do; returns the characters copied.
int CopyOut(const std::string& s, LPSTR buffer, int size);

void ResetDrops();
void ClearPostedMessages();  // ends every drop not finished yet
}  // namespace win::wm
