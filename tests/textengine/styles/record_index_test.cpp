// The find-or-add index of a record table: a ref that comes back as a table of other records.
#include "../engine_test_support.h"

#include <cstring>
#include <vector>

#include "textengine/styles/record_index.h"

namespace {

using namespace textengine;

class RecordIndex : public enginetest::MemoryTest {
 protected:
  // A table of n records of size bytes, record i filled with the byte i + 1.
  void Fill(MemoryRef table, int32_t size, int32_t n) {
    SetMemoryRecSize(table, int16_t(size), 0);
    SetMemorySize(table, n);
    char* bytes = static_cast<char*>(UseMemory(table));
    for (int32_t i = 0; i < n; i++) std::memset(bytes + size_t(i) * size_t(size), i + 1, size_t(size));
    UnuseMemory(table);
  }
};

// The index kept for the ref's first records (16 bytes compared) must not be compared with the new
// records' 48 bytes: found by index, not by stale bytes (an overread under the address sanitizer).
TEST_F(RecordIndex, ARefUsedAgainForLargerRecordsIsIndexedAnew) {
  MemoryRef table = MemoryAlloc(g, 16, 0, 0);
  Fill(table, 16, 10);
  const std::vector<char> small(16, char(3));
  EXPECT_EQ(sxFindEqualRecord(table, small.data(), 16, 16), 2);
  Fill(table, 48, 12);
  std::vector<char> large(48, char(7));
  EXPECT_EQ(sxFindEqualRecord(table, large.data(), 48, 48), 6);
  large[47] = 0;
  EXPECT_EQ(sxFindEqualRecord(table, large.data(), 48, 48), -1);
  DisposeMemory(table);
}

}  // namespace
