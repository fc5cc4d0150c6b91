/*
 * Code is appended to a byte vector, and a label used before its place is known leaves a zero
 * field and a fixup behind. Bytes fills those fields in a copy, so the builder can be extended and
 * read out again. Load puts that copy into the static image and points the machine's cells at it,
 * replacing the previous image. Every label in use must be bound before either call; mistakes in
 * the built code end the program through Fail.
 */
#include "support/code_builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vm/machine_state.h"
#include "vm/opcode_table.h"

namespace test {

namespace {
alignas(16) uint8_t gImage[kImageAreaSize];
alignas(16) uint8_t gData[kDataAreaSize];

// Never returns, so callers need no path after a failed lookup. Only b may be null.
[[noreturn]] void Fail(const char* what, const char* a, const char* b) {
  std::fprintf(stderr, "CodeBuilder: %s: %s %s\n", what, a, b ? b : "");
  std::abort();
}
}  // namespace

uint8_t* ImageArea() { return gImage; }
uint8_t* DataArea() { return gData; }

CodeBuilder& CodeBuilder::Byte(uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
// Low byte first: 0x1234 becomes 34 12, and Long follows the same order by halves.
CodeBuilder& CodeBuilder::Word(uint16_t v) { return Byte(uint8_t(v)).Byte(uint8_t(v >> 8)); }
CodeBuilder& CodeBuilder::Long(uint32_t v) { return Word(uint16_t(v)).Word(uint16_t(v >> 16)); }
CodeBuilder& CodeBuilder::Op(int opcode) { return Word(uint16_t(opcode)); }

CodeBuilder& CodeBuilder::Fixed(const char* mnemonic, const char* operands, std::initializer_list<uint32_t> words) {
  int op = vm::FindOpcode(mnemonic, operands);
  if (op < 0) Fail("no opcode", mnemonic, operands);
  Op(op);
  for (uint32_t w : words) Long(w);
  return *this;
}

CodeBuilder& CodeBuilder::Emit(const char* mnemonic) {
  int op = vm::FindGenericOpcode(mnemonic);
  if (op < 0) Fail("no generic opcode", mnemonic, nullptr);
  return Op(op);
}

// A zero byte fills the second mode position, so one operand takes the same two mode bytes as a
// pair.
CodeBuilder& CodeBuilder::Operands(Operand a) {
  Byte(a.ModeByte()).Byte(0);
  if (a.hasExtension) Long(a.extension);
  return *this;
}

// Both mode bytes come before either extension. Disp(8, 5) with Imm(1) gives A4 06, then 08 00 00
// 00, then 01 00 00 00.
CodeBuilder& CodeBuilder::Operands(Operand a, Operand b) {
  Byte(a.ModeByte()).Byte(b.ModeByte());
  if (a.hasExtension) Long(a.extension);
  if (b.hasExtension) Long(b.extension);
  return *this;
}

CodeBuilder& CodeBuilder::Emit(const char* mnemonic, Operand a) { return Emit(mnemonic).Operands(a); }
CodeBuilder& CodeBuilder::Emit(const char* mnemonic, Operand a, Operand b) { return Emit(mnemonic).Operands(a, b); }

// A label is an index into labels_, and -1 marks it unbound; the 64-bit entries keep that apart
// from any 32-bit offset.
CodeBuilder::Label CodeBuilder::NewLabel() {
  labels_.push_back(-1);
  return Label(labels_.size() - 1);
}

CodeBuilder& CodeBuilder::Bind(Label label) {
  labels_.at(label) = Here();
  return *this;
}

uint32_t CodeBuilder::OffsetOf(Label label) const {
  if (labels_.at(label) < 0) Fail("label not bound", "", nullptr);
  return uint32_t(labels_[label]);
}

CodeBuilder& CodeBuilder::Displacement(Label target) {
  // Here() must be taken before the placeholder is written, so that it names the placeholder's
  // first byte.
  fixups_.push_back({Here(), target, false});
  return Word(0);
}

CodeBuilder& CodeBuilder::CodeOffset(Label target) {
  fixups_.push_back({Here(), target, true});
  return Long(0);
}

CodeBuilder& CodeBuilder::Branch(const char* mnemonic, Label target) { return Emit(mnemonic).Displacement(target); }
CodeBuilder& CodeBuilder::Sob(Operand counter, Label target) { return Emit("SOB", counter).Displacement(target); }
CodeBuilder& CodeBuilder::Call(uint32_t target) { return Emit("CALL").Long(target); }
CodeBuilder& CodeBuilder::CallLabel(Label target) { return Emit("CALL").CodeOffset(target); }
CodeBuilder& CodeBuilder::JmpLabel(Label target) { return Emit("JMP").CodeOffset(target); }

std::vector<uint8_t> CodeBuilder::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  for (const Fixup& f : fixups_) {
    uint32_t target = OffsetOf(f.label);
    if (f.wide) {
      std::memcpy(&out[f.at], &target, 4);
    } else {
      // For a field at offset 2, a label at 10 gives 10 - 4 = 6 and a label at 0 gives -4.
      int32_t d = int32_t(target) - int32_t(f.at + 2);
      if (d < -32768 || d > 32767) Fail("branch out of range", "", nullptr);
      uint16_t w = uint16_t(int16_t(d));
      std::memcpy(&out[f.at], &w, 2);
    }
  }
  return out;
}

uint32_t CodeBuilder::Load() const {
  std::vector<uint8_t> code = Bytes();
  if (code.size() > kImageAreaSize) Fail("image too large", "", nullptr);
  std::memcpy(gImage, code.data(), code.size());
  vm::ObjectCodeStart = vm::HostAddress(gImage);
  // The end follows this code's size, so bytes left by a longer earlier image lie outside it.
  vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(code.size());
  vm::PC = vm::ObjectCodeStart;
  return vm::ObjectCodeStart;
}

}  // namespace test
