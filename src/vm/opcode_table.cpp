/*
 * Expands opcodes.def twice, picking different columns, so that one index describes the same row
 * in both tables; the lookups scan from 0 and return the first match.
 */
#include "vm/opcode_table.h"

#include <cstring>

namespace vm {

const OpcodeName OpcodeNames[kOpcodeCount] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) {mnemonic, text},
#include "vm/opcodes.def"
};

const OpcodeInfo OpcodeInfos[kOpcodeCount] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) {kind, decoder},
#include "vm/opcodes.def"
};

int FindOpcode(const char* mnemonic, const char* operands) {
  for (int op = 0; op < kOpcodeCount; ++op)
    if (std::strcmp(OpcodeNames[op].mnemonic, mnemonic) == 0 && std::strcmp(OpcodeNames[op].operands, operands) == 0)
      return op;
  return -1;
}

int FindGenericOpcode(const char* mnemonic) {
  for (int op = 0; op < kOpcodeCount; ++op) {
    OpcodeKind kind = OpcodeInfos[op].kind;
    // Fused and absolute rows can share a generic row's mnemonic, as MOV (R0)+,R1 does, so the
    // kind decides too.
    if ((kind == G1 || kind == G2 || kind == GX) && std::strcmp(OpcodeNames[op].mnemonic, mnemonic) == 0) return op;
  }
  return -1;
}

}  // namespace vm
