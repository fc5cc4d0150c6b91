// The compare routines through their frames: collated and binary texts, sized integers and big-endian
// doubles, each leaving -1/0/+1 in the condition and its ring slot as the result.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/library_table.h"
#include "runtime/lines/compares.h"
#include "support/collation_table.h"
#include "support/library_harness.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

using namespace std::string_literals;

// Compare routines are called by library number with their operands copied into VM memory, and the
// results are checked against fixed tables or an independent ordering rule. Each fixture helper
// packs its operands and goes through Compare, which pushes the frame, verifies what the routine
// left behind and returns the condition. The slot of the latest call stays in lastSlot, so a test
// that needs an earlier slot must save it before comparing again. The CollatedCompare suite works
// without the fixture: it calls runtime::CompareCollated on host pointers and checks it against
// ReferenceCollated.
class ComparesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The first 256 bytes are the primary weights by character code, the next 256 the tie-break
    // weights. The array lives on the host stack, so it is copied into VM memory and its VM
    // address published for the routines to find.
    const std::array<uint8_t, 512> table = MakeCollationTable();
    const uint32_t address = Alloc(512);
    std::memcpy(vm::HostPtr(address), table.data(), table.size());
    vm::SetShared32(vm::kCollationTable, address);
  }

  // The extra byte keeps the request above zero for an empty text. No terminator is written:
  // callers pass the length separately, so embedded zero bytes survive.
  uint32_t Bytes(const std::string& bytes) {
    const uint32_t address = Alloc(uint32_t(bytes.size()) + 1);
    std::memcpy(vm::HostPtr(address), bytes.data(), bytes.size());
    return address;
  }

  // Runs a compare routine whose 16-bit result lies above `arguments` (pushed first to last), checks its
  // stack effect and that the condition and the ring slot it answers agree, and returns the condition.
  int Compare(int routine, std::initializer_list<uint32_t> arguments) {
    const uint32_t sp = vm::SP;
    // Reserves the two-byte result slot below which the arguments go. A nonzero filler keeps a
    // routine that never writes its result from passing as one that answered slot 0.
    push16(0xEEEE);
    for (uint32_t a : arguments) push32(a);
    call(routine);
    // The routine must pop its own arguments and leave only the result: Binary pushes 2 + 16
    // bytes, and 2 remain.
    EXPECT_EQ(vm::SP, sp - 2) << "lib " << routine;
    const uint16_t slot = pop16();
    lastSlot = slot;
    EXPECT_LT(slot, vm::kConditionRingSize);
    EXPECT_EQ(vm::ConditionPtr, vm::HostAddress(&vm::ConditionCell));
    EXPECT_EQ(vm::ConditionWidth, uint32_t(vm::kWidthLong));
    // EXPECT_LT above does not end the test on failure, so the modulo keeps this read inside the
    // ring even for a bad slot.
    EXPECT_EQ(vm::ConditionRing[slot % vm::kConditionRingSize].value, uint32_t(vm::ConditionCell));
    EXPECT_EQ(vm::ConditionRing[slot % vm::kConditionRingSize].width, uint32_t(vm::kWidthLong));
    return vm::ConditionCell;
  }

  uint16_t lastSlot = 0;

  int Collated(uint32_t mode, const std::string& text1, const std::string& text2) {
    return Compare(40, {Bytes(text1), uint32_t(text1.size()), Bytes(text2), uint32_t(text2.size()), mode});
  }
  int Binary(const std::string& text1, const std::string& text2) {
    return Compare(41, {Bytes(text1), uint32_t(text1.size()), Bytes(text2), uint32_t(text2.size())});
  }
  int SizedIntegers(const std::string& bytes1, uint32_t width1, const std::string& bytes2, uint32_t width2) {
    // The fifth argument is filler; the expected results follow from the bytes and widths alone.
    return Compare(43, {Bytes(bytes1), width1, Bytes(bytes2), width2, 0xDEAD});
  }
};

