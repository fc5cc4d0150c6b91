// The native-call contract: how a native routine that the object code calls by number finds its
// arguments on the VM stack and leaves its results there. One set of slot types serves two forms:
//
// NativeCallFrame, for traps, callbacks and text-engine calls: the caller reserves the result slot,
// pushes the arguments first to last and calls; the handler reads each argument at a fixed offset from
// SP, writes its one result just above the arguments and pops them.
//
//   using TextWidthFrame = NativeCallFrame<ToW, L, W, W>;          // (L W W)->W
//   auto [text, first, count] = TextWidthFrame::Arguments();        // SP+4, SP+2, SP+0
//   TextWidthFrame::Return(::TextWidth(...));                       // 16 bits at SP+8, SP += 8
//
// LibraryFrame, for the run-time library's routines: the arguments are listed from the one pushed last
// (at SP+0) upwards, a routine may leave several results above them, and some pop nothing yet write
// over the top word (see LibraryFrame below).
//
// A handler names its frame once, as a type, and every offset, width and pop follows from it. SP is read
// afresh on every access: a handler may run object code nested inside its work, and that code shares SP
// with it.
#pragma once
#include <array>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <tuple>
#include <type_traits>

#include "vm/machine_state.h"

namespace vm {

// What a slot letter reads.
enum class SlotKind : uint8_t { L, W, S, B, U, L16, L8 };
// How a result letter writes; None for a call without result.
enum class ResultKind : uint8_t { None, L, W, Z, B, BB, U, R0 };

namespace slots {

// ---- Argument slots ----------------------------------------------------------------------------------
// Host memory is little-endian: B is the low-order byte of a 16-bit push, U its high-order byte; a byte
// pushed with PUSHB fills both, so either reads it. L, W and L16 are also the library's result slots.
struct L {
  static constexpr SlotKind kKind = SlotKind::L;
  static constexpr uint32_t kSize = 4;
  static uint32_t Read(uint32_t at) { return vm::Read32(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write32(at, value); }
};
struct W {
  static constexpr SlotKind kKind = SlotKind::W;
  static constexpr uint32_t kSize = 2;
  static uint16_t Read(uint32_t at) { return vm::Read16(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, uint16_t(value)); }
};
struct S {
  static constexpr SlotKind kKind = SlotKind::S;
  static constexpr uint32_t kSize = 2;
  static int16_t Read(uint32_t at) { return int16_t(vm::Read16(at)); }
};
struct B {
  static constexpr SlotKind kKind = SlotKind::B;
  static constexpr uint32_t kSize = 2;
  static uint8_t Read(uint32_t at) { return vm::Read8(at); }
};
struct U {
  static constexpr SlotKind kKind = SlotKind::U;
  static constexpr uint32_t kSize = 2;
  static uint8_t Read(uint32_t at) { return vm::Read8(at + 1); }
};
// A 16-bit value travelling in a 4-byte slot: the two bytes at the slot's lower address.
struct L16 {
  static constexpr SlotKind kKind = SlotKind::L16;
  static constexpr uint32_t kSize = 4;
  static uint16_t Read(uint32_t at) { return vm::Read16(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, uint16_t(value)); }
};
// A byte travelling in a 4-byte slot: the byte at the slot's lowest address.
struct L8 {
  static constexpr SlotKind kKind = SlotKind::L8;
  static constexpr uint32_t kSize = 4;
  static uint8_t Read(uint32_t at) { return vm::Read8(at); }
};

// ---- Result slots ------------------------------------------------------------------------------------
// kSize is the room the caller reserved above the arguments; kExtraPop is popped besides the arguments.
struct ToNone {
  static constexpr ResultKind kKind = ResultKind::None;
  static constexpr uint32_t kSize = 0;
  static constexpr uint32_t kExtraPop = 0;
};
struct ToL {
  static constexpr ResultKind kKind = ResultKind::L;
  static constexpr uint32_t kSize = 4;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) { vm::Write32(at, value); }
};
struct ToW {
  static constexpr ResultKind kKind = ResultKind::W;
  static constexpr uint32_t kSize = 2;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, uint16_t(value)); }
};
// A Boolean as the 16-bit 0 or 1, whatever non-zero byte the Toolbox called true.
struct ToZ {
  static constexpr ResultKind kKind = ResultKind::Z;
  static constexpr uint32_t kSize = 2;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, value != 0 ? 1 : 0); }
};
// One byte at the slot's lower address; the caller's other byte stays as it was.
struct ToB {
  static constexpr ResultKind kKind = ResultKind::B;
  static constexpr uint32_t kSize = 2;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) { vm::Write8(at, uint8_t(value)); }
};
// The byte in both bytes of the slot, so a 16-bit or a byte read sees it.
struct ToBB {
  static constexpr ResultKind kKind = ResultKind::BB;
  static constexpr uint32_t kSize = 2;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) {
    vm::Write8(at, uint8_t(value));
    vm::Write8(at + 1, uint8_t(value));
  }
};
// One byte at the slot's upper address.
struct ToU {
  static constexpr ResultKind kKind = ResultKind::U;
  static constexpr uint32_t kSize = 2;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t at, uint32_t value) { vm::Write8(at + 1, uint8_t(value)); }
};
// The one frame that pops a byte it never had as an argument (the object code's caller expects it).
struct ToUPop1 : ToU {
  static constexpr uint32_t kExtraPop = 1;
};
// No slot: the 16-bit status goes to R0, sign-extended (the parameter-block File Manager calls).
struct ToR0 {
  static constexpr ResultKind kKind = ResultKind::R0;
  static constexpr uint32_t kSize = 0;
  static constexpr uint32_t kExtraPop = 0;
  static void Write(uint32_t, uint32_t value) { vm::RegisterFile[0] = uint32_t(int32_t(int16_t(value))); }
};

}  // namespace slots

