// OpcodeHandlers: every row of opcodes.def run under the handler policy, on the global PC.
#include "vm/instructions.h"
#include "vm/interpreter.h"
#include "vm/run_guard.h"

namespace vm {

namespace {
using namespace detail;
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) \
  void Handler##number() { Execute<HandlerPolicy, number, kind, decoder, op, a, b>(PC); }
#include "vm/opcodes.def"
}  // namespace

const NativeHandler OpcodeHandlers[kOpcodeCount] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) &Handler##number,
#include "vm/opcodes.def"
};

void HandlerLoop() {
  while (PC != 0 && !StopRequested()) {
    uint32_t opcode = Read16(PC);
    PC += 2;
    if (opcode < kOpcodeCount) OpcodeHandlers[opcode]();
  }
}

}  // namespace vm
