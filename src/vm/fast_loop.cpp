// RunInterpreter: the threaded fast loop. Every opcode has a label carrying its instruction inline, and
// every label ends with its own dispatch (computed goto through a 65,536-entry table, so an opcode past
// the table needs no bound test: its entries all lead to the do-nothing label). PC lives in a local and
// is written back around every native call; the loop tests it only after the instructions that can
// load it from the stack.
//
// An instruction that sets the condition at a width known here (compares, tests, counting steps)
// dispatches through a second table instead: its conditional-branch entries branch on the value the
// instruction left in `known`; its other entries are those of the first table.
#include "vm/instructions.h"
#include "vm/interpreter.h"

// Keep one indirect jump per label rather than letting the optimiser merge them into a shared one.
#pragma GCC optimize("no-gcse", "no-crossjumping")

namespace vm {

using namespace detail;

void RunInterpreter() {
  static void* table[65536];
  static void* afterKnownCondition[65536];
  static bool ready = false;
  if (!ready) [[unlikely]] {
    for (void*& entry : table) entry = &&past_table;
#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b) table[number] = &&op_##number;
#include "vm/opcodes.def"
#undef OPCODE
    for (int i = 0; i < 65536; ++i) afterKnownCondition[i] = table[i];
#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b) \
  if (kIsConditionalBranch<op>) afterKnownCondition[number] = &&known_##number;
#include "vm/opcodes.def"
#undef OPCODE
    ready = true;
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

#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b)           \
  op_##number : {                                                         \
    Flow flow = Execute<FastPolicy, number, kind, decoder, op, a, b>(pc); \
    if (flow == kStop) goto stop;                                         \
    if (flow == kCheckPC && pc == 0) goto stop;                           \
    if constexpr (kSetsKnownCondition<op>) {                              \
      known = KnownConditionValue<op>();                                  \
      DISPATCH_THROUGH(afterKnownCondition);                              \
    }                                                                     \
  }                                                                       \
  DISPATCH();                                                             \
  known_##number : BranchOnKnownCondition<op>(known, pc);                 \
  DISPATCH();
#include "vm/opcodes.def"
#undef OPCODE

past_table:
  DISPATCH();

stop:
  PC = pc;
#undef DISPATCH
#undef DISPATCH_THROUGH
}

void RunEmulator() {
  while (PC != 0) {
    RunInterpreter();
    BadAddressFlag = 0;
  }
}

}  // namespace vm
