#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/debugger/symbol_test_support.h"
#include "bridge/callbacks/callback_table.h"
#include "bridge/traps/trap_table.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "runtime/library_table.h"
#include "support/code_builder.h"
#include "support/layers.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/opcode_table.h"

using namespace host;
using test::CodeBuilder;

using test::SetMap;

namespace {

struct Row {
  int number;
  const char* mnemonic;
  const char* text;
};
const Row kRows[] = {
#define OPCODE(number, name, kind, mnemonic, text, decoder, op, a, b, flags) {number, mnemonic, text},
#include "vm/opcodes.def"
};
static_assert(sizeof kRows / sizeof kRows[0] == 594);

std::string Hex(uint32_t value, int digits = 8) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// A line of a listing with a base: the mnemonic at column 18, the operands at column 25.
std::string Padded(std::string offset, std::string mnemonic, std::string operands) {
  offset.resize(18, ' ');
  mnemonic.resize(7, ' ');
  return offset + mnemonic + operands;
}

std::string Disassemble(uint32_t address) {
  ClearTypeLine();
  DataCursor = address;
  DisassembleInstruction();
  return TypeLine.text;
}

class DisassemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    bridge::InstallTrapHandlers();  // and the trap and callback names
    bridge::InstallCallbackHandlers();
  }
  void TearDown() override {
    test::ResetLayers();
  }
};

// Emits one instance of the row with recognisable operands and returns the text it must show after
// "mnemonic" and the separator (offsets counted from `base`, the listing base or 0).
std::string EmitRow(CodeBuilder& code, const Row& row, uint32_t image, uint32_t base) {
  const std::string text = row.text;
  const uint32_t at = image + code.Here();
  code.Op(row.number);
  if (text == "") return "";
  if (text == "1") {
    code.Long(0x1234);
    return "00001234";
  }
  if (text == "2") {
    code.Word(6);
    return Hex(at - base + 2 + 2 + 6);
  }
  if (text == "3" || text == "callback" || text == "styler") {
    code.Word(900);  // beyond every table: its number shows
    return " 0384";
  }
  if (text == "4") {
    code.Operands(test::Disp(0x10, 2)).Word(4);
    return "00000010(R2)," + Hex(at - base + 8 + 2 + 4);
  }
  if (text == "5" || text == "7") {
    code.Operands(test::R(3));
    return "R3";
  }
  if (text == "6" || text == "8") {
    code.Operands(test::Imm(0x55), test::Abs(0x100));
    return "#00000055,00000100";
  }
  if (text == "10") {
    code.Byte(0x7F).Byte(0).Word(0xFFF8);
    return " 7F,FFF8";
  }
  if (text == "11") {
    code.Byte(0x7F).Byte(0x0C).Word(0x0010);
    return " 7F,0010,0C";
  }
  std::string shown;
  uint32_t word = 0x11110000;
  for (char c : text) {
    if (c == 'x') {
      code.Long(word);
      shown += Hex(word++);
    } else {
      shown += c;
    }
  }
  return shown;
}

TEST_F(DisassemblerTest, EveryOpcodeShowsItsMnemonicAndOperandsAndEndsWhereTheNextBegins) {
  // All 594 rows back to back: a wrong length in any row would put every later line out of step.
  CodeBuilder code;
  const uint32_t image = vm::HostAddress(test::ImageArea());
  std::vector<uint32_t> starts;
  std::vector<std::string> expected;
  for (const Row& row : kRows) {
    starts.push_back(image + code.Here());
    std::string operands = EmitRow(code, row, image, 0);
    expected.push_back(Hex(starts.back()) + ": " + row.mnemonic + " " + operands);
  }
  code.Load();
  DataCursor = image;
  for (size_t i = 0; i < starts.size(); ++i) {
    ASSERT_EQ(DataCursor, starts[i]) << kRows[i - 1].mnemonic << " " << kRows[i - 1].text;
    ClearTypeLine();
    DisassembleInstruction();
    EXPECT_EQ(std::string(TypeLine.text), expected[i]) << "opcode " << kRows[i].number;
  }
  EXPECT_EQ(DataCursor, vm::ObjectCodeEnd);
  // The quiet walk that listings use measures every instruction the same way.
  DataCursor = image;
  ClearTypeLine();
  for (size_t i = 1; i < starts.size(); ++i) {
    SkipInstruction();
    ASSERT_EQ(DataCursor, starts[i]) << "opcode " << kRows[i - 1].number;
  }
  EXPECT_EQ(TypeLine.length, 0);
}

