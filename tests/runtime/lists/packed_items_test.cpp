// Packed items and the writers: size headers at their boundaries, decoding and skipping, the item walk
// with its procedure, and the closers that move the data up for a larger header.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/lines/data_lines.h"
#include "runtime/lists/packed_items.h"
#include "support/data_line_builder.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

// Checks the byte format of packed items and lines by comparing the library's output with headers
// written out by hand. An item is an optional type byte with the high bit set, a size of 1, 3 or 4
// bytes and the data; a line has its length at both ends. Tests lay bytes in area_, push result
// slots and then arguments, call the routine and pop the results. The decoding tests come first,
// and the closer tests then run the same decoders on what the closers wrote.
class PackedItemsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    area_ = Alloc(kAreaSize);
  }
  // A recognisable pattern of `count` data bytes.
  static Bytes Pattern(uint32_t count) {
    Bytes bytes(count);
    // The step of 7 gives a pattern that repeats only after 256 bytes, so data moved by one to
    // three bytes cannot look right.
    for (uint32_t i = 0; i < count; ++i) bytes[i] = uint8_t(i * 7 + 3);
    return bytes;
  }
  struct Decoded {
    uint32_t data, length, type;
  };
  // Lib 1 through its frame.
  Decoded DecodeItemHeader(uint32_t item) {
    push32(0), push32(0), push32(0), push32(item);
    call(1);
    // Braces evaluate from left to right, so the pops fill data, length and type in that order;
    // function arguments would not promise this.
    return {pop32(), pop32(), pop32()};
  }

  // Almost three times the longest line built here, 0x10002 bytes.
  static constexpr uint32_t kAreaSize = 0x30000;
  uint32_t area_ = 0;
};

// Hand-written headers at each size boundary, with and without a type byte.
struct ItemHeaderCase {
  // The size of the whole item, including its type byte and the size header itself.
  uint32_t size;
  int type;  // -1: none
  Bytes header;
};
// Sizes up to 125 take one byte; 126 announces two size bytes and 127 three, high byte first. A
// type byte is 0x80 plus the type.
const ItemHeaderCase kItemHeaders[] = {
    {1, -1, {1}},
    {125, -1, {125}},
    {126, -1, {126, 0x00, 0x7E}},
    {0xFFFF, -1, {126, 0xFF, 0xFF}},
    {0x10000, -1, {127, 0x01, 0x00, 0x00}},
    {126, 5, {0x85, 126, 0x00, 0x7E}},
    {125, 127, {0xFF, 125}},
    {0x10000, 0, {0x80, 127, 0x01, 0x00, 0x00}},
};

TEST_F(PackedItemsTest, SizeHeadersDecodeAtTheirBoundaries) {
  for (const ItemHeaderCase& c : kItemHeaders) {
    Put(area_, c.header);
    const uint32_t headerBytes = uint32_t(c.header.size());
    EXPECT_EQ(runtime::PackedItemSize(area_), c.size) << c.size;
    const Decoded item = DecodeItemHeader(area_);
    EXPECT_EQ(item.data, area_ + headerBytes) << c.size;
    EXPECT_EQ(item.length, c.size - headerBytes) << c.size;
    // An item without a type byte reads as type 0, the same as one with an explicit 0x80.
    EXPECT_EQ(item.type, uint32_t(c.type < 0 ? 0 : c.type)) << c.size;
  }
}

// Lib 26 writes the same bytes (after the type byte) and moves R2 past them.
TEST_F(PackedItemsTest, PutItemSizeHeaderWritesTheHandWrittenBytes) {
  for (const ItemHeaderCase& c : kItemHeaders) {
    const Bytes expected(c.header.begin() + (c.type < 0 ? 0 : 1), c.header.end());
    // Filled so that a write past the header shows; the longest size header takes 4 of these
    // bytes.
    std::memset(vm::HostPtr(area_), 0xEE, 8);
    vm::RegisterFile[2] = area_;
    // The size is passed in a shared variable, and R2 says where to write.
    vm::SetShared32(vm::kFrameSize, c.size);
    call(26);
    EXPECT_EQ(vm::RegisterFile[2], area_ + expected.size()) << c.size;
    EXPECT_EQ(Read(area_, expected.size()), expected) << c.size;
    EXPECT_EQ(vm::Read8(area_ + expected.size()), 0xEE);
  }
}

