// Window records by index and the conversion of window coordinates through a record.
#include "runtime/library_table.h"
#include "runtime/windows/window_records.h"
#include "support/library_harness.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace test {
namespace {

using namespace runtime;

// Builds a window record table in the machine's memory: 4 bytes of head, then kWindowRecordCount
// records of kWindowRecordSize bytes, so record n starts at table + 4 + n * size. SetUp publishes
// the table's address in a shared variable before a routine is called.
class WindowRecordsTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    table_ = Alloc(4 + kWindowRecordCount * kWindowRecordSize);
    vm::SetShared32(vm::kWindowRecordTable, table_);
  }
  uint32_t Record(uint32_t n) const { return table_ + 4 + kWindowRecordSize * n; }

  // A record set up for conversion; the defaults convert nothing but the 25 and 16 offsets.
  struct Setup {
    uint32_t zoom = 0;
    int16_t vOrigin = 0, hOrigin = 0;
    uint32_t noMargin = 0;  // word 84
    uint32_t flags = 0;     // word 500
    uint8_t printing = 0;   // shared variable 201
  };
  // Fills record 3 and leaves its address in register 5, because the calls of 127 and 131 push
  // only coordinates or rectangle addresses, never the record.
  uint32_t Prepare(const Setup& s) {
    const uint32_t r = Record(3);
    vm::Write32(r + kWindowZoom, s.zoom);
    vm::Write16(r + kWindowVerticalOrigin, uint16_t(s.vOrigin));
    vm::Write16(r + kWindowHorizontalOrigin, uint16_t(s.hOrigin));
    vm::Write32(r + kWindowNoMargin, s.noMargin);
    vm::Write32(r + kWindowFlags, s.flags);
    vm::SetShared8(vm::kPrintingFlag, s.printing);
    vm::RegisterFile[5] = r;
    return r;
  }
  // Lib 127 through its frame: returns {v', h'} and checks SP.
  ScaledPoint ScaleThroughFrame(int16_t v, int16_t h) {
    const uint32_t sp = vm::SP;
    push32(0);  // room for v' h'
    push16(uint16_t(v));
    push16(uint16_t(h));
    call(127);
    // The routine takes its 4 bytes of arguments off the stack but leaves the 4-byte result slot,
    // which pop32 removes once v' and h' have been read from it.
    EXPECT_EQ(vm::SP, sp - 4);
    ScaledPoint p{int16_t(at16(0)), int16_t(at16(2))};
    pop32();
    return p;
  }
  uint32_t table_ = 0;
};

TEST_F(WindowRecordsTest, RecordsByIndex) {
  struct Case {
    uint32_t n;
    uint32_t expected;
  };
  // Index 64 is the last that yields a record; 65 and 0xFFFFFFFF yield 0, so a large index is not
  // taken as -1.
  for (Case c : {Case{0, Record(0)}, Case{64, Record(64)}, Case{65, 0}, Case{0xFFFFFFFF, 0}}) {
    push32(0);
    push32(c.n);
    call(115);
    EXPECT_EQ(pop32(), c.expected) << c.n;
  }
  // 113 takes the index from the shared variable, while 114 takes it from register 5 and replaces
  // it there with the record's address.
  vm::SetShared32(vm::kCurrentWindowIndex, 7);
  call(113);
  EXPECT_EQ(vm::RegisterFile[5], Record(7));
  vm::RegisterFile[5] = 12;
  call(114);
  EXPECT_EQ(vm::RegisterFile[5], Record(12));
}

TEST_F(WindowRecordsTest, PointConversion) {
  struct Case {
    const char* what;
    Setup setup;
    int16_t v, h;
    int16_t vOut, hOut;
  } cases[] = {
      {"zoom 1, no offsets: halves", {1, 0, 0, 1, 1, 0}, 100, 60, 50, 30},
      {"bit 0 of 500 clear: 25 to the right", {0, 0, 0, 1, 0, 0}, 10, 10, 10, 35},
      {"printing: no 25", {0, 0, 0, 1, 0, 1}, 10, 10, 10, 10},
      {"word 84 zero: 16 in on both", {0, 0, 0, 0, 1, 0}, 10, 10, 26, 26},
      {"both offsets", {0, 0, 0, 0, 0, 0}, 0, 0, 16, 41},
      {"origins shift before subtracting", {2, 40, -20, 1, 1, 0}, 100, 100, 25 - 10, 25 + 5},
      {"arithmetic shifts of negatives", {1, 3, 0, 1, 1, 0}, -5, -1, -3 - 1, -1},
      {"only the low 5 bits of the zoom", {32 + 1, 0, 0, 1, 1, 0}, 8, 8, 4, 4},
      {"cut to 16 bits", {0, -32768, 0, 1, 1, 0}, 32767, 0, -1, 0},
  };
  // Point and origin are shifted separately, then subtracted: at zoom 2, v is (100 >> 2) - (40 >>
  // 2) = 15 and h is 25 - (-20 >> 2) = 30. Shifts round down, so -5 >> 1 is -3.
  for (const Case& c : cases) {
    Prepare(c.setup);
    ScaledPoint p = ScaleThroughFrame(c.v, c.h);
    EXPECT_EQ(p.v, c.vOut) << c.what;
    EXPECT_EQ(p.h, c.hOut) << c.what;
  }
}

TEST_F(WindowRecordsTest, RectangleConvertsBothCorners) {
  Prepare({1, 0, 0, 0, 1, 0});  // halves, then 16 in
  const uint32_t source = Alloc(8), dest = Alloc(8);
  const int16_t rect[4] = {10, 20, -30, 40};  // top, left, bottom, right
  for (int i = 0; i < 4; ++i) vm::Write16(source + 2 * i, uint16_t(rect[i]));
  const uint32_t sp = vm::SP;
  push32(source);
  push32(dest);
  call(131);
  EXPECT_EQ(vm::SP, sp);
  // Top is (10 >> 1) + 16 = 21 and bottom (-30 >> 1) + 16 = 1. Flag bit 0 is set, so left and
  // right get no 25.
  const int16_t expected[4] = {21, 26, 1, 36};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(int16_t(vm::Read16(dest + 2 * i)), expected[i]) << i;
}

}  // namespace
}  // namespace test
