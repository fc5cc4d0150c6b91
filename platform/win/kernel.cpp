/*
 * Answers process-level Windows calls from what Linux offers: /proc/self/exe, getcwd, realpath and
 * _exit. ProgramFolder cuts its result from whatever GetModuleFileNameA reports, so a path set
 * through SetModuleFileName moves the program folder and the settings file along with it. That
 * path, the exit hooks and the exit handler are process-wide state, and ExitProcess uses up the
 * hooks it runs.
 */
#include "win/kernel.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace win {
namespace {
std::string moduleFileName;  // empty: the real program path
std::vector<void (*)()> exitHooks;
void (*exitHandler)(UINT) = nullptr;

// Cuts a path that does not fit and still terminates it: "/opt/app" with size 5 stores "/opt" and
// returns 4. The count excludes the terminator.
DWORD CopyPath(const std::string& path, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  DWORD n = std::min<DWORD>(DWORD(path.size()), size - 1);
  std::memcpy(buffer, path.data(), n);
  buffer[n] = 0;
  return n;
}
}  // namespace

void SetModuleFileName(const std::string& path) { moduleFileName = path; }

// Adding a hook again moves it to the newest place, so it still runs once, but earlier at exit.
void AddProcessExitHook(void (*hook)()) {
  RemoveProcessExitHook(hook);
  exitHooks.push_back(hook);
}

void RemoveProcessExitHook(void (*hook)()) {
  exitHooks.erase(std::remove(exitHooks.begin(), exitHooks.end(), hook), exitHooks.end());
}

void SetProcessExitHandler(void (*handler)(UINT)) { exitHandler = handler; }
}  // namespace win

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  return moduleName ? nullptr : reinterpret_cast<HMODULE>(uintptr_t(0x400000));
}

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  if (!win::moduleFileName.empty()) return win::CopyPath(win::moduleFileName, buffer, size);
  char path[PATH_MAX];
  // readlink writes no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return win::CopyPath(path, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return 0;
  DWORD length = DWORD(std::strlen(path));
  if (!buffer || size <= length) return length + 1;  // the size needed, as Windows answers
  std::memcpy(buffer, path, length + 1);
  return length;
}

DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size) {
  if (!shortPath) return 0;
  char resolved[PATH_MAX];
  if (!realpath(shortPath, resolved)) return 0;
  DWORD length = DWORD(std::strlen(resolved));
  // The terminator needs room too: for "/tmp", size 4 returns 5 and copies nothing, while size 5
  // copies and returns 4.
  if (!longPath || size <= length) return length + 1;
  std::memcpy(longPath, resolved, length + 1);
  return length;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) return FALSE;
  info->dwMajorVersion = 6;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 7601;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->szCSDVersion[0] = 0;
  return TRUE;
}

void ExitProcess(UINT exitCode) {
  std::vector<void (*)()> hooks;
  hooks.swap(win::exitHooks);  // each hook runs once, even if one of them exits again
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
  // A handler that returns does not stop the exit; it must leave by another way, such as a throw.
  if (win::exitHandler) win::exitHandler(exitCode);
  // _exit skips stdio's own flushing, so buffered output would be lost without this.
  std::fflush(nullptr);
  _exit(int(exitCode));
}

namespace win {

std::string ProgramFolder() {
  char module[PATH_MAX];
  const DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  const std::string path(module, n < sizeof module ? n : 0);
  const size_t slash = path.find_last_of('/');
  // Without a slash or a path the folder is empty, which makes the settings file relative to the
  // current directory.
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ProgramSettingsFile() { return ProgramFolder() + "Dorvatix.INI"; }

std::string ConfigurationFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config == '/') return std::string(config) + "/Tembrel";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/Tembrel";
}

}  // namespace win