TEST_F(PackedItemsTest, SkipItemsAndDecodeLineField) {
  // A line of three items: "ab", an empty one of type 9, 200 bytes.
  Bytes line{0, 0x80, 0x12, 0x34};  // header patched below, flags, tag
  for (const Bytes& item : {EncodeItem("ab"), EncodeItem("", 9), EncodeItem(std::string(200, 'z'))})
    line.insert(line.end(), item.begin(), item.end());
  // The length counts both length bytes: 4 in front, items of 3, 2 and 203 bytes, and this one
  // make 213, which fits in one byte.
  line.push_back(uint8_t(line.size() + 1));
  line[0] = line.back();
  Put(area_, line);
  const uint32_t first = area_ + 4;
  // The last entry is the position just past the third item, where skipping all three must end.
  const uint32_t items[] = {first, first + 3, first + 5, first + 5 + 203};

  for (uint32_t n : {0u, 1u, 3u}) {
    push32(0), push32(0), push32(first), push32(n);
    call(0);
    EXPECT_EQ(pop32(), items[n]) << n;
    EXPECT_EQ(pop32(), n);
  }
  struct Field {
    // The empty item has 2 header bytes and no data, so its data address is also where the next
    // item starts.
    uint32_t data, length, type, item;
  } fields[] = {{first + 1, 2, 0, first}, {first + 5, 0, 9, first + 3}, {first + 8, 200, 0, first + 5}};
  for (uint32_t n = 0; n < 3; ++n) {
    push32(0), push32(0), push32(0), push32(0), push32(area_), push32(n);
    call(18);
    EXPECT_EQ(pop32(), fields[n].data) << n;
    EXPECT_EQ(pop32(), fields[n].length) << n;
    EXPECT_EQ(pop32(), fields[n].type) << n;
    EXPECT_EQ(pop32(), fields[n].item) << n;
  }
}

TEST_F(PackedItemsTest, ForEachItemCallsTheProcedureUntilItSaysStop) {
  RecordCalls();
  const uint32_t procedure = Image(0x100);
  Put(area_, EncodeLine(0, 0, {"one", "", "three", "four"}));
  struct Seen {
    uint32_t type, length, index;
    std::string data;
  };
  std::vector<Seen> seen;
  // Beyond the last index, so the first walks never stop early.
  uint32_t stopAt = 99;
  onCode = [&](uint32_t address) {
    EXPECT_EQ(address, procedure);
    const uint32_t length = at(4), data = at(8), index = at(12);
    seen.push_back({at(0), length, index, std::string(reinterpret_cast<char*>(vm::HostPtr(data)), length)});
    // The result slot lies above the four arguments; a nonzero word there ends the walk.
    vm::Write32(vm::SP + 16, index == stopAt ? 1 : 0);
    // The procedure removes its own arguments, which leaves the result on top for the caller.
    vm::SP += 16;
  };
  auto walk = [&](uint32_t count) {
    seen.clear();
    const uint32_t sp = vm::SP;
    push32(area_), push32(count), push32(procedure);
    call(91);
    EXPECT_EQ(vm::SP, sp);
  };
  walk(0);
  EXPECT_TRUE(seen.empty());
  walk(4);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].data, "one");
  EXPECT_EQ(seen[1].length, 0u);
  EXPECT_EQ(seen[2].data, "three");
  EXPECT_EQ(seen[3].data, "four");
  EXPECT_EQ(seen[3].index, 3u);
  stopAt = 1;
  walk(4);
  // The item that asks to stop has been seen too, so indexes 0 and 1 make two calls.
  EXPECT_EQ(seen.size(), 2u);
}

