// Statement assembly: directives, labels and assignments, conditionals, macros and ALTERNATE
// groups, checked through the linked image and the build log.
#include <gtest/gtest.h>
#include "assembler/test_harness.h"

using asmtest::Assemble;
using asmtest::Hex;

namespace {

// Runs small sources through the whole assembler and compares the linked bytes or the logged
// message. Accepted sources are listed as pairs of source and expected hex image and go through
// ExpectImages, which also demands zero errors; refused ones go through ExpectError. Each source
// is assembled by a call of its own, and several cases pack many rules into one source, so the
// position of a wrong byte tells which rule failed. The ALTERNATE tests put a shared macro text in
// front of their sources.
struct Case {
  const char* source;
  const char* image;
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide those after it; the source is
// printed to identify the case.
void ExpectImages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto r = Assemble(c.source);
    EXPECT_EQ(r.errors, 0) << c.source << "\n" << r.Errors();
    EXPECT_EQ(Hex(r.image), c.image) << c.source;
  }
}

// Looks for the message after "# ", the mark that ends the file and line prefix. Further errors
// are tolerated, so a test that needs an exact count must check it itself.
void ExpectError(const char* source, const char* message) {
  auto r = Assemble(source);
  EXPECT_GE(r.errors, 1) << source;
  EXPECT_TRUE(r.HasLine(std::string("# ") + message)) << source << "\n" << r.Errors();
}

TEST(Statements, DataDirectivesAndStrings) {
  // Numbers are octal unless RADIX or a trailing point says otherwise. RADIX reads its own operand
  // as decimal: under RADIX 16, "RADIX 10" selects ten and WORD 10 gives 0A 00. The block
  // directives do not align: 3 + 2 + 4 = 9 bytes, and EVEN adds the tenth. ASECT offsets put no
  // bytes into the image, so after BLKL 2 the label B is simply 8.
  ExpectImages({
      {"BYTE 1,2,3\nEVEN\n", "01 02 03 00"},
      {"WORD 1\nLWORD 2\n", "01 00 02 00 00 00"},
      {"WORD\n", "00 00"},
      {"WORD ;nothing\n", ""},
      {"ASCIZ /AB/\nEVEN\n", "41 42 00 00"},
      {"S255 /AB/\nEVEN\n", "02 41 42 00"},
      {"ASCII /A\\$0DB/\nEVEN\n", "41 0D 42 00"},
      {"ASCII |\\\"x|\n", "22 78"},
      {"BLKB 3\nBLKW 1\nBLKL 1\nEVEN\n", "00 00 00 00 00 00 00 00 00 00"},
      {"BYTE 1\nLEVEN\n", "01 00 00 00"},
      {"BIGENDIAN\nWORD 1\nLITTLEENDIAN\nWORD 1\nLWORD 1\n", "01 00 00 01 00 00 00 01"},
      {"RADIX 16\nWORD 0FF\nRADIX 10\nWORD 10\n", "FF 00 0A 00"},
      {"BYTE 255., -128.\nWORD 65535., -32768.\n", "FF 80 FF FF 00 80"},
      {"BYTE L\nL = 1\nEVEN\n", "01 00"},  // known only later: the link places it
      {"ASECT\nA: BLKL 2\nB: PSECT\nWORD B\n", "08 00"},
      {"WORD .,.,.\n", "00 00 02 00 04 00"},  // "." is the current element's address
      {"BYTE 1\n. = . + 3\nWORD .\n", "01 00 00 00 04 00"},
      {"; only a comment\n\n   \n", ""},
  });
}

