// The delimited-text scanner (lib 35, 36, 37) against the field rules, and lib 132.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "runtime/text/delimited_text.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

class DelimitedTextTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    text_ = Alloc(kTextRoom);
    Separators(',', 13);
  }
  static void Separators(uint8_t separator, uint8_t terminator, uint8_t open = '"', uint8_t close = '"') {
    vm::SetShared8(vm::kFieldSeparator, separator);
    vm::SetShared8(vm::kRecordTerminator, terminator);
    vm::SetShared8(vm::kOpenQuoteChar, open);
    vm::SetShared8(vm::kCloseQuoteChar, close);
  }
  // Puts the text at the area's start with DataEnd just after it; a byte past the limit is set so that
  // reading it would show.
  uint32_t Text(const std::string& s) {
    Put(text_, Bytes(s.begin(), s.end()));
    vm::Write8(text_ + uint32_t(s.size()), '"');
    vm::SetShared32(vm::kDataEnd, text_ + uint32_t(s.size()));
    return text_;
  }
  static std::string At(uint32_t address, uint32_t length) {
    const Bytes bytes = Read(address, length);
    return std::string(bytes.begin(), bytes.end());
  }
  struct Scanned {
    uint32_t next, terminator, start, length;
  };
  Scanned Scan(uint32_t text) {
    const uint32_t sp = vm::SP;
    push32(0), push32(0), push32(0), push32(0), push32(text);
    call(lib::kScanTextField);
    EXPECT_EQ(vm::SP, sp - 16);
    return {pop32(), pop32(), pop32(), pop32()};
  }
  Scanned FieldN(uint32_t n, uint32_t text) {
    const uint32_t sp = vm::SP;
    push32(0xEE), push32(0), push32(0), push32(text), push32(n);
    call(lib::kGetTextFieldN);
    EXPECT_EQ(vm::SP, sp - 12);
    Scanned s{};
    s.start = pop32();
    s.length = pop32();
    EXPECT_EQ(pop32(), 0u);
    return s;
  }

  static constexpr uint32_t kTextRoom = 4096;
  uint32_t text_ = 0;
};