// Mac Roman: Ä 0x80, ä 0x8A, ü 0x9F.
TEST_F(ComparesTest, CollatedModes) {
  struct Case {
    uint32_t mode;
    std::string text1, text2;
    int expected;
    const char* why;
  } cases[] = {
      {1, "zz", "aaa", -1, "mode 1: the shorter text first, whatever its bytes"},
      {0, "zz", "aaa", +1, "mode 0: the common prefix first"},
      {0, "b", "ab", +1, "mode 0: a longer text with a smaller first byte sorts first"},
      {2, "b", "ab", +1, "modes other than 1 act as mode 0"},
      {1, "b", "ab", -1, "mode 1: by length"},
      {0, "Muller", "muller", -1, "equal primary weights: capital before lower case"},
      {1, "muller", "Muller", +1, "mode 1, equal lengths: the tie-break too"},
      {0, "M\x9Fller", "Muller", +1, "an accent after the plain letter"},
      {0, "\x80rger", "Arzt", -1, "accents fold on the primary level: G before Z"},
      {0, "\x8A", "\x80", +1, "ä after Ä"},
      {0, "Ab", "abc", -1, "mode 0, a prefix on the primary level: shorter first, no tie-break"},
      {0, "ab", "Abc", -1, "... in either case"},
      {0, "", "", 0, "two empty texts"},
      {0, "", "a", -1, "empty first"},
      {1, "a", "", +1, "mode 1, empty second"},
      {0, "abc", "abc", 0, "equal"},
      {1, "ABC", "ABD", -1, "primary difference before any tie-break"},
  };
  for (const Case& c : cases) EXPECT_EQ(Collated(c.mode, c.text1, c.text2), c.expected) << c.why;
}

// Sorting through lib 40 agrees with ordering by (primary weights, tie-break weights) as sequences, and
// in mode 1 by length first.
TEST_F(ComparesTest, CollatedOrderMatchesWeightSequences) {
  // Built by the same function as the table in VM memory, so the keys below use the weights lib 40
  // sees.
  const std::array<uint8_t, 512> table = MakeCollationTable();
  const std::string alphabet = "aAbB\x8A\x80\x9F\x86uU zZ1";
  std::mt19937 random(40);
  std::vector<std::string> texts(300);
  for (auto& t : texts) {
    // Lengths of 0 to 4 over a small alphabet make duplicates, prefixes and case-only differences
    // frequent among the 300 texts.
    t.resize(random() % 5);
    for (auto& c : t) c = alphabet[random() % alphabet.size()];
  }
  // Vectors compare element by element, which turns the collation rule into one sequence. Weights
  // are 0 to 255, so the -1 sorts below each of them: "ab" meets -1 where "abc" has the weight of
  // c, and is smaller before any tie-break weight is reached.
  auto key = [&](const std::string& t, bool byLength) {
    std::vector<int> k;
    if (byLength) k.push_back(int(t.size()));
    for (unsigned char c : t) k.push_back(table[c]);
    k.push_back(-1);  // ends the primary sequence: a prefix sorts first
    for (unsigned char c : t) k.push_back(table[256 + c]);
    return k;
  };
  for (uint32_t mode : {0u, 1u}) {
    std::vector<std::string> sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const std::string& a, const std::string& b) { return Collated(mode, a, b) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i) {
      // Duplicates have equal keys, hence LE rather than LT. Checking neighbours is enough, since
      // the order of the keys is transitive.
      ASSERT_LE(key(sorted[i - 1], mode == 1), key(sorted[i], mode == 1)) << "mode " << mode << " at " << i;
      ASSERT_EQ(Collated(mode, sorted[i], sorted[i - 1]), -Collated(mode, sorted[i - 1], sorted[i]));
    }
  }
}

// The byte-by-byte rule the compare has always followed: at each position, differing bytes with
// differing weights decide; then the lengths; then the same with the tie-break weights.
int ReferenceCollated(const uint8_t* weights, uint32_t mode, const std::string& a, const std::string& b) {
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // In mode 1 unequal lengths settle the result before a byte is looked at.
  if (mode == 1 && a.size() != b.size()) return order(a.size(), b.size());
  const size_t common = std::min(a.size(), b.size());
  auto first = [&](const uint8_t* w) {
    for (size_t i = 0; i < common; ++i) {
      const uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
      // Different bytes of equal weight, such as a letter in two cases on the primary level, do
      // not decide; the scan goes on to the next position.
      if (x != y && w[x] != w[y]) return order(w[x], w[y]);
    }
    return 0;
  };
  if (int o = first(weights)) return o;
  // Tie-break weights therefore count only between texts of equal length: "Ab" against "abc" ends
  // here with 2 < 3, giving -1, and the capital is never weighed.
  if (a.size() != b.size()) return order(a.size(), b.size());
  return first(weights + 256);
}

