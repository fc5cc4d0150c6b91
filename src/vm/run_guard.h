// The machine's run as the host starts it. A fault of the object code (a read or write at an unmapped
// address, the PC leaving the image into unmapped memory) ends the run instead of the process, as the
// runtimes of safe languages turn a hardware fault into an error of the program; a stop request (a
// quit signal) ends it before the next instruction.
#pragma once
#include <csignal>
#include <cstdint>

namespace vm {

enum class RunEnd { kReturned, kFault, kStopped };

// Runs loop (RunEmulator, or one of the loops alone) with SIGSEGV and SIGBUS caught: a fault returns
// kFault, PC holding the last value the loop wrote back. A run inside a guarded run is covered by the
// outer guard. kStopped when the run ended on a stop request.
RunEnd RunGuarded(void (*loop)());
// The address of the access that caused the last fault.
extern uintptr_t LastFaultAddress;
// The native call (a trap's name) that refused the object code's argument, when that ended the last
// run; nil when the fault was the machine's own access.
extern const char* FaultingCall;
// A native call found its argument bad (a record the object code does not hold): ends the guarded run
// as a fault at `address`, naming `call`, as an access the hardware refused would. Outside a guarded
// run it only notes the call and returns, and the caller refuses the call itself.
void NativeCallFault(uintptr_t address, const char* call);

// Set by RequestStop: every loop ends before its next instruction while it is set. The fast loop
// never reads it: RequestStop turns its dispatch table to the stop entry instead, so its speed is
// unchanged.
extern volatile sig_atomic_t StopRequestFlag;
inline bool StopRequested() { return StopRequestFlag != 0; }
void RequestStop();  // safe in a signal handler
void ClearStopRequest();

}  // namespace vm
