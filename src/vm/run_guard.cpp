#include "vm/run_guard.h"

#include <setjmp.h>

#include "vm/machine_state.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vm {

uintptr_t LastFaultAddress = 0;
const char* FaultingCall = nullptr;

namespace {

sigjmp_buf faultReturn;
volatile sig_atomic_t guarding = 0;
struct sigaction previousSegv, previousBus;
// The handler runs on a stack of its own, so that a fault that comes from an exhausted stack is caught too.
alignas(16) char faultStack[64 * 1024];

void OnFault(int signal, siginfo_t* info, void*) {
  if (!guarding) {
    // Not ours: the default action ends the process when the instruction faults again.
    std::signal(signal, SIG_DFL);
    return;
  }
  LastFaultAddress = uintptr_t(info->si_addr);
  siglongjmp(faultReturn, 1);
}

}  // namespace

void NativeCallFault(uintptr_t address, const char* call) {
  FaultingCall = call;
  if (!guarding) return;
  LastFaultAddress = address;
  siglongjmp(faultReturn, 1);
}

#if defined(__SANITIZE_ADDRESS__)

// What the release build's hardware refuses: page zero, and what lies past the window's usable part
// (the sanitizer's shadow begins at 0x7FFF8000); and what the sanitizer refuses: freed arena blocks.
bool SanitizedAccessIsBad(const uint8_t* host, size_t size) {
  constexpr uintptr_t kPageZeroEnd = 0x1000, kUsableWindowEnd = 0x7FFF8000;
  const uintptr_t at = uintptr_t(host);
  return at < kPageZeroEnd || at + size > kUsableWindowEnd || __asan_region_is_poisoned(const_cast<uint8_t*>(host), size);
}

void SanitizedAccessFault(uintptr_t address) {
  if (!guarding) return;  // outside a run the sanitizer reports it, as before
  LastFaultAddress = address;
  siglongjmp(faultReturn, 1);
}
#endif

RunEnd RunGuarded(void (*loop)()) {
  if (guarding) {
    loop();
    return StopRequested() ? RunEnd::kStopped : RunEnd::kReturned;
  }
  stack_t previousStack{}, stack{};
  sigaltstack(nullptr, &previousStack);
  const bool ownStack = previousStack.ss_flags & SS_DISABLE;
  if (ownStack) {
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigaction(SIGSEGV, &action, &previousSegv);
  sigaction(SIGBUS, &action, &previousBus);

  RunEnd end = RunEnd::kReturned;
  FaultingCall = nullptr;
  guarding = 1;
  // The signal mask is saved, so that the fault signal is unblocked again after the jump.
  if (sigsetjmp(faultReturn, 1) == 0)
    loop();
  else
    end = RunEnd::kFault;
  guarding = 0;

  sigaction(SIGSEGV, &previousSegv, nullptr);
  sigaction(SIGBUS, &previousBus, nullptr);
  if (ownStack) sigaltstack(&previousStack, nullptr);
  if (end == RunEnd::kReturned && StopRequested()) end = RunEnd::kStopped;
  return end;
}

}  // namespace vm
