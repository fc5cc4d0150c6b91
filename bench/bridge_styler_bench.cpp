// The text-engine call binding's cost: an object-code loop calling sxTextSize (Styler 125, frame (L)->L)
// through the interpreter, against the same loop calling a host callback of the same frame whose body
// calls sxTextSize too. Target: the binding at most 1.2x the callback's time per call.
//
//   bridge_styler_bench [calls]   calls per figure (default 10,000,000); each figure is the best of three
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bridge/callbacks/callback_table.h"
#include "bridge/textengine/styler_table.h"
#include "fair_timing.h"
#include "support/code_builder.cpp"  // the test emitter, compiled into the benchmark
#include "support/engine_document.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/nested_runs.h"

namespace {

constexpr int kCallbackSlot = 65;  // the table's gap: free for the comparison's callback

int32_t HostTextSize(textengine::StylerRef ref) { return textengine::sxTextSize(ref); }
void HostTextSizeCallback() {
  bridge::WrapCallback<vm::NativeCallFrame<vm::slots::ToL, vm::slots::L>, &HostTextSize>("HostTextSize");
}

// A loop of `count` calls: result room, the document, the call, the result popped.
uint32_t Loop(test::CodeBuilder& code, const char* call, uint16_t number) {
  const uint32_t start = code.Here();
  auto top = code.NewLabel();
  code.Bind(top);
  code.Emit("PUSH", test::Imm(0)).Emit("PUSH", test::R(1)).Emit(call).Word(number).Emit("POP", test::R(2));
  code.Sob(test::R(3), top).Emit("RTN");
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 10000000;
  textengine::StylerRef ref = nullptr;
  StartEngineWithDocument(400, 1000, &ref);
  static char text[] = "The text whose size every call asks for.";
  textengine::sxInsert(ref, text, int32_t(sizeof text - 1), 0, 2, 0, 0);
  bridge::InstallStylerCallHandlers();
  vm::InstallCallbackHandler(kCallbackSlot, &HostTextSizeCallback, "HostTextSize");

  test::CodeBuilder code;
  const uint32_t stylerLoop = Loop(code, "Styler", 125);
  const uint32_t callbackLoop = Loop(code, "callback", kCallbackSlot);
  const uint32_t image = code.Load();
  const uint32_t stackTop = vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096;

  auto run = [&](uint32_t loop) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
      vm::SP = stackTop;
      vm::RegisterFile[1] = GuestAddress(ref);
      vm::RegisterFile[3] = uint32_t(calls);
      best = std::min(best, bench::CpuSecondsOf([&] { vm::RunNestedFast(image + loop); }));
      if (vm::SP != stackTop || int32_t(vm::RegisterFile[2]) != int32_t(sizeof text - 1)) {
        std::fprintf(stderr, "bridge_styler_bench: SP or the result came back wrong\n");
        std::exit(1);
      }
    }
    return best;
  };
  const double callback = run(callbackLoop);
  const double styler = run(stylerLoop);
  auto ns = [&](double seconds) { return seconds * 1e9 / double(calls); };
  std::printf("%ld calls per figure, best of 3 (%s)\n", calls, bench::Load().c_str());
  std::printf("  host callback (L)->L (baseline)   %7.2f ns/call\n", ns(callback));
  std::printf("  Styler 125 sxTextSize             %7.2f ns/call  %5.2fx baseline\n", ns(styler), styler / callback);
  std::printf("  target at most 1.2x: %s\n", styler <= 1.2 * callback ? "met" : "NOT met");
  return 0;
}
