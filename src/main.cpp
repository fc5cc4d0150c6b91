// The Linux entry point of Tembrel: puts the upper layers' parts into the lower ones (the bridge's trap
// and callback handlers and its trampolines, the run-time library's routines, the assembler's console
// words), decides whether the screen image shows in a desktop window, builds the Windows-style command
// line and hands it to WinMain.
//
// The desktop window opens when a desktop session is there (DISPLAY or WAYLAND_DISPLAY is set) unless
// the option --headless (taken out of the command line) or the settings file says otherwise. Other
// "--" words are refused.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assembler/assembler.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/trampolines.h"
#include "bridge/textengine/styler_table.h"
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

// Takes the options out of the arguments: --headless (true when it was there). Any other word that
// starts with "--" is an error (exit 2), not a document to open; a "--" alone ends the options, so a
// document whose name starts with "--" can still be given after it.
bool TakeOptions(int* argc, char** argv) {
  bool headless = false, options = true;
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (options && std::strcmp(argv[i], "--") == 0) {
      options = false;
    } else if (options && std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (options && std::strncmp(argv[i], "--", 2) == 0) {
      std::fprintf(stderr, "tembrel: unknown option %s (the options are --headless and --)\n", argv[i]);
      std::exit(2);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  argv[kept] = nullptr;
  return headless;
}
}  // namespace

int main(int argc, char** argv) {
  // A quit signal also stops the object code where it runs, which may never wait for an event.
  win::InstallQuitSignals(vm::RequestStop);
  // A peer or child that goes away while the host writes to it gives an error, not the end of the host.
  signal(SIGPIPE, SIG_IGN);
  bridge::InstallTrapHandlers();
  bridge::InstallCallbackHandlers();
  bridge::InstallStylerCallHandlers();
  bridge::InitCallbackThunks();
  runtime::InstallLibraryRoutines();
  assembler::InstallConsoleWords();
  const bool headless = TakeOptions(&argc, argv);
  host::DesktopDisplayRequested = !headless && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"));
  std::string commandLine = WindowsCommandLine(argc, argv);
  return host::WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
}
