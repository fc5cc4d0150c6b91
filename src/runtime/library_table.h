// The run-time library's tables, generated from library.def: LibHandlers (what the machine calls for
// library routine n), LibraryNames (what the disassembler and the debugger print) and LibraryTable
// (each routine's frame, for the conformance test).
//
// A topic file of src/runtime defines its routines' adapters against the frames declared here:
//
//   #include "runtime/library_table.h"
//   void lib::GetWindowRecord() {
//     auto [n] = lib::frames::GetWindowRecord::Arguments();
//     lib::frames::GetWindowRecord::Return(runtime::WindowRecordAddress(n));
//   }
//
// and turns its rows in library.def from LATER to BUILT.
#pragma once
#include <cstdint>
#include <iterator>

#include "vm/native_call_frame.h"
#include "vm/machine_state.h"

namespace runtime {

constexpr int kLibraryRoutineCount = 138;
static_assert(kLibraryRoutineCount == vm::kLastLibraryRoutine + 1);

struct LibraryRoutineInfo {
  int number = -1;
  const char* name = nullptr;
  bool built = false;
  bool fixedFrame = false;  // false: the stack effect depends on the data (the routine says which)
  uint16_t argumentBytes = 0;
  uint16_t resultBytes = 0;
  int16_t pop = 0;  // bytes SP rises by; negative when the routine pushes
};

// Entry n is routine n's handler: its adapter when built, else a placeholder that writes one debug
// trace naming the routine (first call only) and touches nothing else.
extern const vm::NativeHandler LibHandlers[kLibraryRoutineCount];
// Entry n is routine n's name.
extern const char* const LibraryNames[kLibraryRoutineCount];
// The name of routine n, nil outside 0..137.
const char* FindLibraryRoutineName(int32_t number);

// Puts every routine into the machine's dispatch table; start-up calls it once.
void InstallLibraryRoutines();

// Forgets which placeholders have written their trace.
void ResetPlaceholderTraces();

// Where the object code called from: "NAME+12" (the nearest symbol at or below PC and the offset from
// it), or "unknown address". The text lives until the next call.
const char* CallingSite();

}  // namespace runtime

// The frame adapters, built or not.
namespace lib {
#define LIBRARY(number, name, handler, state, arguments, results, pops) void handler();
#define LIBRARY_VARIABLE(number, name, handler, state) void handler();
#include "runtime/library.def"
}  // namespace lib

// Each routine by its number: lib::kStepLines.
namespace lib {
enum Number : int {
#define LIBRARY(number, name, handler, state, arguments, results, pops) k##handler = number,
#define LIBRARY_VARIABLE(number, name, handler, state) k##handler = number,
#include "runtime/library.def"
};
}  // namespace lib

// Their frames, as types: lib::frames::StepLines is LibraryFrame<Slots<L, L, L>, Slots<L, L, L>, 12>.
namespace lib::frames {
using namespace ::vm::slots;
#define LIBRARY(number, name, handler, state, arguments, results, pops) \
  using handler = LIBRARY_CALL_FRAME(arguments, results, pops);
#include "runtime/library.def"
}  // namespace lib::frames

namespace runtime {

inline constexpr LibraryRoutineInfo LibraryTable[kLibraryRoutineCount] = {
#define LIBRARY(number, name, handler, state, arguments, results, pops)                                 \
  LibraryRoutineInfo{number, name, NATIVE_IS_BUILT(state), true,                                         \
                     uint16_t(lib::frames::handler::kArgumentBytes), uint16_t(lib::frames::handler::kResultBytes), \
                     int16_t(pops)},
#define LIBRARY_VARIABLE(number, name, handler, state) \
  LibraryRoutineInfo{number, name, NATIVE_IS_BUILT(state), false, 0, 0, 0},
#include "runtime/library.def"
};

// Every number once, in order: row n of library.def is routine n.
constexpr bool LibraryRowsInOrder() {
  for (int n = 0; n < kLibraryRoutineCount; ++n)
    if (LibraryTable[n].number != n) return false;
  return true;
}
static_assert(std::size(LibraryTable) == kLibraryRoutineCount && LibraryRowsInOrder(),
              "library.def must hold routines 0..137 once each, in number order");

}  // namespace runtime
