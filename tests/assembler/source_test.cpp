// Source reading: line ends, line numbers across COPY files and macro expansions, and the
// source buffer's limit.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include "assembler/test_harness.h"
#include "macshim/LayerReset.h"
#include "macshim/files/Files.h"
#include "support/temporary_folder.h"

using asmtest::Assemble;
using asmtest::Hex;

namespace {

// Assembles sources whose line ends, COPY nesting and size vary, and checks the bytes and the file
// and line named in the messages. Write puts COPY files into a temporary folder that SetUp makes
// the default, so COPY finds them by bare name, while the main source is passed in memory. The
// layer is state shared between tests: SetUp resets it first and then sets the folder, and
// TearDown resets it again.
class Source : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    macshim::SetDefaultFolder(folder_.string());
  }
  void TearDown() override { macshim::ResetLayer(); }
  // Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file is
  // closed before the next statement assembles it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
  testsupport::TemporaryFolder temporary_;
  // Must stay declared after temporary_: members are initialised in declaration order and this one
  // reads its path.
  std::filesystem::path folder_ = temporary_.path();
};

std::vector<std::string> Listed(const asmtest::Result& r) {
  std::vector<std::string> lines;
  for (const auto& line : r.log)
    if (line.find(": ") != std::string::npos && line.find("Assembling") == std::string::npos) lines.push_back(line);
  return lines;
}

TEST_F(Source, LineEndsGiveTheSameLinesAndNumbers) {
  auto cr = Assemble("LIST\rWORD 1\r\rWORD 2");
  auto lf = Assemble("LIST\nWORD 1\n\nWORD 2");
  auto crlf = Assemble("LIST\r\nWORD 1\r\n\r\nWORD 2");
  EXPECT_EQ(Listed(cr), Listed(lf));
  EXPECT_EQ(Listed(cr), Listed(crlf));
  EXPECT_EQ(Listed(cr), (std::vector<std::string>{"2: WORD 1", "3: ", "4: WORD 2"}));
  EXPECT_EQ(Hex(crlf.image), "01 00 02 00");
}

// Errors inside a COPY file name that file and its own line (macro expansions the line's of their
// call); after it, the including file's lines are counted on.
TEST_F(Source, CopyFilesLinesAreTheirOwnAndMacroLinesTheCallers) {
  Write("INC.MAC", "WORD 1\nBADWORD\nCOPY INNER.MAC\nWORD 2\nDEFINE N\nNBAD\nENDM\nN\n");
  Write("INNER.MAC", "\nINNERBAD\n");
  auto r = Assemble("WORD 0\nCOPY INC.MAC\nDEFINE M\nALSOBAD\nENDM\nM\nWORD 3\nLINEEIGHT\n");
  EXPECT_EQ(Hex(r.image), "00 00 01 00 02 00 03 00");
  EXPECT_TRUE(r.HasLine("FILE \"INC.MAC\"; LINE 2 # Unrecognized opcode: BADWORD")) << r.Errors();
  EXPECT_TRUE(r.HasLine("FILE \"INNER.MAC\"; LINE 2 # Unrecognized opcode: INNERBAD")) << r.Errors();
  EXPECT_TRUE(r.HasLine("FILE \"INC.MAC\"; LINE 8 # Unrecognized opcode: NBAD")) << r.Errors();
  EXPECT_TRUE(r.HasLine("FILE \"T.MAC\"; LINE 6 # Unrecognized opcode: ALSOBAD")) << r.Errors();
  EXPECT_TRUE(r.HasLine("FILE \"T.MAC\"; LINE 8 # Unrecognized opcode: LINEEIGHT")) << r.Errors();
}

TEST_F(Source, CopyOnTheLastLineAndMissingCopyFiles) {
  // Neither this file nor the source that copies it ends with a line end.
  Write("INC.MAC", "WORD 1");
  auto r = Assemble("COPY INC.MAC");
  EXPECT_EQ(Hex(r.image), "01 00");
  EXPECT_EQ(r.errors, 0) << r.Errors();
  auto missing = Assemble("COPY NOPE.MAC\n");
  EXPECT_TRUE(missing.HasLine("# Copy file not found: NOPE.MAC"));
}

// A file that copies itself, directly or through another, is an error at once, not a source
// buffer filled with copies; so is nesting past 16 files.
TEST_F(Source, CopyingItselfAndDeepNestingAreRefused) {
  Write("SELF.MAC", "WORD 1\nCOPY SELF.MAC\n");
  auto self = Assemble("COPY SELF.MAC\n");
  EXPECT_EQ(self.errors, 1) << self.Errors();
  EXPECT_TRUE(self.HasLine("FILE \"SELF.MAC\"; LINE 2 # File copies itself: SELF.MAC")) << self.Errors();
  EXPECT_EQ(Hex(self.image), "01 00");
  Write("A.MAC", "COPY B.MAC\n");
  // T.MAC is the name Assemble gives the in-memory source, so the loop T, A, B, T closes on the
  // main file itself.
  Write("B.MAC", "COPY T.MAC\n");
  EXPECT_TRUE(Assemble("COPY A.MAC\n").HasLine("FILE \"B.MAC\"; LINE 1 # File copies itself: T.MAC"));
  for (int i = 0; i < 20; i++) Write("N" + std::to_string(i) + ".MAC", "COPY N" + std::to_string(i + 1) + ".MAC\n");
  Write("N20.MAC", "WORD 1\n");
  auto deep = Assemble("COPY N0.MAC\n");
  // N0 to N15 are sixteen COPY files open at once, not counting T.MAC, so N16 is the first one
  // refused.
  EXPECT_TRUE(deep.HasLine("FILE \"N15.MAC\"; LINE 1 # COPY files nested too deeply: N16.MAC")) << deep.Errors();
}

TEST_F(Source, OverflowingTheSourceBufferIsRefusedBeforeReading) {
  // One long comment without a line end: it would assemble to nothing, so only its size can cause
  // the error.
  Write("BIG.MAC", std::string(700000, ';'));
  auto r = Assemble("WORD 1\nCOPY BIG.MAC\nWORD 2\n");
  EXPECT_TRUE(r.HasLine("# Source buffer overflow! (sourcefileio)")) << r.Errors();
  EXPECT_GE(r.fatal, 1);
}

TEST_F(Source, EmptyFileAndEmptyLines) {
  auto empty = Assemble("");
  EXPECT_EQ(empty.errors, 0);
  EXPECT_TRUE(empty.image.empty());
  auto blank = Assemble("\n\n\n");
  EXPECT_EQ(blank.errors, 0);
}

}  // namespace
