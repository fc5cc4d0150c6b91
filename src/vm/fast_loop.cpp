// RunInterpreter: the threaded fast loop. Every opcode has a label carrying its instruction inline, and
// every label ends with its own dispatch (computed goto through a 65,536-entry table, so an opcode past
// the table needs no bound test: its entries all lead to the do-nothing label). PC lives in a local and
// is written back around every native call; the loop tests it only after the instructions that can
// load it from the stack. A stop request points every table entry at the stop entry, so the loop
// stops at its next dispatch without ever testing a flag.
//
// An instruction that sets the condition at a width known here (compares, tests, counting steps)
// dispatches through a second table instead: its conditional-branch entries branch on the value the
// instruction left in `known`; its other entries are those of the first table.
#include <cstring>

#include "vm/instructions.h"
#include "vm/interpreter.h"
#include "vm/run_guard.h"

// Keep one indirect jump per label rather than letting the optimiser merge them into a shared one.
#pragma GCC optimize("no-gcse", "no-crossjumping")

namespace vm {

using namespace detail;

volatile sig_atomic_t StopRequestFlag = 0;

namespace {
void* table[65536];                     // the dispatch table the loop reads
void* afterKnownCondition[65536];       // the one it reads after an instruction that set `known`
void* normalTable[65536];               // the first table's entries while no stop is requested
void* normalAfterKnownCondition[65536]; // the second's
void* stopEntry[1];                     // the label that stops the loop (an array, as the tables are)
volatile sig_atomic_t ready = 0;
}  // namespace

void RequestStop() {
  StopRequestFlag = 1;
  if (!ready) return;
  for (void*& entry : table) entry = stopEntry[0];
  for (void*& entry : afterKnownCondition) entry = stopEntry[0];
}

void ClearStopRequest() {
  if (!StopRequestFlag) return;
  StopRequestFlag = 0;
  if (ready) {
    std::memcpy(table, normalTable, sizeof table);
    std::memcpy(afterKnownCondition, normalAfterKnownCondition, sizeof afterKnownCondition);
  }
  if (StopRequestFlag) RequestStop();  // a request that came while the tables were restored
}

// ---- Pairs run without a dispatch between them ---------------------------------------------------------
// Some instructions nearly always follow a given one in the code the machine runs (a byte summed, a loop's
// count). After the first of such a pair the loop looks at the next opcode word; when it is the second,
// that instruction runs at once, inline, so the pair costs one dispatch and the compiler carries the
// registers the two share from one to the other. Everything else is as if each had been dispatched: the
// same bodies run in the same order. Only instructions that call no native code are paired, so a stop
// request, which takes effect at the next dispatch, is never made by the first for the second to ignore.

namespace {

struct Pair {
  int first, second;
};
constexpr Pair kPairs[] = {
    {op::kMOVB_AtR0Inc_R1, op::kADD_R1_R2},  // a byte taken and summed
    {op::kADD_R1_R2, op::kSOB},              // ... and the loop's count
    {op::kMOV_R5_R0, op::kADD_R6_R0},        // an element's address from base and index
};

// The second of the pair that an opcode begins; -1 when it begins none.
constexpr struct Followers {
  int16_t of[kOpcodeCount];
  constexpr Followers() : of() {
    for (int16_t& f : of) f = -1;
    for (const Pair& p : kPairs) of[p.first] = int16_t(p.second);
  }
} kFollowers;

// The operations that may run native code (library routines, traps, callbacks, text-engine calls).
template <class Op>
constexpr bool kMayCallNative =
    std::is_same_v<Op, OpCALL> || std::is_same_v<Op, OpJMP> || std::is_same_v<Op, OpCALLAT> ||
    std::is_same_v<Op, OpJUMPTABLE> || std::is_same_v<Op, OpJUMPTABLERegister> || std::is_same_v<Op, OpOsFunction> ||
    std::is_same_v<Op, Opcallback> || std::is_same_v<Op, OpStyler>;

template <int N>
struct Row;
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags)                                           \
  template <>                                                                                                    \
  struct Row<number> {                                                                                           \
    static constexpr bool kPairable = !kSetsKnownCondition<op> && !kIsConditionalBranch<op> && !kMayCallNative<op>; \
    static VM_INLINE Flow Run(uint32_t& pc) { return Execute<FastPolicy, number, kind, decoder, op, a, b>(pc); } \
  };
#include "vm/opcodes.def"

constexpr bool PairsAreSound() {
  for (const Pair& p : kPairs)
    if (p.first == p.second) return false;
  return true;
}
static_assert(PairsAreSound(), "a pair joins two different rows");

// Runs the instruction N, whose opcode word has been read, and then the chain of pairs that follows it.
template <int N>
VM_INLINE Flow RunPaired(uint32_t& pc) {
  static_assert(Row<N>::kPairable, "only instructions that leave the condition to be read are paired");
  Flow flow = Row<N>::Run(pc);
  constexpr int next = kFollowers.of[N];
  if constexpr (next >= 0) {
    if (flow == kNext && Read16(pc) == next) {
      pc += 2;
      return RunPaired<next>(pc);
    }
  }
  return flow;
}

}  // namespace

