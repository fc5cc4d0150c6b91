// The Gestalt Manager stand-in: a fixed table of the selectors an application asks about the system,
// each answered with what this stand-in offers. A selector not in the table is gestaltUndefSelectorErr,
// which tells the caller the feature is absent (QuickTime, AppleScript, balloon help and the processor
// type have no entry for that reason).
#pragma once
#include "macshim/MacTypes.h"

enum : OSErr {
  gestaltUndefSelectorErr = -5551,
};

// Selectors of the table and the bits they answer.
constexpr OSType gestaltSystemVersion = FourCharCode("sysv");
constexpr OSType gestaltQuickdrawVersion = FourCharCode("qd  ");
constexpr OSType gestaltCarbonVersion = FourCharCode("cbon");
constexpr OSType gestaltAppearanceAttr = FourCharCode("appr");
constexpr OSType gestaltAppearanceVersion = FourCharCode("apvr");
constexpr OSType gestaltDragMgrAttr = FourCharCode("drag");
constexpr OSType gestaltAppleEventsAttr = FourCharCode("evnt");
constexpr OSType gestaltFindFolderAttr = FourCharCode("fold");
constexpr OSType gestaltAliasMgrAttr = FourCharCode("alis");
constexpr OSType gestaltFSAttr = FourCharCode("fs  ");
constexpr OSType gestaltOSAttr = FourCharCode("os  ");

enum : SInt32 {
  gestaltAppearanceExists = 0,
  gestaltDragMgrPresent = 0,
  gestaltAppleEventsPresent = 0,
  gestaltFindFolderPresent = 0,
  gestaltAliasMgrPresent = 0,
  gestaltHasFSSpecCalls = 1,
  gestaltLaunchControl = 3,
};

// The answer for a selector in *response and noErr; gestaltUndefSelectorErr (response untouched) for a
// selector the table lacks; paramErr for a nil response.
OSErr Gestalt(OSType selector, SInt32* response);
