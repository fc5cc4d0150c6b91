// The machine's instructions as assembler macros: a universal source file generated from the
// machine's opcode table, so that the assembler and the machine never disagree on an encoding.
#pragma once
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

// The text of the universal file (lines ended by CR).
std::string InstructionMacroText();
// Writes it under the given file name in the default folder; false when the file could not be written.
bool WriteInstructionMacros(const char* fileName);

}  // namespace assembler
