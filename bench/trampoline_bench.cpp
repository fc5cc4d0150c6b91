// Round trips through the procedure trampolines: the Toolbox's native call, the arguments pushed on the VM
// stack, a nested run of an object-code procedure that only pops them and returns, SP checked. Target:
// under 1 microsecond per call. The baseline is the nested run alone (the same pushes and vm::CallVMProc
// without a trampoline), so the ratio is what the trampoline adds.
//
//   trampoline_bench [calls]   calls per figure (default 1,000,000); each figure is the best of three runs
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "bridge/procedures/trampolines.h"
#include "support/code_builder.cpp"  // the test emitter, compiled into the benchmark
#include "vm/machine_state.h"
#include "vm/nested_runs.h"

namespace {

using Clock = std::chrono::steady_clock;

double BestSeconds(const std::function<void()>& run) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// function%end with no saved registers: return, then drop `bytes` of arguments.
void PopAndReturn(test::CodeBuilder& code, uint8_t bytes) { code.Op(vm::op::kFunctionEnd).Byte(0).Byte(bytes).Word(0); }

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
  test::CodeBuilder code;
  auto pop6 = code.NewLabel(), pop12 = code.NewLabel();
  code.Bind(pop6);
  PopAndReturn(code, 6);
  code.Bind(pop12);
  PopAndReturn(code, 12);
  const uint32_t start = code.Load();
  const uint32_t item = start + code.OffsetOf(pop6), handler = start + code.OffsetOf(pop12);
  const uint32_t stackTop = vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096;
  vm::SP = stackTop;

  auto* dialog = reinterpret_cast<WindowPtr>(test::DataArea() + 0x100);
  auto* control = reinterpret_cast<ControlHandle>(test::DataArea() + 0x200);
  auto* event = reinterpret_cast<AppleEvent*>(test::DataArea() + 0x300);
  const auto userItem = reinterpret_cast<bridge::DialogItemThunkProc>(bridge::BindDialogItemProc(item));
  const auto action = reinterpret_cast<ControlActionProcPtr>(bridge::BindTrackControlProc(item));
  bridge::AEHandlerProcs[0] = handler;  // bound without the Apple Event Manager's table
  const AEEventHandlerProcPtr aeHandler = bridge::AEHandlerThunks[0];

  const uint32_t dialogBits = GuestAddress(dialog);
  const double nested = BestSeconds([&] {
    for (long i = 0; i < calls; ++i) {
      vm::Push32(dialogBits);
      vm::Push16(uint16_t(i));
      vm::CallVMProc(item);
    }
  });
  const double userItems = BestSeconds([&] {
    for (long i = 0; i < calls; ++i) userItem(dialog, SInt16(i));
  });
  const double actions = BestSeconds([&] {
    for (long i = 0; i < calls; ++i) action(control, kControlDownButtonPart);
  });
  OSErr sink = 0;
  const double handlers = BestSeconds([&] {
    for (long i = 0; i < calls; ++i) sink |= aeHandler(event, event, 0);
  });
  if (vm::SP != stackTop || sink != 0) {
    std::fprintf(stderr, "trampoline_bench: SP or a result came back wrong\n");
    return 1;
  }

  auto us = [&](double seconds) { return seconds * 1e6 / double(calls); };
  std::printf("%ld round trips per figure, best of 3\n", calls);
  std::printf("  nested run alone (baseline)      %7.3f us/call\n", us(nested));
  std::printf("  user-item trampoline             %7.3f us/call  %5.2fx baseline\n", us(userItems), userItems / nested);
  std::printf("  action-procedure trampoline      %7.3f us/call  %5.2fx baseline\n", us(actions), actions / nested);
  std::printf("  Apple-event handler trampoline   %7.3f us/call  %5.2fx baseline\n", us(handlers), handlers / nested);
  const double worst = std::max(us(userItems), std::max(us(actions), us(handlers)));
  std::printf("  target under 1 us: %s\n", worst < 1.0 ? "met" : "NOT met");
  return 0;
}
