// The trap tables, generated from traps.def: TrapHandlers (what the machine calls for "os%function" n),
// TrapNames (what the disassembler prints), and TrapTable (each trap's kind and frame, for the
// conformance test and for the reports). Handlers live in namespace traps, apart from the Toolbox
// functions of the same names that they call (traps::TextWidth calls ::TextWidth).
//
// A wrapper row names the function its handler calls, and trap_wrappers.cpp defines every wrapper from
// the rows; a wrapper checks the records its function takes (see "Records from the object code" below). A family file (traps_<family>.cpp) defines its hand-written handlers against the frames
// declared here:
//
//   #include "bridge/traps/trap_table.h"
//   void traps::TextFont() { ... traps::frames::TextFont::Return(); }
//
// A family is switched on by turning its rows in traps.def from LATER to BUILT.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vm/native_call_frame.h"

namespace bridge {

using vm::ResultKind;
using vm::SlotKind;

constexpr int kTrapCount = 867;
static_assert(kTrapCount == vm::kLastTrap);

// The four kinds of trap handler.
enum class TrapHandlerKind : uint8_t { Wrapper, Report, NoOp, HandWritten };

using TrapHandler = void (*)();

// A frame as data: what the conformance test pushes and what a not-yet-built trap or callback pops.
struct FrameShape {
  static constexpr int kMaxSlots = 14;  // the longest native frame (a callback's)
  uint8_t slotCount = 0;
  std::array<SlotKind, kMaxSlots> slots{};
  uint16_t argumentBytes = 0;
  uint16_t resultOffset = 0;  // from SP at entry
  uint16_t resultSize = 0;    // bytes the caller reserves
  uint16_t pop = 0;
  ResultKind result = ResultKind::None;

  template <class Frame>
  static constexpr FrameShape Of() {
    static_assert(Frame::kSlotCount <= kMaxSlots);
    FrameShape shape;
    shape.slotCount = uint8_t(Frame::kSlotCount);
    for (size_t i = 0; i < Frame::kSlotCount; ++i) shape.slots[i] = Frame::kSlots[i];
    shape.argumentBytes = uint16_t(Frame::kArgumentBytes);
    shape.resultOffset = uint16_t(Frame::kResultOffset);
    shape.resultSize = uint16_t(Frame::ResultSlot::kSize);
    shape.pop = uint16_t(Frame::kPop);
    shape.result = Frame::ResultSlot::kKind;
    return shape;
  }
  // A report's frame: only the bytes it pops are known.
  static constexpr FrameShape PopOnly(uint16_t pop) {
    FrameShape shape;
    shape.pop = pop;
    return shape;
  }
  // A parameter-block no-op's: nothing read or popped, a status in R0.
  static constexpr FrameShape StatusInR0() {
    FrameShape shape;
    shape.result = ResultKind::R0;
    return shape;
  }
};

struct TrapInfo {
  int number = 0;
  const char* name = nullptr;
  TrapHandlerKind kind = TrapHandlerKind::NoOp;
  bool built = false;                // wrapper or hand-written whose family has its handler in
  FrameShape frame;                  // wrappers and hand-written: the full frame; reports: the pop
  const char* reportText = nullptr;  // reports: the name the alert shows
  int16_t status = 0;                // no-ops whose frame answers in R0: the status they put there
};

// The pairs {trap number, name} in number order, entry k holding trap k + 1, ended by {0, nil}.
struct TrapNameEntry {
  int32_t number;
  const char* name;
};

// Entry n is trap n's handler; entry 0 is empty.
extern const TrapHandler TrapHandlers[kTrapCount + 1];
extern const TrapNameEntry TrapNames[kTrapCount + 1];

// The name of trap n, nil for a number outside 1..867.
const char* FindTrapName(int32_t number);

// Puts every trap handler into the machine's dispatch table and the names into the disassembler's
// look-up; the program calls it once at start-up.
void InstallTrapHandlers();

// Shows alert 500 with the name as its first parameter text, then asks a debugger run to stop after
// the current instruction. The object code runs on.
void ReportUnimplementedTrap(const char* name);

// Debugging aid: when set, a no-op trap stops a debugger run as a report does, so that a call the
// object code expected to do something is easy to find.
extern bool StopOnNoOpTraps;

// Forgets which traps have already written their one-time debug trace; clears StopOnNoOpTraps.
void ResetBridge();

}  // namespace bridge

