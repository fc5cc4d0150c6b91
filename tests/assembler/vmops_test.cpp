// Every opcode of the machine, written in source with the generated instruction macros,
// assembles to exactly the bytes the test emitter produces for it.
#include <gtest/gtest.h>
#include <cstring>
#include <span>
#include <string>
#include "assembler/generator/instruction_macros.h"
#include "assembler/test_harness.h"
#include "support/code_builder.h"

namespace {

using Row = assembler::InstructionRow;
const std::span<const Row> kRows(assembler::InstructionRows, size_t(assembler::InstructionRowCount));

// Fixed slots keep an instruction of the wrong length from shifting all those after it, so a
// mismatch points to its own opcode.
constexpr uint32_t kSlot = 64;  // each instruction starts at its own multiple of 64

// Translates a description such as "PostInc<3>" into "(R3)+". Absolute operands have no value of
// their own: each takes the next number from absoluteWord and is also added to words, so the
// caller can emit it. An unknown description gives an empty string.
std::string Source(const std::string& d, uint32_t* absoluteWord, std::vector<uint32_t>* words) {
  // Reads the number that starts at the given position; strtol stops at the closing bracket or
  // comma, and base 0 also accepts hex.
  auto n = [&](size_t from) { return std::strtol(d.c_str() + from, nullptr, 0); };
  auto reg = [](long r) { return r == 7 ? std::string("SP") : "R" + std::to_string(r); };
  if (d.rfind("Reg<", 0) == 0) return reg(n(4));
  if (d.rfind("Ind<", 0) == 0) return "(" + reg(n(4)) + ")";
  if (d.rfind("PostInc<", 0) == 0) return "(" + reg(n(8)) + ")+";
  if (d.rfind("PreDec<", 0) == 0) return "-(" + reg(n(7)) + ")";
  // Goes through 32 unsigned bits to a signed value, so 0xFFFFFFFF is written as "#-1."; the
  // trailing point makes it decimal.
  if (d.rfind("Imm<", 0) == 0)
    return "#" + std::to_string(int32_t(uint32_t(std::strtoul(d.c_str() + 4, nullptr, 0)))) + ".";
  // The register comes first in the description and the displacement second: "DISP(5,12)" becomes
  // "12.(R5)".
  if (d.rfind("DISP(", 0) == 0)
    return std::to_string(std::strtol(strchr(d.c_str(), ',') + 1, nullptr, 0)) + ".(" + reg(n(5)) + ")";
  if (d == "Abs" || d == "AbsNative") {
    uint32_t w = (*absoluteWord)++;
    words->push_back(w);
    return std::to_string(w) + ".";
  }
  return "";
}

TEST(InstructionMacros, EveryOpcodeAssemblesToTheEmittersBytes) {
  std::string source = "SEARCH VMOPS\n";
  test::CodeBuilder expected;
  for (const Row& row : kRows) {
    // The rows must come in rising opcode order, because the assembler refuses to move its
    // location back; the emitter is filled with zeros up to the same place.
    uint32_t at = uint32_t(row.number) * kSlot;
    source += ". = " + std::to_string(at) + ".\n";
    while (expected.Here() < at) expected.Byte(0);
    std::string kind = row.kind, format = row.text, name = row.mnemonic;
    std::string line = name + " ";
    if (kind == "FU" || kind == "AB") {
      // The first absolute operand is 4660 and a second one 4661, so swapped operands would show.
      uint32_t word = 4660;
      std::vector<uint32_t> words;
      line += Source(row.first, &word, &words);
      if (strcmp(row.second, "NoOperand")) line += "," + Source(row.second, &word, &words);
      // Registers, immediates and displacements of such a row are part of the opcode itself; only
      // the absolute operands follow it, as longs in source order.
      expected.Op(row.number);
      for (uint32_t w : words) expected.Long(w);
    } else if (format == "6" || format == "8") {
      line += "12.(R6),-(R3)";
      expected.Emit(row.mnemonic, test::Disp(12, 6), test::PreDec(3));
    } else if (format == "5" || format == "7") {
      line += "12.(R6)";
      expected.Emit(row.mnemonic, test::Disp(12, 6));
    } else if (format == "4") {
      // The label is bound to the instruction itself, so the branch distance is the same in every
      // slot. The opcode number in the source label keeps it unique.
      auto l = expected.NewLabel();
      expected.Bind(l).Sob(test::Disp(12, 6), l);
      line = "L" + std::to_string(row.number) + ": " + line + "12.(R6), L" + std::to_string(row.number);
    } else if (format == "2") {
      auto l = expected.NewLabel();
      expected.Bind(l).Branch(row.mnemonic, l);
      line = "L" + std::to_string(row.number) + ": " + line + "L" + std::to_string(row.number);
    } else if (format == "1") {
      line += "^H80000005";
      expected.Emit(row.mnemonic).Long(0x80000005);
    } else if (format == "3" || format == "callback" || format == "styler") {
      // 300 needs both bytes of the word, so a cut or swapped value would show.
      line += "300.";
      expected.Emit(row.mnemonic).Word(300);
    } else if (format == "10") {
      line += "^H41, 8.";
      // This format has no operand for the second byte and expects zero there; format 11 below
      // puts 12 in it.
      expected.Emit(row.mnemonic).Byte(0x41).Byte(0).Word(8);
    } else if (format == "11") {
      line += "^H41, 12., 8.";
      expected.Emit(row.mnemonic).Byte(0x41).Byte(12).Word(8);
    } else {
      expected.Emit(row.mnemonic);
    }
    source += line + "\n";
  }
  auto r = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()}, {"T.MAC", source}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  std::vector<uint8_t> bytes = expected.Bytes();
  // Must stop the test on failure, since the slices below would otherwise run past the end of the
  // image.
  ASSERT_GE(r.image.size(), bytes.size());
  for (const Row& row : kRows) {
    size_t at = size_t(row.number) * kSlot;
    // The last slot ends with the expected bytes. In the others the zero filling is compared too,
    // so surplus bytes are noticed.
    size_t end = std::min(at + kSlot, bytes.size());
    std::vector<uint8_t> want(bytes.begin() + at, bytes.begin() + end);
    std::vector<uint8_t> got(r.image.begin() + at, r.image.begin() + end);
    EXPECT_EQ(asmtest::Hex(got), asmtest::Hex(want)) << "opcode " << row.number << " " << row.mnemonic << " "
                                                     << row.text;
  }
}