TEST_F(DelimitedTextTest, ScanFollowsTheFieldRules) {
  struct Case {
    const char* name;
    std::string text;
    uint8_t separator;
    std::string field;
    uint8_t terminator;
    uint32_t next;
    uint8_t open = '"', close = '"';
  } cases[] = {
      {"doubled quote stays doubled", "\"a\"\"b\",c", ',', "a\"\"b", ',', 7},
      {"byte after the closing quote", "\"abc\"x,d", ',', "abc", 'x', 6},
      {"closing quote at the limit", "\"abc\"", ',', "abc", 0, 5},
      {"unclosed quote keeps every byte", "\"abc", ',', "abc", 0, 4},
      {"a doubled quote at the limit is text: unclosed", "\"ab\"\"", ',', "ab\"\"", 0, 5},
      {"quoted separators and returns", "\"a,b\rc\"\rd", ',', "a,b\rc", 13, 8},
      {"empty quoted", "\"\",", ',', "", ',', 3},
      {"plain to the separator", "abc\tdef", '\t', "abc", '\t', 4},
      {"plain to the record end", "ab\"c\rd", ',', "ab\"c", 13, 5},
      {"plain to the limit", "abc", ',', "abc", 0, 3},
      {"empty text", "", ',', "", 0, 0},
      {"separator 18: no quotes, LF skipped", "\"ab\x12\ncd", 18, "\"ab", 18, 5},
      {"separator 18 at the end", "ab\x12", 18, "ab", 18, 3},
      {"other quotes", "\xD2" "a\xD3\xD3" "b\xD3,", ',', "a\xD3\xD3" "b", ',', 7, 0xD2, 0xD3},
      {"a close quote then a double quote is doubled", "\xD2" "a\xD3\"b\xD3,", ',', "a\xD3\"b", ',', 7, 0xD2, 0xD3},
      {"the double quote always opens", "\"a\xD3,", ',', "a", ',', 4, 0xD2, 0xD3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Separators(c.separator, 13, c.open, c.close);
    const uint32_t text = Text(c.text);
    const Scanned s = Scan(text);
    EXPECT_EQ(At(s.start, s.length), c.field);
    EXPECT_EQ(s.terminator, c.terminator);
    EXPECT_EQ(s.next, text + c.next);
    EXPECT_EQ(runtime::Scanner().cursor, text + c.next);
  }
}

TEST_F(DelimitedTextTest, FieldNOfARecordConvertedIntoTheBuffer) {
  const uint32_t text = Text("Z\xFCrich,\"a,\xE9\",c\rnext,record");
  struct Case {
    uint32_t n;
    std::string field;
  } cases[] = {{0, "Z\x9Frich"}, {1, "a,\x8E"}, {2, "c"}, {3, ""}, {5, ""}};
  for (const Case& c : cases) {
    const Scanned s = FieldN(c.n, text);
    EXPECT_EQ(At(s.start, s.length), c.field) << c.n;
    EXPECT_GT(s.start, 0u);  // the conversion buffer, even for a missing field
    EXPECT_FALSE(s.start >= text && s.start < text + kTextRoom);
  }
  // Without the conversion: the text itself, and 0 for a missing field.
  vm::SetShared8(vm::kNoAnsiConversion, 1);
  Scanned s = FieldN(1, text);
  EXPECT_EQ(s.start, text + 8);
  EXPECT_EQ(At(s.start, s.length), "a,\xE9");
  s = FieldN(5, text);
  EXPECT_EQ(s.start, 0u);
  EXPECT_EQ(s.length, 0u);
}

// Fields of every length come back in the same code page.
TEST_F(DelimitedTextTest, LongFieldsAreConvertedToo) {
  for (uint32_t length : {449u, 450u, 504u, 505u, 3000u}) {
    const uint32_t text = Text("x," + std::string(length, '\xE9') + ",y");
    const Scanned s = FieldN(1, text);
    ASSERT_EQ(s.length, length);
    EXPECT_EQ(At(s.start, s.length), std::string(length, '\x8E')) << length;
    EXPECT_EQ(At(text + 2, 1), "\xE9");  // the text itself is left as it was
  }
}

TEST_F(DelimitedTextTest, SkipTextRecordPassesQuotedReturnsAndTheLFAfterCR) {
  const uint32_t text = Text("a,\"b\rc\",d\r\nnext\r\n");
  const uint32_t sp = vm::SP;
  push32(0), push32(text);
  call(lib::kSkipTextRecord);
  EXPECT_EQ(vm::SP, sp - 4);
  const uint32_t next = pop32();
  EXPECT_EQ(next, text + 11);
  push32(0), push32(next);
  call(lib::kSkipTextRecord);
  EXPECT_EQ(pop32(), 0u);  // the last record: the limit
  // With LF as the terminator nothing more is skipped.
  Separators(',', 10);
  const uint32_t lf = Text("a,b\n\ncd");
  push32(0), push32(lf);
  call(lib::kSkipTextRecord);
  EXPECT_EQ(pop32(), lf + 4);
}

// The widest record counted field by field with the scanner, as the count has always been made.
uint32_t WidestRecordByFields(const runtime::FieldRules& rules, const uint8_t* p, const uint8_t* end,
                              uint32_t* consumed) {
  const uint8_t* const base = p;
  uint32_t most = 0;
  for (;;) {
    uint32_t count = 0;
    runtime::RawField field;
    do {
      field = runtime::ScanRawField(rules, p, end);
      p = field.next;
      ++count;
    } while (!rules.EndsRecord(field.terminator));
    most = std::max(most, count);
    if (field.terminator == 0) break;
    if (p < end && *p == 10) ++p;
  }
  *consumed = uint32_t(p - base);
  return most;
}

// The block-wise count agrees with the field-by-field one on texts made of the bytes that matter (quotes
// at field starts and inside fields, doubled quotes, CR, LF, CR LF, blank records, long fields across
// 64-byte blocks, stops at a block's last byte) under several sets of separators and quotes, at every
// length up to a few blocks, with the text ending anywhere.
TEST_F(DelimitedTextTest, WidestRecordAgreesWithTheFieldScanner) {
  struct Rules {
    uint8_t separator, terminator, open, close;
  } rules[] = {{',', 13, '"', '"'}, {'\t', 13, '"', '"'}, {',', 10, '"', '"'}, {';', 13, '\'', '\''},
               {',', 13, '<', '>'}, {10, 13, '"', '"'}, {',', ',', '"', '"'}, {18, 5, '"', '"'}, {0, 13, '"', '"'}};
  const std::string pieces[] = {",", ",", ";", "\t", "\r", "\n", "\r\n", "\"", "\"\"", "'", "<", ">", "a", "bc",
                                "defgh", std::string(70, 'x'), std::string(1, '\0'), std::string(1, '\x05'),
                                std::string(1, '\x12')};
  std::mt19937 random(34);
  for (int round = 0; round < 20000; ++round) {
    const Rules& r = rules[round % std::size(rules)];
    Separators(r.separator, r.terminator, r.open, r.close);
    const runtime::FieldRules fieldRules = runtime::FieldRules::Current();
    std::string text;
    const size_t length = random() % 260;
    // Every other round mostly plain fields, so that whole blocks are counted from their masks.
    const size_t plain = round % 2 ? 0 : 24;
    while (text.size() < length) {
      const size_t k = random() % (std::size(pieces) + plain);
      text += k < std::size(pieces) ? pieces[k] : k % 3 == 0 ? "," : k % 3 == 1 ? "abc" : "\r\n";
    }
    text.resize(length);
    const uint32_t at = Text(text);
    uint32_t end = 0, consumed = 0;
    const uint32_t most = runtime::WidestRecord(fieldRules, at, at + uint32_t(text.size()), &end);
    const uint8_t* host = vm::HostPtr(at);
    ASSERT_EQ(most, WidestRecordByFields(fieldRules, host, host + text.size(), &consumed)) << "round " << round;
    ASSERT_EQ(end - at, consumed) << "round " << round;
  }
}

TEST_F(DelimitedTextTest, SplitTrailingDigits) {
  struct Case {
    std::string text;
    uint32_t prefix, count;
  } cases[] = {{"abc123", 3, 3}, {"123", 0, 3}, {"abc", 3, 0}, {"", 0, 0}, {"a1b22", 3, 2}, {"x\xB2", 2, 0}};
  for (const Case& c : cases) {
    const uint32_t text = Text(c.text);
    const uint32_t sp = vm::SP;
    push32(0), push32(0), push32(0), push32(0);
    push32(text), push32(uint32_t(c.text.size()));
    call(lib::kSplitTrailingDigits);
    EXPECT_EQ(vm::SP, sp - 16);
    EXPECT_EQ(pop32(), text) << c.text;
    EXPECT_EQ(pop32(), c.prefix) << c.text;
    EXPECT_EQ(pop32(), text + c.prefix) << c.text;
    EXPECT_EQ(pop32(), c.count) << c.text;
  }
}

}  // namespace
}  // namespace test