// Handlers of the wrapper and hand-written rows, built or not.
namespace traps {
#define WRAPPER(number, name, handler, state, slots, result, function) void handler();
#define OWN(number, name, handler, state, slots, result) void handler();
#include "bridge/traps/traps.def"
}  // namespace traps

// Each trap with a handler by its number: traps::kTextWidth is 58.
namespace traps {
enum Number : int {
#define WRAPPER(number, name, handler, state, slots, result, function) k##handler = number,
#define OWN(number, name, handler, state, slots, result) k##handler = number,
#include "bridge/traps/traps.def"
};
}  // namespace traps

// Their frames, as types: traps::frames::TextWidth is NativeCallFrame<ToW, L, W, W>.
namespace traps::frames {
using namespace ::vm::slots;
#define WRAPPER(number, name, handler, state, slots, result, function) using handler = NATIVE_CALL_FRAME(slots, result);
#define OWN(number, name, handler, state, slots, result) using handler = NATIVE_CALL_FRAME(slots, result);
#include "bridge/traps/traps.def"
}  // namespace traps::frames

namespace bridge {

// The names of a table's rows as the machine's dispatch table takes them: entry n names number n.
template <class Info, size_t N>
constexpr std::array<const char*, N> NameColumn(const Info (&table)[N]) {
  std::array<const char*, N> names{};
  for (size_t n = 0; n < N; ++n) names[n] = table[n].name;
  return names;
}

// Entry n describes trap n; entry 0 is empty.
inline constexpr TrapInfo TrapTable[kTrapCount + 1] = {
    TrapInfo{},
#define WRAPPER(number, name, handler, state, slots, result, function) \
  TrapInfo{number, name, TrapHandlerKind::Wrapper, NATIVE_IS_BUILT(state), FrameShape::Of<traps::frames::handler>(), nullptr},
#define OWN(number, name, handler, state, slots, result) \
  TrapInfo{number, name, TrapHandlerKind::HandWritten, NATIVE_IS_BUILT(state), FrameShape::Of<traps::frames::handler>(), nullptr},
#define REPORT(number, name, pop, text) \
  TrapInfo{number, name, TrapHandlerKind::Report, true, FrameShape::PopOnly(pop), text},
#define NOOP(number, name) TrapInfo{number, name, TrapHandlerKind::NoOp, true, FrameShape{}, nullptr},
#define NOOP_R0(number, name, status) \
  TrapInfo{number, name, TrapHandlerKind::NoOp, true, FrameShape::StatusInR0(), nullptr, status},
#include "bridge/traps/traps.def"
};

// The traps that only report themselves, and the traps that do nothing, in number order.
inline constexpr int16_t UnimplementedTraps[] = {
#define REPORT(number, name, pop, text) number,
#include "bridge/traps/traps.def"
};
inline constexpr int16_t NoOpTraps[] = {
#define NOOP(number, name) number,
#include "bridge/traps/traps.def"
};
static_assert(std::size(UnimplementedTraps) == 99 && std::size(NoOpTraps) == 136);

// Every number once, in order: row k of traps.def is trap k.
constexpr bool TrapRowsInOrder() {
  for (int n = 0; n <= kTrapCount; ++n)
    if (TrapTable[n].number != n) return false;
  return true;
}
static_assert(TrapRowsInOrder(), "traps.def must hold traps 1..867 once each, in number order");

}  // namespace bridge

