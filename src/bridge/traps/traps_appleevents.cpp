// The Apple-event traps that do more than a wrapper: AEInstallEventHandler, which binds the object
// code's handler through the procedure bindings, CreateObjSpecifier, whose container travels in a 2-byte
// slot, and OSALoadExecute, which runs no script. The data access traps stay reports (their rows say so).
#include "bridge/traps/traps_appleevents.h"

#include "bridge/traps/call_site.h"
#include "bridge/traps/trap_handlers_internal.h"
#include "bridge/traps/trap_table.h"
#include "win/trace.h"

namespace bridge {
namespace {
constexpr OSErr kUnimplemented = -4;  // unimpErr
VMEventHandlerInstaller installer = nullptr;
}  // namespace

void SetVMEventHandlerInstaller(VMEventHandlerInstaller newInstaller) { installer = newInstaller; }

OSErr InstallVMEventHandler(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon,
                            uint8_t isSysHandler) {
  if (!installer) {
    Trace(TraceChannel::traps, "AEInstallEventHandler: no trampolines to bind handler 0x%08X to (at %s)", handler,
          NativeCallSite());
    return kUnimplemented;
  }
  return installer(eventClass, eventID, handler, refcon, isSysHandler);
}

}  // namespace bridge

// (L L L L U)->W: the flag is the upper byte of the last slot, at SP+1.
void traps::AEInstallEventHandler() {
  using Frame = traps::frames::AEInstallEventHandler;
  auto [eventClass, eventID, handler, refcon, isSysHandler] = Frame::Arguments();
  Frame::Return(bridge::InstallVMEventHandler(eventClass, eventID, handler, int32_t(refcon), isSysHandler));
}

// (L S L L B L)->W. The container comes in a 2-byte slot, too small for a pointer: only 0 (the
// application) can be meant, and anything else is refused rather than made into a wild pointer.
void traps::CreateObjSpecifier() {
  using Frame = traps::frames::CreateObjSpecifier;
  auto [desiredClass, container, keyForm, keyData, disposeInputs, result] = Frame::Arguments();
  if (container != 0) {
    Trace(TraceChannel::traps, "CreateObjSpecifier: container slot %d is no descriptor (at %s)", container,
          bridge::NativeCallSite());
    Frame::Return(OSErr(paramErr));
    return;
  }
  Frame::Return(::CreateObjSpecifier(desiredClass, nullptr, keyForm, HostPointer<AEDesc>(keyData), disposeInputs,
                                     HostPointer<AEDesc>(result)));
}

// No scripting component runs here: the object code is told the script ran (32-bit 0), and the debug
// output says once that nothing did.
void traps::OSALoadExecute() {
  bridge::detail::NoteNoOpTrap(631);
  traps::frames::OSALoadExecute::Return(0u);
}
