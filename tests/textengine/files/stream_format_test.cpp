// Packed items and element headers: the exact bytes of the format's cases, a seeded round trip against a
// model, and the refusals of damaged data.
#include <climits>
#include <random>
#include <string>
#include <variant>

#include "../engine_test_support.h"
#include "textengine/files/stream_format.h"
#include "stream_support.h"

using namespace textengine;

namespace {

using Item = std::variant<std::pair<int32_t, int16_t>, std::string>;  // (number, tag) or a block

// Replaces whatever ref held with the packed items; sxEndPackedData has to come last, as it
// completes the data with the terminator.
void PackInto(MemoryRef ref, const std::vector<Item>& items) {
  FileWalker w;
  sxStartPacking(&w, ref);
  for (const Item& item : items) {
    if (auto* n = std::get_if<0>(&item)) sxPackNumber(&w, n->first, n->second);
    else sxPackBytes(&w, std::get<1>(item).data(), int32_t(std::get<1>(item).size()));
  }
  sxEndPackedData(&w);
}

class StreamFormat : public enginetest::MemoryTest {
 protected:
  std::string Bytes(MemoryRef ref) { return enginetest::RefBytes(ref); }
  // Returns the packed bytes as a string and disposes the ref it packed into, so callers have
  // nothing to release.
  std::string Pack(const std::vector<Item>& items) {
    MemoryRef ref = sxAllocateNewRef(g, 1, 0, 0, 0);
    PackInto(ref, items);
    std::string out = Bytes(ref);
    DisposeMemory(ref);
    return out;
  }
  MemoryRef RefOf(const std::string& bytes) { return enginetest::RefHolding(g, bytes); }
};

// S and L give a number the short or the long tag, which decides whether it counts as 2 or 4
// unpacked bytes.
std::pair<int32_t, int16_t> S(int32_t v) { return {v, kTagShort}; }
std::pair<int32_t, int16_t> L(int32_t v) { return {v, kTagLong}; }

TEST_F(StreamFormat, SignatureElementIsTwentySixExactBytes) {
  uint8_t bytes[26];
  // Twenty header characters and six of data: the short tag, four hex digits and the terminator,
  // which is the 00000006 in the size field.
  sxMarkerElement(kSignatureKey, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 26), std::string("FFFF0000000600010012\x01" "77AA\x03"));
  // Only the key is compared for the end marker: -2 as four hex digits.
  sxMarkerElement(kEndKey, bytes);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "FFFE");
}