// ---- Records from the object code -------------------------------------------------------------------------
// A trap that reads or writes a record through a pointer the object code pushed takes it only when the
// record lies in memory the object code holds: a live block of the arena or the program's static data
// (macshim::GuestRangeIsLive). A pointer to a freed block, into page zero or anywhere else is the object
// code's fault: the trap names itself in the debug output and ends the run as a bad address does
// ("Bad Address!!!", with the trap's name); outside a guarded run the call is refused instead (nothing
// is called, the result slot gets 0, the frame pops as usual). Nil and all ones (the Toolbox's "in
// front" and "default" markers) go on unchecked: the managers take them.
//
// Wrapper rows are checked from their function's parameters: every pointer to a record type, for the
// record's size (a pointer to a text byte for one byte). An untyped pointer (void *: a buffer with a
// length beside it) and an opaque reference (a pointer to a type the stand-in does not show) are left to
// the function, which checks its own. A hand-written handler names its records itself:
//
//   if (!bridge::TakeRecords<Frame>(traps::kNewCWindow, {{bounds, sizeof(Rect)}, {title, 1}})) return;

namespace bridge {

struct RecordArgument {
  uint32_t address;  // as the object code pushed it
  uint32_t length;   // the bytes the call reads or writes there; 0: not a record, never checked
};

// True when every record is nil, all ones or live. Otherwise reports the fault naming trap `number` (or,
// for 0, `function`) and ends the guarded run; outside one it answers false.
bool RecordsLive(int number, const char* function, const RecordArgument* records, size_t count);

// Pops a refused call's frame: 0 in its result slot, paramErr for a status in R0.
template <class Frame>
void RefuseFrame() {
  using Result = typename Frame::ResultSlot;
  constexpr int16_t kParamErr = -50;
  if constexpr (Result::kKind == ResultKind::None)
    Frame::Return();
  else if constexpr (Result::kKind == ResultKind::R0)
    Frame::Return(uint16_t(kParamErr));
  else
    Frame::Return(0);
}

// A hand-written handler's check: true when the records may be used; false when the call was refused
// and its frame popped, and the handler returns at once.
template <class Frame>
bool TakeRecords(int number, std::initializer_list<RecordArgument> records) {
  if (RecordsLive(number, nullptr, records.begin(), records.size())) [[likely]] return true;
  RefuseFrame<Frame>();
  return false;
}

namespace detail {

// The bytes a parameter of this type points at, 0 when it is not a record pointer.
template <class P>
constexpr uint32_t RecordBytes() {
  if constexpr (!std::is_pointer_v<P>) {
    return 0;
  } else {
    using T = std::remove_cv_t<std::remove_pointer_t<P>>;
    if constexpr (std::is_void_v<T> || std::is_function_v<T>) return 0;
    else if constexpr (!requires { sizeof(T); }) return 0;  // opaque: the stand-in checks its own references
    else return uint32_t(sizeof(T));
  }
}

template <class Frame, auto Function, size_t... I>
bool WrappedRecordsLive(int number, const char* function, std::index_sequence<I...>) {
  using Params = typename vm::native_call::Signature<decltype(Function)>::Params;
  constexpr std::array<uint32_t, sizeof...(I)> kBytes{RecordBytes<std::tuple_element_t<I, Params>>()...};
  if constexpr (((kBytes[I] == 0) && ...)) {
    return true;
  } else {
    const auto arguments = Frame::Arguments();
    const RecordArgument records[] = {RecordArgument{kBytes[I] ? uint32_t(std::get<I>(arguments)) : 0, kBytes[I]}...};
    return RecordsLive(number, function, records, sizeof...(I));
  }
}

}  // namespace detail
}  // namespace bridge

namespace traps {
// How a wrapper row's handler calls its function: straight through the frame, once its record arguments
// are known to be live. `number` is the row's trap number (0 for a wrapper that is no row of the table).
template <class Frame, auto Function>
void WrapFunction(const char* function, int number = 0) {
  if constexpr (Frame::kSlotCount > 0) {
    if (!bridge::detail::WrappedRecordsLive<Frame, Function>(number, function,
                                                             std::make_index_sequence<Frame::kSlotCount>{}))
        [[unlikely]]
      return bridge::RefuseFrame<Frame>();
  }
  ::vm::Wrap<Frame, Function>();
}
}  // namespace traps
