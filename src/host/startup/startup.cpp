/*
 * Runs the host from preparation to exit: InitializeHost fills the shared variables and starts the
 * services, the command line's document is posted as an event, and the console loop runs until
 * DoConsoleEvent returns false. ExitHost then stops the services and ends the process.
 * LocateProgramFolder has to run before the start-up script is read, because it sets the default
 * folder.
 */
#include "host/startup/startup.h"

#include <cstdio>
#include <cstring>

#include "host/console/console.h"
#include "host/startup/font_menus.h"
#include "host/text_kit.h"
#include "host/startup/winmain.h"
#include "macshim/events/Events.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/session/Session.h"
#include "services/drag_handlers.h"
#include "services/host_utilities.h"
#include "services/http_library.h"
#include "services/list_control.h"
#include "services/movies.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"
#include "win/event_wait.h"

namespace host {

Rect AppWindowRect = {0, 0, 0, 0};
int16_t (*EngineSetUp)(uint32_t memory_cell, uint32_t globals_cell) = nullptr;

void HostMain() {
  InitializeHost();
  InstallQuitHandler();
  PostCommandLineDocuments();
  while (DoConsoleEvent()) {
  }
  ExitHost();
}

void InitializeHost() {
  vm::CrashLogOn = 0;
  vm::CrashLogRefNum = 0;
  // The SetShared calls below need the variables' addresses. WinMain has already made this call;
  // repeating it keeps the stored values.
  vm::InitSharedVariables();
  vm::SetShared32(vm::kLineSkipMask, 194);
  LocateProgramFolder();
  InitCursor();
  RegisterAppearanceClient();
  InitListControlGlobals();
  InstallCustomDefinitions();
  if (OSErr status = InstallDragHandlers())
    DebugTrace("InitializeHost: the drag handlers could not be installed (%d); no drag and drop", status);
  SetEventMask(0xFFFF);
  vm::SetShared32(vm::kDatabaseMemorySize, 100000000);
  vm::SetShared32(vm::kTitleBarPressed, 0);
  vm::SetShared16(vm::kReadOnlyLibrariesFlag, 0);
  StartQuickTime();
  // PtrToHand with length 0 makes a handle to an empty block, so both capture variables start as
  // empty texts and not as nil.
  for (uint32_t k : {uint32_t(vm::kConsoleMessageCapture), uint32_t(vm::kConsoleListCapture)}) {
    Handle empty = nullptr;
    PtrToHand(nullptr, &empty, 0);
    vm::SetShared32(k, vm::HostAddress(empty));
  }
  vm::SetShared16(vm::kClearedAtStartup11, 0);
  vm::SetShared16(vm::kClearedAtStartup6, 0);
  // The engine step gets the addresses of the two variables, not their values, because it stores
  // its results there.
  if (EngineSetUp) EngineSetUp(vm::SharedVariableAddress(vm::kStylerMemGlobalsPtr), vm::SharedVariableAddress(vm::kStylerGlobalsPtr));
  ConsoleScript = ReadWholeFile("DorvatixPC.INI", nullptr);
  ConsoleScriptPosition = 0;
  if (!ConsoleScript) {
    // The script is looked for beside the program, not in the folder it was started from: say where.
    char path[kShimPathMax];
    Shim_MakeAppPathName(path, "DorvatixPC.INI");
    std::fprintf(stderr, "tembrel: no start-up script %s; waiting for commands (SIGINT or SIGTERM ends the program)\n",
                 path);
  }
  LoadInputScriptSetting();
  vm::SetShared32(vm::kClearedAtStartup245, 0);

  uint8_t ethernet[9] = {};
  std::memset(reinterpret_cast<void*>(vm::SharedVariableAddress(vm::kEthernetAddress)), 0, 6);
  // The address lies in bytes 1 to 6 of the answer. The shared copy was zeroed first, so a nonzero
  // status leaves six zero bytes.
  if (GetNetworkAdapterInfo(0, ethernet) == 0) {
    std::memcpy(reinterpret_cast<void*>(vm::SharedVariableAddress(vm::kEthernetAddress)), ethernet + 1, 6);
  }
  StartCurl();
}

void LocateProgramFolder() {
  char path[kShimPathMax];
  Shim_MakeAppPathName(path, "DorvatixPC.BIN");
  // The application's default folder is the program folder, as on the Toolbox: the host's files
  // and a build's sources are found there wherever the program was started from.
  if (char* slash = std::strrchr(path, '/')) {
    *slash = 0;
    // The path is cut at its last slash just for this call; the slash is put back because the
    // conversion below needs the program file's full path.
    macshim::SetDefaultFolder(path);
    *slash = '/';
  }
  StandardFileReply reply;
  Shim_DosFSpec2MacSFReply(path, &reply);
  vm::SetShared16(vm::kProgramFolderVRefNum, uint16_t(reply.sfFile.vRefNum));

  Shim_SetFlags(0x20000, 0x20000, 0, 0);
  Shim_SystemValue(1, 5, 1);
  Shim_SetFlags(0, 0, 0x8000, 0x8000);
  Shim_SystemValue(1, 41, 1);
  Shim_SystemValue(1, 65, 1);
  Shim_SystemValue(1, 111, 1);
  AppWindowRect = Shim_GetAppWinRect();
  const uint8_t mapping[][2] = {{0xB3, 0xB9}, {0xB2, 0xF0}, {0xB0, 0x9E}, {0xB6, 0xB8}, {0xB7, 0xD7}, {0xBA, 0xDD}};
  for (const auto& m : mapping) Shim_ChangeMappedChar(m[0], m[1]);
  Shim_SystemValue(1, 75, 0);
  Shim_SystemValue(1, 183, 1);
  Shim_SystemValue(1, 119, 1);
}

OSErr InstallQuitHandler() {
  InitCursor();
  OSErr status = AEInstallEventHandler(FourCharCode("aevt"), FourCharCode("quit"), HandleQuitAppleEvent, 0, false);
  // Without a quit handler the program could not be ended by a quit event, so a failed
  // installation ends it at once.
  if (status != noErr) ExitToShell();
  return status;
}

// There is no return value because ExitToShell does not come back.
OSErr HandleQuitAppleEvent(const AppleEvent*, AppleEvent*, SRefCon) { ExitToShell(); }

void ExitHost() {
  StopQuickTime();
  StopCurl();
  ExitHostProcess();
}

// Disposes the script before dropping the pointer, and resets the reading position with it, so a
// later start does not resume in the middle of a new script.
void ResetStartup() {
  if (ConsoleScript) DisposeHandle(ConsoleScript);
  ConsoleScript = nullptr;
  ConsoleScriptPosition = 0;
  AppWindowRect = Rect{0, 0, 0, 0};
}

}  // namespace host
