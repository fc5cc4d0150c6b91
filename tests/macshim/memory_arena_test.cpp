/*
 * Exercises the arena allocator through its public calls, comparing its answers with what the
 * tests know they asked for. The long random test keeps its own record of live blocks and fills
 * each with a pattern that can be recomputed, so damage from another block shows up. Shorter tests
 * cover pointers that are not blocks and the limit on space. The arena is shared by the whole
 * process, so totals are compared with values read at the start of a test and not with zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "macshim/memory/Arena.h"

using namespace macshim;

namespace {

struct Live {
  uint8_t* p;
  uint32_t size;
  uint8_t seed;
};

void Stamp(const Live& b) {
  // Bytes count up from the seed and wrap at 256: with seed 250, byte 10 is 260 - 256 = 4.
  for (uint32_t i = 0; i < b.size; ++i) b.p[i] = uint8_t(b.seed + i);
}

bool Intact(const Live& b) {
  for (uint32_t i = 0; i < b.size; ++i)
    if (b.p[i] != uint8_t(b.seed + i)) return false;
  return true;
}

// One draw in ten goes up to 69999 bytes and one is exactly zero, a size that must still yield a
// real block.
uint32_t RandomSize(std::mt19937& rng) {
  switch (rng() % 10) {
    case 0: return rng() % 70000;  // large classes
    case 1: return 0;
    default: return rng() % 300;   // the engines' usual small blocks
  }
}

}  // namespace

// Random allocation, resizing and freeing against a model: blocks never overlap, contents survive,
// every block lies below 0x80000000, and all space comes back when everything is freed.
TEST(Arena, RandomWorkloadKeepsBlocksApartAndIntact) {
  // A fixed seed repeats the same sequence, so a failing step can be reached again.
  std::mt19937 rng(1234);
  uint32_t inUseBefore = ArenaBytesInUse();
  uint32_t freeBefore = ArenaFreeBytes();
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    uint32_t op = rng() % 10;
    ASSERT_TRUE(ArenaCheckIntegrity()) << "before step " << step;
    // Of ten draws, 0 to 4 allocate, 5 to 7 free and 8 to 9 resize; with no live blocks it has to
    // allocate.
    if (op < 5 || live.empty()) {
      uint32_t size = RandomSize(rng);
      uint32_t owner = rng();
      auto* p = static_cast<uint8_t*>(ArenaAlloc(size, owner));
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(uintptr_t(p) % kArenaAlign, 0u);
      ASSERT_LT(uintptr_t(p) + size, 0x80000000u);
      ASSERT_GE(uintptr_t(p), kArenaBase);
      ASSERT_EQ(ArenaBlockSize(p), size);
      ASSERT_EQ(ArenaBlockOwner(p), owner) << step << " size " << size << " p " << (void*)p;
      live.push_back({p, size, uint8_t(rng())});
      Stamp(live.back());
    } else if (op < 8) {
      size_t i = rng() % live.size();
      ASSERT_TRUE(Intact(live[i])) << "step " << step;
      ASSERT_TRUE(ArenaFree(live[i].p));
      live[i] = live.back();
      live.pop_back();
    } else {
      Live& b = live[rng() % live.size()];
      uint32_t size = RandomSize(rng);
      if (ArenaResize(b.p, size)) {
        // Only the bytes common to both sizes must survive: going from 100 to 300, the first 100
        // are checked. The full new size is recorded and stamped afterwards.
        b.size = std::min(b.size, size);
        ASSERT_TRUE(Intact(b)) << "step " << step;
      } else {
        auto* moved = static_cast<uint8_t*>(ArenaRealloc(b.p, size));
        ASSERT_NE(moved, nullptr);
        b.p = moved;
        b.size = std::min(b.size, size);
        ASSERT_TRUE(Intact(b)) << "step " << step;
      }
      ASSERT_EQ(ArenaBlockSize(b.p), size);
      b.size = size;
      Stamp(b);
    }
  }
  for (const Live& b : live) {
    ASSERT_TRUE(Intact(b));
    ASSERT_TRUE(ArenaFree(b.p));
  }
  EXPECT_EQ(ArenaBytesInUse(), inUseBefore);
  EXPECT_EQ(ArenaFreeBytes(), freeBefore) << "freed space coalesces back";
}

TEST(Arena, StrayAddressesAreNotBlocks) {
  static char outside[32];
  auto* p = static_cast<uint8_t*>(ArenaAlloc(100, 7));
  for (const void* stray : {static_cast<const void*>(p + 16), static_cast<const void*>(p + 1),
                            static_cast<const void*>(outside), static_cast<const void*>(nullptr)}) {
    EXPECT_FALSE(ArenaIsBlock(stray));
    EXPECT_EQ(ArenaBlockSize(stray), 0u);
    EXPECT_FALSE(ArenaFree(const_cast<void*>(stray)));
  }
  EXPECT_TRUE(ArenaFree(p));
  EXPECT_FALSE(ArenaFree(p)) << "a second free is refused";
  EXPECT_EQ(ArenaAlloc(0x7FFFFFFF), nullptr);
}

TEST(Arena, LimitRefusesAllocationAndGrowth) {
  uint32_t base = ArenaBytesInUse();
  void* p = ArenaAlloc(1000);
  // The base was read before `p` was allocated, so 2048 bytes must hold `p` as well; growing it to
  // 3000 cannot fit, while shrinking can.
  ArenaSetLimit(base + 2048);
  EXPECT_EQ(ArenaAlloc(4000), nullptr);
  EXPECT_FALSE(ArenaResize(p, 3000));
  EXPECT_TRUE(ArenaResize(p, 10));
  // Zero lifts the limit, so a size close to the one refused above now succeeds.
  ArenaSetLimit(0);
  EXPECT_NE(ArenaRealloc(p, 4000), nullptr);
}
