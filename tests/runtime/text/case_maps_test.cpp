// Mac Roman case maps: each direction maps only its own case, through a-z and the 30 accented pairs.
#include <gtest/gtest.h>

#include <set>

#include "runtime/text/case_maps.h"

namespace {

using runtime::LowerChar;
using runtime::MacRomanCasePairs;
using runtime::UpperChar;

TEST(CaseMaps, EveryPairMapsBothWays) {
  for (runtime::CasePair pair : MacRomanCasePairs) {
    EXPECT_EQ(UpperChar(pair.lower), pair.upper) << std::hex << int(pair.lower);
    EXPECT_EQ(LowerChar(pair.upper), pair.lower) << std::hex << int(pair.upper);
    EXPECT_EQ(UpperChar(pair.upper), pair.upper) << "no toggle " << std::hex << int(pair.upper);
    EXPECT_EQ(LowerChar(pair.lower), pair.lower) << "no toggle " << std::hex << int(pair.lower);
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(UpperChar(uint8_t(c)), c - 32);
    EXPECT_EQ(LowerChar(uint8_t(c - 32)), c);
  }
}

TEST(CaseMaps, BytesWithoutAPartnerStay) {
  std::set<int> paired;
  for (runtime::CasePair pair : MacRomanCasePairs) paired.insert({pair.upper, pair.lower});
  EXPECT_EQ(paired.size(), 60u) << "30 distinct pairs";
  for (int c = 0; c < 256; ++c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || paired.count(c)) continue;
    EXPECT_EQ(UpperChar(uint8_t(c)), c) << c;
    EXPECT_EQ(LowerChar(uint8_t(c)), c) << c;
  }
}

TEST(CaseMaps, EdgeCases) {
  EXPECT_EQ(UpperChar(0x8A), 0x80);  // ä -> Ä
  EXPECT_EQ(LowerChar(0xCE), 0xCF);  // Œ -> œ
  EXPECT_EQ(UpperChar(0xA7), 0xA7);  // ß has no capital
  EXPECT_EQ(UpperChar(0x80), 0x80);  // Ä stays under UpperChar
  EXPECT_EQ(LowerChar(0x8A), 0x8A);
  EXPECT_EQ(UpperChar('['), '[');
  EXPECT_EQ(LowerChar('@'), '@');
}

}  // namespace