// Anything a Toolbox call returns, as the 32 bits a result slot takes.
template <class T>
uint32_t ResultBits(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return GuestAddress(value);
  } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
    return uint32_t(value);
  } else {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 4, "a result must fit a 4-byte slot");
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
  }
}

template <class Result, class... Slots>
struct NativeCallFrame {
  using ResultSlot = Result;
  using SlotTuple = std::tuple<Slots...>;
  template <size_t I>
  using Slot = std::tuple_element_t<I, SlotTuple>;

  static constexpr size_t kSlotCount = sizeof...(Slots);
  static constexpr uint32_t kArgumentBytes = (0 + ... + Slots::kSize);
  static constexpr uint32_t kResultOffset = kArgumentBytes;
  static constexpr uint32_t kPop = kArgumentBytes + Result::kExtraPop;
  static constexpr std::array<SlotKind, sizeof...(Slots)> kSlots{Slots::kKind...};

  // Offset from SP of argument `index` (0 = the first declared, the deepest): the later slots lie below it.
  static constexpr uint32_t OffsetOf(size_t index) {
    constexpr std::array<uint32_t, sizeof...(Slots)> sizes{Slots::kSize...};
    uint32_t offset = 0;
    for (size_t i = index + 1; i < sizes.size(); ++i) offset += sizes[i];
    return offset;
  }

  template <size_t I>
  static auto Argument() {
    return Slot<I>::Read(vm::SP + OffsetOf(I));
  }

  // Every argument, in declaration order.
  static auto Arguments() { return ReadAll(std::index_sequence_for<Slots...>{}); }

  // Writes the result into its slot, then pops.
  template <class T>
  static void Return(T value) {
    static_assert(Result::kKind != ResultKind::None, "this frame has no result");
    Result::Write(vm::SP + kResultOffset, ResultBits(value));
    vm::SP += kPop;
  }
  // Pops without writing anything: frames without result, and handlers that leave the slot alone.
  static void Return() { vm::SP += kPop; }

 private:
  template <size_t... I>
  static auto ReadAll(std::index_sequence<I...>) {
    return std::make_tuple(Argument<I>()...);
  }
};

// ---- Wrappers: read the frame, call one function with the arguments in order, write, pop ----------------

