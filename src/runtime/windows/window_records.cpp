/*
 * Computes record addresses from the table's base and converts points with the settings held in a
 * record. Zoom, origin and margin flags are read anew for each point, so a change takes effect at
 * the next conversion. The two scaling wrappers expect the record's address in R5, where
 * lib::CurrentWindowRecord and lib::WindowRecordAtR5 leave it.
 */
#include "runtime/windows/window_records.h"

#include "runtime/library_table.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {
constexpr uint32_t kTableHeader = 4;
constexpr int kPrintMargin = 25;
constexpr int kWindowMargin = 16;

int16_t Read16Signed(uint32_t address) { return int16_t(vm::Read16(address)); }
}  // namespace

uint32_t WindowRecordAt(uint32_t n) {
  return vm::GetShared32(vm::kWindowRecordTable) + kTableHeader + kWindowRecordSize * n;
}

// The index is unsigned, so a negative one arrives as a huge number and gives 0.
uint32_t GetWindowRecord(uint32_t n) { return n < kWindowRecordCount ? WindowRecordAt(n) : 0; }

ScaledPoint ScaleWindowPoint(uint32_t record, int16_t v, int16_t h) {
  const int zoom = int(vm::Read32(record + kWindowZoom) & 31);
  // Point and origin are shifted separately, which can differ from shifting their difference: at
  // zoom 1, 4 with origin 1 gives 2 - 0 = 2, not 3 >> 1 = 1.
  int vOut = (v >> zoom) - (Read16Signed(record + kWindowVerticalOrigin) >> zoom);
  int hOut = (h >> zoom) - (Read16Signed(record + kWindowHorizontalOrigin) >> zoom);
  // This adds to the margin below, so h can move by 41 in all while v moves by 16 at most.
  if ((vm::Read32(record + kWindowFlags) & 1) == 0 && vm::GetShared8(vm::kPrintingFlag) == 0) hOut += kPrintMargin;
  if (vm::Read32(record + kWindowNoMargin) == 0) {
    vOut += kWindowMargin;
    hOut += kWindowMargin;
  }
  return {int16_t(vOut), int16_t(hOut)};
}

void ScaleWindowRect(uint32_t record, uint32_t dest, uint32_t source) {
  // Offsets 0 and 4 are the top-left and bottom-right pairs. Each corner is read whole before it
  // is written, so dest may be the same as source.
  for (uint32_t corner : {0u, 4u}) {
    ScaledPoint p = ScaleWindowPoint(record, Read16Signed(source + corner), Read16Signed(source + corner + 2));
    vm::Write16(dest + corner, uint16_t(p.v));
    vm::Write16(dest + corner + 2, uint16_t(p.h));
  }
}

}  // namespace runtime

void lib::CurrentWindowRecord() {
  vm::RegisterFile[5] = runtime::WindowRecordAt(vm::GetShared32(vm::kCurrentWindowIndex));
}

void lib::WindowRecordAtR5() { vm::RegisterFile[5] = runtime::WindowRecordAt(vm::RegisterFile[5]); }

void lib::GetWindowRecord() {
  auto [n] = lib::frames::GetWindowRecord::Arguments();
  lib::frames::GetWindowRecord::Return(runtime::GetWindowRecord(n));
}

void lib::ScaleWindowPoint() {
  auto [h, v] = lib::frames::ScaleWindowPoint::Arguments();
  runtime::ScaledPoint p = runtime::ScaleWindowPoint(vm::RegisterFile[5], int16_t(v), int16_t(h));
  lib::frames::ScaleWindowPoint::Return(uint16_t(p.v), uint16_t(p.h));
}

void lib::ScaleWindowRect() {
  auto [dest, source] = lib::frames::ScaleWindowRect::Arguments();
  runtime::ScaleWindowRect(vm::RegisterFile[5], dest, source);
  lib::frames::ScaleWindowRect::Return();
}
