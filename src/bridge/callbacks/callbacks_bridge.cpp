// The bridge's own callback bodies: the shared-variable address, the kept procedure of the window
// limits, the program's end, and the stubs of the network, HTTP, file-permission, alias and script
// callbacks.
#include "bridge/callbacks/callback_bodies.h"
#include "bridge/procedures/procedure_bindings.h"
#include "macshim/session/ToolboxStartup.h"
#include "vm/machine_state.h"

namespace bridge {

namespace {
// Gives the object code fixed answers for services the host does not carry out, and keeps the
// little state those answers need. Most stubs ignore their arguments and return zero or nothing.
// This flag and the procedure value below persist between calls until ResetCallbackBodies restores
// them.
uint8_t networkRunning = 1;
uint32_t winMinMaxProc = 0;
}  // namespace

void* SharedVariableAddress(uint32_t address) {
  // The upper bound is exclusive, so the index computed below stays under kSharedVariableCount.
  if (address < vm::kSharedVariableBase || address >= vm::kSharedVariableBase + 8 * vm::kSharedVariableCount)
    return nullptr;
  // Variables sit 8 bytes apart in the address range: base + 16 selects entry 2, whose value is
  // turned into a host pointer.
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
// NetEventLoopStub answers 0 from here on; NetShutdownStub leaves the flag alone.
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
  // The procedure bindings are kept outside this file, so they need their own reset.
  ResetProcedureBindings();
}

}  // namespace bridge