// Pairs that share long prefixes and differ late, by bytes of equal or unequal weight, at every
// length around the 8- and 16-byte steps, under the realistic table and under random tables where
// many bytes share a weight; the compare must agree with the byte-by-byte rule on every one.
TEST(CollatedCompare, AgreesWithTheByteByByteRule) {
  std::mt19937 random(84);
  std::array<uint8_t, 512> tables[2] = {MakeCollationTable(), {}};
  // Only the weights 0 to 5 occur, in both halves, so different bytes often tie on one level or on
  // both.
  for (auto& w : tables[1]) w = uint8_t(random() % 6);
  const std::string alphabet = "aAbB\x8A\x80\x9F\x86 zZ1";
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  // The second page is made unreadable, so a read at or beyond this address faults instead of
  // passing unnoticed.
  uint8_t* const guard = static_cast<uint8_t*>(area) + page;
  ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
  for (int round = 0; round < 200000; ++round) {
    const auto& table = tables[round % 2];
    std::string a(random() % 41, 'x');
    for (auto& c : a) c = random() % 4 ? alphabet[random() % alphabet.size()] : char(random());
    // Starting from a copy gives long common prefixes. Up to three edits follow, and an edit may
    // happen to store the byte already there, so equal pairs occur too.
    std::string b = a;
    const int edits = int(random() % 4);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      const size_t at = random() % b.size();
      b[at] = random() % 2 ? alphabet[random() % alphabet.size()] : char(random());
    }
    // In about a third of the rounds the second text is cut or padded to a new length of 0 to 40;
    // otherwise the lengths stay equal and the tie-break can be reached.
    if (random() % 3 == 0) b.resize(random() % 41, alphabet[random() % alphabet.size()]);
    const uint32_t mode = random() % 2;
    const runtime::CollationWeights weights{table.data(), table.data() + 256};
    const auto* x = reinterpret_cast<const uint8_t*>(a.data());
    const auto* y = reinterpret_cast<const uint8_t*>(b.data());
    const int expected = ReferenceCollated(table.data(), mode, a, b);
    ASSERT_EQ(runtime::CompareCollated(weights, mode, x, uint32_t(a.size()), y, uint32_t(b.size())), expected)
        << "round " << round << " mode " << mode;
    // The same texts ending just before a page the process may not read.
    if (round % 16 == 0) {
      // The first text ends exactly at the guard page and the second 64 bytes before it. Lengths
      // are at most 40, so the two cannot overlap; longer texts would need a larger offset.
      uint8_t* endA = guard - 64;
      std::memcpy(guard - a.size(), a.data(), a.size());
      std::memcpy(endA - b.size(), b.data(), b.size());
      ASSERT_EQ(runtime::CompareCollated(weights, mode, guard - a.size(), uint32_t(a.size()), endA - b.size(),
                                         uint32_t(b.size())),
                expected)
          << "round " << round << " at the page's end";
    }
  }
  munmap(area, 2 * page);
}

TEST_F(ComparesTest, BinaryTexts) {
  // Length comes before content here: 2 bytes against 3 gives -1 although z is above a.
  EXPECT_EQ(Binary("zz", "aaa"), -1);
  EXPECT_EQ(Binary("abd", "abc"), +1);
  // Read as a signed char, 0x80 would be -128 and sort below 'a' (97).
  EXPECT_EQ(Binary("\x80", "a"), +1) << "unsigned bytes";
  EXPECT_EQ(Binary("", ""), 0);
  EXPECT_EQ(Binary("same", "same"), 0);
}

TEST_F(ComparesTest, EachCompareKeepsItsResultInItsOwnRingSlot) {
  EXPECT_EQ(Binary("a", "b"), -1);
  const uint16_t first = lastSlot;
  EXPECT_EQ(Binary("b", "a"), +1);
  EXPECT_NE(lastSlot, first);
  // The second compare must not have overwritten the first slot. Ring values are unsigned, so -1
  // is stored as 0xFFFFFFFF and needs the cast.
  EXPECT_EQ(int32_t(vm::ConditionRing[first].value), -1);
  EXPECT_EQ(int32_t(vm::ConditionRing[lastSlot].value), +1);
}

TEST_F(ComparesTest, ReadSizedIntegers) {
  RecordCalls();
  // Bytes are little-endian and sign-extended from the given width: 00 00 80 in 3 bytes is
  // 0x800000, which becomes 8388608 - 16777216 = -8388608. The s suffix is needed where a literal
  // holds a zero byte, as a plain literal would end there.
  struct Case {
    std::string bytes;
    uint32_t width;
    int32_t expected;
  } cases[] = {
      {"\xFF", 1, -1},          {"\x7F", 1, 127},           {"\x34\x12", 2, 0x1234},
      {"\x00\x80"s, 2, -32768}, {"\x00\x00\x80"s, 3, -8388608}, {"\x01\x00\x00\x00"s, 4, 1},
      {"\xFE\xFF\xFF\xFF", 4, -2}, {"\x12", 0, 0},
  };
  for (const Case& c : cases) {
    // Reserves the result slot; the address and width above it are gone when the result is popped.
    push32(0);
    push32(Bytes(c.bytes));
    push32(c.width);
    call(lib::kReadIntegerAt);
    EXPECT_EQ(int32_t(pop32()), c.expected) << c.width;
  }
  // Widths 0 to 4 must not report an error, and a width of 0 simply reads as 0.
  EXPECT_TRUE(calls.empty());
  push32(0);
  push32(Bytes("\x01\x02\x03\x04\x05"));
  // Five bytes are really present, so it is the width itself that is refused: the result is 0 and
  // exactly one error is reported.
  push32(5);
  call(lib::kReadIntegerAt);
  EXPECT_EQ(pop32(), 0u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, ObjectCodeCall::kReportError);
  EXPECT_EQ(calls[0].first, 9003u);
  EXPECT_EQ(calls[0].second, 19u);
}

