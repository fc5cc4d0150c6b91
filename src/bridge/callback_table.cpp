// CallbackHandlers and CallbackNames, generated from callbacks.def, and the handlers of the callbacks
// that do nothing or whose bodies are not built yet.
#include <cstdio>
#include <cstring>

#include "bridge/callback_table.h"
#include "bridge/call_site.h"
#include "host/disassembler.h"
#include "host/symbol_map.h"
#include "win/trace.h"
#include "vm/native_dispatch.h"

namespace bridge {

namespace {

bool traced[kCallbackCount + 1];


// A callback whose body comes later: the object code still gets a balanced stack and a zero result,
// and the debug output says once which callback it was.
void RunPendingCallback(int number) {
  const CallbackInfo& callback = CallbackTable[number];
  if (!traced[number]) {
    traced[number] = true;
    Trace(TraceChannel::callbacks, "Callback %d %s is not built yet (first call at %s)", number, callback.name, NativeCallSite());
  }
  const CallbackFrameShape& frame = callback.frame;
  const uint32_t result = vm::SP + frame.resultOffset;
  if (frame.resultSize == 4) vm::Write32(result, 0);
  if (frame.resultSize == 2) vm::Write16(result, 0);
  vm::SP += frame.pop;
}

template <int N>
void PendingCallback() { RunPendingCallback(N); }

// The no-op rows and the gap: nothing read, written or popped.
void NoOpCallback() {}

}  // namespace

#define BRIDGE_CALLBACK_LATER(number, handler) &PendingCallback<number>
#define BRIDGE_CALLBACK_BUILT(number, handler) &callbacks::handler

const CallbackHandler CallbackHandlers[kCallbackCount + 1] = {
    nullptr,
#define HOSTCALL(number, name, handler, state, slots, result) BRIDGE_CALLBACK_##state(number, handler),
#define NOOP(number, name) &NoOpCallback,
#define GAP(number) &NoOpCallback,
#include "bridge/callbacks.def"
};

const CallbackNameEntry CallbackNames[] = {
#define GAP(number)
#define CALLBACK_ROW(number, name) {number, name},
#include "bridge/callbacks.def"
    {0, nullptr},
};

const char* FindCallbackName(int32_t number) {
  if (number < 1 || number > kCallbackCount) return nullptr;
  return CallbackTable[number].name;
}

void InstallCallbackHandlers() {
  vm::InstallCallbackHandlers(CallbackHandlers, kCallbackCount + 1);
  host::SetCallbackNameLookup(FindCallbackName);
}

void ResetCallbackTraces() { std::memset(traced, 0, sizeof traced); }

}  // namespace bridge
