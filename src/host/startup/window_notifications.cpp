/*
 * Each notification checks that the object code is ready, pushes its arguments as 32-bit addresses
 * and runs one hook slot. The check comes before the first push, because a push needs a stack
 * pointer that has been set.
 */
#include "host/startup/window_notifications.h"

#include <cstring>

#include "guest/GuestPtr.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace host {

namespace {

// What the object code reads during a hook call lives in static storage, inside its window.
char OpenPathText[256];
int16_t MinMaxRecord[4];

// Table entries are 4 bytes wide, so slot 38 lies 152 bytes into the table.
uint32_t HookSlot(uint32_t slot) { return vm::Read32(vm::GetShared32(vm::kVMHookTableAddress) + 4 * slot); }

bool Ready(const char* caller) {
  if (ObjectCodeHooksReady()) return true;
  DebugTrace("%s: the object code has no stack or hook table yet; not called", caller);
  return false;
}

}  // namespace

bool ObjectCodeHooksReady() { return vm::SP != 0 && vm::GetShared32(vm::kVMHookTableAddress) != 0; }

void NotifyInitMenu() {
  if (!Ready("NotifyInitMenu")) return;
  vm::CallVMHook(kInitMenuHook);
}

bool NotifyOpenPath(const char* path) {
  if (!path || !Ready("NotifyOpenPath")) return false;
  if (HookSlot(kOpenPathHook) == 0) {
    DebugTrace("NotifyOpenPath: hook 38 is empty; %s not handed over", path);
    return false;
  }
  // Stops at 255 bytes to leave room for the NUL; a longer path is cut.
  const size_t length = strnlen(path, sizeof OpenPathText - 1);
  std::memcpy(OpenPathText, path, length);
  OpenPathText[length] = 0;
  vm::Push32(GuestAddress(OpenPathText));
  vm::CallVMHook(kOpenPathHook);
  return true;
}

bool NotifyMinMaxInfo(WindowPtr window, int16_t record[4]) {
  // Leaves no trace line, unlike the other notifications; the false result tells the caller.
  if (!ObjectCodeHooksReady()) return false;
  std::memcpy(MinMaxRecord, record, sizeof MinMaxRecord);
  // The window goes first, so the record's address ends on top of the stack.
  vm::Push32(GuestAddress(window));
  vm::Push32(GuestAddress(MinMaxRecord));
  vm::CallVMHook(kMinMaxInfoHook);
  std::memcpy(record, MinMaxRecord, sizeof MinMaxRecord);
  return true;
}

void NotifyWindowZoomed(WindowPtr window) {
  if (!Ready("NotifyWindowZoomed")) return;
  vm::Push32(GuestAddress(window));
  vm::CallVMHook(kWindowZoomedHook);
}

}  // namespace host
