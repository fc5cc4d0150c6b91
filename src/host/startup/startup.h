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

// Start-up's engine step: the text engine's memory globals and engine globals, made and stored into the
// cells at these addresses (shared variables 4 and 3). The bridge installs it; unset, the step is skipped.
extern int16_t (*EngineSetUp)(uint32_t memory_cell, uint32_t globals_cell);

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
