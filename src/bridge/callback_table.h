// The host callback tables, generated from callbacks.def: CallbackHandlers (what the machine calls for
// "callback" n), CallbackNames (what the disassembler prints) and CallbackTable (each callback's kind
// and frame, for the conformance test and for the not-yet-built handlers).
//
// A family file (callbacks_<family>.cpp) defines its handlers against the frames declared here:
//
//   #include "bridge/callback_table.h"
//   DEFINE_WRAPPER_CALLBACK(LogString, host::BugLogString)   // the frame does the rest
//
// and turns its rows in callbacks.def from LATER to BUILT.
#pragma once
#include <array>
#include <cstdint>

#include "bridge/native_call_frame.h"
#include "bridge/trap_table.h"

namespace bridge {

constexpr int kCallbackCount = 165;
static_assert(kCallbackCount == vm::kLastCallback);

enum class CallbackKind : uint8_t { Gap, NoOp, Handler };

// A callback's frame as data, shaped as the traps' frames are.
using CallbackFrameShape = FrameShape;

struct CallbackInfo {
  int number = 0;
  const char* name = nullptr;  // nil for a gap
  CallbackKind kind = CallbackKind::Gap;
  bool built = false;
  CallbackFrameShape frame;
};

struct CallbackNameEntry {
  int32_t number;
  const char* name;
};

using CallbackHandler = void (*)();

// Entry n is callback n's handler; entry 0 is empty.
extern const CallbackHandler CallbackHandlers[kCallbackCount + 1];
// The pairs {number, name} in number order, without the gap, ended by {0, nil}.
extern const CallbackNameEntry CallbackNames[];
// The name of callback n, nil for a gap or a number outside 1..165.
const char* FindCallbackName(int32_t number);

// Puts every callback handler into the machine's dispatch table and the names into the disassembler's
// look-up; the program calls it once at start-up.
void InstallCallbackHandlers();

// Forgets which callbacks have already written their not-built trace.
void ResetCallbackTraces();

}  // namespace bridge

namespace callbacks {
#define HOSTCALL(number, name, handler, state, slots, result) void handler();
#include "bridge/callbacks.def"
}  // namespace callbacks

// The frames as types: callbacks::frames::LogText is NativeCallFrame<ToNone, L, L>.
namespace callbacks::frames {
using namespace ::bridge::slots;
#define HOSTCALL(number, name, handler, state, slots, result) \
  using handler = ::bridge::FrameFromList<To##result, ::bridge::SlotList<BRIDGE_UNPAREN slots>>::type;
#include "bridge/callbacks.def"
}  // namespace callbacks::frames

namespace bridge {

// Entry n describes callback n; entry 0 is empty.
inline constexpr CallbackInfo CallbackTable[kCallbackCount + 1] = {
    CallbackInfo{},
#define HOSTCALL(number, name, handler, state, slots, result) \
  CallbackInfo{number, name, CallbackKind::Handler, BRIDGE_BUILT_##state, CallbackFrameShape::Of<callbacks::frames::handler>()},
#define NOOP(number, name) CallbackInfo{number, name, CallbackKind::NoOp, true, CallbackFrameShape{}},
#define GAP(number) CallbackInfo{number, nullptr, CallbackKind::Gap, true, CallbackFrameShape{}},
#include "bridge/callbacks.def"
};

constexpr bool CallbackRowsInOrder() {
  for (int n = 0; n <= kCallbackCount; ++n)
    if (CallbackTable[n].number != n) return false;
  return true;
}
static_assert(CallbackRowsInOrder(), "callbacks.def must hold callbacks 1..165 once each, in number order");

}  // namespace bridge

// A handler in one line: its frame comes from its row, the function is the body.
#define DEFINE_WRAPPER_CALLBACK(handler, function) \
  void callbacks::handler() { ::bridge::Wrap<::callbacks::frames::handler, &function>(); }
