// The seam between the Apple-event traps and the procedure bindings: AEInstallEventHandler hands the
// object code's handler to an installer that binds it to a native trampoline and installs that
// trampoline in the Apple Event Manager's table. The object code's address itself is never installed:
// it is not native code.
#pragma once
#include <cstdint>

#include "macshim/appleevents/AppleEvents.h"

namespace bridge {

using VMEventHandlerInstaller = OSErr (*)(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon,
                                          uint8_t isSysHandler);

// Set by the procedure bindings; nil until they are there.
void SetVMEventHandlerInstaller(VMEventHandlerInstaller installer);

// The body of trap AEInstallEventHandler: the installer's status, or unimpErr (-4) while no installer is
// set, with nothing stored or installed.
OSErr InstallVMEventHandler(uint32_t eventClass, uint32_t eventID, uint32_t handler, int32_t refcon,
                            uint8_t isSysHandler);

}  // namespace bridge
