// The library's form of the native call frame: how a routine finds its arguments on the VM stack, where
// it writes its results and how far it moves SP.
//
// The caller reserves room for the results, pushes the arguments and calls. The routine reads the
// argument that was pushed last at SP+0 and the earlier ones above it, writes its results above the
// arguments and moves SP by the frame's pop (SP rises by it; a negative pop pushes). Unlike a trap's
// frame, a routine may leave several results, and some pop nothing yet write over the top word:
//
//   using StepLinesFrame = LibraryFrame<Slots<L, L, L>, Slots<L, L, L>, 12>;
//   auto [skip, n, line] = StepLinesFrame::Arguments();        // SP+0, SP+4, SP+8
//   StepLinesFrame::Return(reached, end, moved);                // SP+12, SP+16, SP+20; SP += 12
//
// SP is read afresh on every access: a routine may run object code that shares SP with it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "vm/machine_state.h"

namespace runtime {

namespace slots {
// A 32-bit slot.
struct L {
  static constexpr uint32_t kSize = 4;
  static uint32_t Read(uint32_t at) { return vm::Read32(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write32(at, value); }
};
// A 16-bit slot of its own.
struct W {
  static constexpr uint32_t kSize = 2;
  static uint32_t Read(uint32_t at) { return vm::Read16(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, uint16_t(value)); }
};
// A 16-bit value travelling in a 4-byte slot: the two bytes at the slot's lower address.
struct L16 {
  static constexpr uint32_t kSize = 4;
  static uint32_t Read(uint32_t at) { return vm::Read16(at); }
  static void Write(uint32_t at, uint32_t value) { vm::Write16(at, uint16_t(value)); }
};
}  // namespace slots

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

}  // namespace runtime
