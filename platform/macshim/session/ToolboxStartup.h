// The Toolbox managers' start-up calls and the application's end (ExitToShell), as the session stand-in
// offers them until each manager's own stand-in takes its call over: every one here is a weak definition
// that only records that it ran.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/appleevents/AppleEvents.h"  // the quit handler's types, for the host

void InitGraf(void* globalPtr);
void InitWindows();
void TEInit();
void InitMenus();
void InitFonts();
void InitDialogs(void* resumeProc);
SInt16 InitResources();
void InitCursor();
OSStatus RegisterAppearanceClient();
// Ends the program at once with exit code 0 (the Windows process exit runs its exit hooks).
[[noreturn]] void ExitToShell();

namespace macshim {
// The start-up calls made so far, by name, in order; InitGraf's globals pointer.
const std::vector<std::string>& ToolboxStartupCalls();
void* InitGrafGlobals();
void ResetToolboxStartup();
}  // namespace macshim
