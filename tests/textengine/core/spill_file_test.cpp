/*
 * Puts memory refs out to a spill file and brings them back, comparing the data, the handle sizes
 * and the list of free file ranges along the way. InitVirtualMemory comes first, as it ties an
 * open file to g and makes the free list. MemoryPurge then pushes data out, and reading a ref
 * brings its data back and frees its range in the file. The failure cases use a read-only file, a
 * closed file and no file.
 */
#include "textengine/engine_test_support.h"

#include "textengine/core/file_procs.h"

using namespace textengine;
using enginetest::FileTest;
using enginetest::Raised;

namespace {

class SpillTest : public FileTest {
 protected:
  // The list is a flat run of longs, two for each free range: {0, 2000, 6000, 0x7FFFFFFF} means
  // that 0 to 2000 and 6000 to the maximum are free.
  std::vector<int32_t> FreeRanges() { return Longs(g->spill_free_list); }
  std::vector<int32_t> Counted(int32_t n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) v[size_t(i)] = i;
    return v;
  }
};

TEST_F(SpillTest, PurgedRefsComeBackWholeAndTheirRangesAreFreedAgain) {
  int16_t file = Open("spill", "");
  EXPECT_EQ(InitVirtualMemory(g, nullptr, file), 0);
  EXPECT_EQ(g->virtual_memory_proc, &sxStandardVirtualMemoryProc);
  ASSERT_NE(g->spill_free_list, nullptr);
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{0, 0x7FFFFFFF}));
  EXPECT_EQ(H(g->spill_free_list)->mem_flags & kMemPurgeMask, 255);

  MemoryRef a = Counting(1000);
  MemoryRef b = Counting(500);
  SetMemoryPurge(b, 64, 0);
  MemoryRef scratch = Counting(300);
  // The last argument 1 lets the data be dropped instead of written, so 1500 of the 1800 records
  // reach the file: 1500 * 4 = 6000 bytes.
  SetMemoryPurge(scratch, 160, 1);
  EXPECT_EQ(MemoryPurge(g, 0x7FFFFFFF, nullptr), 257);  // all three went, still not enough
  for (MemoryRef r : {a, b, scratch}) EXPECT_TRUE(H(r)->mem_flags & kMemOut);
  // A ref that is out keeps its 32-byte header plus 8 bytes about its place in the file; a
  // discarded one keeps the header alone.
  EXPECT_EQ(GetHandleSize(a), 40);
  EXPECT_EQ(GetHandleSize(scratch), 32);  // discarded, nothing written
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{6000, 0x7FFFFFFF}));  // b at 0, then a
  EXPECT_EQ(Contents(file).size(), 6000u);
  ExpectTotalsConsistent();

  EXPECT_EQ(Longs(b), Counted(500));
  EXPECT_EQ(GetMemorySize(b), 500);
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{0, 2000, 6000, 0x7FFFFFFF}));
  EXPECT_EQ(Longs(a), Counted(1000));
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{0, 0x7FFFFFFF}));  // joined with both neighbours
  EXPECT_EQ(Longs(scratch), std::vector<int32_t>(300, 0));    // discardable data comes back cleared
  ExpectTotalsConsistent();

  // A ref disposed while out gives its range back; one resized while out keeps its records.
  EXPECT_EQ(MemoryPurge(g, 1, nullptr), 0);
  EXPECT_TRUE(H(b)->mem_flags & kMemOut);
  MemoryPurge(g, 1, nullptr);
  EXPECT_TRUE(H(a)->mem_flags & kMemOut);
  DisposeMemory(b);
  // The size changes while the data is still in the file, so the next read has to join the 1000
  // stored records with one cleared record.
  SetMemorySize(a, 1001);
  std::vector<int32_t> longer = Counted(1000);
  longer.push_back(0);
  EXPECT_EQ(Longs(a), longer);
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{0, 0x7FFFFFFF}));
  ExpectTotalsConsistent();
}

TEST_F(SpillTest, AnUnwritableSpillFileIsAnErrorNotLostData) {
  int16_t file = Open("spill", "", fsRdPerm);
  EXPECT_EQ(InitVirtualMemory(g, nullptr, file), 0);
  MemoryRef a = Counting(1000);
  EXPECT_EQ(MemoryPurge(g, 0x7FFFFFFF, nullptr), -54);
  // A failed write must leave the data in memory and the file range free, since no other copy
  // exists.
  EXPECT_FALSE(H(a)->mem_flags & kMemOut);
  EXPECT_EQ(Longs(a), Counted(1000));
  EXPECT_EQ(FreeRanges(), (std::vector<int32_t>{0, 0x7FFFFFFF}));

  // A shortage that needed the spill file reports the file's error.
  ShimTest_SetMemoryLimit(1000);
  EXPECT_EQ(Raised(g, [&] { MemoryAlloc(g, 1, 40000, 0); }), -54);
  ShimTest_SetMemoryLimit(0);
  EXPECT_EQ(Longs(a), Counted(1000));
  ExpectTotalsConsistent();
}

TEST_F(SpillTest, AFailedReadLeavesTheRefOutWithItsRange) {
  int16_t file = Open("spill", "");
  InitVirtualMemory(g, nullptr, file);
  MemoryRef a = Counting(1000);
  MemoryPurge(g, 1, nullptr);
  ASSERT_TRUE(H(a)->mem_flags & kMemOut);
  FSClose(file);
  EXPECT_EQ(Raised(g, [&] { UseMemory(a); }), -36);
  EXPECT_TRUE(H(a)->mem_flags & kMemOut);
  EXPECT_FALSE(H(a)->mem_flags & kMemRestoring);
  EXPECT_EQ(GetHandleSize(a), 40);
  // The failed read keeps the ref's file record, here 1000 * 4 = 4000 bytes, so its range is not
  // lost.
  EXPECT_EQ(reinterpret_cast<int32_t*>(*a + 32)[1], 4000);
  ExpectTotalsConsistent();
  DisposeMemory(a);
  ExpectTotalsConsistent();
}

TEST_F(SpillTest, WithoutASpillFileNothingIsPurged) {
  EXPECT_EQ(InitVirtualMemory(g, nullptr, 0), 0);
  EXPECT_EQ(g->spill_free_list, nullptr);
  MemoryRef a = Counting(1000);
  EXPECT_EQ(MemoryPurge(g, 1, nullptr), 258);
  EXPECT_FALSE(H(a)->mem_flags & kMemOut);
  // Disposing every id takes the free list too, and the manager forgets it.
  int16_t file = Open("spill", "");
  InitVirtualMemory(g, nullptr, file);
  DisposeAllMemory(g, 0);
  EXPECT_EQ(g->spill_free_list, nullptr);
  // 257 here against 258 above: a spill file is set this time, but no ref is left to put out.
  EXPECT_EQ(MemoryPurge(g, 1, nullptr), 257);
}

}  // namespace