// Lib 28: the reserved byte before the data, the data, then room for a larger header.
TEST_F(PackedItemsTest, CloseItemPutsTheHeaderInFront) {
  // The size includes its own header: 125 data bytes with one header byte would make 126, too many
  // for the short form, so 3 bytes are used and the size is 128. At 0xFFFD the sum with 3 passes
  // 0xFFFF, and 4 bytes give 0x10001.
  struct Case {
    uint32_t length;
    uint8_t type;
    Bytes header;
  } cases[] = {
      {123, 0, {124}},
      {124, 0, {125}},
      {125, 0, {126, 0x00, 0x80}},
      {0xFFFC, 0, {126, 0xFF, 0xFF}},
      {0xFFFD, 0, {127, 0x01, 0x00, 0x01}},
      {3, 5, {0x85, 5}},
      {0, 0, {1}},
      {124, 5, {0x85, 126, 0x00, 0x80}},
      {0xFFFC, 1, {0x81, 127, 0x01, 0x00, 0x01}},
  };
  for (const Case& c : cases) {
    const uint32_t data = area_ + 1;
    const Bytes payload = Pattern(c.length);
    Put(data, payload);
    // The type comes from this variable, where 0 means no type byte; the closer resets it, so it
    // holds for one item.
    vm::SetShared8(vm::kPendingItemType, c.type);
    push32(0), push32(data), push32(c.length);
    call(28);
    const uint32_t end = pop32();
    const uint32_t size = uint32_t(c.header.size()) + c.length;
    EXPECT_EQ(end, area_ + size) << c.length;
    EXPECT_EQ(Read(area_, c.header.size()), c.header) << c.length;
    // With a header longer than the reserved byte the data has moved up, for instance from offset
    // 1 to 3 at 125 bytes.
    EXPECT_EQ(Read(area_ + c.header.size(), c.length), payload) << c.length;
    EXPECT_EQ(vm::GetShared8(vm::kPendingItemType), 0) << c.length;
    EXPECT_EQ(runtime::PackedItemSize(area_), size) << c.length;
    const Decoded item = DecodeItemHeader(area_);
    EXPECT_EQ(item.data, area_ + c.header.size());
    EXPECT_EQ(item.length, c.length);
    EXPECT_EQ(item.type, c.type);
  }
}

// Lib 29: flags, tag and items at data with one byte reserved before them.
TEST_F(PackedItemsTest, CloseLineFramesTheLineInPlace) {
  // Both lengths are counted: 251 + 2 fits in one byte as 253, but 252 needs 3 at each end and
  // becomes 258, or 0x102. The back copy is reversed so that it can be read from the end.
  struct Case {
    uint32_t length;
    Bytes front, back;
  } cases[] = {
      {251, {253}, {253}},
      {252, {254, 0x01, 0x02}, {0x02, 0x01, 254}},
      {0xFFF9, {254, 0xFF, 0xFF}, {0xFF, 0xFF, 254}},
      {0xFFFA, {255, 0x01, 0x00, 0x02}, {0x02, 0x00, 0x01, 255}},
  };
  for (const Case& c : cases) {
    const uint32_t line = area_ + 1;
    vm::Write8(area_, 0);
    const Bytes body = Pattern(c.length);
    Put(line + 1, body);
    push32(0), push32(line + 1), push32(c.length);
    call(29);
    const uint32_t end = pop32();
    const uint32_t length = uint32_t(c.front.size() + c.length + c.back.size());
    EXPECT_EQ(end, line + length) << c.length;
    // The byte after the line is 0 and is not part of its length.
    EXPECT_EQ(vm::Read8(end), 0);
    EXPECT_EQ(Read(line, c.front.size()), c.front) << c.length;
    EXPECT_EQ(Read(line + c.front.size(), c.length), body) << c.length;
    EXPECT_EQ(Read(end - c.back.size(), c.back.size()), c.back) << c.length;
    EXPECT_EQ(runtime::LineLength(line), length);
    EXPECT_EQ(runtime::LineBefore(end), line);
    push32(0), push32(0), push32(line);
    call(2);
    // The items start 3 bytes after the front length, past the flags and the two tag bytes.
    EXPECT_EQ(pop32(), line + c.front.size() + 3);
    EXPECT_EQ(pop32(), length);
  }
}

}  // namespace
}  // namespace test