namespace native_call {

template <class Param, class Slot, class Value>
Param FromSlot(Value value) {
  using P = std::remove_cv_t<std::remove_reference_t<Param>>;
  if constexpr (std::is_pointer_v<P>) {
    static_assert(Slot::kSize == 4, "a pointer travels in a 4-byte slot");
    return reinterpret_cast<P>(static_cast<uintptr_t>(value));
  } else if constexpr (std::is_integral_v<P> || std::is_enum_v<P>) {
    // A 32-bit slot narrowed to a smaller parameter would drop bits the caller pushed: the frame and
    // the function disagree.
    static_assert(Slot::kKind != SlotKind::L || sizeof(P) == 4, "an L slot feeds a 32-bit parameter");
    return static_cast<P>(value);
  } else {
    // A small record passed by value (a Point): the slot holds its bytes as they lie.
    static_assert(std::is_trivially_copyable_v<P> && sizeof(P) == 4 && Slot::kSize == 4,
                  "a record passed by value travels in a 4-byte slot");
    P record;
    uint32_t bits = value;
    std::memcpy(&record, &bits, 4);
    return record;
  }
}

template <class Function>
struct Signature;
template <class R, class... P>
struct Signature<R (*)(P...)> {
  using Return = R;
  using Params = std::tuple<P...>;
  static constexpr size_t kCount = sizeof...(P);
};

template <class Frame, auto Function, size_t... I>
void CallThrough(std::index_sequence<I...>) {
  using Sig = Signature<decltype(Function)>;
  using Result = typename Frame::ResultSlot;
  auto args = Frame::Arguments();
  if constexpr (Result::kKind == slots::ToNone::kKind) {
    Function(FromSlot<std::tuple_element_t<I, typename Sig::Params>, typename Frame::template Slot<I>>(
        std::get<I>(args))...);
    Frame::Return();
  } else {
    static_assert(!std::is_void_v<typename Sig::Return>, "the frame has a result, the function none");
    Frame::Return(Function(FromSlot<std::tuple_element_t<I, typename Sig::Params>,
                                    typename Frame::template Slot<I>>(std::get<I>(args))...));
  }
}

}  // namespace native_call

// The whole of a wrapper handler: `Wrap<Frame, &::MacLineTo>()`. The frame must have as many slots as the
// function has parameters, pointers and records in 4-byte slots.
template <class Frame, auto Function>
void Wrap() {
  static_assert(native_call::Signature<decltype(Function)>::kCount == Frame::kSlotCount,
                "the frame's slots and the function's parameters differ in number");
  native_call::CallThrough<Frame, Function>(std::make_index_sequence<Frame::kSlotCount>{});
}

// A frame written as two lists, (slots) and result, as the trap table states it.
template <class... Slots>
struct SlotList {};
template <class Result, class List>
struct FrameFromList;
template <class Result, class... Slots>
struct FrameFromList<Result, SlotList<Slots...>> {
  using type = NativeCallFrame<Result, Slots...>;
};

// ---- The library's form ------------------------------------------------------------------------------
// The caller reserves room for the results, pushes the arguments and calls. The routine reads the
// argument pushed last at SP+0 and the earlier ones above it, writes its results above the arguments and
// moves SP by the frame's pop (SP rises by it; a negative pop pushes). Some routines pop nothing yet
// write over the top word:
//
//   using StepLinesFrame = LibraryFrame<Slots<L, L, L>, Slots<L, L, L>, 12>;
//   auto [skip, n, line] = StepLinesFrame::Arguments();        // SP+0, SP+4, SP+8
//   StepLinesFrame::Return(reached, end, moved);                // SP+12, SP+16, SP+20; SP += 12

template <class... S>
struct Slots {};

template <class Arguments, class Results, int Pop>
struct LibraryFrame;

template <class... A, class... R, int Pop>
struct LibraryFrame<Slots<A...>, Slots<R...>, Pop> {
  static constexpr size_t kArgumentCount = sizeof...(A);
  static constexpr size_t kResultCount = sizeof...(R);
  static constexpr uint32_t kArgumentBytes = (0 + ... + A::kSize);
  static constexpr uint32_t kResultBytes = (0 + ... + R::kSize);
  static constexpr int kPop = Pop;

  // A routine with stack arguments pops exactly them; the others pop what the caller left for them
  // (the literal and operand decoders) or push (the routine call).
  static_assert(kArgumentCount == 0 || Pop == int(kArgumentBytes), "a frame pops its arguments");

