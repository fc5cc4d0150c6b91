// Byte searches for the text scanner and the importer, 16 bytes at a time (SSE2, which every x86-64
// processor has): fields are short, so the search must cost little to start as well as per byte.
#pragma once
#include <emmintrin.h>

#include <cstdint>

namespace runtime {

// The first byte in [p, end) equal to a or b; end when there is none.
inline const uint8_t* FindEither(const uint8_t* p, const uint8_t* end, uint8_t a, uint8_t b) {
  const __m128i va = _mm_set1_epi8(char(a)), vb = _mm_set1_epi8(char(b));
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
    if (m) return p + __builtin_ctz(unsigned(m));
    p += 16;
  }
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

}  // namespace runtime
