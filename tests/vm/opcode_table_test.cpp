// The structure of the opcode table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "vm/interpreter.h"
#include "vm/opcode_table.h"

namespace {

using namespace vm;

TEST(OpcodeTable, RowsNumberedOnceEachWithKindAndDecoder) {
  // OPCODE expands to its first field alone, so the array holds the row numbers in the order of
  // the table's rows. A missing, repeated or misplaced row shows up as an entry that differs from
  // its index.
  int numbers[] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) number,
#include "vm/opcodes.def"
  };
  // This must be an ASSERT: with fewer rows the loop below would read past the array.
  ASSERT_EQ(sizeof numbers / sizeof numbers[0], 594u);
  for (int i = 0; i < 594; ++i) EXPECT_EQ(numbers[i], i);

  std::set<std::string> mnemonics;
  int generic = 0, withDecoder = 0;
  for (int op = 0; op < kOpcodeCount; ++op) {
    const OpcodeInfo& info = OpcodeInfos[op];
    mnemonics.insert(OpcodeNames[op].mnemonic);
    // Rows 0 to 125 and the separate row 590 make the 127 generic rows counted below.
    bool isGeneric = op <= 125 || op == 590;
    EXPECT_EQ(isGeneric, info.kind == G1 || info.kind == G2 || info.kind == GX) << op;
    if (!isGeneric) continue;
    ++generic;
    // A generic row with mode operands has exactly one decoder; the others have none.
    if (info.kind == GX) {
      EXPECT_EQ(info.decoder, None) << op;
    } else {
      EXPECT_NE(info.decoder, None) << op;
      ++withDecoder;
    }
  }
  EXPECT_EQ(generic, 127);
  // The remaining 127 - 95 = 32 generic rows are of kind GX and have no decoder.
  EXPECT_EQ(withDecoder, 95);
  // Mnemonics are collected from all rows, before the skip of non-generic ones, so fused and
  // absolute rows must add no new name.
  EXPECT_EQ(mnemonics.size(), 127u);
}

TEST(OpcodeTable, NamesAndOperandTexts) {
  struct Row {
    int op;
    const char* mnemonic;
    const char* operands;
  } rows[] = {
      {op::kNOP, "NOP", ""},
      {op::kMOV, "MOV", "6"},
      {op::kCALL, "CALL", "1"},
      {op::kSOB, "SOB", "4"},
      {op::kMBBU, "MBBU", "8"},
      {op::kTJMP, "TJMP", "7"},
      {op::kCallback, "callback", "callback"},
      {op::kStyler, "Styler", "styler"},
      {op::kFunctionEnd, "function%end", "11"},
      {op::kFunctionStart, "function%start", "10"},
      {op::kOsFunction, "os%function", "3"},
      {op::kCLR_R1, "CLR", "R1"},
      {op::kMOV_R0_R1, "MOV", "R0,R1"},
      {op::kMOV_AtR0Inc_R1, "MOV", "(R0)+,R1"},
      {op::kMOV_R1_AtDecR5, "MOV", "R1,-(R5)"},
      {op::kMOV_AtR0Plus2_R1, "MOV", "2(R0),R1"},
      {op::kMOVB_AtR2Minus3_R6, "MOVB", "-3(R2),R6"},
      {op::kMOVB_Imm46_AtR2Inc, "MOVB", "#,(R2)+"},
      {op::kCMP_R0_ImmMinus1, "CMP", "R0,#-1"},
      {op::kADD_Imm12_SP, "ADD", "#12,SP"},
      {op::kMOV_Abs_Abs, "MOV", "x,x"},
      {op::kDEREF_R4_R0, "DEREF", "R4,R0"},
      {op::kTSTB_Abs, "TSTB", "x"},
      {op::kJUMPTABLE, "JUMPTABLE", "5"},
      {op::kJUMPTABLE_R1, "JUMPTABLE", "R1"},
      {op::kJUMPTABLE_R4, "JUMPTABLE", "R4"},
      {op::kJUMPTABLE_R6, "JUMPTABLE", "R6"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(OpcodeNames[r.op].mnemonic, r.mnemonic) << r.op;
    EXPECT_STREQ(OpcodeNames[r.op].operands, r.operands) << r.op;
    // A mnemonic alone is ambiguous, as MOV has several rows here; together with the operand text
    // it must lead back to the same row.
    EXPECT_EQ(FindOpcode(r.mnemonic, r.operands), r.op);
  }
  EXPECT_EQ(FindGenericOpcode("MOV"), op::kMOV);
  EXPECT_EQ(FindGenericOpcode("JUMPTABLE"), op::kJUMPTABLE);
  EXPECT_EQ(FindOpcode("MOV", "R7,R0"), -1);
}

TEST(OpcodeTable, FusedAndAbsoluteRowsShareTheirGenericDecoder) {
  for (int op = 126; op < kOpcodeCount; ++op) {
    if (op == 590) continue;
    int generic = FindGenericOpcode(OpcodeNames[op].mnemonic);
    // A failed lookup gives a negative number, so the test must stop before using it as an index.
    ASSERT_GE(generic, 0) << op;
    EXPECT_EQ(OpcodeInfos[op].decoder, OpcodeInfos[generic].decoder) << op;
    // A lowercase x in the operand text marks an absolute operand: "x,x" requires AB, while
    // "R0,R1" requires FU.
    bool absolute = std::strchr(OpcodeNames[op].operands, 'x') != nullptr;
    EXPECT_EQ(OpcodeInfos[op].kind, absolute ? AB : FU) << op;
  }
}

// MachineTest::Step calls through this table without a null check, so each entry must be filled.
TEST(OpcodeTable, EveryHandlerExists) {
  for (int op = 0; op < kOpcodeCount; ++op) EXPECT_NE(OpcodeHandlers[op], nullptr) << op;
}

}  // namespace