TEST_F(ComparesTest, SizedIntegers) {
  EXPECT_EQ(SizedIntegers("\xFF", 1, "\x01", 1), -1);
  EXPECT_EQ(SizedIntegers("\xFF", 1, "\xFF\x00"s, 2), -1) << "-1 against 255";
  EXPECT_EQ(SizedIntegers("", 0, "", 0), 0);
  // The low bytes match, so the second byte decides: 0x0105 = 261 against 0x0205 = 517.
  EXPECT_EQ(SizedIntegers("\x05\x01", 2, "\x05\x02", 2), -1) << "top bytes equal: the whole values";
  // Comparing in memory order would go wrong here, since the first bytes are 0x00 and 0xFF while
  // the values are 256 and 255.
  EXPECT_EQ(SizedIntegers("\x00\x01"s, 2, "\xFF\x00"s, 2), +1) << "256 against 255";
  EXPECT_EQ(SizedIntegers("\x00\x00\x80"s, 3, "\xFF\xFF\x7F", 3), -1) << "the sign decides";
  EXPECT_EQ(SizedIntegers("\x80", 1, "\x7F\x00"s, 2), -1) << "-128 against 127";
  EXPECT_EQ(SizedIntegers("\x07\x00\x00\x00"s, 4, "\x07", 1), 0) << "7 against 7";
  EXPECT_EQ(SizedIntegers("\x42", 1, "\x42", 1), 0);
}

TEST_F(ComparesTest, BigEndianDoublesAreReadFromACopy) {
  // Emits the most significant byte first: 1.5 is 0x3FF8000000000000 and becomes 3F F8 followed by
  // six zeros. The string is sized to 8 up front, so those zeros are kept.
  auto bigEndian = [](double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    std::string bytes(8, '\0');
    for (int i = 0; i < 8; ++i) bytes[i] = char(bits >> (56 - 8 * i));
    return bytes;
  };
  const std::string oneAndHalf = bigEndian(1.5), twoAndHalf = bigEndian(2.5);
  const uint32_t a = Bytes(oneAndHalf), b = Bytes(twoAndHalf), minusOne = Bytes(bigEndian(-1.0));
  const uint32_t nan = Bytes(bigEndian(std::nan(""))), zero = Bytes(bigEndian(0.0));
  auto compare = [&](uint32_t p1, uint32_t present1, uint32_t p2, uint32_t present2) {
    return Compare(45, {p1, present1, p2, present2, 0});
  };
  EXPECT_EQ(compare(a, 1, b, 1), -1);
  EXPECT_EQ(compare(b, 1, a, 1), +1);
  EXPECT_EQ(compare(a, 1, a, 1), 0);
  // Both addresses still point at 1.5 and 2.5, so a result of 0 shows that the flags override the
  // stored bytes.
  EXPECT_EQ(compare(a, 0, b, 0), 0) << "both absent";
  EXPECT_EQ(compare(a, 0, minusOne, 1), +1) << "an absent value is 0.0";
  EXPECT_EQ(compare(a, 0, zero, 1), 0);
  // Neither less nor greater holds for a NaN, which leaves 0. A 0 from this routine therefore does
  // not prove the values equal.
  EXPECT_EQ(compare(nan, 1, a, 1), 0) << "unordered";
  EXPECT_EQ(compare(a, 1, nan, 1), 0);
  // Swapping the bytes in place would change the stored line and spoil later compares of the same
  // address.
  EXPECT_EQ(std::memcmp(vm::HostPtr(a), oneAndHalf.data(), 8), 0) << "the line bytes stay as stored";
  EXPECT_EQ(std::memcmp(vm::HostPtr(b), twoAndHalf.data(), 8), 0);
}

}  // namespace
}  // namespace test
