#include "vm/run_guard.h"

#include <setjmp.h>

namespace vm {

uintptr_t LastFaultAddress = 0;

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
