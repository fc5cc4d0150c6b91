// Fields of a text (lib 135) and the field walk (lib 94) with the library's field procedures (lib 95,
// 96, 97) handed to it as procedures, the distinct-string table (lib 129), and the small tests and the
// name parser (lib 68, 90, 92, 98).
#include <cstring>
#include <string>
#include <vector>

#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// Calls library routines by number with arguments pushed on the machine stack, then checks what
// they leave on that stack, in the registers and in the shared variables. A library number with
// the top bit set is passed to the walk as a procedure, while a plain address such as 0x1000
// stands for object code and reaches the test's onCode hook. The walk's procedures take their
// settings from shared variables and leave their findings there, so a test sets those before the
// walk and reads them after it.
constexpr uint32_t Procedure(uint32_t routine) { return 0x80000000u | routine; }

class TextFieldsTest : public LibraryTest {
 protected:
  // The copy goes by size, so zero bytes inside the string survive. The extra byte keeps the
  // request above zero for an empty text.
  uint32_t Text(const std::string& bytes) {
    const uint32_t address = Alloc(uint32_t(bytes.size()) + 1);
    std::memcpy(vm::HostPtr(address), bytes.data(), bytes.size());
    return address;
  }
  struct Field {
    uint32_t start, length;
  };
  // The two zeros pushed first are the result slots. The routine takes its five arguments, 20 of
  // the 28 bytes pushed, and leaves the start on top of the length.
  Field Nth(uint32_t text, uint32_t length, uint32_t n, char separator) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(0);
    push32(text);
    push32(length);
    push32(n);
    push32(0xAB00u | uint8_t(separator));  // only the low byte counts
    call(135);
    EXPECT_EQ(vm::SP, sp - 8);
    const uint32_t start = pop32();
    return {start, pop32()};
  }
  // The walk returns nothing, so the stack must end level. The text's address goes out through the
  // pointer so that a test can state an expected start as an offset.
  void ForEach(uint32_t procedure, const std::string& text, char separator, uint32_t* address = nullptr) {
    const uint32_t t = Text(text);
    if (address) *address = t;
    const uint32_t sp = vm::SP;
    push32(t);
    push32(uint32_t(text.size()));
    push32(uint8_t(separator));
    push32(procedure);
    call(94);
    EXPECT_EQ(vm::SP, sp);
  }
  // Each call makes a fresh copy of the text, so a duplicate has to be recognised by its bytes and
  // not by its address.
  void AddUnique(uint32_t start, uint32_t end, const std::string& text) {
    push32(start);
    push32(end);
    push32(Text(text));
    push32(uint32_t(text.size()));
    call(129);
  }
};

TEST_F(TextFieldsTest, NthPiece) {
  const std::string text = "a,bb,,c";
  const uint32_t t = Text(text);
  struct Case {
    uint32_t n, offset, length;
    bool found;
  } cases[] = {{0, 0, 1, true}, {1, 2, 2, true}, {2, 5, 0, true}, {3, 6, 1, true}, {4, 0, 0, false}};
  for (const Case& c : cases) {
    const Field p = Nth(t, uint32_t(text.size()), c.n, ',');
    // The start alone tells a missing field from an empty one: field 2 has length 0 but starts at
    // offset 5, while field 4 gives 0 for both.
    EXPECT_EQ(p.start, c.found ? t + c.offset : 0u) << c.n;
    EXPECT_EQ(p.length, c.length) << c.n;
  }
  const uint32_t trailing = Text("ab;");
  EXPECT_EQ(Nth(trailing, 3, 1, ';').start, trailing + 3) << "a separator at the end leaves an empty last field";
  EXPECT_EQ(Nth(trailing, 3, 1, ';').length, 0u);
  EXPECT_EQ(Nth(trailing, 0, 0, ';').start, trailing) << "an empty text is one empty field";
  EXPECT_EQ(Nth(trailing, 0, 1, ';').start, 0u);
}

TEST_F(TextFieldsTest, WalkWithTheCounterAsProcedure) {
  // Known values in R0 to R5 and in the shared separator show that the walk gives back what it
  // found there, although it is handed a different separator.
  for (uint32_t r = 0; r < 6; ++r) vm::RegisterFile[r] = 100 + r;
  vm::SetShared8(vm::kListSeparator, 0x5A);
  vm::SetShared32(vm::kPieceCounter, 0);
  ForEach(Procedure(96), "a|b||c", '|');
  EXPECT_EQ(vm::GetShared32(vm::kPieceCounter), 4u);
  // The counter is not reset between walks, so the single call for the empty text takes it from 4
  // to 5.
  ForEach(Procedure(96), "", '|');
  EXPECT_EQ(vm::GetShared32(vm::kPieceCounter), 5u) << "an empty text: one call";
  for (uint32_t r = 0; r < 6; ++r) EXPECT_EQ(vm::RegisterFile[r], 100 + r) << "R" << r;
  EXPECT_EQ(vm::GetShared8(vm::kListSeparator), 0x5A);
}

