/*
 * Checks the debugger's symbol map: look-up by name and by value, nearest and next symbol, address
 * expressions and the symbol listing. Each test starts from a small map of "NAME=1:hex" lines
 * ending in carriage returns, with the image start set to kImage. Results come back partly through
 * globals such as SymbolName, SymbolOffset, NearestSymbolValue and ParseCursor, so they must be
 * read before the next look-up. The last test compares the look-ups with a plain scan over a
 * random map.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

using namespace host;

namespace {

constexpr uint32_t kImage = 0x10000000;  // where the image is taken to start; nothing is read there

// Copies the terminating zero too, hence the size plus one.
Handle MapHandle(const std::string& text) {
  Handle h = NewHandle(Size(text.size() + 1));
  std::memcpy(*h, text.c_str(), text.size() + 1);
  return h;
}

class SymbolMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    vm::ObjectCodeStart = kImage;
    ResetSymbolMap();
    // The map holds the awkward cases on purpose: FOO and foo differ only in case, BAR and DUP
    // share the value 300, and LIB has the top bit set, which makes it negative as a signed
    // number.
    SetSymbolMap(MapHandle("FOO=1:2A0\rBAR=1:300\rLIB=1:80000003\rSHARED=1:800010\rfoo=1:999\rLAST=1:400\r"
                           "DUP=1:300\r"));
  }
  void TearDown() override {
    ResetSymbolMap();
    vm::ResetMachine();
  }
  // Parses an expression; returns whether it succeeded.
  bool Parse(const char* text, uint32_t* value) {
    ParseCursor = text;
    return ParseAddressExpression(value) == 1;
  }
};

TEST_F(SymbolMapTest, LinesThatAreNotNameEqualsValueAreCounted) {
  EXPECT_EQ(CountUnreadableSymbolLines(), 0);
  SetSymbolMap(MapHandle("FOO=1:2A0\r\rgarbage\rBAR=1:\rBAZ=\r  \rQUX=1:ff\r\x01\x02\r"));
  EXPECT_EQ(CountUnreadableSymbolLines(), 3);  // garbage, BAR=1:, BAZ=; blank and control-only lines are blank
  uint32_t value = 0;
  // Bad lines don't stop the reading: QUX comes after them and is still found, with its lower-case
  // digits.
  EXPECT_EQ(FindSymbolValue("QUX", &value), 1);
  EXPECT_EQ(value, 0xFFu);
}

TEST_F(SymbolMapTest, ValueByNameTakesTheFirstWholeName) {
  uint32_t value = 0;
  const char* text = "foo+1";
  ASSERT_EQ(FindSymbolValue(text, &value), 1);
  EXPECT_EQ(value, 0x2A0u);  // FOO comes before foo
  // A match leaves the cursor just behind the name, here on the "+", where an expression parser
  // can go on.
  EXPECT_EQ(ParseCursor, text + 3);
  EXPECT_EQ(FindSymbolValue("FOOBAR", &value), 0);
  EXPECT_EQ(FindSymbolValue("FO", &value), 0);
  EXPECT_EQ(FindSymbolValue("lib", &value), 1);
  EXPECT_EQ(value, 0x80000003u);
  ASSERT_EQ(FindSymbolName(0x300), 1);
  EXPECT_STREQ(SymbolName, "BAR");  // the first of two lines with that value
  EXPECT_EQ(FindSymbolName(0x301), 0);
}

// The cases pin down when the image start is added. A symbol result gets it once, even for a
// difference: FOO-BAR is 0x2A0 - 0x300 = -0x60, then plus kImage. With a register suffix the
// register's content is added instead, a bare number stays as it is, and a leading "+" counts from
// ListBase. RegisterSuffix is the register number plus one, so r3 gives 4; pc gives 9 and no
// suffix gives 0.
TEST_F(SymbolMapTest, AddressExpressions) {
  vm::RegisterFile[3] = 0x1000;
  vm::PC = 0x12345678;
  ListBase = 0x20000000;
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
    uint32_t suffix;
  } cases[] = {
      {"FOO+10", true, kImage + 0x2B0, 0},
      {"FOO+10.", true, kImage + 0x2AA, 0},
      {"FOO(r3)", true, 0x2A0 + 0x1000, 4},
      {"FOO(R3)", true, 0x2A0 + 0x1000, 4},
      {"(pc)", true, 0x12345678, 9},
      {"FOO(r3x)", true, kImage + 0x2A0, 0},  // not a register suffix
      {"SHARED", true, 0, 0},                 // filled in below: shared variable 2
      {"10", true, 0x10, 0},
      {"+10", true, 0x20000010, 0},
      {"+0", true, 0x20000000, 0},
      {"+", false, 0, 0},
      {"FOO-BAR", true, kImage - 0x60, 0},
      {"BAR-FOO+2", true, kImage + 0x62, 0},
      {"NOPE+1", false, 0, 0},
      {"?x", false, 0, 0},
      {"FOO+?", false, 0, 0},
  };
  // Index 6 is the SHARED row, so a case inserted above it must move this index too.
  cases[6].value = vm::SharedVariableAddress(2);
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a parse that reports success without storing a result
    // is noticed.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(Parse(c.text, &value), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(RegisterSuffix, c.suffix) << c.text;
  }
  uint32_t value;
  ASSERT_TRUE(Parse("FOO+8(r3)", &value));
  EXPECT_EQ(LastExpressionBase, 0x2A8u);  // without the register and before relocation
}

TEST_F(SymbolMapTest, NearestAndNextSymbols) {
  ASSERT_EQ(FindNearestSymbol(kImage + 0x2A0 + 0x20), 1);
  EXPECT_STREQ(SymbolName, "FOO");
  EXPECT_EQ(SymbolOffset, 0x20);
  EXPECT_EQ(NearestSymbolValue, kImage + 0x2A0);
  ASSERT_EQ(FindNearestSymbol(kImage + 0x300), 1);
  EXPECT_STREQ(SymbolName, "BAR");
  EXPECT_EQ(SymbolOffset, 0);
  // Far past the last code symbol the name is still set, and the offset is the true distance.
  ASSERT_EQ(FindNearestSymbol(kImage + 0x800010 + 5000), 1);
  EXPECT_STREQ(SymbolName, "SHARED");
  EXPECT_EQ(SymbolOffset, 5000);
  // A library entry (0x80000003 + image start) is never the nearest symbol of a host address.
  ASSERT_EQ(FindNearestSymbol(kImage + 0x80000003 + 4), 1);
  EXPECT_STRNE(SymbolName, "LIB");
  // Addresses below the lowest symbol, FOO at 0x2A0, have no nearest symbol, nor do those before
  // the image.
  EXPECT_EQ(FindNearestSymbol(kImage + 0x100), 0);
  EXPECT_EQ(FindNearestSymbol(kImage - 1), 0);

  // Unlike FindNearestSymbol, this takes and returns map values without the image start, and looks
  // for a strictly greater one: from 0x2A0 it goes to 0x300.
  ASSERT_EQ(FindNextSymbol(0x2A0), 1);
  EXPECT_EQ(NearestSymbolValue, 0x300u);
  EXPECT_STREQ(SymbolName, "BAR");
  EXPECT_EQ(FindNextSymbol(0x800010), 0);  // the highest value has no next symbol
  EXPECT_EQ(NearestSymbolValue, 0x7FFFFFFFu);
  ASSERT_EQ(FindNextSymbol(0xFFFFFFFF), 1);  // signed: -1 lies below every code symbol
  EXPECT_STREQ(SymbolName, "FOO");
}

TEST_F(SymbolMapTest, CollectAndFormatSymbols) {
  ParseCursor = "f";
  ASSERT_EQ(CollectSymbols(), 2);
  ClearTypeLine();
  FormatSymbolLine(0);
  EXPECT_STREQ(TypeLine.text, "000002A0 FOO");
  ClearTypeLine();
  FormatSymbolLine(1);
  EXPECT_STREQ(TypeLine.text, "00000999 foo");
  ParseCursor = "";
  EXPECT_EQ(CollectSymbols(), 7);
  // The typed text is matched against the start of the whole line, not just the name, and case is
  // ignored, so "bar=1:3" picks BAR=1:300.
  ParseCursor = "bar=1:3";
  EXPECT_EQ(CollectSymbols(), 1);
}

TEST_F(SymbolMapTest, NoMapFindsNothing) {
  SetSymbolMap(nullptr);
  uint32_t value = 0;
  EXPECT_EQ(FindSymbolValue("FOO", &value), 0);
  EXPECT_EQ(FindNearestSymbol(kImage + 0x300), 0);
  EXPECT_EQ(FindNextSymbol(0), 0);
  EXPECT_EQ(FindSymbolName(0x300), 0);
  ParseCursor = "";
  EXPECT_EQ(CollectSymbols(), 0);
  EXPECT_FALSE(Parse("FOO", &value));
  // Plain hex numbers need no map.
  EXPECT_TRUE(Parse("2A", &value));
  EXPECT_EQ(value, 0x2Au);
}

// The look-ups against a plain scan of the map text, on a random map with repeated values and names.
TEST_F(SymbolMapTest, IndexAnswersAsAScanOfTheText) {
  // A fixed seed gives the same map and probes on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::pair<std::string, uint32_t>> lines;
  std::string text;
  for (int i = 0; i < 3000; ++i) {
    std::string name = "S" + std::to_string(random() % 2500);
    if (random() % 7 == 0) name[0] = 's';
    // About one value in nine has the top bit set, like a library entry; the rest stay below
    // 0x40000, so probes up to 0x40FFF also reach past the last symbol.
    uint32_t value = random() % 9 == 0 ? 0x80000000u + random() % 138 : random() % 0x40000;
    lines.push_back({name, value});
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", value);
    text += name + "=1:" + hex + "\r";
  }
  SetSymbolMap(MapHandle(text));
  auto upper = [](std::string s) {
    for (auto& c : s) c = char(std::toupper(uint8_t(c)));
    return s;
  };
  for (int probe = 0; probe < 2000; ++probe) {
    uint32_t address = kImage + random() % 0x41000;
    // Zero can stand for "none" because every relocated value is at least kImage.
    uint32_t best = 0;
    std::string bestName;
    for (const auto& [name, value] : lines) {
      if (int32_t(value) < 0) continue;
      uint32_t v = value + kImage;
      if (v == address) {
        best = v, bestName = name;
        break;
      }
      // The strict comparison keeps the first of several lines with the same value, as the look-up
      // must.
      if (v < address && v > best) best = v, bestName = name;
    }
    ASSERT_EQ(FindNearestSymbol(address), best != 0) << address;
    if (best) {
      EXPECT_EQ(std::string(SymbolName), bestName);
      EXPECT_EQ(uint32_t(SymbolOffset), address - best);
    }
    // Numbers from 2500 to 2599 never occur in the map, so some probes are certain to miss.
    std::string wanted = "s" + std::to_string(random() % 2600);
    uint32_t expected = 0;
    bool found = false;
    for (const auto& [name, value] : lines)
      if (upper(name) == upper(wanted)) {
        expected = value, found = true;
        break;
      }
    uint32_t value = 0;
    std::string withTail = wanted + "+4";
    ASSERT_EQ(FindSymbolValue(withTail.c_str(), &value), found ? 1 : 0) << wanted;
    if (found) {
      EXPECT_EQ(value, expected) << wanted;
    }
  }
}

}  // namespace
