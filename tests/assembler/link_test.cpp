// The link pass and the symbol map, symbols between files, universal files and SEARCH.
#include <gtest/gtest.h>
#include "assembler/test_harness.h"

using asmtest::Assemble;
using asmtest::Hex;

namespace {

// The word puts B at offset 2, so the long holds 2. The map gives one entry per symbol, its offset
// in hexadecimal, ended by a carriage return.
TEST(Link, ImageAndMapOfOneFile) {
  auto r = Assemble("A: WORD 1\nB: LWORD B\n");
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(Hex(r.image), "01 00 02 00 00 00");
  EXPECT_EQ(r.map, "A=1:0\rB=1:2\r");
}

// The universal file's own word takes no space, so TWO.MAC starts at 6, right after ONE.MAC. Its
// two words put C at 6 + 4 = 10, listed as A, and "M 4" expands to WORD 4+1, giving 5.
TEST(Link, FilesArePlacedInOrderAndUniversalFilesAddNothing) {
  auto r = Assemble({{"ONE.MAC", "WORD 1,2,3\n"},
                     {"U.MAC", "UNIVERSAL\nQ: WORD 7\nDEFINE M, X = WORD X+1\n"},
                     {"TWO.MAC", "SEARCH U\nWORD 0,0\nC: M 4\n"}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(Hex(r.image), "01 00 02 00 03 00 00 00 00 00 05 00");
  EXPECT_EQ(r.map, "C=1:A\r");
}

// Of the five symbols only X, defined with "=:", and G, defined with "::", are listed. G is at 2,
// after the word at LOOP$.
TEST(Link, ListingRulesOfTheMap) {
  auto r = Assemble("LOOP$: WORD 0\nX =: 5\nY = 6\nG:: WORD 0\nASECT\nS: WORD 0\n");
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(r.map, "X=1:5\rG=1:2\r");
}

TEST(Link, ByteOrderLastsForOneFile) {
  auto r = Assemble({{"A.MAC", "LITTLEENDIAN\nWORD 1\nLWORD ^H01020304\n"}, {"B.MAC", "WORD 1\n"}});
  EXPECT_EQ(Hex(r.image), "00 01 01 02 03 04 01 00");
}

// ENTRY lies at 2 in the first file, so B.MAC's long holds 2 and ENTRY+2 holds 4, while V stays
// the plain value 7.
TEST(Link, GlobalsLinkAcrossFiles) {
  auto r = Assemble({{"A.MAC", "WORD 0\nENTRY:: WORD 0\nV == 7\n"},
                     {"B.MAC", "LWORD ENTRY\nWORD V, ENTRY+2\n"}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(Hex(r.image), "00 00 00 00 02 00 00 00 07 00 04 00");
}

TEST(Link, ErrorsBetweenFiles) {
  auto twice = Assemble({{"A.MAC", "G:: WORD 0\n"}, {"B.MAC", "G:: WORD 0\n"}, {"C.MAC", "WORD G\n"}});
  EXPECT_TRUE(twice.HasLine("# External symbol defined twice: G File1: A.MAC File2: B.MAC")) << twice.Errors();
  EXPECT_GE(twice.errors, 1);

  auto missing = Assemble({{"A.MAC", "WORD 0\n"}, {"B.MAC", "WORD 1\nWORD NOWHERE\n"}});
  // The message must name the file and the line within that file, not a position in the whole
  // build.
  EXPECT_TRUE(missing.HasLine("FILE \"B.MAC\"; LINE 2 # Undefined symbol: NOWHERE")) << missing.Errors();

  // INTERN alone does not define a symbol, so a use in another file is still reported.
  auto interned = Assemble({{"A.MAC", "INTERN LOST\n"}, {"B.MAC", "WORD LOST\n"}});
  EXPECT_TRUE(interned.HasLine("# Undefined symbol: LOST")) << interned.Errors();

  // One divisor is defined after its use and the other in an earlier file; a single reported line
  // satisfies this check.
  auto divide = Assemble({{"A.MAC", "Z == 0\n"}, {"B.MAC", "WORD 4/EXT\nEXT = 0\n"}, {"C.MAC", "WORD 4/Z\n"}});
  EXPECT_TRUE(divide.HasLine("Division by zero!")) << divide.Errors();
}

// "MACROS.TXT" finds macros.mac, so neither case nor extension matters. LATER.MAC is in the
// project but follows T.MAC, which makes it the one error, and TWO still expands.
TEST(Link, SearchFindsOnlyEarlierUniversalFilesByBaseName) {
  auto r = Assemble({{"macros.mac", "UNIVERSAL\nDEFINE TWO = WORD 2\n"},
                     {"T.MAC", "SEARCH MACROS.TXT\nTWO\nSEARCH LATER\n"},
                     {"LATER.MAC", "UNIVERSAL\n"}});
  EXPECT_EQ(Hex(r.image), "02 00");
  EXPECT_TRUE(r.HasLine("# Search file is not in project!"));
  EXPECT_EQ(r.errors, 1);
}

// T.MAC searches only MORE, yet ONE, defined in BASE, expands there too.
TEST(Link, UniversalFilesPassOnTheMacrosTheySearched) {
  auto r = Assemble({{"BASE.MAC", "UNIVERSAL\nDEFINE ONE = WORD 1\n"},
                     {"MORE.MAC", "UNIVERSAL\nSEARCH BASE\nDEFINE TWO = WORD 2\n"},
                     {"T.MAC", "SEARCH MORE\nONE\nTWO\n"}});
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(Hex(r.image), "01 00 02 00");
}

// An ordinary label opens a new block. The first 1$ is at 2 and serves the words at 0 and 2; the
// one after B is at 6 and serves those at 4 and 6, even though B uses it before its definition.
TEST(Link, LocalLabelsBelongToTheirBlock) {
  auto r = Assemble("A: WORD 1$\n1$: WORD 1$\nB: WORD 1$\n1$: WORD 1$\n");
  ASSERT_EQ(r.errors, 0) << r.Errors();
  EXPECT_EQ(Hex(r.image), "02 00 02 00 06 00 06 00");
}

}  // namespace