TEST_F(DisassemblerTest, ListingBasePadsTheColumnsAndCountsOffsetsAndBranchTargetsFromIt) {
  CodeBuilder code;
  code.Emit("NOP").Emit("NOP").Emit("NOP").Emit("NOP").Emit("NOP").Emit("NOP").Emit("NOP").Emit("NOP");
  code.Emit("BNE").Word(6);  // at 0x10: target 0x12 + 2 + 6
  code.Emit("MOV", test::R(1), test::Abs(0x100));
  const uint32_t image = code.Load();
  ListBase = image;
  EXPECT_EQ(Disassemble(image + 0x10), Padded("00000010: ", "BNE", "0000001A"));
  EXPECT_EQ(Disassemble(image + 0x14), Padded("00000014: ", "MOV", "R1,00000100"));
  // A symbol whose value equals the target names it.
  SetMap("START=1:0\rTARGET=1:1A\rDATA=1:100\r");
  EXPECT_EQ(Disassemble(image + 0x10), Padded("00000010: ", "BNE", "TARGET"));
  EXPECT_EQ(Disassemble(image + 0x14), Padded("00000014: ", "MOV", "R1,DATA"));
  // Without a base: the host address, one blank after the mnemonic.
  ListBase = 0;
  EXPECT_EQ(Disassemble(image), Hex(image) + ": NOP ");
}

TEST_F(DisassemblerTest, CodeAddressesShowAsSymbolsAndLibraryRoutinesInLowerCase) {
  SetMap("FOO=1:2A0\rLIBROUTINE=1:80000003\r");
  CodeBuilder code;
  code.Call(0x2A0).Call(0x80000003u).Call(0x80000004u).Fixed("MOV", "x,x", {0x2A0, 0x80000003u});
  const uint32_t image = code.Load();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": CALL FOO");
  EXPECT_EQ(Disassemble(image + 6), Hex(image + 6) + ": CALL libroutine");
  EXPECT_EQ(Disassemble(image + 12), Hex(image + 12) + ": CALL 80000004");
  EXPECT_EQ(Disassemble(image + 18), Hex(image + 18) + ": MOV FOO,libroutine");
}

TEST_F(DisassemblerTest, TrapNumbersShowTheirNamesAndOthersTheirLow16Bits) {
  struct Case {
    uint16_t number;
    const char* shown;
  } cases[] = {{223, "GetNextEvent"}, {1, "ExitToShell"}, {900, "0384"}, {0, "0000"},
               {0xFFFF, "FFFF"}, {405, ""}};
  for (const Case& c : cases) {
    CodeBuilder code;
    code.Emit("os%function").Word(c.number);
    const uint32_t image = code.Load();
    EXPECT_EQ(Disassemble(image), Hex(image) + ": os%function  " + c.shown) << c.number;
    EXPECT_EQ(DataCursor, image + 4);
  }
  // Callbacks by their names, numbers outside the table by their digits; a text-engine call without an
  // installed name by its number.
  CodeBuilder code;
  code.Emit("callback").Word(48).Emit("callback").Word(166).Emit("Styler").Word(0x118);
  const uint32_t image = code.Load();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": callback  LogString");
  EXPECT_EQ(Disassemble(image + 4), Hex(image + 4) + ": callback  00A6");
  EXPECT_EQ(Disassemble(image + 8), Hex(image + 8) + ": Styler  0118");
}

// Every name comes from the machine's dispatch tables, where the handlers are installed with them: a
// trap, a callback, a library routine the map does not name (lower case, as the map's library names) and
// a text-engine call.
TEST_F(DisassemblerTest, NamesComeFromTheMachinesDispatchTables) {
  runtime::InstallLibraryRoutines();
  vm::InstallStylerCallHandler(0x118, [] {}, "TestEngineCall");
  CodeBuilder code;
  code.Emit("os%function").Word(223).Emit("callback").Word(48).Call(0x80000004u).Emit("Styler").Word(0x118);
  const uint32_t image = code.Load();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": os%function  GetNextEvent");
  EXPECT_EQ(Disassemble(image + 4), Hex(image + 4) + ": callback  LogString");
  EXPECT_EQ(Disassemble(image + 8), Hex(image + 8) + ": CALL previousline");
  EXPECT_EQ(Disassemble(image + 14), Hex(image + 14) + ": Styler  TestEngineCall");
  EXPECT_STREQ(vm::NativeCallName(vm::NativeCallKind::kTrap, 223), "GetNextEvent");
  EXPECT_STREQ(vm::NativeCallName(vm::NativeCallKind::kLibraryRoutine, 4), "PreviousLine");
  EXPECT_EQ(vm::NativeCallName(vm::NativeCallKind::kCallback, 65), nullptr);  // the gap
  // A machine reset of the tables forgets the names with the handlers.
  vm::ResetNativeDispatch();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": os%function  00DF");
}

