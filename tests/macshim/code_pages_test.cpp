// Windows-1252 to Mac Roman: the table iconv gives, the pairing of the codes Mac Roman lacks, the host's
// own mapping on top, and the buffer call.
#include <gtest/gtest.h>

#include <set>

#include "macshim/LayerReset.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "win/clipboard.h"

namespace {

class CodePagesTest : public ::testing::Test {
 protected:
  void SetUp() override { macshim::ResetLayer(); }
  void TearDown() override { macshim::ResetLayer(); }
};

TEST_F(CodePagesTest, SharedCharactersConvertAsUnicodeSaysAndTheRestPairUpWithoutLoss) {
  ASSERT_TRUE(macshim::AnsiToMacFromIconv());
  const UInt8* table = macshim::AnsiToMacTable();
  std::set<int> seen;
  std::vector<int> unmapped;
  for (int c = 0; c < 256; ++c) {
    seen.insert(table[c]);
    const int32_t unicode = win::Windows1252ToUnicode(UInt8(c));
    const int mac = unicode < 0 ? -1 : macshim::UnicodeToMacRoman(uint32_t(unicode));
    if (mac < 0)
      unmapped.push_back(c);
    else
      EXPECT_EQ(table[c], mac) << std::hex << c;
  }
  EXPECT_EQ(seen.size(), 256u);  // a permutation: converted text can be converted back
  ASSERT_EQ(unmapped.size(), 25u);
  // The leftovers in ascending order: the first to ≠, Š to ∞, ..., þ to ˇ.
  EXPECT_EQ(table[0x81], 0xAD);
  EXPECT_EQ(table[0x8A], 0xB0);
  EXPECT_EQ(table[0xFE], 0xFF);
  struct {
    UInt8 windows, mac;
  } known[] = {{'A', 'A'}, {0x0B, 0x0B}, {0x80, 0xDB}, {0xE9, 0x8E}, {0xFC, 0x9F}, {0xDF, 0xA7}, {0x85, 0xC9}};
  for (auto k : known) EXPECT_EQ(table[k.windows], k.mac) << std::hex << int(k.windows);
}

// The host maps Mac ≥ (0xB3) to Windows ¹ (0xB9) at start-up; Windows ¹ then reads as ≥, and a reset
// forgets it.
TEST_F(CodePagesTest, TheHostsMappingAppliesTheOtherWay) {
  const UInt8 before = macshim::AnsiToMacTable()[0xB9];
  Shim_ChangeMappedChar(0xB3, 0xB9);
  EXPECT_EQ(macshim::AnsiToMacTable()[0xB9], 0xB3);
  EXPECT_EQ(macshim::AnsiToMacTable()[0xE9], 0x8E);
  macshim::ResetLayer();
  EXPECT_EQ(macshim::AnsiToMacTable()[0xB9], before);
}

TEST_F(CodePagesTest, BufferCallConvertsInPlaceAndCountsEveryByte) {
  char text[] = "Z\xFCrich \x80 5\x0B";
  EXPECT_EQ(Shim_AnsiToMacBuf(text, text, 10), 10);
  EXPECT_STREQ(text, "Z\x9Frich \xDB 5\x0B");
  EXPECT_EQ(Shim_AnsiToMacBuf(nullptr, text, 3), 0);
}

}  // namespace