// A radix the assembler cannot read and a value its directive cannot hold are errors, not a
// silently changed radix or a cut value.
TEST(Statements, BadRadixesAndValuesThatDoNotFit) {
  for (const char* source : {"RADIX 0\n", "RADIX 37\n", "RADIX 7\n"}) ExpectError(source, "RADIX must be 2, 8, 10 or 16");
  auto kept = Assemble("RADIX 16\nRADIX 37\nWORD 10\n");
  EXPECT_EQ(Hex(kept.image), "10 00");  // the radix before stays
  // A BYTE takes -128 to 255 and a WORD -32768 to 65535, so signed and unsigned readings both fit;
  // those ends are accepted in the test above.
  ExpectError("BYTE 300.\n", "Value does not fit in a BYTE");
  ExpectError("BYTE -129.\n", "Value does not fit in a BYTE");
  ExpectError("WORD 65536.\n", "Value does not fit in a WORD");
}

TEST(Statements, LabelsAssignmentsAndTheirErrors) {
  // In the NEVAL case LATER is never defined; it counts as 0 without an error, so V is 1. In the
  // last case the label A ends the reach of the first 1$, so the second 1$ is a new symbol, at
  // offset 2.
  ExpectImages({
      {"X = 5\nY == X*2\nWORD X,Y\n", "05 00 0A 00"},
      {"N = 1\nN = N+1\nWORD N\n", "02 00"},
      {"NEVAL V, LATER+1\nNTYPE M, (R1)+\nNTYPE I, #5\nWORD V, M, I\n", "01 00 19 00 3C 00"},
      {"NMODE 7\nWORD 1\n", "01 00"},
      {"WORD L\nL: WORD L\n", "02 00 02 00"},
      {"1$: WORD 1$\nA:\n1$: WORD 1$\n", "00 00 02 00"},
  });
  ExpectError("A: B: WORD 1\n", "Unrecognized opcode: B");
  ExpectError("A: WORD 1\nA: WORD 2\n", "Symbol defined twice within file: A");
  ExpectError(". = 0\nWORD 1\n. = 1\n", "Can't back up the program counter!");
  ExpectError(". = 20000.\n", "Can't advance PC more than 10,000 bytes!");
  ExpectError(". 5\n", "Expected .=expression");
  ExpectError("FOO 1\n", "Unrecognized opcode: FOO");
  // An assignment and a block size need their value at once, so a later definition does not help,
  // whereas WORD may name a later label and have it filled in.
  ExpectError("X = FWD\nFWD = 1\n", "Undefined symbol: FWD");
  ExpectError("BLKB FWD\nFWD = 1\n", "Undefined symbol: FWD");
  ExpectError("BLKL 1000000.\n", "Block too large!");
  ExpectError("BLKB -1\n", "Block too large!");
  ExpectError("ASMDEBUG\n", "Assembly Breakpoint");
  // 256 characters are one more than the leading length byte can count. The built string is a
  // temporary that lives until the call returns, so its pointer stays valid inside.
  ExpectError("S255 /" + std::string(256, 'x') == "" ? "" : ("S255 /" + std::string(256, 'x') + "/\n").c_str(),
              "S255 string longer than 255 characters!");
  ExpectError("WORD 1$$\n", "nnn$$ symbols may only be used inside a macro");
  // The label keeps the second value and the file has exactly one error.
  auto twice = Assemble("A: WORD A\nA: WORD A\n");
  EXPECT_EQ(twice.errors, 1);
  EXPECT_EQ(Hex(twice.image), "02 00 02 00");
}

TEST(Statements, LowerCaseSourceIsFoldedAndMacrosHideDirectives) {
  // A macro is found before a directive of the same name, so WORD 3 expands to BYTE 3 and needs
  // EVEN to fill the word. Defining M again replaces its body.
  ExpectImages({
      {"word 7\n", "07 00"},
      {"DEFINE WORD, X\nBYTE X\nENDM\nWORD 3\nEVEN\n", "03 00"},
      {"DEFINE M\nBYTE 1\nENDM\nDEFINE M\nBYTE 2\nENDM\nM\nEVEN\n", "02 00"},
  });
}

