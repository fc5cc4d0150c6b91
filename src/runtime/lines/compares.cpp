#include "runtime/lines/compares.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "macshim/byteorder/ByteSwap.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/decoders.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

constexpr uint32_t kCollationWeightCount = 256;
constexpr uint32_t kBadWidthCode = 9003;
constexpr uint32_t kBadWidthSubcode = 19;

template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

uint64_t Load64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the 8 bytes from p lie in p's page: a load of them cannot fault, whatever follows the text.
bool WithinPage(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 8; }

// The 8 bytes from p, some of which may lie past the text; the caller uses only the text's.
[[gnu::no_sanitize_address]] uint64_t LoadWithinPage(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The first position at or after i, below n, where a and b differ; n when there is none. Equal stretches
// go 16 bytes at a time, then 8; the last few bytes are one 8-byte compare ending at n when the texts
// are that long, its bytes before i shifted out.
[[gnu::always_inline]] inline uint32_t NextDifference(const uint8_t* a, const uint8_t* b, uint32_t i, uint32_t n) {
  while (n - i >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    const unsigned differ = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) ^ 0xFFFFu;
    if (differ) return i + unsigned(__builtin_ctz(differ));
    i += 16;
  }
  if (n - i >= 8) {
    if (const uint64_t differ = Load64(a + i) ^ Load64(b + i)) return i + unsigned(__builtin_ctzll(differ)) / 8;
    i += 8;
  }
  if (i == n) return n;
  if (n >= 8) {  // the bytes the word holds before i are dropped
    const uint64_t differ = (Load64(a + n - 8) ^ Load64(b + n - 8)) >> (8 * (i - (n - 8)));
    return differ ? i + unsigned(__builtin_ctzll(differ)) / 8 : n;
  }
  // Shorter texts: 8 bytes from i where neither load can cross into the next page, the bytes past n
  // masked off; a byte at a time otherwise.
  if (const unsigned left = n - i; WithinPage(a + i) && WithinPage(b + i)) {
    const uint64_t differ = (LoadWithinPage(a + i) ^ LoadWithinPage(b + i)) & ((uint64_t(1) << (8 * left)) - 1);
    return differ ? i + unsigned(__builtin_ctzll(differ)) / 8 : n;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The sign of the first difference of the bytes' weights over n positions; 0 when there is none.
// Equal bytes have equal weights, so the common stretches are passed over whole and only differing
// bytes are looked up.
[[gnu::always_inline]] inline int FirstWeightOrder(const uint8_t* weights, const uint8_t* a, const uint8_t* b, uint32_t n) {
  for (uint32_t i = NextDifference(a, b, 0, n); i < n; i = NextDifference(a, b, i + 1, n)) {
    if (weights[a[i]] != weights[b[i]]) return Order(weights[a[i]], weights[b[i]]);
  }
  return 0;
}

double ReadBigEndianDouble(uint32_t pointer) {
  // The value is swapped in a copy: the line data it comes from stays as stored.
  uint8_t bytes[8];
  std::memcpy(bytes, vm::HostPtr(pointer), sizeof bytes);
  Shim_ByteSwapDOUBLE(bytes);
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Kept inline so that lib 40, which a sort calls once for every comparison, runs as one routine.
inline int CollatedOrder(CollationWeights weights, uint32_t mode, const uint8_t* text1, uint32_t length1,
                         const uint8_t* text2, uint32_t length2) {
  if (mode == 1 && length1 != length2) return Order(length1, length2);
  const uint32_t common = std::min(length1, length2);
  if (int order = FirstWeightOrder(weights.primary, text1, text2, common)) return order;
  if (length1 != length2) return Order(length1, length2);
  return FirstWeightOrder(weights.tieBreak, text1, text2, common);
}

// The table's variable is always in range, so its cell is read without the range check's call.
inline CollationWeights CollationInUse() {
  const uint8_t* table = vm::HostPtr(vm::Read32(vm::SharedVariableTable[vm::kCollationTable]));
  return {table, table + kCollationWeightCount};
}

}  // namespace

CollationWeights CurrentCollation() { return CollationInUse(); }

int CompareCollated(CollationWeights weights, uint32_t mode, const uint8_t* text1, uint32_t length1,
                    const uint8_t* text2, uint32_t length2) {
  return CollatedOrder(weights, mode, text1, length1, text2, length2);
}

int CompareTextBinary(const uint8_t* text1, uint32_t length1, const uint8_t* text2, uint32_t length2) {
  if (length1 != length2) return Order(length1, length2);
  if (length1 == 0) return 0;
  const int difference = std::memcmp(text1, text2, length1);
  return Order(difference, 0);
}

int32_t ReadSizedInteger(uint32_t pointer, uint32_t width) {
  if (width == 0) return 0;
  if (width > 4) {
    ReportVMError(kBadWidthCode, kBadWidthSubcode);
    return 0;
  }
  const uint8_t* bytes = vm::HostPtr(pointer);
  uint32_t value = 0;
  for (uint32_t i = 0; i < width; ++i) value |= uint32_t(bytes[i]) << (8 * i);
  const uint32_t unused = 32 - 8 * width;  // bits above the top byte, filled from its bit 7
  return int32_t(value << unused) >> unused;
}

int CompareSizedIntegers(uint32_t pointer1, uint32_t width1, uint32_t pointer2, uint32_t width2) {
  if (width1 == width2 && width1 >= 1 && width1 <= 4) {
    const int8_t top1 = int8_t(vm::Read8(pointer1 + width1 - 1));
    const int8_t top2 = int8_t(vm::Read8(pointer2 + width2 - 1));
    if (top1 != top2 || width1 == 1) return Order(top1, top2);
  }
  const int32_t value1 = ReadSizedInteger(pointer1, width1);
  const int32_t value2 = ReadSizedInteger(pointer2, width2);
  return Order(value1, value2);
}

int CompareBigEndianDoubles(uint32_t pointer1, uint32_t present1, uint32_t pointer2, uint32_t present2) {
  const double value1 = present1 ? ReadBigEndianDouble(pointer1) : 0.0;
  const double value2 = present2 ? ReadBigEndianDouble(pointer2) : 0.0;
  return Order(value1, value2);  // a NaN is neither less nor greater: 0
}

uint16_t SetCompareCondition(int result) {
  vm::ConditionCell = result;
  vm::ConditionPtr = vm::CellAddress(&vm::ConditionCell);
  vm::ConditionWidth = vm::kWidthLong;
  return vm::SaveCondition();
}

}  // namespace runtime

void lib::CompareCollated() {
  auto [mode, length2, text2, length1, text1] = lib::frames::CompareCollated::Arguments();
  const int order = runtime::CollatedOrder(runtime::CollationInUse(), mode, vm::HostPtr(text1), length1,
                                           vm::HostPtr(text2), length2);
  lib::frames::CompareCollated::Return(runtime::SetCompareCondition(order));
}

void lib::CompareTextBinary() {
  auto [length2, text2, length1, text1] = lib::frames::CompareTextBinary::Arguments();
  const int order = runtime::CompareTextBinary(vm::HostPtr(text1), length1, vm::HostPtr(text2), length2);
  lib::frames::CompareTextBinary::Return(runtime::SetCompareCondition(order));
}

void lib::ReadIntegerAt() {
  auto [width, pointer] = lib::frames::ReadIntegerAt::Arguments();
  lib::frames::ReadIntegerAt::Return(runtime::ReadSizedInteger(pointer, width));
}

void lib::CompareSizedIntegers() {
  auto [unused, width2, pointer2, width1, pointer1] = lib::frames::CompareSizedIntegers::Arguments();
  const int order = runtime::CompareSizedIntegers(pointer1, width1, pointer2, width2);
  lib::frames::CompareSizedIntegers::Return(runtime::SetCompareCondition(order));
}

void lib::CompareBigEndianDoubles() {
  auto [unused, present2, pointer2, present1, pointer1] = lib::frames::CompareBigEndianDoubles::Arguments();
  const int order = runtime::CompareBigEndianDoubles(pointer1, present1, pointer2, present2);
  lib::frames::CompareBigEndianDoubles::Return(runtime::SetCompareCondition(order));
}
