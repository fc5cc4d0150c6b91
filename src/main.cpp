// The Linux entry point of Tembrel: puts the upper layers' parts into the lower ones (the bridge's trap
// and callback handlers and its trampolines, the run-time library's routines, the assembler's console
// words), decides whether the screen image shows in a desktop window, builds the Windows-style command
// line and hands it to WinMain.
//
// The desktop window opens when a desktop session is there (DISPLAY or WAYLAND_DISPLAY is set) unless
// the option --headless (taken out of the command line) or the settings file says otherwise.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "assembler/assembler.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/trampolines.h"
#include "bridge/traps/trap_table.h"
#include "host/startup/desktop_display.h"
#include "host/startup/winmain.h"
#include "runtime/library_table.h"
#include "vm/run_guard.h"
#include "win/event_wait.h"
#include "win/kernel.h"

namespace {
// Arguments joined by blanks as Windows passes them. The first is quoted (unless it is an option),
// so that a receiving instance takes exactly it as the path; the others only when they hold blanks.
std::string WindowsCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool quote = (i == 1 && arg[0] != '-') || arg.empty() || arg.find_first_of(" \t") != std::string::npos;
    if (i > 1) line += ' ';
    line += quote ? "\"" + arg + "\"" : arg;
  }
  return line;
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// Takes --headless out of the arguments; true when it was there.
bool TakeHeadlessOption(int* argc, char** argv) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  *argc = kept;
  argv[kept] = nullptr;
  return found;
}
}  // namespace

int main(int argc, char** argv) {
  // A quit signal also stops the object code where it runs, which may never wait for an event.
  win::InstallQuitSignals(vm::RequestStop);
  // A peer or child that goes away while the host writes to it gives an error, not the end of the host.
  signal(SIGPIPE, SIG_IGN);
  bridge::InstallTrapHandlers();
  bridge::InstallCallbackHandlers();
  bridge::InitCallbackThunks();
  runtime::InstallLibraryRoutines();
  assembler::InstallConsoleWords();
  const bool headless = TakeHeadlessOption(&argc, argv);
  host::DesktopDisplayRequested = !headless && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
  std::string commandLine = WindowsCommandLine(argc, argv);
  return host::WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
