// CallbackHandlers and CallbackNames, generated from callbacks.def, and the handler of the callbacks that
// do nothing.
#include "bridge/callbacks/callback_table.h"

#include "vm/native_dispatch.h"

namespace bridge {

CallbackBodyFake callbackBodyFake = nullptr;

namespace {
// The no-op rows and the gap: nothing read, written or popped.
void NoOpCallback() {}
}  // namespace

const CallbackHandler CallbackHandlers[kCallbackCount + 1] = {
    nullptr,
#define WRAPPER(number, name, handler, slots, result, function) &callbacks::handler,
#define OWN(number, name, handler, slots, result, function) &callbacks::handler,
#define NOOP(number, name) &NoOpCallback,
#define GAP(number) &NoOpCallback,
#include "bridge/callbacks/callbacks.def"
};

const CallbackNameEntry CallbackNames[] = {
#define GAP(number)
#define CALLBACK_ROW(number, name) {number, name},
#include "bridge/callbacks/callbacks.def"
    {0, nullptr},
};

const char* FindCallbackName(int32_t number) {
  if (number < 1 || number > kCallbackCount) return nullptr;
  return CallbackTable[number].name;
}

void InstallCallbackHandlers() {
  static constexpr auto kNames = NameColumn(CallbackTable);
  vm::InstallCallbackHandlers(CallbackHandlers, kNames.data(), kCallbackCount + 1);
}

}  // namespace bridge
