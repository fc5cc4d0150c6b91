// The window manager's state: the classes and windows, the handle lookups, the procedure tokens, the
// windows of another process, and the reset between tests.
#include <algorithm>

#include "win/instance_channel.h"
#include "win/window_manager_internal.h"

namespace win::wm {

std::map<std::string, WindowClass, NoCase> classes;
std::map<uintptr_t, std::unique_ptr<Window>> windows;
std::vector<HWND> topLevel;  // front to back
uintptr_t nextHandle = 0x10010;
HWND foreground = nullptr;
HWND focus = nullptr;
std::vector<HWND> clipboardViewers;
std::map<std::string, UINT, NoCase> registeredMessages;

UINT nextRegisteredMessage = 0xC000;
HelpRequest lastHelp;
bool haveHelp = false;

Window* Find(HWND hwnd) {
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == windows.end() || it->second->remoteConnection >= 0) return nullptr;
  return it->second.get();
}

Window* FindAny(HWND hwnd) {
  auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == windows.end() ? nullptr : it->second.get();
}

std::vector<HWND>& Siblings(Window* w) {
  if (w->parent) {
    if (Window* p = Find(w->parent)) return p->children;
  }
  return topLevel;
}

void BringToFront(Window* w) {
  auto& list = Siblings(w);
  list.erase(std::remove(list.begin(), list.end(), w->handle), list.end());
  list.insert(list.begin(), w->handle);
}

}  // namespace win::wm

namespace win {

using namespace wm;

bool AcceptsDroppedFiles(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && w->acceptsFiles;
}

int LastShowCommand(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->lastShowCommand : -1;
}

const HelpRequest* LastHelpRequest() { return haveHelp ? &lastHelp : nullptr; }

// GWL_WNDPROC travels as a 32-bit value, too narrow for a native procedure pointer: it is a token,
// the procedure's place in this table plus a base that keeps it from looking like a small number.
namespace {
constexpr LONG kProcedureTokenBase = 0x50000000;
std::vector<WNDPROC> procedureTokens;
}  // namespace

LONG ProcedureToken(WNDPROC proc) {
  if (!proc) return 0;
  for (size_t i = 0; i < procedureTokens.size(); ++i)
    if (procedureTokens[i] == proc) return kProcedureTokenBase + LONG(i);
  procedureTokens.push_back(proc);
  return kProcedureTokenBase + LONG(procedureTokens.size() - 1);
}

// The procedure a token stands for; nullptr for a value that is no token.
WNDPROC ProcedureOfToken(LONG token) {
  size_t i = size_t(ULONG(token) - ULONG(kProcedureTokenBase));
  return i < procedureTokens.size() ? procedureTokens[i] : nullptr;
}

int WindowCount() {
  int n = 0;
  for (auto& [id, w] : windows) n += w->remoteConnection < 0;
  return n;
}

void ResetWindowManager() {
  std::vector<HWND> tops = topLevel;
  for (HWND h : tops) DestroyTree(h);
  windows.clear();
  topLevel.clear();
  classes.clear();
  foreground = focus = nullptr;
  ClearPostedMessages();
  clipboardViewers.clear();
  registeredMessages.clear();
  procedureTokens.clear();
  nextRegisteredMessage = 0xC000;
  haveHelp = false;
  RecordDefaultProcessing(false);
  ClearDefaultProcessingCalls();
  ResetDrops();
}

HWND NewRemoteWindow(int connection) {
  auto w = std::make_unique<Window>();
  w->handle = reinterpret_cast<HWND>(nextHandle);
  nextHandle += 4;
  w->remoteConnection = connection;
  HWND h = w->handle;
  windows[reinterpret_cast<uintptr_t>(h)] = std::move(w);
  return h;
}

int RemoteWindowConnection(HWND hwnd) {
  Window* w = FindAny(hwnd);
  return w ? w->remoteConnection : -1;
}

HWND FindLocalWindow(LPCSTR className) {
  for (HWND h : topLevel) {
    Window* w = Find(h);
    if (w && !w->destroying && (!className || strcasecmp(w->className.c_str(), className) == 0)) return h;
  }
  return nullptr;
}

}  // namespace win
