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
  int numbers[] = {
#define OPCODE(number, kind, mnemonic, text, decoder, op, a, b, flags) number,
#include "vm/opcodes.def"
  };
  ASSERT_EQ(sizeof numbers / sizeof numbers[0], 594u);
  for (int i = 0; i < 594; ++i) EXPECT_EQ(numbers[i], i);

  std::set<std::string> mnemonics;
  int generic = 0, withDecoder = 0;
  for (int op = 0; op < kOpcodeCount; ++op) {
    const OpcodeInfo& info = OpcodeInfos[op];
    mnemonics.insert(OpcodeNames[op].mnemonic);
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
  EXPECT_EQ(withDecoder, 95);
  EXPECT_EQ(mnemonics.size(), 127u);
}

TEST(OpcodeTable, NamesAndOperandTexts) {
  struct Row {
    int op;
    const char* mnemonic;
    const char* operands;
  } rows[] = {
      {0, "NOP", ""},         {1, "MOV", "6"},          {5, "CALL", "1"},         {34, "SOB", "4"},
      {49, "MBBU", "8"},      {54, "TJMP", "7"},        {102, "callback", "callback"},
      {110, "Styler", "styler"}, {116, "function%end", "11"}, {117, "function%start", "10"},
      {122, "os%function", "3"}, {126, "CLR", "R1"},    {157, "MOV", "R0,R1"},   {322, "MOVB", "#,(R2)+"},
      {434, "ADD", "#12,SP"}, {442, "MOV", "x,x"},      {567, "DEREF", "R4,R0"},  {589, "TSTB", "x"},
      {590, "JUMPTABLE", "5"}, {591, "JUMPTABLE", "R1"}, {592, "JUMPTABLE", "R4"}, {593, "JUMPTABLE", "R6"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(OpcodeNames[r.op].mnemonic, r.mnemonic) << r.op;
    EXPECT_STREQ(OpcodeNames[r.op].operands, r.operands) << r.op;
    EXPECT_EQ(FindOpcode(r.mnemonic, r.operands), r.op);
  }
  EXPECT_EQ(FindGenericOpcode("MOV"), 1);
  EXPECT_EQ(FindGenericOpcode("JUMPTABLE"), 590);
  EXPECT_EQ(FindOpcode("MOV", "R7,R0"), -1);
}

TEST(OpcodeTable, FusedAndAbsoluteRowsShareTheirGenericDecoder) {
  for (int op = 126; op < kOpcodeCount; ++op) {
    if (op == 590) continue;
    int generic = FindGenericOpcode(OpcodeNames[op].mnemonic);
    ASSERT_GE(generic, 0) << op;
    EXPECT_EQ(OpcodeInfos[op].decoder, OpcodeInfos[generic].decoder) << op;
    bool absolute = std::strchr(OpcodeNames[op].operands, 'x') != nullptr;
    EXPECT_EQ(OpcodeInfos[op].kind, absolute ? AB : FU) << op;
  }
}

TEST(OpcodeTable, EveryHandlerExists) {
  for (int op = 0; op < kOpcodeCount; ++op) EXPECT_NE(OpcodeHandlers[op], nullptr) << op;
}

}  // namespace
