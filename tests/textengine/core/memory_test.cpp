/*
 * Exercises the relocatable-block manager, where a ref is a handle whose 32-byte header precedes
 * its records and which is listed in the master list of a MemoryGlobals. Refs go through
 * allocation, resizing, insertion, deletion, copying, conversion and disposal, with lock levels
 * and the running byte total checked along the way. Shortages are staged by limiting the memory
 * the shim hands out, and StashProc serves as the procedure that saves purged records and restores
 * them. A random soak mirrors the operations in byte vectors. Pointers from an append or insert
 * rely on the lock, which UnuseMemory ends.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "textengine/engine_test_support.h"
#include "textengine/core/memory.h"

using namespace textengine;
using enginetest::MemoryTest;
using enginetest::Raised;

namespace {

// ---- start-up, allocation, the master list ----

TEST_F(MemoryTest, StartupFillsTheGlobals) {
  EXPECT_EQ(g->signature, 0x7777);
  EXPECT_EQ(g->startup_mark, 143);
  EXPECT_EQ(g->master_list_slots, 256);
  EXPECT_EQ(GetHandleSize(g->master_list), 1024);
  EXPECT_EQ(g->next_free_slot, 0);
  // The total counts the two blocks made at start-up: 0x4000 for the reserve and 0x400 for 256
  // four-byte master slots.
  EXPECT_EQ(g->total_allocated, 0x4400);
  EXPECT_EQ(g->max_memory, 0x7FFFFFFF);
  EXPECT_EQ(g->purge_margin, 0x10000);
  EXPECT_EQ(g->current_memory_id, 1);
  EXPECT_EQ(g->memory_id_counter, 1);
  EXPECT_EQ(GetHandleSize(g->reserve), 0x4000);
  EXPECT_EQ(g->fatal_proc, &sxStandardFatalProc);
  EXPECT_EQ(g->top_failure_frame, nullptr);

  MemoryGlobals* capped = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(capped, 5000);
  EXPECT_EQ(capped->max_memory, 5000);
  sxMemShutdown(capped);
  sxMemShutdown(capped);  // a second call finds nothing left to free
  DisposePtr(reinterpret_cast<Ptr>(capped));
}

TEST_F(MemoryTest, AllocationWritesTheHeaderAndListsTheRef) {
  MemoryRef empty = MemoryAlloc(g, 16, 0, 0);
  EXPECT_EQ(GetHandleSize(empty), 32);
  MemoryRef odd = MemoryAlloc(g, 6, 3, 2);
  // Spare records are allocated along with the used ones: 6 * (3 + 2) + 32 is 62 bytes.
  EXPECT_EQ(GetHandleSize(odd), 6 * 5 + 32);
  MemoryHeader* h = H(odd);
  EXPECT_EQ(h->rec_size, 6);
  EXPECT_EQ(h->extend_size, 2);
  EXPECT_EQ(h->num_recs, 3);
  EXPECT_EQ(h->alloc_recs, 5);
  EXPECT_EQ(h->master_slot, 1);
  EXPECT_EQ(h->lock_count, 0);
  EXPECT_EQ(h->mem_flags, 128);
  EXPECT_EQ(h->memory_id, 1);
  EXPECT_EQ(h->access_counter, 0);
  EXPECT_EQ(h->mem_globals, g);
  EXPECT_EQ(g->next_free_slot, 2);

  MemoryRef cleared = MemoryAllocClearID(g, 4, 10, 0, 77);
  EXPECT_EQ(GetMemoryRefID(cleared), 77);
  for (int32_t v : Longs(cleared)) EXPECT_EQ(v, 0);
  EXPECT_EQ(GetMemoryRefID(MemoryAllocID(g, 2, 1, 0, 65537)), 65537);
  ExpectTotalsConsistent();

  DisposeMemory(empty);
  EXPECT_EQ(g->next_free_slot, 0);
  MemoryRef again = MemoryAlloc(g, 1, 1, 0);
  EXPECT_EQ(H(again)->master_slot, 0);
  // next_free_slot is the lowest free slot: with slot 0 taken again and 1 to 3 still held, it
  // moves on to 4.
  EXPECT_EQ(g->next_free_slot, 4);
  DisposeMemoryOrNil(nullptr);
  DisposeFailedMemoryOrNil(nullptr);
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, MasterListGrowsAndSlotsAreReused) {
  std::vector<MemoryRef> refs;
  for (int i = 0; i < 600; i++) refs.push_back(MemoryAlloc(g, 1, i % 7, 0));
  // The list grows 256 slots at a time: 256, 512, then 768 for 600 refs.
  EXPECT_EQ(g->master_list_slots, 768);
  EXPECT_EQ(g->next_free_slot, 600);
  DisposeMemory(refs[300]);
  DisposeMemory(refs[5]);
  EXPECT_EQ(g->next_free_slot, 5);
  EXPECT_EQ(H(MemoryAlloc(g, 1, 0, 0))->master_slot, 5);
  EXPECT_EQ(g->next_free_slot, 300);
  ExpectTotalsConsistent();
}

// Sizes and counts come from the object code and from streams: bad ones fail before any allocation.
TEST_F(MemoryTest, BadSizesAreRefusedBeforeAnythingIsAllocated) {
  // 16 * 0x7FFFFFF is 0x7FFFFFF0, which fits 32 bits until the 32-byte header is added; in the
  // last case the count itself overflows once the 10 spare records join it. A negative size or
  // count is paramErr, an unreachable size memFullErr.
  struct Case {
    int16_t rec_size;
    int32_t num_recs;
    int16_t extend;
    int16_t error;
  } cases[] = {
      {4, -1, 0, paramErr},          {-2, 1, 0, paramErr},           {16, 0x7FFFFFF, 0, memFullErr},
      {0x7FFF, 0x10000, 0, memFullErr}, {1, 0x7FFFFFFF, 10, memFullErr},
  };
  int32_t total = g->total_allocated;
  for (const Case& c : cases) {
    MemoryRef made = nullptr;
    // Raised returns the error the failure carried, or 0 when none occurred. The failure leaves
    // before the assignment, so made keeps its null.
    EXPECT_EQ(Raised(g, [&] { made = MemoryAlloc(g, c.rec_size, c.num_recs, c.extend); }), c.error)
        << c.rec_size << " x " << c.num_recs;
    EXPECT_EQ(made, nullptr);
  }
  EXPECT_EQ(g->total_allocated, total);
  EXPECT_EQ(g->next_free_slot, 0);

  MemoryRef ref = Counting(3);
  EXPECT_EQ(Raised(g, [&] { SetMemorySize(ref, -1); }), paramErr);
  EXPECT_EQ(Raised(g, [&] { SetMemorySize(ref, 0x20000000); }), memFullErr);  // 2 GB of longs
  EXPECT_EQ(Raised(g, [&] { AppendMemory(ref, 0x7FFFFFFF, 0); }), memFullErr);
  EXPECT_EQ(Raised(g, [&] { AppendMemory(ref, -1, 0); }), paramErr);
  // Position 3, just past the last record, is still legal; 4 lies outside. Refused calls must also
  // leave no lock behind, which the lock_count check below confirms.
  EXPECT_EQ(Raised(g, [&] { InsertMemory(ref, 4, 1); }), paramErr);
  EXPECT_EQ(Raised(g, [&] { InsertMemory(ref, -1, 1); }), paramErr);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(H(ref)->lock_count, 0);
  ExpectTotalsConsistent();
}

// ---- sizing, insertion and deletion ----

TEST_F(MemoryTest, ResizingKeepsRecordsAndNeverShrinksTheBlock) {
  MemoryRef ref = Counting(10, 4);
  EXPECT_EQ(H(ref)->alloc_recs, 14);
  // Shrinking lowers num_recs alone; the 14 allocated records stay, so growing back to 14 needs no
  // reallocation.
  SetMemorySize(ref, 3);
  EXPECT_EQ(GetMemorySize(ref), 3);
  EXPECT_EQ(GetHandleSize(ref), 14 * 4 + 32);
  SetMemorySize(ref, 14);
  EXPECT_EQ(GetHandleSize(ref), 14 * 4 + 32);
  SetMemorySize(ref, 20);
  EXPECT_EQ(H(ref)->alloc_recs, 24);
  EXPECT_EQ(GetHandleSize(ref), 24 * 4 + 32);
  SetMemorySize(ref, 3);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{0, 1, 2}));

  DeleteMemory(ref, 1, 0);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{0, 1, 2}));
  DeleteMemory(ref, 0, 1);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{1, 2}));
  DeleteMemory(ref, 1, 50);  // stops at the end
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{1}));
  DeleteMemory(ref, 5, 1);   // outside: nothing
  EXPECT_EQ(GetMemorySize(ref), 1);

  // InsertMemory returns a pointer to the gap and leaves the ref locked, so the pointer holds
  // until UnuseMemory.
  int32_t* at = static_cast<int32_t*>(InsertMemory(ref, 0, 2));
  at[0] = 7;
  at[1] = 8;
  EXPECT_EQ(H(ref)->lock_count, 1);
  UnuseMemory(ref);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{7, 8, 1}));

  int32_t total = g->total_allocated;
  EXPECT_EQ(ForceMinimumMemorySize(ref), ref);
  EXPECT_EQ(GetHandleSize(ref), 3 * 4 + 32);
  EXPECT_EQ(H(ref)->alloc_recs, 3);
  EXPECT_EQ(g->total_allocated, total - 21 * 4);
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{7, 8, 1}));
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, AppendAndInsertLeaveTheCallersLockLevel) {
  MemoryRef held = Counting(4);
  UseMemory(held);
  // The third argument asks for the new records to be cleared. Because growth moves the block even
  // under a lock, a pointer taken from UseMemory earlier is stale and the returned one replaces
  // it.
  int32_t* p = static_cast<int32_t*>(AppendMemory(held, 100, 1));  // must grow, so the block moves
  EXPECT_EQ(H(held)->lock_count, 1);
  EXPECT_TRUE(HGetState(held) & (1 << kHandleLockedBit));
  EXPECT_EQ(p, reinterpret_cast<int32_t*>(*held + 32) + 4);
  for (int i = 0; i < 100; i++) EXPECT_EQ(p[i], 0);
  p = static_cast<int32_t*>(InsertMemory(held, 1, 300));
  EXPECT_EQ(H(held)->lock_count, 1);
  p[0] = 99;
  UnuseMemory(held);
  EXPECT_EQ(H(held)->lock_count, 0);
  EXPECT_FALSE(HGetState(held) & (1 << kHandleLockedBit));
  std::vector<int32_t> v = Longs(held);
  ASSERT_EQ(v.size(), 404u);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 99);
  // Old records 1 to 3 moved up by the 300 inserted: 1 is now at 301 and 3 at 303.
  EXPECT_EQ(v[301], 1);
  EXPECT_EQ(v[303], 3);

  // Appending to an unlocked ref locks it once for the caller, who owes one UnuseMemory; a locked
  // ref keeps its level, as above.
  MemoryRef free_ref = Counting(2);
  AppendMemory(free_ref, 1, 0);
  EXPECT_EQ(H(free_ref)->lock_count, 1);
  UnuseMemory(free_ref);
  UnuseMemory(free_ref);  // unbalanced: ignored
  EXPECT_EQ(H(free_ref)->lock_count, 0);
  EXPECT_EQ(GetAccessCtr(free_ref), 0);
  ExpectTotalsConsistent();
}

// Appends that fit the records already allocated take a short road; it must leave the ref in the same
// state as the road that grows.
TEST_F(MemoryTest, AppendsThatFitLockAndCountLikeAppendsThatGrow) {
  MemoryRef ref = Counting(2, 50);
  const int32_t room = H(ref)->alloc_recs;
  ASSERT_GT(room, 3);
  int32_t* p = static_cast<int32_t*>(AppendMemory(ref, 1, 0));  // free: the append uses it
  EXPECT_EQ(H(ref)->alloc_recs, room);
  EXPECT_EQ(H(ref)->lock_count, 1);
  EXPECT_TRUE(HGetState(ref) & (1 << kHandleLockedBit));
  EXPECT_EQ(p, reinterpret_cast<int32_t*>(*ref + 32) + 2);
  *p = 7;
  p = static_cast<int32_t*>(AppendMemory(ref, 1, 0));  // in use: the level stays
  *p = 8;
  EXPECT_EQ(H(ref)->lock_count, 1);
  UnuseMemory(ref);
  EXPECT_EQ(H(ref)->lock_count, 0);
  EXPECT_FALSE(HGetState(ref) & (1 << kHandleLockedBit));
  EXPECT_EQ(Longs(ref), (std::vector<int32_t>{0, 1, 7, 8}));
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, DuplicateCopyAndRecordSizeChanges) {
  MemoryRef src = Counting(5, 3);
  // Moving on to memory id 2 shows that a duplicate takes the current id, not the 1 its source
  // carries.
  sxUniqueMemoryID(g);
  MemoryRef dup = MemoryDuplicate(src);
  EXPECT_EQ(GetMemoryRecSize(dup), 4);
  EXPECT_EQ(H(dup)->extend_size, 3);
  EXPECT_EQ(GetMemoryRefID(dup), 2);
  EXPECT_EQ(Longs(dup), Longs(src));

  // The target's room was counted in bytes: 10 of them hold only two longs, so it must grow.
  MemoryRef target = MemoryAlloc(g, 1, 10, 0);
  SetMemoryPurge(target, 40, 1);
  SetMemoryRefID(target, 9);
  // The copy brings over records and record size, while the target keeps its own id, purge
  // priority and discardable bit.
  MemoryCopy(src, target);
  EXPECT_EQ(GetMemoryRecSize(target), 4);
  EXPECT_EQ(Longs(target), Longs(src));
  EXPECT_EQ(GetMemoryRefID(target), 9);
  EXPECT_EQ(H(target)->mem_flags, 40 | kMemDiscardable);

  // A new record size discards the contents: num_recs falls to 0 and the third argument becomes
  // both the spare count and the room allocated.
  SetMemoryRecSize(target, 16, 3);
  EXPECT_EQ(GetMemoryRecSize(target), 16);
  EXPECT_EQ(GetMemorySize(target), 0);
  EXPECT_EQ(H(target)->alloc_recs, 3);
  EXPECT_EQ(H(target)->extend_size, 3);
  EXPECT_EQ(GetHandleSize(target), 16 * 3 + 32);

  char record[16] = {};
  GetMemoryRecord(src, 2, record);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(record), 2);
  EXPECT_EQ(*static_cast<int32_t*>(UseMemoryRecordAt(src, 4, 0, 1)), 4);
  EXPECT_EQ(H(src)->lock_count, 1);
  UnuseAndDispose(src);
  ExpectTotalsConsistent();
}

// ---- memory ids ----

TEST_F(MemoryTest, IdsAreMatchedWhole) {
  MemoryRef a = Counting(3);  // id 1
  // 65537 is 0x10001, whose low 16 bits are 1; comparing ids as shorts would mix these refs up
  // with a.
  MemoryRef b = MemoryAllocID(g, 2, 5, 0, 65537);
  MemoryRef c = MemoryAllocID(g, 8, 2, 0, 65537);
  EXPECT_EQ(GetAllMemorySize(g, 1, 0), 3);
  EXPECT_EQ(GetAllMemorySize(g, 65537, 0), 7);
  // The last argument selects bytes over records: 2 * 5 + 8 * 2 is 26, and the 12 bytes of a make
  // 38 for id 0, which matches every ref.
  EXPECT_EQ(GetAllMemorySize(g, 65537, 1), 26);
  EXPECT_EQ(GetAllMemorySize(g, 0, 1), 38);

  UseMemory(b);
  UseMemory(b);
  UseMemory(a);
  UnuseAllMemory(g, 65537);
  EXPECT_EQ(H(b)->lock_count, 0);
  EXPECT_EQ(H(a)->lock_count, 1);
  UseMemory(c);
  // Disposal of a failed id does not wait for locks: c goes while still in use.
  DisposeAllFailedMemory(g, 65537);
  EXPECT_EQ(GetAllMemorySize(g, 65537, 0), 0);
  EXPECT_EQ(GetAllMemorySize(g, 1, 0), 3);
  EXPECT_EQ(Longs(a), (std::vector<int32_t>{0, 1, 2}));

  MemoryRef d = MemoryAllocID(g, 1, 4, 0, 65537);
  DisposeAllMemory(g, 1);
  EXPECT_EQ(GetAllMemorySize(g, 0, 0), 4);
  DisposeAllMemory(g, 0);
  EXPECT_EQ(GetAllMemorySize(g, 0, 0), 0);
  EXPECT_EQ(g->total_allocated, 0x4400);
  EXPECT_EQ(g->next_free_slot, 0);
  (void)d;
}

// ---- shortages and purging ----

// A virtual-memory procedure that keeps purged records in the test's memory.
std::map<MemoryRef, std::vector<char>> stash;
std::vector<MemoryRef> purged_order;

// Purging saves the records and leaves the header with 8 bytes behind it, so the ref stays listed
// and its counts readable; restoring reverses that. This procedure must itself adjust
// total_allocated by the change in handle size: purging 50 longs takes the handle from 232 bytes
// to 40, so the total drops by 192.
int16_t StashProc(MemoryRef ref, MemoryGlobals* g, int16_t verb) {
  MemoryHeader* h = HeaderOf(ref);
  int32_t old_size = GetHandleSize(ref);
  if (verb == kVMPurgeOut) {
    purged_order.push_back(ref);
    // Saved before the handle shrinks, which would cut the records off.
    stash[ref].assign(*ref + 32, *ref + 32 + GetByteSize(ref));
    SetHandleSize(ref, 40);
    h = HeaderOf(ref);
    h->alloc_recs = h->num_recs;
    h->mem_flags |= kMemOut;
  } else if (verb == kVMRestore) {
    std::vector<char>& bytes = stash[ref];
    SetHandleSize(ref, GetByteSize(ref) + 32);
    // On failure kMemOut stays set and the total is untouched, so the ref still counts as purged.
    if (MemError()) return MemError();
    std::memcpy(*ref + 32, bytes.data(), bytes.size());
    h = HeaderOf(ref);
    h->mem_flags &= uint16_t(~kMemOut);
  }
  g->total_allocated += GetHandleSize(ref) - old_size;
  return 0;
}

TEST_F(MemoryTest, PurgeTakesLowPrioritiesFirstAndSkipsWhatMustStay) {
  stash.clear();
  purged_order.clear();
  EXPECT_EQ(MemoryPurge(g, 1, nullptr), 257);  // no procedure
  g->virtual_memory_proc = StashProc;

  MemoryRef keep = Counting(50);
  // Priority 255 keeps a ref in memory; lower numbers go sooner.
  SetMemoryPurge(keep, 255, 0);
  MemoryRef locked = Counting(50);
  SetMemoryPurge(locked, 0, 0);
  UseMemory(locked);
  MemoryRef small = Counting(24);  // 96 bytes
  SetMemoryPurge(small, 0, 0);
  MemoryRef late = Counting(50);
  SetMemoryPurge(late, 200, 0);
  MemoryRef first = Counting(50);
  SetMemoryPurge(first, 10, 0);
  MemoryRef second = Counting(50);
  SetMemoryPurge(second, 10, 0);
  MemoryRef exempt = Counting(50);
  SetMemoryPurge(exempt, 0, 0);

  // One byte is asked for, so a single purge suffices. first and second share priority 10, and the
  // one allocated earlier goes.
  EXPECT_EQ(MemoryPurge(g, 1, exempt), 0);
  EXPECT_EQ(purged_order, (std::vector<MemoryRef>{first}));
  // A megabyte cannot be found: the call purges the eligible refs that are left and returns 257.
  EXPECT_EQ(MemoryPurge(g, 0x100000, exempt), 257);
  EXPECT_EQ(purged_order, (std::vector<MemoryRef>{first, second, late}));
  EXPECT_TRUE(H(late)->mem_flags & kMemOut);
  EXPECT_EQ(GetHandleSize(late), 40);
  ExpectTotalsConsistent();

  // Used again, a purged ref comes back whole.
  std::vector<int32_t> expected(50);
  for (int i = 0; i < 50; i++) expected[size_t(i)] = i;
  EXPECT_EQ(Longs(late), expected);
  EXPECT_FALSE(H(late)->mem_flags & kMemOut);
  DeleteMemory(first, 0, 10);  // deleting restores first
  EXPECT_EQ(Longs(first)[0], 10);
  AppendMemory(second, 1, 1);  // so does appending
  UnuseMemory(second);
  EXPECT_EQ(Longs(second)[49], 49);
  EXPECT_EQ(GetMemorySize(second), 51);
  ExpectTotalsConsistent();
  UnuseMemory(locked);
}

TEST_F(MemoryTest, AShortageRetriesOnceTheReserveIsGivenUp) {
  // 14032 bytes do not fit in 8000, but they do once the 0x4000-byte reserve is freed, making
  // 24384. The 10352 left over are too few for a new reserve or for the same request again.
  ShimTest_SetMemoryLimit(8000);
  MemoryRef ref = nullptr;
  EXPECT_EQ(Raised(g, [&] { ref = MemoryAlloc(g, 1, 14000, 0); }), 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(g->reserve, nullptr);  // spent, and there is no room to make it again
  ExpectTotalsConsistent();
  // With the reserve spent, the next shortage fails at once.
  EXPECT_EQ(Raised(g, [&] { MemoryAlloc(g, 1, 14000, 0); }), memFullErr);
  ShimTest_SetMemoryLimit(0);
  MemoryAlloc(g, 1, 10, 0);
  EXPECT_NE(g->reserve, nullptr);  // made again after the next allocation
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, AShortageThatPurgingCannotMeetIsOutOfMemory) {
  MemoryRef ref = Counting(10);
  ShimTest_SetMemoryLimit(100);
  // No virtual-memory procedure: the purge can free nothing, the retry fails, -108.
  EXPECT_EQ(Raised(g, [&] { MemoryAlloc(g, 1, 20000, 0); }), memFullErr);
  EXPECT_EQ(g->reserve, nullptr);
  EXPECT_EQ(Raised(g, [&] { SetMemorySize(ref, 50000); }), memFullErr);
  EXPECT_EQ(Longs(ref).size(), 10u);
  EXPECT_EQ(H(ref)->alloc_recs, 10);
  EXPECT_EQ(g->top_failure_frame, nullptr);
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, ABlockMadeBeforeTheListFailedToGrowIsFreed) {
  for (int i = 0; i < 256; i++) MemoryAlloc(g, 1, 0, 0);
  EXPECT_EQ(g->next_free_slot, -1);
  ShimTest_SetMemoryLimit(100);
  EXPECT_EQ(Raised(g, [&] { MemoryAlloc(g, 1, 40000, 0); }), memFullErr);  // spends the reserve
  // Freeing the reserve gave room back, so the limit is set again. 200 bytes hold a 33-byte block
  // but not another 1024 bytes of master list, so the failure comes after the block exists and it
  // has to be freed.
  ShimTest_SetMemoryLimit(200);
  EXPECT_EQ(Raised(g, [&] { MemoryAlloc(g, 1, 0, 0); }), memFullErr);  // the list cannot grow
  EXPECT_EQ(g->master_list_slots, 256);
  ExpectTotalsConsistent();
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(H(MemoryAlloc(g, 1, 0, 0))->master_slot, 256);
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, ShortagesPurgeOthersButNeverTheRefBeingGrown) {
  stash.clear();
  purged_order.clear();
  g->virtual_memory_proc = StashProc;
  MemoryRef big = Counting(20000);   // 80 KB to purge
  MemoryRef grown = Counting(1000);
  // Priority 0 would make grown the first choice, so big going alone shows that the ref being
  // resized is exempt.
  SetMemoryPurge(grown, 0, 1);
  ShimTest_SetMemoryLimit(30000);
  EXPECT_EQ(Raised(g, [&] { SetMemorySize(grown, 20000); }), 0);
  EXPECT_EQ(purged_order, (std::vector<MemoryRef>{big}));
  std::vector<int32_t> v = Longs(grown);
  EXPECT_EQ(v[999], 999);
  // Lifted first because restoring big needs its 80000 bytes back.
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(Longs(big)[19999], 19999);
  ExpectTotalsConsistent();
}

TEST_F(MemoryTest, TheCeilingPurgesAllButTheNewRef) {
  stash.clear();
  purged_order.clear();
  g->virtual_memory_proc = StashProc;
  MemoryRef old_one = Counting(1000);
  // Leaves room for 100 bytes more: fresh adds 4032, and purging old_one down to 40 bytes frees
  // 3992, which brings the total back under the ceiling.
  g->max_memory = g->total_allocated + 100;
  MemoryRef fresh = Counting(1000);
  EXPECT_EQ(purged_order, (std::vector<MemoryRef>{old_one}));
  EXPECT_FALSE(H(fresh)->mem_flags & kMemOut);
}

// ---- handle conversions ----

TEST_F(MemoryTest, HandlesBecomeRefsInPlaceAndBack) {
  Handle h = NewHandle(10);
  for (int i = 0; i < 10; i++) (*h)[i] = char('a' + i);
  int32_t total = g->total_allocated;
  // Ten bytes make two whole longs, so the remainder is dropped. The plain handle was not counted
  // before, so the total rises by its full new size, 32 + 8.
  MemoryRef ref = MemoryFromHandle(g, h, 4);
  EXPECT_EQ(ref, h);
  EXPECT_EQ(GetMemorySize(ref), 2);
  EXPECT_EQ(H(ref)->alloc_recs, 2);
  EXPECT_EQ(H(ref)->mem_flags, 8);
  EXPECT_EQ(H(ref)->memory_id, g->current_memory_id);
  EXPECT_EQ(GetHandleSize(ref), 40);
  EXPECT_EQ(std::string(*ref + 32, 8), "abcdefgh");  // the last two bytes are gone
  EXPECT_EQ(g->total_allocated, total + 40);
  ExpectTotalsConsistent();

  Handle back = HandleFromMemory(ref);
  EXPECT_EQ(back, h);
  EXPECT_EQ(GetHandleSize(back), 8);
  EXPECT_EQ(std::string(*back, 8), "abcdefgh");
  EXPECT_EQ(g->next_free_slot, 0);  // its slot is free again
  EXPECT_EQ(g->total_allocated, total);
  DisposeHandle(back);

  // An empty ref gives a zero-length handle, not null, and its 4 spare records are dropped.
  Handle none = HandleFromMemory(MemoryAlloc(g, 8, 0, 4));
  EXPECT_EQ(GetHandleSize(none), 0);
  DisposeHandle(none);
  ExpectTotalsConsistent();

  Handle bytes = NewHandle(3);
  // A record size of 0 is refused with the handle left as it was, so the caller still owns it and
  // disposes of it.
  EXPECT_EQ(Raised(g, [&] { MemoryFromHandle(g, bytes, 0); }), paramErr);
  EXPECT_EQ(GetHandleSize(bytes), 3);
  DisposeHandle(bytes);

  // Raises the error of the last memory call, so nothing happens after the successful
  // DisposeHandle.
  EXPECT_EQ(Raised(g, [&] { sxFailMemError(g); }), 0);
  ShimTest_SetMemoryLimit(16);
  EXPECT_EQ(NewHandle(1000), nullptr);
  EXPECT_EQ(Raised(g, [&] { sxFailMemError(g); }), memFullErr);
  ShimTest_SetMemoryLimit(0);
}

TEST(MemoryBytes, MoveAndFill) {
  char buf[12] = "abcdefghij";
  // A plain forward byte loop would reread its own output and give abababghij; the move must allow
  // for overlap.
  sxMoveBytes(buf, buf + 2, 4);  // upward overlap
  EXPECT_STREQ(buf, "ababcdghij");
  sxMoveBytes(buf + 10, buf + 8, -6);  // pointers past the ends: copies [4,10) to [2,8)
  EXPECT_STREQ(buf, "abcdghijij");
  sxFillBytes(buf, 3, 0x17A);  // the low byte
  EXPECT_EQ(buf[2], 'z');
  sxFillBytes(buf, -5, 'q');
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(sxRecordOffset(16, 3), 48);
  EXPECT_EQ(sxRecordOffset(6, 3), 18);
}

// ---- a random soak against a model ----

struct ModelRef {
  // bytes holds the records without the header, so the record count is bytes.size() / rec_size.
  int16_t rec_size;
  int32_t id;
  std::vector<uint8_t> bytes;
};

TEST_F(MemoryTest, RandomSoakMatchesAModel) {
  std::mt19937 rng(77);
  std::map<MemoryRef, ModelRef> model;
  const int16_t sizes[] = {1, 2, 4, 8, 16, 6, 12};
  const int32_t ids[] = {1, 2, 3, 65537};
  uint8_t next_byte = 1;
  // A running byte value goes to block and model alike, so records that end up shifted or
  // overwritten are likely to differ.
  auto fill = [&](uint8_t* p, size_t n, std::vector<uint8_t>& m, size_t at) {
    for (size_t i = 0; i < n; i++) p[i] = m[at + i] = next_byte++;
  };
  auto pick = [&]() {
    auto it = model.begin();
    std::advance(it, rng() % model.size());
    return it;
  };
  auto check = [&](MemoryRef ref, const ModelRef& m) {
    ASSERT_EQ(GetByteSize(ref), int32_t(m.bytes.size()));
    ASSERT_EQ(GetMemoryRefID(ref), m.id);
    if (!m.bytes.empty()) {
      ASSERT_EQ(std::memcmp(*ref + 32, m.bytes.data(), m.bytes.size()), 0);
    }
  };
  for (int op = 0; op < 100000; op++) {
    // With no refs left the round must allocate. Otherwise, out of 100 rounds, about 15 allocate,
    // 20 append, 20 insert, 20 delete, 17 resize, 7 dispose of one ref and 1 disposes of a whole
    // id.
    int kind = model.empty() ? 0 : int(rng() % 100);
    if (kind < 15) {
      int16_t rs = sizes[rng() % 7];
      int32_t n = int32_t(rng() % 40), id = ids[rng() % 4];
      MemoryRef ref = MemoryAllocClearID(g, rs, n, int16_t(rng() % 8), id);
      model[ref] = {rs, id, std::vector<uint8_t>(size_t(rs) * n, 0)};
    } else {
      auto it = pick();
      MemoryRef ref = it->first;
      ModelRef& m = it->second;
      int32_t n = int32_t(m.bytes.size()) / m.rec_size;
      bool locked = rng() % 4 == 0;
      if (locked) UseMemory(ref);
      if (kind < 35) {
        int32_t count = int32_t(rng() % 30);
        uint8_t* p = static_cast<uint8_t*>(AppendMemory(ref, count, 0));
        m.bytes.resize(m.bytes.size() + size_t(count) * m.rec_size);
        fill(p, size_t(count) * m.rec_size, m.bytes, size_t(n) * m.rec_size);
        // Whether or not the ref was locked beforehand, its level is 1 here, so this takes it to
        // 0. The UnuseMemory at the end of a locked round is then a surplus call, which is
        // ignored.
        UnuseMemory(ref);
      } else if (kind < 55) {
        int32_t pos = int32_t(rng() % (n + 1)), count = int32_t(rng() % 30);
        uint8_t* p = static_cast<uint8_t*>(InsertMemory(ref, pos, count));
        m.bytes.insert(m.bytes.begin() + pos * m.rec_size, size_t(count) * m.rec_size, 0);
        fill(p, size_t(count) * m.rec_size, m.bytes, size_t(pos) * m.rec_size);
        UnuseMemory(ref);
      } else if (kind < 75) {
        int32_t pos = n ? int32_t(rng() % n) : 0, count = int32_t(rng() % 20);
        DeleteMemory(ref, pos, count);
        // The model clips the count the way DeleteMemory does: 10 records from position 45 of 50
        // remove 5.
        int32_t gone = std::min(count, n - pos);
        if (n && gone > 0) {
          m.bytes.erase(m.bytes.begin() + pos * m.rec_size, m.bytes.begin() + (pos + gone) * m.rec_size);
        }
      } else if (kind < 92) {
        int32_t to = int32_t(rng() % 200);
        if (to > n && locked) UnuseMemory(ref), locked = false;  // a held block may not move
        SetMemorySize(ref, to);
        size_t old = m.bytes.size();
        m.bytes.resize(size_t(to) * m.rec_size);
        // The address is read after the resize because the block may have moved, and the new
        // records are written before they are compared, so their initial contents do not matter.
        if (to > n) fill(reinterpret_cast<uint8_t*>(*ref + 32) + old, m.bytes.size() - old, m.bytes, old);
      } else if (kind < 99) {
        if (locked) UnuseMemory(ref), locked = false;
        DisposeMemory(ref);
        model.erase(it);
        continue;
      } else {
        if (locked) UnuseMemory(ref), locked = false;
        int32_t id = ids[rng() % 4];
        DisposeAllMemory(g, id);
        for (auto i = model.begin(); i != model.end();) i = i->second.id == id ? model.erase(i) : std::next(i);
        continue;
      }
      if (locked) UnuseMemory(ref);
      ASSERT_EQ(H(ref)->lock_count, 0);
      check(ref, m);
    }
    if (op % 5000 == 0) {
      for (auto& [ref, m] : model) check(ref, m);
      for (int32_t id : ids) {
        int64_t bytes = 0;
        // Bytes are summed per whole id, so refs under 1 and 65537 must stay apart here too.
        for (auto& [ref, m] : model) bytes += m.id == id ? int64_t(m.bytes.size()) : 0;
        ASSERT_EQ(GetAllMemorySize(g, id, 1), bytes);
      }
      ExpectTotalsConsistent();
    }
  }
  for (auto& [ref, m] : model) check(ref, m);
  ExpectTotalsConsistent();
}

}  // namespace
