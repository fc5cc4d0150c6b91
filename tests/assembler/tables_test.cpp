// The hash function and the directive and macro table.
#include <gtest/gtest.h>
#include <cstring>
#include "assembler/internals.h"
#include "assembler/test_harness.h"
#include "textkit/crc32.h"

using namespace assembler;

namespace {

// Checks the tables below the assembler directly, without assembling a source, and the checksum
// used for the store. P turns a string into the length-prefixed form that the hash and table calls
// take; its vector is a temporary, so the pointer is good only for the call it is passed to. The
// table is global: ResetAssembler must come first, then InitDirectiveTable, and a last reset keeps
// entries and the fatal count from reaching other tests.
std::vector<unsigned char> P(const std::string& s) {
  std::vector<unsigned char> p(s.size() + 1);
  p[0] = (unsigned char)s.size();
  memcpy(p.data() + 1, s.data(), s.size());
  return p;
}

TEST(Tables, HashValues) {
  EXPECT_EQ(HashSymbolName(P("A").data()), 0x41);
  // Each step doubles the hash and XORs in the next character, keeping eight bits: 41 hex doubled
  // is 82, and 82 XOR 42 is C0.
  EXPECT_EQ(HashSymbolName(P("AB").data()), 0xC0);
  EXPECT_EQ(HashSymbolName(P("").data()), 0);
  EXPECT_EQ(HashSymbolName(P("ABC").data()), uint8_t((0xC0 << 1) ^ 'C'));
  // The edge lies at the length byte's top bit: 127 characters are hashed, while 128 give 0 as the
  // empty name does.
  EXPECT_EQ(HashSymbolName(P(std::string(128, 'Q')).data()), 0);
  EXPECT_NE(HashSymbolName(P(std::string(127, 'Q')).data()), 0);
}

TEST(Tables, DirectivesAndMacros) {
  ResetAssembler();
  InitDirectiveTable();
  EXPECT_EQ(LookupOpcode(P("IF").data()), uintptr_t(kIF));
  EXPECT_EQ(LookupOpcode(P("NMODE").data()), uintptr_t(kNMODE));
  EXPECT_EQ(LookupOpcode(P("ENDALTERNATES").data()), uintptr_t(kENDALTERNATES));
  EXPECT_EQ(LookupOpcode(P("word").data()), 0u);  // the scanner folds case, not the table
  // The length 8 counts the seven characters and the closing NUL, which the string comparisons
  // below rely on.
  EnterHashEntry(P("WORD").data(), 0, "BYTE 1\r", 8);
  uintptr_t body = LookupOpcode(P("WORD").data());
  // One return value serves both kinds: small numbers are directives, 0 means not found, and a
  // macro gives its body's address. This must hold before the value is used as a pointer.
  ASSERT_GE(body, 256u);
  EXPECT_STREQ(reinterpret_cast<const char*>(body), "BYTE 1\r");
  EnterHashEntry(P("WORD").data(), 0, "BYTE 2\r", 8);
  EXPECT_STREQ(reinterpret_cast<const char*>(LookupOpcode(P("WORD").data())), "BYTE 2\r");
  ResetAssembler();
}

TEST(Tables, OutOfOpcodeSpaceIsFatalAndWritesNothingPastTheEnd) {
  // Drops lines left by earlier tests, so that the last line checked below comes from this one.
  asmtest::TakeBuildLog();
  ResetAssembler();
  InitDirectiveTable();
  std::string body(60000, 'x');
  int entered = 0;
  for (int i = 0; i < 20 && !FatalErrorCount; i++) {
    // Each body takes 60,001 bytes with its NUL: eight need 480,008, and a ninth would pass
    // 500,000.
    EnterHashEntry(P("M" + std::to_string(i)).data(), 0, body.c_str(), uint32_t(body.size() + 1));
    if (!FatalErrorCount) entered++;
  }
  EXPECT_EQ(entered, 8);  // 500,000 bytes hold eight bodies of 60,000
  auto log = asmtest::TakeBuildLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Out of opcode space!"), std::string::npos);
  ResetAssembler();
}

// The store's checksum folds 64 or eight bytes a step; every length and alignment must give the bytewise CRC-32.
TEST(Tables, StoreChecksumIsTheStandardCrc32) {
  EXPECT_EQ(textkit::Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(textkit::Crc32(nullptr, 0), 0u);
  uint8_t bytes[400];
  // The shifted term keeps the pattern from simply repeating after 256 bytes.
  for (int i = 0; i < 400; i++) bytes[i] = uint8_t(i * 37 + 11 + (i >> 5));
  for (uint32_t from = 0; from < 8; from++)
    for (uint32_t length = 0; from + length <= 400; length++) {
      // The reference works one bit at a time: start with all ones, shift right, XOR the reversed
      // polynomial when a one falls out, and invert at the end.
      uint32_t crc = 0xFFFFFFFFu;
      for (uint32_t i = 0; i < length; i++) {
        crc ^= bytes[from + i];
        for (int k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
      }
      ASSERT_EQ(textkit::Crc32(bytes + from, length), ~crc) << from << " " << length;
    }
}

}  // namespace
