// The procedure trampolines and their bindings (see trampolines.h).
//
// Every trampoline has the same shape: read its slot, save SP, push the arguments (a function's result
// room first), run the slot's procedure nested (vm::CallVMProc saves and restores only PC), then look at
// SP. The slot is read before the run: a procedure that binds again while it runs does not change what
// the trampoline checks or reports.
#include "bridge/procedures/trampolines.h"

#include <cstdio>

#include "bridge/traps/traps_appleevents.h"
#include "host/debugger/debug_log.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/session/ToolboxStartup.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "win/trace.h"

namespace bridge {

uint32_t DialogItemProcs[kDialogItemSlots];
int16_t DialogItemNextSlot = 0;
uint32_t AEHandlerProcs[kAEHandlerSlots];
int16_t AEHandlerCount = 0;
uint32_t TrackControlProc = 0;

namespace {

bool registered = false;

// "name+offset" of a VM procedure for a debug trace, else its code offset, else its address.
const char* ProcedureName(uint32_t procedure) {
  static char name[96];
  if (host::FindNearestSymbol(procedure))
    std::snprintf(name, sizeof name, "%s+%d", host::SymbolName, int(host::SymbolOffset));
  else if (procedure >= vm::ObjectCodeStart && procedure < vm::ObjectCodeEnd)
    std::snprintf(name, sizeof name, "code offset 0x%X", unsigned(procedure - vm::ObjectCodeStart));
  else
    std::snprintf(name, sizeof name, "address 0x%08X", unsigned(procedure));
  return name;
}

void RunDialogItem(int16_t slot, DialogPtr dialog, DialogItemIndex item) {
  const uint32_t procedure = DialogItemProcs[slot];
  if (procedure == 0) {
    // A dialog kept this trampoline while the ring was cleared under it: nothing to run.
    Trace(TraceChannel::callbacks, "User-item trampoline %d is no longer bound; item %d of dialog %08X not drawn",
          slot, item, GuestAddress(dialog));
    return;
  }
  const uint32_t saved = vm::SP;
  vm::Push32(GuestAddress(dialog));
  vm::Push16(uint16_t(item));
  vm::CallVMProc(procedure);
  if (vm::SP != saved) ReportDialogCallbackStackError(slot, procedure, saved);
}

OSErr RunAEHandler(int slot, const AppleEvent* event, AppleEvent* reply, SRefCon refcon) {
  const uint32_t procedure = AEHandlerProcs[slot];
  if (procedure == 0) return errAEEventNotHandled;
  const uint32_t saved = vm::SP;
  vm::Push16(0);  // the result room, 0 should the handler never write it
  vm::Push32(GuestAddress(event));
  vm::Push32(GuestAddress(reply));
  vm::Push32(uint32_t(refcon));
  vm::CallVMProc(procedure);
  // The result from the room reserved for it, which is where SP points when the handler popped its 12
  // bytes; one that popped too much or too little gets SP put back silently and its result still read
  // where it wrote it.
  const OSErr result = OSErr(vm::Read16(saved - 2));
  vm::SP = saved;
  return result;
}

template <int N>
void DialogItemThunk(DialogPtr dialog, DialogItemIndex item) {
  RunDialogItem(N, dialog, item);
}

template <int N>
OSErr AEHandlerThunk(const AppleEvent* event, AppleEvent* reply, SRefCon refcon) {
  return RunAEHandler(N, event, reply, refcon);
}

}  // namespace

const DialogItemThunkProc DialogItemThunks[kDialogItemSlots] = {
    &DialogItemThunk<0>, &DialogItemThunk<1>, &DialogItemThunk<2>, &DialogItemThunk<3>,
    &DialogItemThunk<4>, &DialogItemThunk<5>, &DialogItemThunk<6>, &DialogItemThunk<7>,
};

const AEEventHandlerProcPtr AEHandlerThunks[kAEHandlerSlots] = {
    &AEHandlerThunk<0>,  &AEHandlerThunk<1>,  &AEHandlerThunk<2>,  &AEHandlerThunk<3>,  &AEHandlerThunk<4>,
    &AEHandlerThunk<5>,  &AEHandlerThunk<6>,  &AEHandlerThunk<7>,  &AEHandlerThunk<8>,  &AEHandlerThunk<9>,
    &AEHandlerThunk<10>, &AEHandlerThunk<11>, &AEHandlerThunk<12>, &AEHandlerThunk<13>, &AEHandlerThunk<14>,
    &AEHandlerThunk<15>, &AEHandlerThunk<16>, &AEHandlerThunk<17>, &AEHandlerThunk<18>, &AEHandlerThunk<19>,
    &AEHandlerThunk<20>, &AEHandlerThunk<21>, &AEHandlerThunk<22>, &AEHandlerThunk<23>, &AEHandlerThunk<24>,
    &AEHandlerThunk<25>, &AEHandlerThunk<26>, &AEHandlerThunk<27>, &AEHandlerThunk<28>, &AEHandlerThunk<29>,
};

void TrackControlThunk(ControlHandle control, ControlPartCode part) {
  const uint32_t procedure = TrackControlProc;
  if (procedure == 0) return;
  const uint32_t saved = vm::SP;
  vm::Push32(GuestAddress(control));
  vm::Push16(uint16_t(part));
  vm::CallVMProc(procedure);
  if (vm::SP != saved) {
    // TrackControl's handler pops its frame relative to SP once tracking ends: it must find SP where
    // it left it.
    Trace(TraceChannel::callbacks, "Control action procedure %s left SP off by %d; put back",
          ProcedureName(procedure), int(int32_t(saved - vm::SP)));
    vm::SP = saved;
  }
}

void InitCallbackThunks() {
  if (registered) return;
  registered = true;
  macshim::RegisterControlActionProc(&TrackControlThunk);
  for (UserItemProcPtr thunk : DialogItemThunks) macshim::RegisterUserItemProc(thunk);
  SetVMEventHandlerInstaller(&BindVMEventHandler);
}

// ---- Bindings -------------------------------------------------------------------------------------------------

void* BindDialogItemProc(uint32_t procedure) {
  InitCallbackThunks();
  if (DialogItemNextSlot < 0) {
    DialogItemNextSlot = 0;
    for (uint32_t& slot : DialogItemProcs) slot = 0;
  }
  for (int n = 0; n < kDialogItemSlots; ++n)
    if (DialogItemProcs[n] == procedure) return reinterpret_cast<void*>(DialogItemThunks[n]);
  const int16_t n = DialogItemNextSlot;
  if (DialogItemProcs[n] != 0)
    Trace(TraceChannel::callbacks, "User-item trampoline %d now runs %s in place of an earlier procedure", n,
          ProcedureName(procedure));
  DialogItemProcs[n] = procedure;
  DialogItemNextSlot = int16_t((n + 1) % kDialogItemSlots);
  return reinterpret_cast<void*>(DialogItemThunks[n]);
}

void ResetDialogItemProcs() { DialogItemNextSlot = -1; }

void* BindTrackControlProc(uint32_t procedure) {
  InitCallbackThunks();
  TrackControlProc = procedure;
  return reinterpret_cast<void*>(&TrackControlThunk);
}

OSErr BindVMEventHandler(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon,
                         uint8_t isSysHandler) {
  const int16_t k = AEHandlerCount;
  if (k >= kAEHandlerSlots) {
    Trace(TraceChannel::callbacks, "AEInstallEventHandler: all %d handler trampolines are taken; %s not installed",
          kAEHandlerSlots, ProcedureName(handler));
    return memFullErr;
  }
  AEHandlerProcs[k] = handler;
  AEHandlerCount = int16_t(k + 1);
  return ::AEInstallEventHandler(eventClass, eventID, AEHandlerThunks[k], refcon, isSysHandler != 0);
}

// ---- The fatal report -------------------------------------------------------------------------------------

void ReportDialogCallbackStackError(int16_t slot, uint32_t procedure, uint32_t savedSP) {
  host::ClearTypeLine();
  host::AppendTypeText("Dialog Callback Stack Error: ");
  host::AppendTypeHex(savedSP - vm::SP, 4);
  host::AppendTypeText(" in ");
  if (host::FindNearestSymbol(procedure)) {
    host::AppendTypeText(host::SymbolName);
    host::AppendTypeChar('+');
    host::AppendTypeHex(uint32_t(host::SymbolOffset), 4);
  } else {
    host::AppendTypeHex(procedure, 4);
    host::AppendTypeText(" @");
    host::AppendTypeHex(vm::ObjectCodeStart, 4);
    host::AppendTypeText(" UPP:");
    host::AppendTypeDecimal(uint32_t(slot));
  }
  host::ShowTypeLineAlert();  // alert 500 with the line's first 100 characters, until it is dismissed
  vm::SP = savedSP;
  ExitToShell();
}

void ResetTrampolines() {
  for (uint32_t& slot : DialogItemProcs) slot = 0;
  for (uint32_t& slot : AEHandlerProcs) slot = 0;
  DialogItemNextSlot = 0;
  AEHandlerCount = 0;
  TrackControlProc = 0;
}

}  // namespace bridge