TEST_F(TextFieldsTest, MarkCountedItemStopsTheWalkAtItsField) {
  RecordCalls();
  // The low 16 bits of the procedure value are the library number: 0x8000005F gives 95.
  onCode = [](uint32_t address) { vm::CallLibraryRoutine(int(address & 0xFFFF)); };
  // The counter holds the wanted field's index from 0. Field 2, blue, follows "red;green;" and so
  // starts at offset 10.
  vm::SetShared32(vm::kPieceCounter, 2);
  uint32_t text = 0;
  ForEach(Procedure(95), "red;green;blue;cyan", ';', &text);
  EXPECT_EQ(vm::GetShared32(vm::kPieceStart), text + 10);
  EXPECT_EQ(vm::GetShared32(vm::kPieceLength), 4u);
  EXPECT_EQ(calls.size(), 3u) << "fields 0, 1 and 2";
}

TEST_F(TextFieldsTest, MarkCountedRangeMeasuresASpanOfFields) {
  RecordCalls();
  onCode = [](uint32_t address) { vm::CallLibraryRoutine(int(address & 0xFFFF)); };
  // The counter is the first field of the span and kLastPieceIndex the last, both included. The
  // length takes in the separators between them: 2 + 1 + 3 + 1 + 4 = 11.
  vm::SetShared32(vm::kPieceCounter, 1);
  vm::SetShared32(vm::kLastPieceIndex, 3);
  vm::SetShared32(vm::kPieceStart, 0);
  uint32_t text = 0;
  ForEach(Procedure(97), "a;bb;ccc;dddd;e", ';', &text);
  EXPECT_EQ(vm::GetShared32(vm::kPieceStart), text + 2);
  EXPECT_EQ(vm::GetShared32(vm::kPieceLength), 11u) << "bb;ccc;dddd";
  EXPECT_EQ(calls.size(), 4u) << "ends at field 3";
}

// A procedure of the object code: sees the frame and, for the last field, R0, R2, R3.
TEST_F(TextFieldsTest, TheLastFieldIsAlsoInRegistersAndAStopEndsTheWalk) {
  RecordCalls();
  struct Seen {
    uint32_t index, length, start, r0, r2, r3;
  };
  std::vector<Seen> seen;
  // No field has index 99, so the first walk runs to its end.
  uint32_t stopAt = 99;
  onCode = [&](uint32_t) {
    seen.push_back({at(0), at(4), at(8), vm::RegisterFile[0], vm::RegisterFile[2], vm::RegisterFile[3]});
    EXPECT_EQ(at(12), 0u) << "the result slot is pushed as 0";
    // The result is written while the slot is still at SP + 12. Dropping the three arguments then
    // leaves it on top of the stack for the walk, where 1 means stop.
    vm::Write32(vm::SP + 12, at(0) == stopAt ? 1 : 0);
    vm::SP += 12;
  };
  uint32_t text = 0;
  ForEach(0x1000, "x;yz", ';', &text);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].start, text);
  EXPECT_EQ(seen[0].length, 1u);
  EXPECT_EQ(seen[1].index, 1u);
  EXPECT_EQ(seen[1].r0, text + 2);
  EXPECT_EQ(seen[1].r2, 2u);
  EXPECT_EQ(seen[1].r3, 1u);
  seen.clear();
  // The hook holds stopAt by reference, so this changes its answer without setting it again.
  stopAt = 0;
  ForEach(0x1000, "x;yz;w", ';');
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(TextFieldsTest, DistinctStringTable) {
  const uint32_t table = Alloc(64);
  auto bytes = [&](uint32_t n) { return std::string(reinterpret_cast<const char*>(vm::HostPtr(table)), n); };
  AddUnique(table, table + 64, "abc");
  // The literal is split because a, b and c are hex digits and would be read as part of the
  // escape. The count of 5 keeps the closing 0.
  EXPECT_EQ(bytes(5), std::string("\x03" "abc\0", 5));
  AddUnique(table, table + 64, "abc");
  AddUnique(table, table + 64, "");
  AddUnique(table, table + 64, std::string(300, 'z'));
  EXPECT_EQ(bytes(5), std::string("\x03" "abc\0", 5)) << "no duplicate, empty or over-long string";
  AddUnique(table, table + 8, "de");  // the 0 end is at 4: 8 - 4 is not more than 2 + 2
  EXPECT_EQ(vm::Read8(table + 4), 0);
  // Now 9 - 4 = 5 is more than 4, so the new length byte replaces the 0 at offset 4 and the end
  // moves to offset 7.
  AddUnique(table, table + 9, "de");
  EXPECT_EQ(bytes(8), std::string("\x03" "abc\x02" "de\0", 8));
  AddUnique(table, table + 64, "ab");
  EXPECT_EQ(bytes(11), std::string("\x03" "abc\x02" "de\x02" "ab\0", 11)) << "a prefix is a new string";
}