void RunInterpreter() {
  if (!ready) [[unlikely]] {
    for (void*& entry : normalTable) entry = &&past_table;
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) normalTable[number] = &&op_##number;
#include "vm/opcodes.def"
    std::memcpy(normalAfterKnownCondition, normalTable, sizeof normalTable);
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) \
  if (kIsConditionalBranch<op>) normalAfterKnownCondition[number] = &&known_##number;
#include "vm/opcodes.def"
    stopEntry[0] = &&stop_request;
    std::memcpy(table, normalTable, sizeof table);
    std::memcpy(afterKnownCondition, normalAfterKnownCondition, sizeof afterKnownCondition);
    ready = 1;
    if (StopRequestFlag) RequestStop();
  }

  uint32_t pc = PC;
  if (pc == 0) return;
  int32_t known = 0;

#define DISPATCH_THROUGH(dispatchTable) \
  do {                                  \
    uint32_t opcode_ = Read16(pc);      \
    pc += 2;                            \
    goto* dispatchTable[opcode_];       \
  } while (0)
#define DISPATCH() DISPATCH_THROUGH(table)

  DISPATCH();

#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags)           \
  op_##number : {                                                         \
    Flow flow = Execute<FastPolicy, number, kind, decoder, op, a, b>(pc); \
    if (flow == kStop) goto stop;                                         \
    if (flow == kCheckPC && pc == 0) goto stop;                           \
    if constexpr (kSetsKnownCondition<op>) {                              \
      known = KnownConditionValue<op>();                                  \
      DISPATCH_THROUGH(afterKnownCondition);                              \
    }                                                                     \
    static_assert(kFollowers.of[number] < 0 || Row<number>::kPairable);   \
    if constexpr (kFollowers.of[number] >= 0) {                           \
      if (flow == kNext && Read16(pc) == uint32_t(kFollowers.of[number])) { \
        pc += 2;                                                          \
        flow = RunPaired<kFollowers.of[number]>(pc);                      \
        if (flow == kStop) goto stop;                                     \
        if (flow == kCheckPC && pc == 0) goto stop;                       \
      }                                                                   \
    }                                                                     \
  }                                                                       \
  DISPATCH();                                                             \
  known_##number : BranchOnKnownCondition<op>(known, pc);                 \
  DISPATCH();
#include "vm/opcodes.def"

past_table:
  DISPATCH();

stop_request:
  pc -= 2;  // the instruction whose word was read has not run

stop:
  PC = pc;
#undef DISPATCH
#undef DISPATCH_THROUGH
}

void RunEmulator() {
  while (PC != 0 && !StopRequested()) {
    RunInterpreter();
    BadAddressFlag = 0;
  }
}

}  // namespace vm
