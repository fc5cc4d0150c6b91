// The machine's instructions as assembler macros: a universal source file generated from the
// machine's opcode table, so that the assembler and the machine never disagree on an encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace assembler {

// One row of the machine's opcode table as the generator reads it: the operand descriptors as text.
struct InstructionRow {
  int number;
  const char* kind;
  const char* mnemonic;
  const char* text;
  const char* first;
  const char* second;
};
extern const InstructionRow InstructionRows[];
extern const int InstructionRowCount;

// The generator's choices, for the assembler's native encoder of these macros: an operand
// descriptor's mode (56 for an absolute word, 60 for an immediate) and the value its ALTERNATE
// pattern evaluates to; whether it has a pattern at all, and whether an operand of its mode always
// matches it; the mode byte of a generic operand and whether an extension word follows it; and the
// size above which a group of two-operand forms is split again by the second operand's mode.
int DescriptorMode(const char* descriptor);
uint32_t DescriptorValue(const char* descriptor);
bool DescriptorHasPattern(const char* descriptor);
bool DescriptorMatchesByMode(const char* descriptor);
int OperandModeByte(int mode);
bool OperandHasExtensionWord(int mode);
constexpr size_t kGroupSplitAbove = 4;

// The text of the universal file (lines ended by CR).
std::string InstructionMacroText();
// Writes it under the given file name in the default folder; false when the file could not be written.
bool WriteInstructionMacros(const char* fileName);

}  // namespace assembler
