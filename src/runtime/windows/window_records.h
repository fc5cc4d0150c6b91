// The object code's window records: one 864-byte record per window, 65 of them after a 4-byte header
// in the table that shared variable 189 names, and the conversion of window coordinates through a
// record's zoom and origin.
#pragma once
#include <cstdint>

namespace runtime {

constexpr uint32_t kWindowRecordSize = 864;
constexpr uint32_t kWindowRecordCount = 65;

// Offsets of the fields the library reads.
constexpr uint32_t kWindowMenuBar = 76;         // W.MBAR: 7 stops the line searches writing tags
constexpr uint32_t kWindowNoMargin = 84;        // 0: both converted coordinates move 16 in
constexpr uint32_t kWindowFlags = 500;          // bit 0 clear: the horizontal one moves 25 more
constexpr uint32_t kWindowZoom = 684;           // coordinates shift right by its low 5 bits
constexpr uint32_t kWindowVerticalOrigin = 688;
constexpr uint32_t kWindowHorizontalOrigin = 690;
constexpr uint32_t kWindowPath = 764;           // length-prefixed path in the named-node tree

// Host address of record n, for any n (lib 113, 114 trust their index).
uint32_t WindowRecordAt(uint32_t n);
// Lib 115: record n when n is 0..64, else 0.
uint32_t GetWindowRecord(uint32_t n);

struct ScaledPoint {
  int16_t v;
  int16_t h;
};
// Lib 127: a point in window coordinates converted through `record`.
ScaledPoint ScaleWindowPoint(uint32_t record, int16_t v, int16_t h);
// Lib 131: the rectangle {top, left, bottom, right} at `source` converted corner by corner into `dest`.
void ScaleWindowRect(uint32_t record, uint32_t dest, uint32_t source);

}  // namespace runtime