TEST_F(StreamFormat, PacksTheFormatsCasesExactly) {
  // After a number, an equal one is stored as a repeat: 0x82 for one more long, 0x81 for one more
  // short, 0xC2 and a count byte for several. The count stops at 127, so 131 equal longs are one
  // number and 130 repeats, written as 127 and 3. A block in between does not end the repetition.
  // Literals are split after a hex escape so that the next digit is not taken into it, and those
  // with a zero byte state their length.
  std::vector<Item> four(4, L(5)), three(3, L(5)), many(131, L(5));
  const struct {
    const char* name;
    std::vector<Item> items;
    std::string bytes;
  } cases[] = {
      {"short 0", {S(0)}, std::string("\x01" "0\x03", 3)},
      {"long -1", {L(-1)}, "\x02-1\x03"},
      {"INT_MIN", {L(INT_MIN)}, "\x02-80000000\x03"},
      {"short 0x7FFF", {S(0x7FFF)}, "\x01" "7FFF\x03"},
      {"four equal longs", four, "\x02" "5\xC2\x03\x03"},
      {"three equal longs", three, "\x02" "5\x82\x82\x03"},
      {"131 equal longs", many, "\x02" "5\xC2\x7F\xC2\x03\x03"},
      {"repeat across a block", {L(7), std::string("ab"), L(7)}, std::string("\x02" "7\x00" "2,ab\x82\x03", 9)},
      {"short after an equal long", {L(9), S(9)}, "\x02" "9\x81\x03"},
      {"block holding repeat bytes", {std::string("\x82\x82\x82")}, std::string("\x00" "3,\x82\x82\x82\x03", 7)},
      {"no data", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Pack(c.items), c.bytes) << c.name;
  // The short written as a repeat of a long reads back as its value.
  MemoryRef ref = RefOf(Pack({L(9), S(9)}));
  FileWalker w;
  sxStartUnpacking(&w, ref);
  // Four bytes for the long and two for the short, although the short is stored as a single repeat
  // byte. The size walk does not move the walker, so the reads below still begin at the first
  // number.
  EXPECT_EQ(sxUnpackedSize(&w), 6);
  EXPECT_EQ(sxUnpackNumber(&w), 9);
  EXPECT_EQ(sxUnpackNumber(&w), 9);
  EXPECT_EQ(sxUnpackNumber(&w), 0) << "past the data: 0";
  sxEndUnpacking(&w);
  DisposeMemory(ref);
}

TEST_F(StreamFormat, HeadersRoundTripAndRefuseNonHexCharacters) {
  char header[20];
  // The key takes four hex digits, size and info eight each; negative values appear in two's
  // complement, so -2 is FFFE and -16 is FFFFFFF0.
  sxWriteElementHeader(-2, 0x1234, int32_t(0xFFFFFFF0), header);
  EXPECT_EQ(std::string(header, 20), "FFFE00001234FFFFFFF0");
  int16_t key;
  int32_t size, info;
  ASSERT_EQ(sxReadElementHeader(reinterpret_cast<uint8_t*>(header), &key, &size, &info), 0);
  EXPECT_EQ(key, -2);
  EXPECT_EQ(size, 0x1234);
  EXPECT_EQ(info, -16);
  // In ASCII ':' comes right after '9' and '@' right before 'A', so they catch a digit test whose
  // range is one too wide. Index 7 lies in the size field, characters 4 to 11.
  for (char bad : {':', '@', 'a', ' ', '\0'}) {
    header[7] = bad;
    EXPECT_EQ(sxReadElementHeader(reinterpret_cast<uint8_t*>(header), &key, &size, &info), kErrCorruptElement) << bad;
  }
}

// Seeded sequences of numbers of both tags (with runs of equal values) and blocks unpack to themselves,
// and the unpacked-size walk equals their sizes.
TEST_F(StreamFormat, SeededSequencesRoundTrip) {
  // With a fixed seed each run gets the same sequences, so a failing round number can be
  // reproduced.
  std::mt19937 random(69);
  MemoryRef ref = sxAllocateNewRef(g, 1, 0, 0, 0);
  for (int round = 0; round < 100000; round++) {
    std::vector<Item> items;
    int64_t size = 0;
    const int count = int(random() % 24);
    int32_t value = 0;
    for (int i = 0; i < count; i++) {
      const uint32_t kind = random() % 8;
      if (kind == 0) {
        std::string block(random() % 40, '\0');
        for (char& c : block) c = char(random());
        items.push_back(block);
        size += int64_t(block.size());
        continue;
      }
      // Kinds 1 to 3 draw a new value, and the shift by 0 to 31 spreads it over all magnitudes.
      // Kinds 4 to 6 keep the last one, which produces repeats, also across blocks and changes of
      // tag.
      if (kind < 4) value = int32_t(random()) >> (random() % 32);  // keep the previous value otherwise
      // The one value whose magnitude, 80000000 in hex, does not fit in a positive int32_t.
      if (kind == 7) value = INT_MIN;
      // The tag is drawn independently of the value, so a number wider than 16 bits can carry the
      // short tag. It counts as 2 bytes but must still read back whole.
      const int16_t tag = random() % 2 ? kTagShort : kTagLong;
      // Up to 299 equal numbers, enough to need more than one count byte.
      const int repeat = kind == 5 ? int(random() % 300) : 1;
      for (int r = 0; r < repeat; r++) items.push_back(std::make_pair(value, tag));
      size += int64_t(repeat) * (tag == kTagShort ? 2 : 4);
    }
    // The same ref is packed anew each round; the size check below would fail if bytes of an
    // earlier round were left in it.
    PackInto(ref, items);
    FileWalker w;
    sxStartUnpacking(&w, ref);
    ASSERT_EQ(sxUnpackedSize(&w), size) << "round " << round;
    for (const Item& item : items) {
      if (auto* n = std::get_if<0>(&item)) {
        ASSERT_EQ(sxUnpackNumber(&w), n->first) << "round " << round;
      } else {
        const std::string& block = std::get<1>(item);
        if (block.empty()) continue;  // an empty block is left out
        std::string got(block.size(), '\0');
        ASSERT_EQ(sxUnpackBytes(&w, got.data(), int32_t(got.size())), int32_t(block.size()));
        ASSERT_EQ(got, block) << "round " << round;
      }
    }
    // The size is that of what remains, so it is 0 once every item has been read.
    ASSERT_EQ(sxUnpackedSize(&w), 0);
    sxEndUnpacking(&w);
  }
  DisposeMemory(ref);
}

TEST_F(StreamFormat, DamagedItemsAreCorruptElements) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"digit between 9 and A", "\x02" "3:\x03"},
      {"lower-case digit", "\x02" "a\x03"},
      {"nine digits", "\x02" "123456789\x03"},
      {"magnitude past 0x80000000", "\x02-80000001\x03"},
      {"no digits", "\x02\x03"},
      {"sign only", "\x02-"},
      {"count byte 0", std::string("\x02" "5\xC2\x00\x03", 5)},
      {"count byte 128", "\x02" "5\xC2\x80\x03"},
      {"count byte missing", "\x02" "5\xC2"},
      {"block past the data", std::string("\x00" "9,ab\x03", 6)},
      {"block without comma", std::string("\x00" "2;ab\x03", 6)},
      {"unknown tag", "\x02" "5\x55\x03"},
  };
  // Each case alone, and after 64 numbers with bytes past its terminator (so that the one-pass walk
  // meets it inside a window; a block would take those bytes).
  std::string numbers;
  for (int i = 0; i < 64; i++) numbers += "\x01" "7";
  for (const auto& c : cases) for (const std::string& before : {std::string(), numbers}) {
    // The trailing bytes are added only to cases that end in a terminator. For "sign only" and
    // "count byte missing" the damage is that the data stops there, and bytes after them would
    // supply what is missing.
    const std::string after = !before.empty() && c.bytes[0] != kTagBlock && c.bytes.back() == kTagEnd ? std::string(80, char(kTagEnd)) : "";
    MemoryRef ref = RefOf(before + c.bytes + after);
    FileWalker w;
    sxStartUnpacking(&w, ref);
    std::vector<int32_t> kept;
    // The limit INT64_MAX puts no practical cap on the numbers kept, so the walk is not cut short
    // before the damage.
    EXPECT_EQ(enginetest::Raised(g, [&] { sxUnpackedSizeAndNumbers(&w, &kept, INT64_MAX); }), kErrCorruptElement)
        << c.name << (before.empty() ? "" : " after numbers");
    int16_t walk = enginetest::Raised(g, [&] { sxUnpackedSize(&w); });
    int16_t read = enginetest::Raised(g, [&] {
      char buffer[16];
      // A read of the wrong kind consumes nothing, so alternating number and byte reads gets past
      // either kind of item. A hundred passes are enough to go beyond the 64 leading numbers.
      for (int i = 0; i < 100; i++) {
        sxUnpackNumber(&w);
        sxUnpackBytes(&w, buffer, sizeof buffer);
      }
    });
    EXPECT_EQ(walk, kErrCorruptElement) << c.name;
    EXPECT_EQ(read, kErrCorruptElement) << c.name;
    // sxEndUnpacking is not called in this loop, so the uses still held on the ref are released
    // together before it is disposed.
    UnuseAllMemory(g, GetMemoryRefID(ref));
    DisposeMemory(ref);
  }
}

