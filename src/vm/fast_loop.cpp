// RunInterpreter: the threaded fast loop. Every opcode has a label carrying its instruction inline, and
// every label ends with its own dispatch (computed goto through a 65,536-entry table, so an opcode past
// the table needs no bound test: its entries all lead to the do-nothing label). PC lives in a local and
// is written back around every native call; the loop tests it only after the instructions that can
// load it from the stack.
#include "vm/instructions.h"
#include "vm/interpreter.h"

// Keep one indirect jump per label rather than letting the optimiser merge them into a shared one.
#pragma GCC optimize("no-gcse", "no-crossjumping")

namespace vm {

using namespace detail;

void RunInterpreter() {
  static void* table[65536];
  static bool ready = false;
  if (!ready) [[unlikely]] {
    for (void*& entry : table) entry = &&past_table;
#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b) table[number] = &&op_##number;
#include "vm/opcodes.def"
#undef OPCODE
    ready = true;
  }

  uint32_t pc = PC;
  if (pc == 0) return;

#define DISPATCH()                 \
  do {                             \
    uint32_t opcode_ = Read16(pc); \
    pc += 2;                       \
    goto* table[opcode_];          \
  } while (0)

  DISPATCH();

#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b)                        \
  op_##number : {                                                                      \
    Flow flow = Execute<FastPolicy, number, kind, decoder, op, a, b>(pc);              \
    if (flow == kStop) goto stop;                                                      \
    if (flow == kCheckPC && pc == 0) goto stop;                                        \
  }                                                                                    \
  DISPATCH();
#include "vm/opcodes.def"
#undef OPCODE

past_table:
  DISPATCH();

stop:
  PC = pc;
#undef DISPATCH
}

void RunEmulator() {
  while (PC != 0) {
    RunInterpreter();
    BadAddressFlag = 0;
  }
}

}  // namespace vm
