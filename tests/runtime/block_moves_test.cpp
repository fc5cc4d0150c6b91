// Block copies, the in-place exchange of adjacent blocks, the word swap and the 8-byte copy.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "runtime/block_moves.h"
#include "runtime/library_table.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"

namespace test {
namespace {

// Runs the copy, rotation, word-swap and 8-byte-copy routines on a 64 KB area of emulated memory
// that SetUp allocates for each test, then compares the bytes left there and the stack pointer.
// Put and Text write and read the area by offset, while the routines get full addresses built on
// area_. Arguments travel on the emulated stack or in registers 0 to 2 when a routine is called by
// library number; two tests call runtime::RotateBlocks directly.
class BlockMovesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    area_ = Alloc(kAreaSize);
  }
  uint8_t* Bytes(uint32_t offset = 0) { return vm::HostPtr(area_ + offset); }
  std::string Text(uint32_t offset, size_t count) { return std::string(reinterpret_cast<char*>(Bytes(offset)), count); }
  void Put(uint32_t offset, const std::string& text) { std::memcpy(Bytes(offset), text.data(), text.size()); }

  // Lib 24 through its frame.
  uint32_t CopyBlock(uint32_t start, uint32_t end, uint32_t dest, uint32_t limit) {
    // The zero pushed first is the cell for the result. The routine removes its four arguments but
    // leaves that cell, so SP ends 4 below where it began until pop32 takes the result.
    const uint32_t sp = vm::SP;
    push32(0);
    push32(start);
    push32(end);
    push32(dest);
    push32(limit);
    call(lib::kCopyBlock);
    EXPECT_EQ(vm::SP, sp - 4);
    return pop32();
  }

  static constexpr uint32_t kAreaSize = 1 << 16;
  uint32_t area_ = 0;
};

TEST_F(BlockMovesTest, CopyToADestinationOrToEndAtALimit) {
  Put(0, "abcdefghij");
  // Limit 0 selects the destination form: 3 bytes go to offset 100 and the result is the end of
  // the copy, 103.
  EXPECT_EQ(CopyBlock(area_ + 2, area_ + 5, area_ + 100, 0), area_ + 103);
  EXPECT_EQ(Text(100, 3), "cde");
  // Ending at a limit: the result is the block's new start; dest is not read.
  EXPECT_EQ(CopyBlock(area_ + 0, area_ + 4, 0xDEAD, area_ + 200), area_ + 196);
  EXPECT_EQ(Text(196, 4), "abcd");
  // Overlapping moves, both ways.
  Put(300, "0123456789");
  // Six bytes must end at 308, so they start at 302, over their own source; copying upward from
  // the first byte would destroy bytes not yet read.
  EXPECT_EQ(CopyBlock(area_ + 300, area_ + 306, 0, area_ + 308), area_ + 302);
  EXPECT_EQ(Text(300, 10), "0101234589");
  Put(400, "0123456789");
  EXPECT_EQ(CopyBlock(area_ + 402, area_ + 410, area_ + 400, 0), area_ + 408);
  EXPECT_EQ(Text(400, 10), "2345678989");
  // An empty block moves nothing.
  EXPECT_EQ(CopyBlock(area_ + 5, area_ + 5, area_ + 100, 0), area_ + 100);
}

TEST_F(BlockMovesTest, RotationExchangesTheBlocksEachInItsOwnOrder) {
  struct Case {
    std::string left, right;
  } cases[] = {{"ab", "xyz"}, {"", "xyz"}, {"ab", ""}, {"abc", "xyz"}, {"a", "wxyz"}};
  for (const Case& c : cases) {
    // The '#' lies just past the range and is compared along with it, so a rotation that runs one
    // byte too far shows up.
    Put(0, c.left + c.right + "#");
    vm::RegisterFile[0] = area_;
    vm::RegisterFile[1] = area_ + uint32_t(c.left.size());
    vm::RegisterFile[2] = area_ + uint32_t(c.left.size() + c.right.size());
    const uint32_t sp = vm::SP;
    call(lib::kRotateBlocks);
    EXPECT_EQ(Text(0, c.left.size() + c.right.size() + 1), c.right + c.left + "#") << c.left << "|" << c.right;
    EXPECT_EQ(vm::SP, sp);
    EXPECT_EQ(vm::RegisterFile[1], area_ + c.left.size());  // registers unchanged
  }
}

// Random splits against std::rotate, across the sizes where the small-block path and the exchanges
// take over from each other, with the bytes around the range left alone.
TEST_F(BlockMovesTest, RotationMatchesStdRotateOnRandomSplits) {
  // The fixed seed repeats the same splits on each run. Both distributions include their ends, so
  // empty ranges and empty blocks can occur.
  std::mt19937 random(22);
  const uint32_t kGuard = 16;
  for (int round = 0; round < 3000; ++round) {
    const uint32_t total = std::uniform_int_distribution<uint32_t>(0, round < 2000 ? 1200 : 30000)(random);
    const uint32_t split = std::uniform_int_distribution<uint32_t>(0, total)(random);
    std::string model(total + 2 * kGuard, '\0');
    for (char& ch : model) ch = char(random());
    Put(0, model);
    runtime::RotateBlocks(area_ + kGuard, area_ + kGuard + split, area_ + kGuard + total);
    std::rotate(model.begin() + kGuard, model.begin() + kGuard + split, model.begin() + kGuard + total);
    ASSERT_EQ(Text(0, model.size()), model) << "total " << total << " split " << split;
  }
}

TEST_F(BlockMovesTest, RotationOfAReversedRangeDoesNothing) {
  Put(0, "abcdef");
  // The first call has its split before its start, the second its end before its split.
  runtime::RotateBlocks(area_ + 4, area_ + 2, area_ + 6);
  runtime::RotateBlocks(area_ + 0, area_ + 4, area_ + 2);
  EXPECT_EQ(Text(0, 6), "abcdef");
}

TEST_F(BlockMovesTest, SwapPairExchangesTheTopWords) {
  for (int routine : {38, 39}) {
    const uint32_t sp = vm::SP;
    // Two result cells lie under the two arguments; only the arguments are removed, so SP stays 8
    // lower until both results are popped.
    push32(0);
    push32(0);
    push32(0x2222);  // b
    push32(0x1111);  // a
    call(routine);
    EXPECT_EQ(vm::SP, sp - 8);
    EXPECT_EQ(pop32(), 0x2222u);
    EXPECT_EQ(pop32(), 0x1111u);
  }
}

TEST_F(BlockMovesTest, EightByteCopyAllowsOverlap) {
  Put(0, "0123456789AB");
  const uint32_t sp = vm::SP;
  push32(area_ + 0);  // source
  push32(area_ + 2);  // dest
  call(lib::kCopyEightBytes);
  EXPECT_EQ(vm::SP, sp);
  // Offsets 2 to 9 receive the original first eight bytes; a plain upward byte copy would repeat
  // "01" instead.
  EXPECT_EQ(Text(0, 12), "0101234567AB");
}

}  // namespace
}  // namespace test
