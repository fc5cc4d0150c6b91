#include "macshim/session/ToolboxStartup.h"

#include <map>
#include <string>

#include "win/debug_output.h"
#include "win/kernel.h"

namespace macshim {
namespace {
std::vector<std::string> calls;
void* grafGlobals = nullptr;
UInt16 eventMask = 0xFFEF;  // the Toolbox default: everything but key-ups
std::map<std::pair<AEEventClass, AEEventID>, AEEventHandlerUPP> handlers;
const Cursor* lastCursor = nullptr;
int setCursorCalls = 0;
int showCursorCalls = 0;
}  // namespace

const Cursor* LastSetCursor() { return lastCursor; }
int SetCursorCallCount() { return setCursorCalls; }
int ShowCursorCallCount() { return showCursorCalls; }

const std::vector<std::string>& ToolboxStartupCalls() { return calls; }
void* InitGrafGlobals() { return grafGlobals; }
UInt16 CurrentEventMask() { return eventMask; }

AEEventHandlerUPP InstalledAppleEventHandler(AEEventClass eventClass, AEEventID eventID) {
  auto it = handlers.find({eventClass, eventID});
  return it == handlers.end() ? nullptr : it->second;
}

void ResetToolboxStartup() {
  calls.clear();
  grafGlobals = nullptr;
  eventMask = 0xFFEF;
  handlers.clear();
  lastCursor = nullptr;
  setCursorCalls = showCursorCalls = 0;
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
WEAK void SetEventMask(UInt16 mask) {
  macshim::eventMask = mask;
  macshim::calls.push_back("SetEventMask");
}
WEAK OSErr AEInstallEventHandler(AEEventClass eventClass, AEEventID eventID, AEEventHandlerUPP handler, SRefCon,
                                 Boolean) {
  if (!handler) return paramErr;
  macshim::handlers[{eventClass, eventID}] = handler;
  return noErr;
}
WEAK void MacSetCursor(const Cursor* cursor) {
  macshim::lastCursor = cursor;
  ++macshim::setCursorCalls;
}
WEAK void MacShowCursor() { ++macshim::showCursorCalls; }
WEAK void ExitToShell() { ExitProcess(0); }
WEAK void DebugStr(ConstStr255Param message) {
  std::string text = message ? std::string(reinterpret_cast<const char*>(message + 1), message[0]) : "";
  OutputDebugStringA((text + "\r\n").c_str());
}
