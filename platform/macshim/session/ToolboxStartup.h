// The Toolbox managers' start-up calls, the quit Apple-event handler table and the application's end
// (ExitToShell), as the session stand-in offers them until each manager's own stand-in takes its call
// over: every one here is a weak definition that only records that it ran.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

struct AEDesc;
typedef AEDesc AppleEvent;
typedef UInt32 AEEventClass;
typedef UInt32 AEEventID;
typedef SInt32 SRefCon;
typedef OSErr (*AEEventHandlerProcPtr)(const AppleEvent* theAppleEvent, AppleEvent* reply, SRefCon refcon);
typedef AEEventHandlerProcPtr AEEventHandlerUPP;

void InitGraf(void* globalPtr);
void InitWindows();
void TEInit();
void InitMenus();
void InitFonts();
void InitDialogs(void* resumeProc);
SInt16 InitResources();
void InitCursor();
OSStatus RegisterAppearanceClient();
OSErr AEInstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, SRefCon refcon,
                            Boolean isSysHandler);
// Ends the program at once with exit code 0 (the Windows process exit runs its exit hooks).
[[noreturn]] void ExitToShell();

namespace macshim {
// The start-up calls made so far, by name, in order; InitGraf's globals pointer.
const std::vector<std::string>& ToolboxStartupCalls();
void* InitGrafGlobals();
// The handler installed for an Apple event, or nil.
AEEventHandlerUPP InstalledAppleEventHandler(AEEventClass eventClass, AEEventID eventID);
void ResetToolboxStartup();
}  // namespace macshim