TEST_F(DisassemblerTest, ModeNamesFillInRegistersAndExtensionWords) {
  SetMap("FOO=1:100\r");
  struct Case {
    uint8_t mode, reg;
    bool extension;
    const char* shown;
  } cases[] = {
      {0, 7, false, "R7"},     {1, 2, false, "(R2)"},  {2, 3, false, "(R3)+"},   {3, 4, false, "-(R4)"},
      {4, 5, true, "FOO(R5)"}, {5, 0, true, "FOO"},    {6, 0, true, "#FOO"},     {13, 6, false, "#W.WDW"},
      {15, 0, false, "#10."},  {18, 1, false, "W.MBAR(R1)"}, {19, 6, false, "-1(R6)"}, {31, 2, false, "48.(R2)"},
  };
  for (const Case& c : cases) {
    CodeBuilder code;
    code.Emit("PUSH").Byte(uint8_t(c.reg << 5 | c.mode)).Byte(0xFF);  // the second byte is not shown
    if (c.extension) code.Long(0x100);
    const uint32_t image = code.Load();
    EXPECT_EQ(Disassemble(image), Hex(image) + ": PUSH " + c.shown) << int(c.mode);
    EXPECT_EQ(DataCursor, image + (c.extension ? 8 : 4));
  }
  // Two operands: each extension word in the order the machine reads them.
  CodeBuilder code;
  code.Emit("MOV").Byte(0x20).Byte(0x45).Long(0x100);
  code.Emit("MOV", test::Disp(4, 1), test::Imm(0x100));
  const uint32_t image = code.Load();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": MOV R1,FOO");
  EXPECT_EQ(Disassemble(image + 8), Hex(image + 8) + ": MOV 00000004(R1),#FOO");
  EXPECT_EQ(DataCursor, image + 20);
}

TEST_F(DisassemblerTest, OpcodesPastTheTableShowTheirNumberAndConsumeOnlyTheirWord) {
  CodeBuilder code;
  code.Word(594).Word(0xFFFF);
  const uint32_t image = code.Load();
  EXPECT_EQ(Disassemble(image), Hex(image) + ": 0252");
  EXPECT_EQ(DataCursor, image + 2);
  ListBase = image;
  EXPECT_EQ(Disassemble(image + 2), "00000002: " + std::string(8, ' ') + "FFFF");
}

TEST_F(DisassemblerTest, UnreadableBytesShowAsQuestionMarksWithoutAFault) {
  // Two pages, the second unreadable: an instruction whose extension word lies beyond the first page,
  // and one whose opcode word does.
  uint8_t* pages = static_cast<uint8_t*>(mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + 4096, 4096, PROT_NONE), 0);
  const uint32_t end = vm::HostAddress(pages + 4096);
  const uint8_t mov[] = {1, 0, 0x20, 0x05};  // MOV R1,<absolute word beyond the page>
  std::memcpy(pages + 4092, mov, 4);
  EXPECT_EQ(Disassemble(end - 4), Hex(end - 4) + ": MOV R1,??");
  EXPECT_EQ(DataCursor, end + 4);
  EXPECT_EQ(Disassemble(end), Hex(end) + ": ??");
  EXPECT_EQ(DataCursor, end + 2);
  // An opcode word split across the boundary.
  pages[4095] = 0;
  EXPECT_EQ(Disassemble(end - 1), Hex(end - 1) + ": ??");
  EXPECT_FALSE(MemoryReadable(end - 1, 2));
  EXPECT_TRUE(MemoryReadable(end - 4096, 4096));
  EXPECT_FALSE(MemoryReadable(0xFFFFFFF0u, 0x20));  // wraps
  munmap(pages, 8192);
}

}  // namespace
