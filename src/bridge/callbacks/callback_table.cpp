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
#define HOSTCALL(number, name, handler, slots, result, body) &callbacks::handler,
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

namespace {
// The names as the machine's table takes them, entry n naming callback n (nil for the gap).
constexpr auto kCallbackNameColumn = [] {
  std::array<const char*, kCallbackCount + 1> names{};
  for (int n = 1; n <= kCallbackCount; ++n) names[n] = CallbackTable[n].name;
  return names;
}();
}  // namespace

void InstallCallbackHandlers() {
  vm::InstallCallbackHandlers(CallbackHandlers, kCallbackNameColumn.data(), kCallbackCount + 1);
}

}  // namespace bridge
