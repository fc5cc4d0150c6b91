// Instruction lines encoded at once from the opcode table give exactly what their macro expansions
// give: the same image, symbol map, object-code store and build log (errors and listing included),
// for every form of every instruction, operands of every mode, and files that bring macros or mode
// tables of their own.
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "assembler/generator/instruction_macros.h"
#include "assembler/internals.h"
#include "assembler/test_harness.h"
#include "macshim/osutils/OSUtils.h"

namespace {

using Row = assembler::InstructionRow;

// An operand of a fused or absolute row, written as its pattern asks.
std::string FormOperand(const std::string& d, int* word) {
  auto n = [&](size_t from) { return std::strtol(d.c_str() + from, nullptr, 0); };
  auto reg = [](long r) { return r == 7 ? std::string("SP") : "R" + std::to_string(r); };
  if (d.rfind("Reg<", 0) == 0) return reg(n(4));
  if (d.rfind("Ind<", 0) == 0) return (*word & 1 ? "@" : "(") + reg(n(4)) + (*word & 1 ? "" : ")");
  if (d.rfind("PostInc<", 0) == 0) return "(" + reg(n(8)) + ")+";
  if (d.rfind("PreDec<", 0) == 0) return "-(" + reg(n(7)) + ")";
  if (d.rfind("Imm<", 0) == 0) return "#" + std::to_string(int32_t(uint32_t(std::strtoul(d.c_str() + 4, nullptr, 0)))) + ".";
  if (d.rfind("DISP(", 0) == 0)
    return std::to_string(std::strtol(strchr(d.c_str(), ',') + 1, nullptr, 0)) + ".(" + reg(n(5)) + ")";
  return std::to_string((*word)++) + ".";
}

// Operands of every mode and kind: registers and their indirect forms, displacements, immediates
// that fit a fused form and ones that do not, labels before and after, absolute symbols, the
// location, character constants, groups, and a symbol defined nowhere.
const char* const kOperands[] = {"R0",   "SP",     "(R1)",   "@R2",  "(R3)+", "-(SP)",  "12.(R6)", "-4.(R2)",
                                 "#5",   "#-1",    "#0",     "#1",   "BACK",  "FWD",    "#BACK",   "ABSOL",
                                 "#ABSOL", ".",    "#'A",    "<1+2>*3", "^H10", "#FWD", "R4",     "4(R5)"};

// The source, in files of at most about 200,000 bytes, each searching the macros and with labels of its own.
std::vector<asmtest::Source> VariedSources() {
  std::vector<asmtest::Source> files{{"VMOPS.MAC", assembler::InstructionMacroText()}};
  std::string s;
  auto close = [&] {
    files.push_back({"T" + std::to_string(files.size()) + ".MAC",
                     "        SEARCH VMOPS\nABSOL = 5\nBACK:   WORD 0\n" + s + "FWD:    WORD 1\n"});
    s.clear();
  };
  int word = 100;
  int rowCount = assembler::InstructionRowCount;
  for (int i = 0; i < rowCount; i++) {
    const Row& row = assembler::InstructionRows[i];
    std::string kind = row.kind, format = row.text, name = row.mnemonic;
    // Branches go to labels near them, before and after.
    std::string before = "H" + std::to_string(i), after = "J" + std::to_string(i);
    s += before + ":\n";
    if (kind == "FU" || kind == "AB") {
      std::string line = name + " " + FormOperand(row.first, &word);
      if (strcmp(row.second, "NoOperand")) line += "," + FormOperand(row.second, &word);
      s += "        " + line + "\n";
    } else if (format == "6" || format == "8") {
      for (const char* a : kOperands)
        for (const char* b : kOperands) s += "        " + name + " " + a + "," + b + "\n";
    } else if (format == "5" || format == "7") {
      for (const char* a : kOperands) s += "        " + name + " " + a + "\n";
    } else if (format == "4") {
      for (const char* a : kOperands) s += "        " + name + " " + a + "," + before + "\n";
      s += "        " + name + " R1," + after + "\n";
    } else if (format == "2") {
      s += "        " + name + " " + before + "\n        " + name + " " + after + "\n        " + name + " .+6\n";
    } else if (format == "1") {
      s += "        " + name + " ^H80000005\n        " + name + " FWD\n        " + name + " R2\n";
    } else if (format == "3" || format == "callback" || format == "styler") {
      s += "        " + name + " 300.\n        " + name + " #7\n        " + name + " ABSOL+1\n";
    } else if (format == "10") {
      s += "        " + name + " ^H41, 8.\n        " + name + " 40., FWD\n";
    } else if (format == "11") {
      s += "        " + name + " ^H41, 12., 8.\n";
    } else {
      s += "        " + name + "\n        " + name + " ; a comment\n";
    }
    s += after + ":\n";
    if (s.size() > 200000) close();
  }
  close();
  return files;
}

// Lines that go wrong, or that the table must leave to the expansion, between good ones.
const char* const kAwkwardLines =
    "        SEARCH VMOPS\n"
    "        MOV R0\n"               // an operand missing
    "        MOV R0,R1,R2\n"         // one too many
    "        MOV <R0>,R1\n"          // a bracketed argument
    "        MOV 4 (R2),R3\n"        // an illegal argument
    "        MOV R0,#1/0\n"          // a division by zero
    "        MOV R0,)\n"             // an operand that does not parse
    "        MOV #UNDEF,R1\n"        // defined nowhere: an error at the link
    "        MOVB #300.,R1\n"
    "        BR .+100000.\n"         // a displacement that does not fit a word
    "        TRAP 70000.\n"
    "        MOV R0,R1 ; comment\n"
    "        DEFINE TWICE, A, B\n"
    "        MOV A,B\n"
    "1$$:    ADD #1,B\n"
    "        BNE 1$$\n"
    "        MOV #\\..MS,R3\n"
    "        ENDM\n"
    "        TWICE R1,R2\n"
    "        TWICE (R3)+,4(SP)\n"
    "        ALTERNATE 99., R0, R0\n"
    "        MOV R0,R1\n"             // inside an open group of the file's own
    "        ENDALTERNATES\n"
    "        LIST\n"
    "        MOV R0,R1\n"
    "        ADD #1,R6\n"
    "        ADD #5,12.(R6)\n"
    "        NOLIST\n"
    "        ASECT\n"
    "        MOV #.,R0\n"
    "        ADD R1,.\n"
    "        PSECT\n"
    "        RADIX 16\n"
    "        MOV #10,R1\n"
    "        ADD #0FF,R2\n"
    "        RADIX 8\n"
    "        BIGENDIAN\n"
    "        MOV #12345,R1\n"
    "        LITTLEENDIAN\n"
    "        IF EQ, 0, MOV R4,R5\n"
    "        IF NE, 0\n"
    "        MOV R4,R5\n"
    "        ENDC\n"
    "MB.9 = 3\n"                       // the file's own mode table from here on
    "        MOV R1,R2\n"
    "        MOV 4(R1),R2\n"
    "        DEFINE MOV, S, D = WORD 7\n"  // and its own MOV
    "        MOV R1,R2\n"
    "        ADD R1,R2\n";

// A universal file of its own mode tables, which files searching it after the generated one use.
const char* const kOtherTable = "        UNIVERSAL\nMB.10 = 77.\nEX.42 = 0\n";

struct Both {
  asmtest::Result expanded, native;
  uint32_t nativeCalls;
};

// The log without the build driver's times.
std::vector<std::string> Untimed(std::vector<std::string> log) {
  for (auto& line : log)
    if (line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') line = line.substr(9);
  return log;
}

Both AssembleBothWays(const std::vector<asmtest::Source>& files) {
  Both both;
  // One date for both builds: the store records the build's date in every file record.
  macshim::SetVirtualClock(true);
  macshim::SetVirtualDateTime(3880000000u);
  assembler::NativeInstructions = false;
  assembler::NativeInstructionCalls = 0;
  both.expanded = asmtest::Assemble(files);
  EXPECT_EQ(assembler::NativeInstructionCalls, 0u);
  assembler::NativeInstructions = true;
  both.native = asmtest::Assemble(files);
  both.nativeCalls = assembler::NativeInstructionCalls;
  macshim::SetVirtualClock(false);
  return both;
}

void ExpectSame(const Both& both) {
  EXPECT_EQ(both.native.errors, both.expanded.errors);
  EXPECT_EQ(both.native.fatal, both.expanded.fatal);
  EXPECT_EQ(Untimed(both.native.log), Untimed(both.expanded.log));
  EXPECT_TRUE(both.native.image == both.expanded.image) << "images differ";
  EXPECT_EQ(both.native.map, both.expanded.map);
  ASSERT_EQ(both.native.store.size(), both.expanded.store.size());
  for (size_t i = 0; i < both.native.store.size(); i++)
    if (both.native.store[i] != both.expanded.store[i]) {
      ADD_FAILURE() << "stores differ first at offset " << i;
      break;
    }
}

TEST(NativeEncoding, EveryFormAndModeAssemblesAsTheExpansion) {
  Both both = AssembleBothWays(VariedSources());
  EXPECT_EQ(both.expanded.errors, 0) << both.expanded.Errors();
  ExpectSame(both);
  EXPECT_GT(both.nativeCalls, 20000u);  // nearly every line is encoded natively
}

TEST(NativeEncoding, ErrorsListingsAndFilesOfTheirOwnAsTheExpansion) {
  Both both = AssembleBothWays({{"VMOPS.MAC", assembler::InstructionMacroText()},
                                {"OTHER.MAC", kOtherTable},
                                {"T.MAC", kAwkwardLines},
                                {"U.MAC", std::string("        SEARCH VMOPS\n        SEARCH OTHER\n"
                                                      "        MOV R1,R2\n        ADD 4(R1),R2\n        TST R2\n")}});
  EXPECT_GT(both.expanded.errors, 5) << both.expanded.Errors();
  EXPECT_TRUE(both.expanded.HasLine("Alternate Opcode: ")) << "the listed lines choose a fused form";
  ExpectSame(both);
  EXPECT_GT(both.nativeCalls, 5u);
}

// The sample application and the machine's workloads, each project's files in its list's order.
TEST(NativeEncoding, SampleApplicationAndWorkloadsAssembleAsTheExpansion) {
  namespace fs = std::filesystem;
  const fs::path examples = fs::path(TEMBREL_FIXTURES).parent_path().parent_path() / "examples";
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  for (const auto& [folder, project] : {std::pair{examples, "sample"}, std::pair{examples / "workloads", "workloads"}}) {
    SCOPED_TRACE(project);
    std::vector<asmtest::Source> files;
    std::istringstream list(read(folder / (std::string(project) + ".\xC2\xB5")));
    for (std::string name; std::getline(list, name);) {
      while (!name.empty() && (unsigned char)name.back() <= 32) name.pop_back();
      if (name.empty()) continue;
      fs::path path = folder / (name + ".MAC");
      if (!fs::exists(path)) path = examples / (name + ".MAC");
      files.push_back({name + ".MAC", read(path)});
    }
    ASSERT_GE(files.size(), 3u);
    Both both = AssembleBothWays(files);
    EXPECT_EQ(both.expanded.errors, 0) << both.expanded.Errors();
    ExpectSame(both);
    EXPECT_GT(both.nativeCalls, 10u);
  }
}

}  // namespace
