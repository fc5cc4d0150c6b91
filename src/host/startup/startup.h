// Start-up and shutdown of the host: everything the object code relies on is prepared before the
// console loop runs; the ends of the program before the object code takes over.
#pragma once
#include <cstdint>
#include <string>

#include "macshim/MacTypes.h"
#include "macshim/session/ToolboxStartup.h"
#include "host/console/console.h"  // ConsoleScript, which start-up fills

namespace host {

// The application window's rectangle at start-up.
extern Rect AppWindowRect;

[[noreturn]] void HostMain();
void InitializeHost();
void LocateProgramFolder();
OSErr InstallQuitHandler();
OSErr HandleQuitAppleEvent(const AppleEvent* event, AppleEvent* reply, SRefCon refcon);
[[noreturn]] void ExitHost();

// The file this start's command line names reaches the application as an open-documents Apple event.
void PostCommandLineDocuments();

void ResetStartup();
}  // namespace host
