// The text-engine call tables, generated from engine_calls.def: StylerCallHandlers (what the machine
// calls for "Styler" n), StylerCallNames (what the disassembler prints) and StylerCallTable (each call's
// kind, frame and target, for the conformance test).
//
// A binding reads its frame, calls one function with the arguments, writes the result and pops; it
// checks no argument and sets up no failure frame of its own. What it adds is the object code's failure
// frames (see "Failures" below): a failure whose newest frame the object code pushed (call 247) leaves
// the engine by an exception that the binding of the failing call catches, and the object code resumes
// after its push with R0 = the error.
#pragma once
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "bridge/callbacks/callback_table.h"
#include "bridge/traps/trap_table.h"
#include "bridge/textengine/engine_glue.h"
#include "bridge/textengine/styled_transfer.h"
#include "textengine/textengine.h"
#include "vm/native_call_frame.h"

namespace bridge {

constexpr int kStylerCallCount = 280;
static_assert(kStylerCallCount == vm::kLastStylerCall);

enum class StylerBindingKind : uint8_t { Gap, Call, Drop, Own };

struct StylerCallInfo {
  int number = 0;
  const char* name = nullptr;
  StylerBindingKind kind = StylerBindingKind::Gap;
  FrameShape frame;
  const char* target = nullptr;  // CALL and DROP rows: the function called, as the row spells it
};

struct StylerCallNameEntry {
  int32_t number;
  const char* name;
};

using StylerCallHandler = void (*)();

// Entry n is call n's binding; entry 0 is empty.
extern const StylerCallHandler StylerCallHandlers[kStylerCallCount + 1];
// The pairs {number, name}, entry k holding call k + 1, ended by {0, nil}.
extern const StylerCallNameEntry StylerCallNames[kStylerCallCount + 1];
// The name of call n, nil outside 1..280.
const char* FindStylerCallName(int32_t number);

// Puts every binding into the machine's dispatch table with its name beside it (where the disassembler
// finds it), and the object code's failure path into the engine. The program calls it once at start-up.
void InstallStylerCallHandlers();
// Forgets the test's fake and the binding depth (tests).
void ResetStylerCalls();

// ---- The seam for tests ------------------------------------------------------------------------------
// While set, bindings call this instead of their targets (the same record as the callbacks' seam: the
// target's name as the row spells it, each argument widened to 64 bits with its parameter's size); its
// answer, cut to the target's result type, stands for the result.
using StylerTargetFake = uint64_t (*)(const CallbackBodyCall& call);
extern StylerTargetFake stylerTargetFake;

// ---- Failures --------------------------------------------------------------------------------------------
// A failure frame pushed by call 247 keeps, in its 64-byte context, the machine's resume state: PC after
// the "Styler" instruction, SP after its pop, R0-R6, and the depth of Styler bindings it was pushed at,
// with a check word tied to the frame's address. When the engine meets such a frame as the newest one,
// a frame of the running depth unwinds native code to the binding of the failing call, which restores
// that state with R0 = the error; a frame of another depth (an outer nested run, or one the object code
// left behind in a nested run that has ended) ends the program through the fatal procedure, traced.
constexpr uint32_t kObjectCodeFrameMark = 0x564D4652;  // 'VMFR'

struct ObjectCodeFailure {
  uint32_t pc;
  uint32_t sp;
  uint32_t registers[7];
  int16_t error;
};

// How many Styler bindings are running, one inside another through nested runs of the object code.
extern int stylerBindingDepth;

// The engine's object_code_failure_proc.
void ObjectCodeFrameFailed(textengine::MemoryGlobals* globals, textengine::FailureFrame* frame);
// The check word of a frame pushed by call 247: its address and resume state, mixed.
uint32_t FrameCheck(const textengine::FailureFrame* frame);
// True when frame was pushed by call 247 and still holds the state it was given.
bool IsObjectCodeFrame(const textengine::FailureFrame* frame);

namespace detail {

// Keeps the binding depth for one binding, put back whichever way the binding ends.
struct BindingScope {
  int saved;
  BindingScope() : saved(stylerBindingDepth) { stylerBindingDepth = saved + 1; }
  ~BindingScope() { stylerBindingDepth = saved; }
  BindingScope(const BindingScope&) = delete;
  BindingScope& operator=(const BindingScope&) = delete;
};

void ResumeObjectCode(const ObjectCodeFailure& failure);

// What a slot may feed, checked for every CALL and DROP row against its target's parameter.
template <class Slot, class Param>
constexpr bool SlotFeeds() {
  using P = std::remove_cv_t<std::remove_reference_t<Param>>;
  if constexpr (Slot::kKind == SlotKind::L)
    return std::is_pointer_v<P> || ((std::is_integral_v<P> || std::is_enum_v<P>) && sizeof(P) == 4) ||
           (std::is_trivially_copyable_v<P> && !std::is_integral_v<P> && sizeof(P) == 4);
  else
    return (std::is_integral_v<P> || std::is_enum_v<P>) && sizeof(P) == 2;
}

template <class Result, class R>
constexpr bool ResultFits() {
  if constexpr (Result::kKind == ResultKind::None) return std::is_void_v<R>;
  else if constexpr (std::is_void_v<R>) return false;
  else if constexpr (Result::kKind == ResultKind::L) return std::is_pointer_v<R> || sizeof(R) == 4;
  else return (std::is_integral_v<R> || std::is_enum_v<R>) && sizeof(R) <= 2;
}

template <class Frame, class Params, size_t... I>
constexpr bool FrameFeeds(std::index_sequence<I...>) {
  return (SlotFeeds<typename Frame::template Slot<I>, std::tuple_element_t<I, Params>>() && ...);
}

// Calls a target, or the test's fake in its place.
template <auto Function>
struct Target;
template <class R, class... P, R (*Function)(P...)>
struct Target<Function> {
  const char* name;
  R operator()(P... arguments) const {
    if (stylerTargetFake) [[unlikely]] {
      CallbackBodyCall call;
      call.body = name;
      int i = 0;
      ((call.arguments[i] = BodyArgumentBits(arguments), call.sizes[i] = uint8_t(sizeof(P)), ++i), ...);
      call.count = i;
      return BodyResultFromBits<R>(stylerTargetFake(call));
    }
    return Function(arguments...);
  }
};

template <class Frame, auto Function, bool kDrop, size_t... I>
inline void Forward(const char* name, std::index_sequence<I...>) {
  using Sig = vm::native_call::Signature<decltype(Function)>;
  using Params = typename Sig::Params;
  using Result = typename Frame::ResultSlot;
  static_assert(FrameFeeds<Frame, Params>(std::index_sequence<I...>{}),
                "a slot and its target's parameter differ in width (L: 4 bytes, W and L16: 16 bits)");
  static_assert(kDrop ? (Result::kKind == ResultKind::None && !std::is_void_v<typename Sig::Return>)
                      : ResultFits<Result, typename Sig::Return>(),
                "the frame's result slot and the target's result do not match");
  const Target<Function> target{name};
  auto args = Frame::Arguments();
  if constexpr (Result::kKind == ResultKind::None) {
    target(vm::native_call::FromSlot<std::tuple_element_t<I, Params>, typename Frame::template Slot<I>>(
        std::get<I>(args))...);
    Frame::Return();
  } else {
    Frame::Return(target(vm::native_call::FromSlot<std::tuple_element_t<I, Params>,
                                                   typename Frame::template Slot<I>>(std::get<I>(args))...));
  }
}

}  // namespace detail

// Runs a binding's body with the binding depth kept and the object code's failures caught.
template <class Body>
inline void RunBinding(Body body) {
  detail::BindingScope scope;
  try {
    body();
  } catch (const ObjectCodeFailure& failure) {
    detail::ResumeObjectCode(failure);
  }
}

// The whole of a CALL or DROP row's binding.
template <class Frame, auto Function, bool kDrop = false>
void Bind(const char* name) {
  static_assert(vm::native_call::Signature<decltype(Function)>::kCount == Frame::kSlotCount,
                "the frame's slots and the target's parameters differ in number");
  RunBinding([name] { detail::Forward<Frame, Function, kDrop>(name, std::make_index_sequence<Frame::kSlotCount>{}); });
}

// Targets that need a word between the row and the engine: one form of an overloaded function, or a
// long that the engine keeps as a pointer-sized value.
namespace targets {
inline constexpr void (*sxInvalSelect)(textengine::StylerRef, int32_t, int32_t) = &textengine::sxInvalSelect;
inline textengine::MemoryRef sxPrepareUndo(textengine::StylerRef ref, int16_t verb, int32_t data) {
  return textengine::sxPrepareUndo(ref, verb, intptr_t(data));
}
}  // namespace targets

}  // namespace bridge