TEST(Statements, Conditionals) {
  // Each numeric condition compares one value with zero: for -1, LT holds and GT and GE do not.
  // Skipped text still counts nested IFs, so an inner IFF or ENDC does not end the outer block,
  // but its opcodes are not looked up, which is why FOO BAR raises no error. An unknown condition
  // such as XX counts as false and takes the IFF part.
  ExpectImages({
      {"IF EQ, 0, WORD 5\n", "05 00"},
      {"IF NE, 0, WORD 5\nWORD 6\n", "06 00"},
      {"IF EQ,0\nIF NE,0\nWORD 1\nIFF\nWORD 2\nENDC\nENDC\n", "02 00"},
      {"IF NE,0\nWORD 1\nIF EQ,0\nWORD 2\nIFF\nWORD 3\nENDC\nIFF\nWORD 4\nENDC\n", "04 00"},
      {"IF LT,-1\nWORD 1\nENDC\nIF GT,-1\nWORD 2\nENDC\nIF LE,0\nWORD 3\nENDC\nIF GE,-1\nWORD 4\nENDC\n",
       "01 00 03 00"},
      {"X = 1\nIF DF,X, WORD 1\nIF NDF,X, WORD 2\nIF DF,Y, WORD 3\nIF NDF,Y, WORD 4\n", "01 00 04 00"},
      {"IF B,, WORD 1\nIF NB,A, WORD 2\nIF B,A, WORD 3\n", "01 00 02 00"},
      // The argument is blank when a blank, a comma or the line's end follows the comma, whatever comes
      // after; the argument is still read, so a "," after it makes a one-line conditional.
      {"IF NB, X, WORD 1\nIF B, X, WORD 2\nIF B, , WORD 3\nWORD 4\n", "02 00 03 00 04 00"},
      {"IF B,X, WORD 1\nIF NB,X, WORD 2\nIF B,<A,B>, WORD 3\nIF NB,<A,B>, WORD 4\n", "02 00 04 00"},
      {"IF B, X\nWORD 1\nENDC\nIF NB, X\nWORD 2\nENDC\nIF B,X\nWORD 3\nENDC\nIF NB,X\nWORD 4\nENDC\n",
       "01 00 04 00"},
      {"IF B,\nWORD 1\nENDC\nIF NB,\nWORD 2\nENDC\nIF NB,;\nWORD 3\nENDC\nIF B,;\nWORD 4\nENDC\n",
       "01 00 03 00"},
      {"IF EQ,0, IF EQ,1, WORD 1\nIF EQ,0, IF EQ,0, WORD 2\n", "02 00"},
      {"IF NE,0\nFOO BAR\nIF EQ,0\nWORD 1\nENDC\nENDC\nWORD 2\n", "02 00"},
      {"IF XX,0\nWORD 1\nIFF\nWORD 2\nENDC\n", "02 00"},
  });
  ExpectError("IF EQ 0\n", "Expression missing from IF statement");
  ExpectError("IFF\n", "IFF without IF");
  ExpectError("ENDC\n", "ENDC without IF");
  // An open block can only be noticed when the source ends.
  ExpectError("IF EQ,0\nWORD 1\n", "IF without ENDC!");
}