TEST_F(TextFieldsTest, ByteAboveLimit) {
  const uint32_t record = Text(std::string("\x00\x00\x00\x65\x64\xC8", 6));
  // Only the record goes on the stack; offset and limit are read from shared variables. At offset
  // 5 the byte is 200, which as a signed value would be -56 and not above 100.
  auto test = [&](uint32_t offset, uint8_t limit) {
    vm::SetShared32(vm::kTestOffset, offset);
    vm::SetShared8(vm::kTestLimit, limit);
    push32(0);
    push32(record);
    call(68);
    return pop32();
  };
  EXPECT_EQ(test(0, 0), 0u) << "offset 0: the test is off";
  EXPECT_EQ(test(3, 100), 0xFFFFFFFFu);
  EXPECT_EQ(test(4, 100), 0u) << "equal is not above";
  EXPECT_EQ(test(5, 100), 0xFFFFFFFFu) << "unsigned";
}

TEST_F(TextFieldsTest, NumberCharacters) {
  // The count covers the whole text and does not stop at the first other character: "1 2" gives 2.
  for (auto [text, count] : {std::pair<std::string, uint32_t>{"-12.5E3x", 7}, {"", 0}, {"e+", 0}, {"1 2", 2}}) {
    push32(0);
    push32(Text(text));
    push32(uint32_t(text.size()));
    call(90);
    EXPECT_EQ(pop32(), count) << text;
  }
}

TEST_F(TextFieldsTest, TrimmedTextEqualsTarget) {
  vm::SetShared32(vm::kTargetText, Text("New York"));
  vm::SetShared32(vm::kTargetTextLength, 8);
  auto test = [&](const std::string& text, uint32_t value) {
    const uint32_t sp = vm::SP;
    push32(0);
    push32(value);
    push32(Text(text));
    push32(uint32_t(text.size()));
    push32(5);  // the item type, not read
    call(92);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  };
  // Inside the text the tab matches the target's space, as long as kKeepControlChars is not set.
  EXPECT_EQ(test(" \t New\tYork", 7), 1u);
  EXPECT_EQ(vm::GetShared32(vm::kMatchedValue), 7u);
  EXPECT_EQ(test("New York ", 8), 0u) << "only leading blanks are skipped";
  EXPECT_EQ(test("New york", 8), 0u);
  // A failed comparison leaves the matched value alone: still 7, though 8 was passed.
  EXPECT_EQ(vm::GetShared32(vm::kMatchedValue), 7u);
  vm::SetShared32(vm::kKeepControlChars, 1);
  EXPECT_EQ(test("New\tYork", 9), 0u) << "control characters compared as they are";
  EXPECT_EQ(test("\x01New York", 9), 1u) << "leading ones are still skipped";
}

TEST_F(TextFieldsTest, NameEquals) {
  struct Case {
    std::string text;
    bool found;
    std::string name;
    // In the guillemet case the name fills offsets 1 to 9 and may hold a space and '='. The '='
    // that counts is at 12, so the value is at 13.
    uint32_t value;  // offset of the byte after '='
  } cases[] = {
      {"  name = v", true, "name", 8},
      {"x=1", true, "x", 2},
      {"\xC7my name=x\xC8 = 1", true, "my name=x", 13},
      {"name=", false, "", 0},       // '=' is the last byte
      {"= v", false, "", 0},         // no name
      {"name x=1", false, "", 0},    // something other than '=' after the name
      {"name", false, "", 0},
      {"\xC7open = 1", false, "", 0},  // no closing guillemet
      {"   ", false, "", 0},
  };
  for (const Case& c : cases) {
    const uint32_t text = Text(c.text);
    // Marker values: a failure must clear R0 but leave R1, and R2 with the text's start, as they
    // were.
    vm::RegisterFile[0] = 0x11;
    vm::RegisterFile[1] = 0x22;
    vm::RegisterFile[2] = text;
    vm::RegisterFile[4] = text + uint32_t(c.text.size());
    call(98);
    if (!c.found) {
      EXPECT_EQ(vm::RegisterFile[0], 0u) << c.text;
      EXPECT_EQ(vm::RegisterFile[1], 0x22u) << c.text;
      EXPECT_EQ(vm::RegisterFile[2], text) << c.text;
      continue;
    }
    // Stops the test before a zero R0 is used as the start of a name. R1 is the end of the name,
    // one past its last byte.
    ASSERT_NE(vm::RegisterFile[0], 0u) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(vm::HostPtr(vm::RegisterFile[0])),
                          vm::RegisterFile[1] - vm::RegisterFile[0]),
              c.name);
    EXPECT_EQ(vm::RegisterFile[2], text + c.value) << c.text;
  }
}

}  // namespace
}  // namespace test
