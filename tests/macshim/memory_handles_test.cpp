/*
 * Checks the life of handles and pointer blocks: allocation, resizing, locking, purging, state
 * flags, recovery of a handle from its block, and running out of memory. Byte patterns written
 * before a resize and compared afterwards show whether contents survived, and comparing *h shows
 * whether the block moved. Results are reported through MemError, which later calls overwrite, so
 * each test reads it directly after the call it is about. Forced relocation and memory limits are
 * switched on only in the tests that need them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "macshim/memory/Memory.h"

namespace {

struct MemoryTest : ::testing::Test {
  void SetUp() override { macshim::ResetMemoryManager(); }
  void TearDown() override { macshim::ResetMemoryManager(); }
};

// Writes seed + 7i, cut to a byte. Because neighbouring bytes differ, contents copied to a shifted
// position are noticed, which a constant fill would miss.
void Fill(Handle h, uint8_t seed) {
  for (Size i = 0; i < GetHandleSize(h); ++i) (*h)[i] = char(seed + i * 7);
}

// Takes a count instead of using the handle's size, since after growing only the old bytes are
// defined. Both sides are cut to uint8_t: with seed 3, byte 20 is 143, which a signed char would
// hold as -113.
bool Holds(Handle h, uint8_t seed, Size count) {
  for (Size i = 0; i < count; ++i)
    if (uint8_t((*h)[i]) != uint8_t(seed + i * 7)) return false;
  return true;
}

// Two handles whose blocks are neighbours, so the first cannot grow in place.
std::pair<Handle, Handle> AdjacentPair(std::vector<Handle>& all) {
  // The allocator's layout is not assumed: sixteen blocks are made and searched for two whose
  // starts lie less than 256 bytes apart in rising order. All sixteen stay in the caller's vector,
  // which must dispose them, the returned pair included.
  for (int i = 0; i < 16; ++i) all.push_back(NewHandle(100));
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    uintptr_t a = uintptr_t(all[i]->get()), b = uintptr_t(all[i + 1]->get());
    if (b > a && b - a < 256) return {all[i], all[i + 1]};
  }
  // Callers assert on the first handle, so a layout without neighbours fails the test early
  // instead of testing the wrong thing.
  return {nullptr, nullptr};
}

}  // namespace

TEST_F(MemoryTest, HandlesAndPointersLieInTheLowArena) {
  std::vector<Handle> handles;
  std::vector<Ptr> pointers;
  // Size 0 must still give a non-null block. All blocks stay allocated until the end, so the
  // larger sizes have to fit beside the earlier ones.
  for (Size size : {0, 1, 15, 16, 17, 1000, 4096, 1 << 20, 24 << 20}) {
    Handle h = NewHandle(size);
    ASSERT_NE(h, nullptr) << size;
    EXPECT_EQ(MemError(), noErr);
    EXPECT_EQ(GetHandleSize(h), size);
    Ptr p = NewPtr(size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(GetPtrSize(p), size);
    // The address just past each block is checked too, so the whole block lies in the range, and
    // each address fits in 32 bits.
    for (uintptr_t address : {uintptr_t(h), uintptr_t(h->get()), uintptr_t(h->get()) + size, uintptr_t(p), uintptr_t(p) + size}) {
      EXPECT_GE(address, 0x40000000u);
      EXPECT_LT(address, 0x80000000u);
    }
    EXPECT_EQ(uintptr_t(h->get()) % 8, 0u);
    handles.push_back(h);
    pointers.push_back(p);
  }
  for (Handle h : handles) DisposeHandle(h);
  for (Ptr p : pointers) DisposePtr(p);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryTest, ClearedBlocksAreZero) {
  std::vector<Handle> dirty;
  // Filled and disposed blocks leave 0xAB behind for the cleared allocations to reuse. In
  // untouched memory that is already zero, a missing clear could go unnoticed.
  for (int i = 0; i < 8; ++i) {
    dirty.push_back(NewHandle(300));
    memset(*dirty.back(), 0xAB, 300);
  }
  for (Handle h : dirty) DisposeHandle(h);
  Handle h = NewHandleClear(300);
  Ptr p = NewPtrClear(300);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ((*h)[i], 0);
    ASSERT_EQ(p[i], 0);
  }
  DisposeHandle(h);
  DisposePtr(p);
}

TEST_F(MemoryTest, ContentsSurviveForcedRelocation) {
  ShimTest_SetAlwaysRelocate(true);
  Handle h = NewHandle(64);
  Fill(h, 3);
  // 4000 appears twice because a resize to the same size must move the block as well, and 0 checks
  // that even an empty block has a new address.
  Size sizes[] = {65, 4000, 4000, 10, 0, 200000, 31};
  Size kept = 64;
  for (Size size : sizes) {
    Ptr before = *h;
    SetHandleSize(h, size);
    ASSERT_EQ(MemError(), noErr);
    EXPECT_NE(*h, before) << "an unlocked handle moves on every resize";
    EXPECT_EQ(GetHandleSize(h), size);
    // Only the smaller of the two sizes survives: going from 4000 to 10 keeps 10 bytes. The refill
    // below then defines the whole block again for the next step.
    kept = std::min(kept, size);
    EXPECT_TRUE(Holds(h, 3, kept));
    Fill(h, 3);
    kept = size;
  }
  DisposeHandle(h);
}

TEST_F(MemoryTest, LockedHandleNeverMovesAndFailsToGrowWhenBlocked) {
  std::vector<Handle> all;
  auto [h, blocker] = AdjacentPair(all);
  ASSERT_NE(h, nullptr);
  Fill(h, 9);
  // Forced relocation is on while the handle is locked, to show that the lock takes precedence
  // over it.
  ShimTest_SetAlwaysRelocate(true);
  HLock(h);
  Ptr before = *h;
  SetHandleSize(h, 60);  // shrinking a locked handle stays in place
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, before);
  // The neighbour stops growth in place and the lock forbids moving, so the call fails and leaves
  // address, size and bytes as they were.
  SetHandleSize(h, 5000);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(*h, before);
  EXPECT_EQ(GetHandleSize(h), 60);
  EXPECT_TRUE(Holds(h, 9, 60));

  HUnlock(h);
  SetHandleSize(h, 5000);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_NE(*h, before);
  // Only 60 bytes are compared, because the earlier shrink gave up the rest.
  EXPECT_TRUE(Holds(h, 9, 60));
  for (Handle x : all) DisposeHandle(x);
}

TEST_F(MemoryTest, UnlockedHandleGrowsInPlaceWhenItsNeighbourIsFree) {
  std::vector<Handle> all;
  auto [h, blocker] = AdjacentPair(all);
  ASSERT_NE(h, nullptr);
  Fill(h, 1);
  Ptr before = *h;
  DisposeHandle(blocker);
  // The disposed handle must leave the list, or the loop at the end would dispose it a second
  // time.
  all.erase(std::find(all.begin(), all.end(), blocker));
  // Growing by 80 bytes fits in the 100-byte block just freed next door.
  SetHandleSize(h, 180);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, before);
  EXPECT_TRUE(Holds(h, 1, 100));
  for (Handle x : all) DisposeHandle(x);
}

TEST_F(MemoryTest, StateFlagsRoundTrip) {
  Handle h = NewHandle(10);
  EXPECT_EQ(HGetState(h), 0);
  HLock(h);
  HPurge(h);
  HSetRBit(h);
  // Locked is 0x80, purgeable 0x40 and resource 0x20, together 0xE0. The cast is needed because
  // SInt8 makes values from 0x80 up negative.
  EXPECT_EQ(uint8_t(HGetState(h)), 0xE0);
  HUnlock(h);
  EXPECT_EQ(uint8_t(HGetState(h)), 0x60);
  HNoPurge(h);
  HClrRBit(h);
  EXPECT_EQ(HGetState(h), 0);
  HSetState(h, SInt8(0x80 | 0x1F));  // bits other than the three flags are not kept
  EXPECT_EQ(uint8_t(HGetState(h)), 0x80);
  // The usual way to lock or unlock for a while: save the state, change it, and restore it whole.
  SInt8 saved = HGetState(h);
  HUnlock(h);
  HSetState(h, saved);
  EXPECT_EQ(uint8_t(HGetState(h)), 0x80);
  EXPECT_EQ(MemError(), noErr);
  HUnlock(h);
  DisposeHandle(h);
}

TEST_F(MemoryTest, EmptyAndReallocHandle) {
  Handle h = NewHandle(50);
  HPurge(h);
  // The block is freed but the handle stays valid with a null master pointer. Size calls then
  // report nilHandleErr until ReallocHandle supplies a new block.
  EmptyHandle(h);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(*h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  EXPECT_EQ(uint8_t(HGetState(h)), 0x40) << "flags outlive the block";
  SetHandleSize(h, 10);
  EXPECT_EQ(MemError(), nilHandleErr);
  ReallocHandle(h, 77);
  EXPECT_EQ(MemError(), noErr);
  ASSERT_NE(*h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 77);
  HLock(h);
  EmptyHandle(h);
  EXPECT_EQ(MemError(), memPurErr);
  ReallocHandle(h, 5);
  EXPECT_EQ(MemError(), memPurErr);
  EXPECT_EQ(GetHandleSize(h), 77);
  HUnlock(h);
  DisposeHandle(h);

  Handle e = NewEmptyHandle();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(*e, nullptr);
  DisposeHandle(e);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryTest, RecoverHandleFindsTheOwnerOfABlock) {
  Handle h = NewHandle(40);
  EXPECT_EQ(RecoverHandle(*h), h);
  // Only the exact start of a block leads back to its handle; an address inside it does not.
  EXPECT_EQ(RecoverHandle(*h + 16), nullptr);
  EXPECT_EQ(MemError(), memWZErr);
  Ptr p = NewPtr(40);
  EXPECT_EQ(RecoverHandle(p), nullptr);
  DisposePtr(p);
  DisposeHandle(h);
}

TEST_F(MemoryTest, PointersResizeOnlyInPlace) {
  Ptr p = NewPtr(100);
  Ptr blocker = NewPtr(100);
  memset(p, 5, 100);
  SetPtrSize(p, 40);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetPtrSize(p), 40);
  // A pointer's address is held directly by the program, so the block cannot be moved to make room
  // and the resize has to fail.
  SetPtrSize(p, 1 << 20);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetPtrSize(p), 40);
  EXPECT_EQ(p[39], 5);
  DisposePtr(blocker);
  DisposePtr(p);
}

// Every failure is a result code, never a crash, and MemError follows each call.
TEST_F(MemoryTest, FailuresAreResultCodes) {
  // Static memory lies outside the memory manager's blocks, so addresses in it are neither handles
  // nor pointers of its own.
  static char notABlock[64];
  Handle h = NewHandle(16);
  Handle gone = NewHandle(16);
  DisposeHandle(gone);
  Ptr p = NewPtr(16);
  Handle fake = reinterpret_cast<Handle>(&notABlock[8]);

  struct Case {
    const char* what;
    std::function<void()> call;
    OSErr expected;
  } cases[] = {
      {"NewHandle(-1)", [] { EXPECT_EQ(NewHandle(-1), nullptr); }, memSCErr},
      {"NewHandle(huge)", [] { EXPECT_EQ(NewHandle(0x7FFFFFF0), nullptr); }, memFullErr},
      {"NewPtr(huge)", [] { EXPECT_EQ(NewPtr(0x7FFFFFF0), nullptr); }, memFullErr},
      {"GetHandleSize(nil)", [] { EXPECT_EQ(GetHandleSize(nullptr), 0); }, nilHandleErr},
      {"GetHandleSize(not a handle)", [&] { EXPECT_EQ(GetHandleSize(fake), 0); }, memWZErr},
      {"DisposeHandle(disposed)", [&] { DisposeHandle(gone); }, memWZErr},
      {"DisposeHandle(a pointer)", [&] { DisposeHandle(reinterpret_cast<Handle>(p)); }, memWZErr},
      {"HLock(nil)", [] { HLock(nullptr); }, nilHandleErr},
      {"SetHandleSize(-5)", [&] { SetHandleSize(h, -5); }, memSCErr},
      {"SetHandleSize(huge)", [&] { SetHandleSize(h, 0x7FFFFFF0); }, memFullErr},
      {"DisposePtr(a handle's block)", [&] { DisposePtr(*h); }, memWZErr},
      {"GetPtrSize(inside a block)", [&] { EXPECT_EQ(GetPtrSize(p + 8), 0); }, memWZErr},
      {"DisposePtr(static)", [] { DisposePtr(notABlock); }, memWZErr},
      {"GetHandleSize(ok)", [&] { EXPECT_EQ(GetHandleSize(h), 16); }, noErr},
  };
  // The rows run in order and share h, p and gone. The last one succeeds and expects noErr, which
  // shows that an earlier error does not stick.
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(MemError(), c.expected) << c.what;
  }
  EXPECT_EQ(GetHandleSize(h), 16) << "failed calls leave the handle alone";

  // A master pointer that the program overwrote no longer counts as a handle of ours.
  Ptr saved = *h;
  *h = notABlock;
  // The master pointer has to be restored before disposal, since the handle is refused while it is
  // overwritten.
  SetHandleSize(h, 32);
  EXPECT_EQ(MemError(), memWZErr);
  *h = saved;
  DisposeHandle(h);
  DisposePtr(p);
  EXPECT_EQ(MemError(), noErr);
}

TEST_F(MemoryTest, RunningOutPurgesPurgeableHandlesFirst) {
  Handle keepLocked = NewHandle(20000);
  Handle purgeable = NewHandle(20000);
  Handle plain = NewHandle(20000);
  // This handle is both purgeable and locked, and the lock must keep it from being purged.
  HPurge(keepLocked);
  HLock(keepLocked);
  HPurge(purgeable);
  // 60000 bytes are already in use, so the limit bounds what can still be allocated, not the
  // total. The 15000-byte request exceeds 10000 and succeeds only by purging 20000.
  ShimTest_SetMemoryLimit(10000);
  Handle big = NewHandle(15000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(*purgeable, nullptr);
  EXPECT_NE(*keepLocked, nullptr);
  EXPECT_NE(*plain, nullptr);
  // About 15000 bytes remain and nothing unlocked is left to purge, so 30000 cannot be met.
  EXPECT_EQ(NewHandle(30000), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  SetHandleSize(plain, 60000);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(plain), 20000);
  ShimTest_SetMemoryLimit(0);
  for (Handle x : {keepLocked, purgeable, plain, big}) {
    HUnlock(x);
    DisposeHandle(x);
  }
}

TEST_F(MemoryTest, FreeSpaceFiguresMoveWithAllocation) {
  DisposeHandle(NewHandle(1));  // the first handle sets up the master pointers
  Size before = FreeMem();
  EXPECT_GT(before, 0x01000000);
  EXPECT_GT(MaxBlock(), 0);
  // Starts at -1 so that the expected 0 must have been written by the call.
  Size grow = -1;
  EXPECT_EQ(MaxMem(&grow), MaxBlock());
  EXPECT_EQ(grow, 0);
  Handle h = NewHandle(1 << 20);
  EXPECT_LE(FreeMem(), before - (1 << 20));
  DisposeHandle(h);
  EXPECT_EQ(FreeMem(), before);
}

#if defined(__SANITIZE_ADDRESS__)
// In the sanitizer build, a block that moved away is poisoned: reading through a stale copy of *h
// stops the program instead of reading old bytes.
TEST_F(MemoryTest, StalePointerAfterRelocationIsCaught) {
  ShimTest_SetAlwaysRelocate(true);
  Handle h = NewHandle(32);
  // volatile keeps the compiler from dropping the access through the stale pointer.
  volatile char* stale = *h;
  SetHandleSize(h, 64);
  // The death test runs the access in a child process, so this process goes on and can dispose the
  // handle.
  EXPECT_DEATH(stale[0] = stale[1], "use-after-poison");
  DisposeHandle(h);
}
#endif
