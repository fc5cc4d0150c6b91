// Process-level calls of the Windows stand-in: the module and its path, the current directory, long
// path names, the system version, and the process exit with its exit hooks.
#pragma once
#include <string>

#include "win/win_types.h"

HMODULE GetModuleHandleA(LPCSTR moduleName);
// The real path of the running program (its folder is the program folder).
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
// The path with every link and relative step resolved; 0 when the path does not exist.
DWORD GetLongPathNameA(LPCSTR shortPath, LPSTR longPath, DWORD size);
// Reports Windows NT 6.1.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// Runs the exit hooks (newest first), then ends the process at once with the code.
[[noreturn]] void ExitProcess(UINT exitCode);

namespace win {
// The folder of the running program, with its closing "/".
std::string ProgramFolder();
// The program's settings file in its folder (Dorvatix.INI).
std::string ProgramSettingsFile();
// The user's configuration folder of this program: $XDG_CONFIG_HOME/Tembrel, $HOME/.config/Tembrel when
// XDG_CONFIG_HOME is unset or relative.
std::string ConfigurationFolder();
// Tests: make GetModuleFileNameA report another program path ("" gives the real one back).
void SetModuleFileName(const std::string& path);
// Work that must happen however the process ends through ExitProcess (settings written at a quit).
void AddProcessExitHook(void (*hook)());
void RemoveProcessExitHook(void (*hook)());
// Tests: replace the final _exit, so that an exit can be observed in-process.
void SetProcessExitHandler(void (*handler)(UINT exitCode));
}  // namespace win
