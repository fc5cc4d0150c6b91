// The callbacks whose bodies are the bridge's own: the shared-variable address, the kept procedure of the
// window limits, the program's end, the stubs of the network, HTTP, file-permission, alias and script
// callbacks, and the routines over the object code's records.
#include "bridge/callbacks/callback_bodies.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/procedures/procedure_bindings.h"
#include "macshim/session/ToolboxStartup.h"
#include "vm/machine_state.h"

namespace bridge {

namespace {
uint8_t networkRunning = 1;
uint32_t winMinMaxProc = 0;
}  // namespace

void* SharedVariableAddress(uint32_t address) {
  if (address < vm::kSharedVariableBase || address >= vm::kSharedVariableBase + 8 * vm::kSharedVariableCount)
    return nullptr;
  return HostPointer<void>(vm::SharedVariableTable[(address - vm::kSharedVariableBase) / 8]);
}

void StoreWinMinMaxProc(uint32_t procedure) { winMinMaxProc = procedure; }
uint32_t KeptWinMinMaxProc() { return winMinMaxProc; }
void ExitToShellNow() { ExitToShell(); }

int32_t NetOpenSessionStub(uint32_t) { return 0; }
void NetCloseSessionStub(uint32_t) {}
void NetCommandResponseStub(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void StartListeningStub(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void CheckServerDataStub() {}
void PokePacketStatementStub(uint32_t, uint32_t) {}
uint32_t NetEventLoopStub() { return networkRunning; }
void NetQuitStub() { networkRunning = 0; }
void NetShutdownStub() {}
int32_t GetFilePermissionsStub(uint32_t) { return 0; }
void SetFilePermissionsStub(uint32_t, uint32_t) {}
int32_t HTTPGetFileStub(uint32_t, uint32_t, uint32_t) { return 0; }
void HTTPSetTimeoutStub(uint32_t) {}
void HTTPLogonStub(uint32_t, uint32_t) {}
void HTTPSetUserAgentStub(uint32_t) {}
uint32_t CheckScrollWheelStub() { return 0; }
void ExecuteAppleScriptStub(uint32_t, uint32_t, uint32_t) {}
int32_t CreateAliasFileStub(uint32_t, uint32_t) { return 0; }
void WindowModifiedStub(uint32_t, uint32_t) {}

void ResetCallbackBodies() {
  networkRunning = 1;
  winMinMaxProc = 0;
  ResetProcedureBindings();
}

}  // namespace bridge

DEFINE_WRAPPER_CALLBACK(SharedVariableEA, bridge::SharedVariableAddress)
DEFINE_WRAPPER_CALLBACK(RegisterWinMinMax, bridge::StoreWinMinMaxProc)
DEFINE_WRAPPER_CALLBACK(CrashToShell, bridge::ExitToShellNow)

DEFINE_WRAPPER_CALLBACK(netOpenSession, bridge::NetOpenSessionStub)
DEFINE_WRAPPER_CALLBACK(netCloseSession, bridge::NetCloseSessionStub)
DEFINE_WRAPPER_CALLBACK(netCommandResponse, bridge::NetCommandResponseStub)
DEFINE_WRAPPER_CALLBACK(StartListening, bridge::StartListeningStub)
DEFINE_WRAPPER_CALLBACK(CheckServerData, bridge::CheckServerDataStub)
DEFINE_WRAPPER_CALLBACK(PokePacketStatement, bridge::PokePacketStatementStub)
DEFINE_WRAPPER_CALLBACK(NetEventLoop, bridge::NetEventLoopStub)
DEFINE_WRAPPER_CALLBACK(NetQuit, bridge::NetQuitStub)
DEFINE_WRAPPER_CALLBACK(netShutdown, bridge::NetShutdownStub)
DEFINE_WRAPPER_CALLBACK(GetFilePermissions, bridge::GetFilePermissionsStub)
DEFINE_WRAPPER_CALLBACK(SetFilePermissions, bridge::SetFilePermissionsStub)
DEFINE_WRAPPER_CALLBACK(HTTPGetFile, bridge::HTTPGetFileStub)
DEFINE_WRAPPER_CALLBACK(HTTPSetTimeout, bridge::HTTPSetTimeoutStub)
DEFINE_WRAPPER_CALLBACK(HTTPLogon, bridge::HTTPLogonStub)
DEFINE_WRAPPER_CALLBACK(HTTPSetUserAgent, bridge::HTTPSetUserAgentStub)
DEFINE_WRAPPER_CALLBACK(CheckScrollWheel, bridge::CheckScrollWheelStub)
DEFINE_WRAPPER_CALLBACK(WarpExecuteAppleScript, bridge::ExecuteAppleScriptStub)
DEFINE_WRAPPER_CALLBACK(DvxCreateAliasFile, bridge::CreateAliasFileStub)
DEFINE_WRAPPER_CALLBACK(DvxWindowModified, bridge::WindowModifiedStub)

DEFINE_WRAPPER_CALLBACK(GetQDGlobals, bridge::FillQDGlobals)
DEFINE_WRAPPER_CALLBACK(LowSystemGlobal, bridge::LowMemoryGlobalAddress)
DEFINE_WRAPPER_CALLBACK(StackCrawlDisable, bridge::SuspendStackCrawl)
DEFINE_WRAPPER_CALLBACK(StackCrawlEnable, bridge::RestoreStackCrawl)
DEFINE_WRAPPER_CALLBACK(ExtensionTypeCreator, bridge::TypeCreatorForExtension)
DEFINE_WRAPPER_CALLBACK(ccValidate, bridge::ValidateCardNumber)
DEFINE_WRAPPER_CALLBACK(CarbonPrintLoop, bridge::RunPrintLoop)
DEFINE_WRAPPER_CALLBACK(ScanMacroMarks, bridge::ScanMarksIntoMenu)
DEFINE_WRAPPER_CALLBACK(SystemFontTextBox, bridge::DrawTextBox)
DEFINE_WRAPPER_CALLBACK(SetMenuItemSubMenu, bridge::SetItemSubMenuID)
DEFINE_WRAPPER_CALLBACK(ClassicUnionRect, bridge::UnionRectsPlain)