TEST(InstructionMacros, RelocatableAndForwardOperandsUseTheGenericForm) {
  // "#1" would fit ADD #1,R6 (a fused form); a label's address never does, nor a later symbol.
  std::string source =
      "SEARCH VMOPS\n"
      "L: ADD #1,R6\n"
      "ADD #L,R6\n"
      "ADD #K,R6\n"
      "MOV L,R0\n"
      "K = 1\n";
  // A.MAC contributes one word, which moves L from offset 0 in its own file to 2 in the image.
  auto r = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                              {"A.MAC", "WORD 0\n"},
                              {"T.MAC", source}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  test::CodeBuilder expected;
  expected.Word(0);
  expected.Fixed("ADD", "#1,R6");
  expected.Emit("ADD", test::Imm(2), test::R(6));  // L is at image offset 2
  // K is 1, but it is defined after its use, so the long form was already chosen and the value is
  // filled in later.
  expected.Emit("ADD", test::Imm(1), test::R(6));
  // Here a fused form does take the label: its plain operand is a long after the opcode, which can
  // hold an address placed by the link.
  expected.Fixed("MOV", "x,R0", {2});
  EXPECT_EQ(asmtest::Hex(r.image), asmtest::Hex(expected.Bytes()));
}

// An instruction written without an operand it needs is an error, not a wrong encoding.
TEST(InstructionMacros, MissingOperandsAreErrors) {
  for (const char* line : {"MOV R0", "MOV ,R0", "CALL", "BNE", "SOB R1"}) {
    auto r = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                {"T.MAC", std::string("SEARCH VMOPS\nL: ") + line + "\n"}});
    EXPECT_EQ(r.errors, 1) << line << "\n" << r.Errors();
    EXPECT_TRUE(r.HasLine("FILE \"T.MAC\"; LINE 2 # Operand missing: ")) << line << "\n" << r.Errors();
  }
  // The same instructions with all their operands assemble, so the errors above come from the
  // missing operands alone.
  auto whole = asmtest::Assemble({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                  {"T.MAC", "SEARCH VMOPS\nL: MOV R0,R1\nCALL L\nBNE L\nSOB R1,L\nRTN\n"}});
  EXPECT_EQ(whole.errors, 0) << whole.Errors();
}

}  // namespace
