// The opcode table as data: mnemonic and operand text of every opcode (for the disassembler), and the
// row's kind and decoder (for the test emitter and the structure checks) and its flags (for the loops).
// Generated from opcodes.def.
#pragma once
#include <cstdint>

#include "vm/decoders.h"

namespace vm {

constexpr int kOpcodeCount = 594;

// Each opcode by its row's name: op::kMOV is 1, op::kMOV_AtR0Inc_R1 (MOV (R0)+,R1) is 275.
namespace op {
enum Opcode : uint16_t {
#define OPCODE(number, name, kind, mnemonic, text, decoder, operation, a, b, flags) k##name = number,
#include "vm/opcodes.def"
};
}  // namespace op

enum OpcodeKind : uint8_t { G2, G1, GX, FU, AB };

// The flags column of opcodes.def: properties that the loops treat apart.
enum OpcodeFlag : uint8_t {
  FastUnchecked = 1,  // the fast loop tests no BadAddressFlag after decoding the operands
};
inline constexpr uint8_t kOpcodeFlags[] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) flags,
#include "vm/opcodes.def"
};
static_assert(sizeof kOpcodeFlags == kOpcodeCount);

struct OpcodeName {
  const char* mnemonic;
  const char* operands;  // the format code of a generic row, the operand list of a fused or absolute row
};
extern const OpcodeName OpcodeNames[kOpcodeCount];

struct OpcodeInfo {
  OpcodeKind kind;
  DecoderKind decoder;
};
extern const OpcodeInfo OpcodeInfos[kOpcodeCount];

// The opcode whose mnemonic and operand text match (for a generic row the text is its format code);
// -1 when there is none.
int FindOpcode(const char* mnemonic, const char* operands);
// The generic opcode of a mnemonic ("MOV" gives 1); -1 when there is none.
int FindGenericOpcode(const char* mnemonic);

}  // namespace vm
