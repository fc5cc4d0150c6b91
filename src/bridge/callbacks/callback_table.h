// The host callback tables, generated from callbacks.def: CallbackHandlers (what the machine calls for
// "callback" n), CallbackNames (what the disassembler prints) and CallbackTable (each callback's kind,
// frame and body, for the conformance test).
//
// A wrapper row names the function its handler calls, and callback_wrappers.cpp defines every wrapper
// from the rows. A family file (callbacks_<family>.cpp) defines its hand-written handlers against the
// frames declared here:
//
//   #include "bridge/callbacks/callback_table.h"
//   void callbacks::GetCDROMLetter() {                       // a handler that shapes its result
//     callbacks::frames::GetCDROMLetter::Return(int16_t(int8_t(CALLBACK_BODY(::FindCDROMDriveLetter)())));
//   }
//
// Every handler reaches its body through CALLBACK_BODY (a wrapper does so itself), so that a test can put
// a recording fake in place of all the bodies at once.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vm/native_call_frame.h"
#include "bridge/traps/trap_table.h"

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
  CallbackFrameShape frame;
  const char* body = nullptr;  // the routine the handler calls, unqualified; nil for a no-op or the gap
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

// ---- The seam for tests ------------------------------------------------------------------------------
// A call of a body as a fake sees it: the body's name as the handler spells it (host::BugLogString), and
// each argument as the body would receive it, widened to 64 bits (signed parameters sign-extended,
// unsigned ones and pointers zero-extended, a 4-byte record by its bits), with the parameter's size.
struct CallbackBodyCall {
  const char* body = nullptr;
  int count = 0;
  int64_t arguments[FrameShape::kMaxSlots] = {};
  uint8_t sizes[FrameShape::kMaxSlots] = {};
};
// While set, handlers call this instead of their bodies; its answer, cut to the body's result type,
// stands for the body's result.
using CallbackBodyFake = uint64_t (*)(const CallbackBodyCall& call);
extern CallbackBodyFake callbackBodyFake;

namespace detail {

template <class T>
int64_t BodyArgumentBits(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return int64_t(uintptr_t(value));
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return int64_t(value);
  } else {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4, "a record argument fits 4 bytes");
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
  }
}

template <class R>
R BodyResultFromBits(uint64_t bits) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(uintptr_t(uint32_t(bits)));
  } else if constexpr (std::is_integral_v<R> || std::is_enum_v<R>) {
    return static_cast<R>(bits);
  } else {
    static_assert(std::is_trivially_copyable_v<R> && sizeof(R) <= 8, "a record result fits 8 bytes");
    R record;
    std::memcpy(&record, &bits, sizeof record);
    return record;
  }
}

template <auto Function>
struct BodyCaller;
template <class R, class... P, R (*Function)(P...)>
struct BodyCaller<Function> {
  const char* name;
  R operator()(P... arguments) const {
    if (callbackBodyFake) [[unlikely]] {
      CallbackBodyCall call;
      call.body = name;
      int i = 0;
      ((call.arguments[i] = BodyArgumentBits(arguments), call.sizes[i] = uint8_t(sizeof(P)), ++i), ...);
      call.count = i;
      return BodyResultFromBits<R>(callbackBodyFake(call));
    }
    return Function(arguments...);
  }
};

// vm::Wrap (vm/native_call_frame.h) with the body reached through the seam.
template <class Frame, auto Function, size_t... I>
void CallBodyThrough(const char* name, std::index_sequence<I...>) {
  using Sig = vm::native_call::Signature<decltype(Function)>;
  using Result = typename Frame::ResultSlot;
  const BodyCaller<Function> body{name};
  auto args = Frame::Arguments();
  if constexpr (Result::kKind == ResultKind::None) {
    body(vm::native_call::FromSlot<std::tuple_element_t<I, typename Sig::Params>, typename Frame::template Slot<I>>(
        std::get<I>(args))...);
    Frame::Return();
  } else {
    static_assert(!std::is_void_v<typename Sig::Return>, "the frame has a result, the body none");
    Frame::Return(body(vm::native_call::FromSlot<std::tuple_element_t<I, typename Sig::Params>,
                                typename Frame::template Slot<I>>(std::get<I>(args))...));
  }
}

}  // namespace detail

template <class Frame, auto Function>
void WrapCallback(const char* name) {
  static_assert(vm::native_call::Signature<decltype(Function)>::kCount == Frame::kSlotCount,
                "the frame's slots and the body's parameters differ in number");
  detail::CallBodyThrough<Frame, Function>(name, std::make_index_sequence<Frame::kSlotCount>{});
}

}  // namespace bridge

namespace callbacks {
#define WRAPPER(number, name, handler, slots, result, function) void handler();
#define OWN(number, name, handler, slots, result, function) void handler();
#include "bridge/callbacks/callbacks.def"
}  // namespace callbacks

// Each callback by its number: callbacks::kLogString is 48.
namespace callbacks {
enum Number : int {
#define WRAPPER(number, name, handler, slots, result, function) k##handler = number,
#define OWN(number, name, handler, slots, result, function) k##handler = number,
#include "bridge/callbacks/callbacks.def"
};
}  // namespace callbacks

// The frames as types: callbacks::frames::LogText is NativeCallFrame<ToNone, L, L>.
namespace callbacks::frames {
using namespace ::vm::slots;
#define WRAPPER(number, name, handler, slots, result, function) using handler = NATIVE_CALL_FRAME(slots, result);
#define OWN(number, name, handler, slots, result, function) using handler = NATIVE_CALL_FRAME(slots, result);
#include "bridge/callbacks/callbacks.def"
}  // namespace callbacks::frames

namespace bridge {

// "host::BugLogString" without its qualifier: the routine's own name, as its first form notes it.
constexpr const char* UnqualifiedName(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (p[0] == ':' && p[1] == ':') last = p + 2;
  return last;
}

// Entry n describes callback n; entry 0 is empty.
inline constexpr CallbackInfo CallbackTable[kCallbackCount + 1] = {
    CallbackInfo{},
#define WRAPPER(number, name, handler, slots, result, function)                                              \
  CallbackInfo{number, name, CallbackKind::Handler, CallbackFrameShape::Of<callbacks::frames::handler>(), \
               UnqualifiedName(#function)},
#define OWN(number, name, handler, slots, result, function) WRAPPER(number, name, handler, slots, result, function)
#define NOOP(number, name) CallbackInfo{number, name, CallbackKind::NoOp, CallbackFrameShape{}},
#define GAP(number) CallbackInfo{number, nullptr, CallbackKind::Gap, CallbackFrameShape{}},
#include "bridge/callbacks/callbacks.def"
};

constexpr bool CallbackRowsInOrder() {
  for (int n = 0; n <= kCallbackCount; ++n)
    if (CallbackTable[n].number != n) return false;
  return true;
}
static_assert(CallbackRowsInOrder(), "callbacks.def must hold callbacks 1..165 once each, in number order");

}  // namespace bridge

// A body called through the seam: CALLBACK_BODY(SetFastEventMode)() calls bridge::SetFastEventMode, or
// the test's fake while one is set.
#define CALLBACK_BODY(function) (::bridge::detail::BodyCaller<&function>{#function})

namespace callbacks {
// How a wrapper row's handler calls its function (NATIVE_WRAPPER): through the seam, under the name the
// row spells.
template <class Frame, auto Function>
void WrapFunction(const char* function) {
  ::bridge::WrapCallback<Frame, Function>(function);
}
}  // namespace callbacks
