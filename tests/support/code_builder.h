// A small emitter of object code for tests and benchmarks: opcode words by mnemonic and operand text
// from the opcode table, mode bytes, extension words, branch displacements and code-offset words, with
// labels that may be bound after use.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vm/opcode_table.h"

namespace test {

// One mode operand of a generic instruction.
struct Operand {
  uint8_t mode;
  uint8_t reg;
  bool hasExtension;
  uint32_t extension;
  uint8_t ModeByte() const { return static_cast<uint8_t>((reg << 5) | mode); }
};
inline Operand R(int n) { return {0, uint8_t(n), false, 0}; }                       // Rn
inline Operand Ind(int n) { return {1, uint8_t(n), false, 0}; }                     // (Rn)
inline Operand PostInc(int n) { return {2, uint8_t(n), false, 0}; }                 // (Rn)+
inline Operand PreDec(int n) { return {3, uint8_t(n), false, 0}; }                  // -(Rn)
inline Operand Disp(int32_t d, int n) { return {4, uint8_t(n), true, uint32_t(d)}; }  // d(Rn)
inline Operand Abs(uint32_t word) { return {5, 0, true, word}; }                    // VMAddress word
inline Operand Imm(uint32_t v) { return {6, 0, true, v}; }                          // #v
inline Operand Quick(int mode, int n = 0) { return {uint8_t(mode), uint8_t(n), false, 0}; }  // modes 7..31
constexpr int kSPRegister = 7;
// The absolute address word of shared variable k.
constexpr uint32_t SharedWord(uint32_t k) { return 0x800000 + 8 * k; }
// A CallTarget naming library routine n.
constexpr uint32_t LibraryTarget(uint32_t n) { return 0x80000000u | n; }

class CodeBuilder {
 public:
  using Label = int;

  uint32_t Here() const { return uint32_t(bytes_.size()); }
  CodeBuilder& Byte(uint8_t v);
  CodeBuilder& Word(uint16_t v);
  CodeBuilder& Long(uint32_t v);

  // The opcode word alone.
  CodeBuilder& Op(int opcode);
  // The opcode whose row reads `mnemonic operands` ("MOV", "R0,R1"; "MOV", "x,R0"), then its address
  // words. Aborts the test program when no row matches, so a typo cannot pass silently.
  CodeBuilder& Fixed(const char* mnemonic, const char* operands, std::initializer_list<uint32_t> words = {});
  // Generic instructions by mnemonic: no operand, one mode operand, two mode operands.
  CodeBuilder& Emit(const char* mnemonic);
  CodeBuilder& Emit(const char* mnemonic, Operand a);
  CodeBuilder& Emit(const char* mnemonic, Operand a, Operand b);
  // The mode bytes and extension words of generic operands, without an opcode.
  CodeBuilder& Operands(Operand a);
  CodeBuilder& Operands(Operand a, Operand b);

  Label NewLabel();
  CodeBuilder& Bind(Label label);
  uint32_t OffsetOf(Label label) const;
  // Branch instruction (format "2") to a label; SOB with its operand and target.
  CodeBuilder& Branch(const char* mnemonic, Label target);
  CodeBuilder& Sob(Operand counter, Label target);
  // A signed 16-bit displacement counted from the byte after it; a 32-bit code offset of a label.
  CodeBuilder& Displacement(Label target);
  CodeBuilder& CodeOffset(Label target);
  // CALL or JMP with a raw target word, or with a label's code offset.
  CodeBuilder& Call(uint32_t target);
  CodeBuilder& CallLabel(Label target);
  CodeBuilder& JmpLabel(Label target);

  // The code with every label use resolved.
  std::vector<uint8_t> Bytes() const;
  // Copies the code to the start of the shared image area, sets the image cells and PC to its first
  // byte; returns the image start.
  uint32_t Load() const;

 private:
  struct Fixup {
    uint32_t at;
    Label label;
    bool wide;  // 32-bit code offset rather than 16-bit displacement
  };
  std::vector<uint8_t> bytes_;
  std::vector<int64_t> labels_;
  std::vector<Fixup> fixups_;
};

// A low, static area for the image (code offsets and addresses all below 0x80000000) and one for data
// and stacks.
constexpr uint32_t kImageAreaSize = 1u << 20;
uint8_t* ImageArea();
constexpr uint32_t kDataAreaSize = 4u << 20;
uint8_t* DataArea();

}  // namespace test
