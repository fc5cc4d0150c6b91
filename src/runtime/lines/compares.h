// The database's compares: texts by a two-level collation table or by plain bytes, integers stored in
// 0 to 4 bytes, and big-endian doubles that may be absent. Each core answers -1, 0 or +1 for the first
// operand less than, equal to or greater than the second; the routines leave that in the condition.
#pragma once
#include <cstdint>

namespace runtime {

// A collation table: the primary weight of each byte value, then its tie-break weight.
struct CollationWeights {
  const uint8_t* primary;
  const uint8_t* tieBreak;
};
// The table that shared variable 53 names.
CollationWeights CurrentCollation();

// Lib 40. Mode 1 orders by length first; every other mode by the common prefix first.
int CompareCollated(CollationWeights weights, uint32_t mode, const uint8_t* text1, uint32_t length1,
                    const uint8_t* text2, uint32_t length2);
// Lib 41: a shorter text is smaller; texts of one length compare as unsigned bytes.
int CompareTextBinary(const uint8_t* text1, uint32_t length1, const uint8_t* text2, uint32_t length2);

// Lib 42: the signed little-endian integer of `width` bytes (0 gives 0); another width is reported to
// the object code (9003/19) and gives 0.
int32_t ReadSizedInteger(uint32_t pointer, uint32_t width);
// Lib 43.
int CompareSizedIntegers(uint32_t pointer1, uint32_t width1, uint32_t pointer2, uint32_t width2);
// Lib 45: absent values count as 0.0; an unordered pair (a NaN) is equal.
int CompareBigEndianDoubles(uint32_t pointer1, uint32_t present1, uint32_t pointer2, uint32_t present2);

// Leaves a compare's result in the condition (ConditionCell, read at width long) and saves it in the
// condition ring; returns the ring slot, the compare routines' result.
uint16_t SetCompareCondition(int result);

}  // namespace runtime