TEST(Statements, Macros) {
  // Parameters are replaced as text: A'B with 1 and 2 joins to 12, and a missing argument leaves
  // nothing, which WORD stores as 0. Angle brackets pass a list with commas as one argument. A
  // name like 1$$ is distinct in each expansion, so the two calls of M refer to offsets 2 and 6. A
  // backslash puts the value of the expression in place of its text.
  ExpectImages({
      {"DEFINE M, X = WORD X\nM 7\n", "07 00"},
      {"DEFINE M, X\nWORD X\nENDM\nM <1,2>\n", "01 00 02 00"},
      {"DEFINE M, A, B\nWORD A'B\nENDM\nM 1,2\n", "0A 00"},  // 12 octal
      {"DEFINE M, A, B\nWORD A, B\nENDM\nM 1\n", "01 00 00 00"},
      {"DEFINE M\nWORD 1$$\n1$$: WORD 1$$\nENDM\nM\nM\n", "02 00 02 00 06 00 06 00"},
      {"DEFINE OUTER, X\nDEFINE INNER, Y\nWORD Y\nENDM\nINNER X\nENDM\nOUTER 3\n", "03 00"},
      {"DEFINE M, N\nWORD \\N+1\nENDM\nM 4\n", "05 00"},
      {"DEFINE M, X\nIF B,X, WORD 1\nIF NB,X, WORD X\nENDM\nM\nM 9.\n", "01 00 09 00"},
      {"DEFINE M, X\nWORD X ; comment\nENDM\nM 2 ; comment\n", "02 00"},
  });
  ExpectError("DEFINE M\nWORD 1\n", "DEFINE without ENDM!");
  ExpectError("ENDM\n", "ENDM without DEFINE");
  ExpectError("DEFINE M, X\nENDM\nM 1 2\n", "Illegal macro parameter: 1");
  ExpectError("DEFINE M, +\nENDM\n", "Illegal macro definitition M");
  std::string many = "DEFINE M";
  for (int i = 0; i < 33; i++) many += ", P" + std::to_string(i);
  ExpectError((many + "\nENDM\n").c_str(), "Too many macro parameters!");
  // The call already has one argument, so the loop brings it to 34.
  std::string args = "DEFINE M, X\nENDM\nM 1";
  for (int i = 0; i < 33; i++) args += ",1";
  ExpectError((args + "\n").c_str(), "Too many macro arguments!");
  ExpectError("DEFINE ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\nENDM\n", "Macro name too long: ");
  // A macro that calls itself ends at the nesting limit instead of expanding for ever.
  ExpectError("DEFINE R\nR\nENDM\nR\n", "Macros nested too deeply!");
}

TEST(Statements, StringConstantsAreAssembledAfterTheFileWithLeven) {
  // Constants are numbered from 0 and stored with a length byte, one straight after the other. In
  // the second case the WORD fills offsets 0 and 1, "A" starts at 2 and "B" at 4, hence 04 00; the
  // six bytes are then padded to eight. END keeps WORD 9 out of the image.
  ExpectImages({
      {"STRINGCONSTANT /AB/\nWORD ..CONSTANT0\nEND\nWORD 9\n", "02 00 02 41 42 00 00 00"},
      {"STRINGCONSTANT /A/\nSTRINGCONSTANT /B/\nWORD ..CONSTANT1\n", "04 00 01 41 01 42 00 00"},
  });
}

// ALTERNATE: a two-operand instruction macro with each of the match rules of a group.
const char* const kMacro =
    "DEFINE OP, S, D\n"
    "ALTERNATE 1, R0, R1, S, D\n"  // exact registers
    "ALTERNATE 2, #1, R2, S, D\n"  // exact immediate and register
    "ALTERNATE 3, X, R3, S, D\n"   // plain source, third operand follows
    "ALTERNATE 4, R4, X, S, D\n"   // plain destination, fourth operand follows
    "ALTERNATE 5, X, X, S, D\n"    // both plain
    "WORD 99.\n"
    "ENDALTERNATES\n"
    "ENDM\n"
    "DEFINE ONE, D\n"
    "ALTERNATE 6, R5, D\n"
    "ALTERNATE 7, X, D\n"
    "WORD 98.\n"
    "ENDALTERNATES\n"
    "ENDM\n";

