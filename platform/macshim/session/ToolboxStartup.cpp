/*
 * Each start-up call appends its name to one shared list, so the list shows the order in which
 * they ran, and InitGraf also keeps the pointer it was given. The calls are weak symbols: a strong
 * definition linked into the program replaces one, and its name then no longer reaches this list.
 * ExitToShell records nothing and ends the process.
 */
#include "macshim/session/ToolboxStartup.h"

#include <string>

#include "win/kernel.h"

namespace macshim {
namespace {
std::vector<std::string> calls;
void* grafGlobals = nullptr;
}  // namespace

const std::vector<std::string>& ToolboxStartupCalls() { return calls; }
void* InitGrafGlobals() { return grafGlobals; }

void ResetToolboxStartup() {
  calls.clear();
  grafGlobals = nullptr;
}
}  // namespace macshim

#define WEAK __attribute__((weak))

WEAK void InitGraf(void* globalPtr) {
  macshim::grafGlobals = globalPtr;
  macshim::calls.push_back("InitGraf");
}
WEAK void InitWindows() { macshim::calls.push_back("InitWindows"); }
WEAK void TEInit() { macshim::calls.push_back("TEInit"); }
WEAK void InitMenus() { macshim::calls.push_back("InitMenus"); }
WEAK void InitFonts() { macshim::calls.push_back("InitFonts"); }
WEAK void InitDialogs(void*) { macshim::calls.push_back("InitDialogs"); }
WEAK SInt16 InitResources() {
  macshim::calls.push_back("InitResources");
  return 1;  // the reference number of the system resource file
}
WEAK void InitCursor() { macshim::calls.push_back("InitCursor"); }
WEAK OSStatus RegisterAppearanceClient() {
  macshim::calls.push_back("RegisterAppearanceClient");
  return noErr;
}
WEAK void ExitToShell() { ExitProcess(0); }