// The one-pass walk that also takes the numbers answers as the size walk does (the same size, or the
// same refusal) and keeps exactly what number-by-number reads give up to the first block, also in
// elements long enough to be read in windows, with damage at any place of them.
TEST_F(StreamFormat, OnePassWalkAgreesWithTheSizeWalkAndTheReads) {
  std::mt19937 random(70);
  for (int round = 0; round < 20000; round++) {
    std::vector<Item> items;
    const int count = int(random() % 120);
    int32_t value = 0;
    for (int i = 0; i < count; i++) {
      const uint32_t kind = random() % 16;
      if (kind == 0) {
        items.push_back(std::string(random() % 9, 'A'));
        continue;
      }
      // Kinds 1 to 9 draw a new value and 10 to 15 repeat the last one; kind 15 does so up to 139
      // times, which goes past a single count byte.
      if (kind < 10) value = int32_t(random()) >> (random() % 32);
      const int16_t tag = random() % 2 ? kTagShort : kTagLong;
      const int repeat = kind == 15 ? int(random() % 140) : 1;
      for (int r = 0; r < repeat; r++) items.push_back(std::make_pair(value, tag));
    }
    std::string bytes = Pack(items);
    // Odd rounds change one byte. The result may still be valid data, so the test does not demand
    // an error, only that both walks come to the same answer.
    if (round % 2 && !bytes.empty()) {  // damage: a byte set to a value the format gives a meaning
      const char values[] = {'\x00', '\x01', '\x02', '\x03', '-', ',', ':', 'G', '0', 'F', '\x7F', '\x80', '\xC2'};
      bytes[random() % bytes.size()] = values[random() % sizeof values];
    }
    MemoryRef ref = RefOf(bytes);
    FileWalker w;
    sxStartUnpacking(&w, ref);
    int32_t size = -1, one_pass = -1;
    std::vector<int32_t> numbers;
    const int16_t walk = enginetest::Raised(g, [&] { size = sxUnpackedSize(&w); });
    const int16_t pass = enginetest::Raised(g, [&] { one_pass = sxUnpackedSizeAndNumbers(&w, &numbers, INT64_MAX); });
    ASSERT_EQ(pass, walk) << "round " << round;
    if (!walk) {
      ASSERT_EQ(one_pass, size) << "round " << round;
      // Neither walk has moved the walker, so these reads start at the first number and must
      // return the kept list in order.
      for (size_t i = 0; i < numbers.size(); i++) ASSERT_EQ(sxUnpackNumber(&w), numbers[i]) << "round " << round;
      ASSERT_EQ(sxUnpackNumber(&w), 0) << "round " << round;
      // Shows that the list was not cut short: no repeat is pending, and the walker stands at a
      // block, at the terminator or at the end of the data.
      ASSERT_TRUE(w.repeats == 0 && (w.left == 0 || *w.next == kTagBlock || *w.next == kTagEnd)) << "round " << round;
      FileWalker again;
      sxStartUnpacking(&again, ref);
      std::vector<int32_t> first;
      // With a limit of 5 the kept list must be the first five numbers, or all of them when there
      // are fewer.
      sxUnpackedSizeAndNumbers(&again, &first, 5);
      ASSERT_EQ(first, std::vector<int32_t>(numbers.begin(), numbers.begin() + std::min<size_t>(5, numbers.size())));
    }
    UnuseAllMemory(g, GetMemoryRefID(ref));
    DisposeMemory(ref);
  }
}