// The bindings, by the name of their call: styler::sxNewCall.
namespace styler {
#define STYLER_ROW(number, name)
#define CALL(number, name, binding, slots, result, target) void binding##Call();
#define DROP(number, name, binding, slots, target) void binding##Call();
#define OWN(number, name, binding, slots, result) void binding##Call();
#include "bridge/textengine/engine_calls.def"

// Each call by its number: styler::ksxTextSize is 125.
enum Number : int {
#define CALL(number, name, binding, slots, result, target) k##binding = number,
#define DROP(number, name, binding, slots, target) k##binding = number,
#define OWN(number, name, binding, slots, result) k##binding = number,
#include "bridge/textengine/engine_calls.def"
};
}  // namespace styler

// Their frames, as types: styler::frames::sxGetStyle is NativeCallFrame<ToW, L, W, L>.
namespace styler::frames {
using namespace ::vm::slots;
#define CALL(number, name, binding, slots, result, target) using binding = NATIVE_CALL_FRAME(slots, result);
#define DROP(number, name, binding, slots, target) using binding = NATIVE_CALL_FRAME(slots, None);
#define OWN(number, name, binding, slots, result) using binding = NATIVE_CALL_FRAME(slots, result);
#include "bridge/textengine/engine_calls.def"
}  // namespace styler::frames

namespace bridge {

// Entry n describes call n; entry 0 is empty.
inline constexpr StylerCallInfo StylerCallTable[kStylerCallCount + 1] = {
    StylerCallInfo{},
#define CALL(number, name, binding, slots, result, target) \
  StylerCallInfo{number, name, StylerBindingKind::Call, FrameShape::Of<styler::frames::binding>(), #target},
#define DROP(number, name, binding, slots, target) \
  StylerCallInfo{number, name, StylerBindingKind::Drop, FrameShape::Of<styler::frames::binding>(), #target},
#define OWN(number, name, binding, slots, result) \
  StylerCallInfo{number, name, StylerBindingKind::Own, FrameShape::Of<styler::frames::binding>(), nullptr},
#include "bridge/textengine/engine_calls.def"
};

constexpr bool StylerRowsInOrder() {
  for (int n = 0; n <= kStylerCallCount; ++n)
    if (StylerCallTable[n].number != n) return false;
  return true;
}
static_assert(StylerRowsInOrder(), "engine_calls.def must hold calls 1..280 once each, in number order");

}  // namespace bridge