  // Offset from SP at entry of argument i (0 = the last pushed) and of result i (0 = the lowest).
  static constexpr uint32_t ArgumentOffset(size_t index) {
    constexpr std::array<uint32_t, kArgumentCount + 1> sizes{A::kSize..., 0};
    uint32_t offset = 0;
    for (size_t i = 0; i < index; ++i) offset += sizes[i];
    return offset;
  }
  static constexpr uint32_t ResultOffset(size_t index) {
    constexpr std::array<uint32_t, kResultCount + 1> sizes{R::kSize..., 0};
    uint32_t offset = kArgumentBytes;
    for (size_t i = 0; i < index; ++i) offset += sizes[i];
    return offset;
  }

  // The library works in 32-bit values: every argument comes widened to 32 bits.
  template <size_t I>
  static uint32_t Argument() {
    return std::tuple_element_t<I, std::tuple<A...>>::Read(vm::SP + ArgumentOffset(I));
  }
  // Every argument, SP+0 first.
  static auto Arguments() { return ReadAll(std::index_sequence_for<A...>{}); }

  // Writes every result, lowest first, then moves SP by the pop.
  template <class... V>
  static void Return(V... values) {
    static_assert(sizeof...(V) == kResultCount, "a value for every result slot");
    WriteAll(std::index_sequence_for<R...>{}, uint32_t(values)...);
    vm::SP += uint32_t(Pop);
  }

 private:
  template <size_t... I>
  static auto ReadAll(std::index_sequence<I...>) {
    return std::make_tuple(Argument<I>()...);
  }
  template <size_t... I, class... V>
  static void WriteAll(std::index_sequence<I...>, V... values) {
    [[maybe_unused]] const uint32_t sp = vm::SP;
    (std::tuple_element_t<I, std::tuple<R...>>::Write(sp + ResultOffset(I), values), ...);
  }
};

}  // namespace vm

// ---- The kit that expands every table's .def rows -------------------------------------------------------
// A row's parenthesised slot lists, its BUILT/LATER state, its frame as a type and its handler entry are
// spelled the same way for traps, callbacks, text-engine calls and library routines.
#define NATIVE_UNPAREN(...) __VA_ARGS__
#define NATIVE_BUILT_LATER false
#define NATIVE_BUILT_BUILT true
// True for a BUILT row.
#define NATIVE_IS_BUILT(state) NATIVE_BUILT_##state
// ((L, W, W), W) is NativeCallFrame<ToW, L, W, W>; an empty list () gives a frame without arguments. The
// slot letters are read unqualified: an includer expands its rows under `using namespace ::vm::slots`.
#define NATIVE_CALL_FRAME(slot_list, result) \
  ::vm::FrameFromList<::vm::slots::To##result, ::vm::SlotList<NATIVE_UNPAREN slot_list>>::type
// ((L, L, L), (L, L, L), 12) is LibraryFrame<Slots<L, L, L>, Slots<L, L, L>, 12>.
#define LIBRARY_CALL_FRAME(argument_list, result_list, pop) \
  ::vm::LibraryFrame<::vm::Slots<NATIVE_UNPAREN argument_list>, ::vm::Slots<NATIVE_UNPAREN result_list>, pop>
// A row's entry in a handler table: its function when BUILT, else the table's stand-in.
#define NATIVE_HANDLER(state, function, pending) NATIVE_HANDLER_##state(function, pending)
#define NATIVE_HANDLER_BUILT(function, pending) function
#define NATIVE_HANDLER_LATER(function, pending) pending
// A wrapper row's handler, the one way a row binds its function: family::handler reads the row's frame
// (family::frames::handler), calls the function the row names with the arguments, writes the result and
// pops. The family says how the call goes through, as family::WrapFunction<Frame, &function>("function"):
// traps straight on, callbacks through the seam that lets a test stand in for their bodies.
#define NATIVE_WRAPPER(family, handler, function) \
  void family::handler() { ::family::WrapFunction<::family::frames::handler, &function>(#function); }
// Only a BUILT row's wrapper is defined: a LATER row's function need not exist yet.
#define NATIVE_WRAPPER_WHEN(state, family, handler, function) NATIVE_WRAPPER_WHEN_##state(family, handler, function)
#define NATIVE_WRAPPER_WHEN_BUILT(family, handler, function) NATIVE_WRAPPER(family, handler, function)
#define NATIVE_WRAPPER_WHEN_LATER(family, handler, function)