TEST_F(StreamFormat, MissingFieldsReadAsZeroWithoutConsuming) {
  MemoryRef ref = RefOf(std::string("\x00" "2,hi\x02" "5\x03", 8));
  FileWalker w;
  sxStartUnpacking(&w, ref);
  EXPECT_EQ(sxUnpackNumber(&w), 0) << "a block stands here";
  char bytes[4];
  // The block has two bytes and the buffer four: the return value is the count found, and the rest
  // of the buffer is filled with zeros.
  EXPECT_EQ(sxUnpackBytes(&w, bytes, 4), 2);
  EXPECT_EQ(std::string(bytes, 4), std::string("hi\0\0", 4));
  EXPECT_EQ(sxUnpackBytes(&w, bytes, 4), 0) << "a number stands here";
  EXPECT_EQ(sxUnpackNumber(&w), 5);
  EXPECT_EQ(sxUnpackNumber(&w), 0) << "the terminator";
  // Reading at the terminator does not consume it, so its one byte is still left.
  EXPECT_EQ(w.left, 1);
  sxEndUnpacking(&w);
  DisposeMemory(ref);
  // A reference as bytes: nil or empty is the block "0,".
  MemoryRef out = sxAllocateNewRef(g, 1, 0, 0, 0);
  FileWalker p;
  sxStartPacking(&p, out);
  sxPackRefBytes(&p, nullptr);
  sxEndPackedData(&p);
  EXPECT_EQ(Bytes(out), std::string("\x00" "0,\x03", 4));
  DisposeMemory(out);
}

}  // namespace