TEST(Statements, AlternateMatchRules) {
  std::string m = kMacro;
  // The first ALTERNATE that matches emits its number as a word, then each plain operand as a
  // long, and the rest of the group is skipped: OP 7,6 gives 5, 7, 6. A register is not a plain
  // value, so OP R1,R0 falls through to WORD 99., 63 hex. The strings behind these pointers are
  // temporaries that live until this call ends; a list stored in a variable first would be left
  // with dangling pointers.
  ExpectImages({
      {(m + "OP R0,R1\n").c_str(), "01 00"},
      {(m + "OP #1,R2\n").c_str(), "02 00"},
      {(m + "OP 5,R3\n").c_str(), "03 00 05 00 00 00"},
      {(m + "OP R4,6\n").c_str(), "04 00 06 00 00 00"},
      {(m + "OP 7,6\n").c_str(), "05 00 07 00 00 00 06 00 00 00"},
      {(m + "OP R1,R0\n").c_str(), "63 00"},
      {(m + "OP #2,R2\n").c_str(), "63 00"},
      {(m + "ONE R5\n").c_str(), "06 00"},
      {(m + "ONE 7\n").c_str(), "07 00 07 00 00 00"},
      {(m + "ONE R4\n").c_str(), "62 00"},
      {(m + "ALTERNATE 1, R0, R1, R0, R1, R2\nWORD 5\nENDALTERNATES\n").c_str(), "05 00"},
  });
}

TEST(Statements, AlternateNeverMatchesRelocatableOrUndefinedValues) {
  std::string m = kMacro;
  // L is a label at offset 1 * 2 = 2, relocatable: "#L" must not be taken for "#1"... nor any
  // other value; a symbol defined later must not match either.
  auto r = Assemble(m + "WORD 0\nL: OP #L,R2\nOP #FWD,R2\nFWD = 1\nOP #FWD,R2\n");
  ASSERT_EQ(r.errors, 0) << r.Errors();
  // Matching uses what is known when the statement is read: the first #FWD falls back to 63 hex,
  // and the same operand matches "#1" once FWD = 1 has been passed.
  EXPECT_EQ(Hex(r.image), "00 00 63 00 63 00 02 00");
  auto h = Assemble(m + "H = 1\nOP #H,R2\n");
  EXPECT_EQ(Hex(h.image), "02 00");
}

TEST(Statements, AlternateListing) {
  std::string m = kMacro;
  auto r = Assemble(m + "LIST\nOP R0,R1\n");
  EXPECT_TRUE(r.HasLine("Alternate Opcode: 0001")) << r.Errors();
}

TEST(Statements, ListingShowsLinesWithTheirNumbers) {
  auto r = Assemble("LIST\nWORD 1\nIF NE,0\nWORD 2\nENDC\nNOLIST\nWORD 3\n");
  EXPECT_TRUE(r.HasLine("2: WORD 1"));
  // A colon after the number marks an assembled line, a star one skipped by a conditional.
  EXPECT_TRUE(r.HasLine("4* WORD 2"));
  EXPECT_FALSE(r.HasLine("WORD 3"));
}

TEST(Statements, MalformedSourceNeverCrashes) {
  std::string junk;
  // The values run over 1 to 255, so every byte but NUL occurs.
  for (int i = 0; i < 4000; i++) junk += char((i * 7919 + 13) % 255 + 1);
  Assemble(junk);
  std::string printable;
  // Picks in a fixed scrambled order from 25 characters that mean something to the scanner, so the
  // text gets further into parsing than random bytes do.
  for (int i = 0; i < 4000; i++) printable += "A1$.:=<>()@#'\",;\\-+ \r\nRSP"[(i * 7919 + 5) % 25];
  EXPECT_GE(Assemble(printable).errors, 1);
  // From here on no result is checked; the test passes if each call returns.
  std::string longLine = "WORD " + std::string(100000, '1') + "\n";
  Assemble(longLine);
  Assemble("X" + std::string(300, 'Y') + ": WORD 1\n");
  Assemble("DEFINE M, X\nWORD \\" + std::string(9000, '1') + "\nENDM\nM 1\n");
  // Leaves two conditionals and a definition open at the end of the source.
  Assemble("IF EQ,0\nIF EQ,0\nDEFINE M\n");
}

}  // namespace
