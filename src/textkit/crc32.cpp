// CRC-32 by slicing and, where the processor has carry-less multiplication, by folding.
#include "textkit/crc32.h"

#include <cstring>
#include <immintrin.h>

namespace textkit {

namespace {

uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// CRC-32 (the reflected polynomial 0xEDB88320) by slicing: table k gives the CRC of a byte followed by
// k zero bytes, so one step folds eight bytes and the loop's dependency chain is one round per eight
// bytes instead of one per byte.
constexpr struct CrcTables {
  uint32_t entry[8][256];
  constexpr CrcTables() : entry() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[0][i] = c;
    }
    for (int k = 1; k < 8; k++)
      for (uint32_t i = 0; i < 256; i++) entry[k][i] = (entry[k - 1][i] >> 8) ^ entry[0][entry[k - 1][i] & 0xFF];
  }
} kCrcTables;

// The running (inverted) CRC register over bytes, eight at a time.
uint32_t CrcBySlices(uint32_t crc, const uint8_t* bytes, size_t length) {
  const auto& t = kCrcTables.entry;
  size_t i = 0;
  for (; length - i >= 8; i += 8) {
    uint32_t low = Get32(bytes + i) ^ crc, high = Get32(bytes + i + 4);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
  }
  for (; i < length; i++) crc = t[0][(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same register by carry-less multiplication: four 128-bit lanes are folded forward 64 bytes a
// step by multiplying with x^(512+-32) mod P, then folded into one lane, and reduced to 32 bits by a
// Barrett step. Even the sliced tables run one byte per cycle at best; this runs several. The
// constants are the bit-reflected residues of the polynomial, each shifted left by one bit.
#define CRC_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))
// One fold: x's two halves times the pair k (x^(n+32), x^(n-32)), then the next n bits added.
CRC_FOLDING_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// length is a multiple of 16 and at least 64.
CRC_FOLDING_TARGET uint32_t CrcByFolding(uint32_t crc, const uint8_t* bytes, size_t length) {
  alignas(16) static const uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};  // x^(512+32), x^(512-32)
  alignas(16) static const uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};  // x^(128+32), x^(128-32)
  alignas(16) static const uint64_t kFold64[2] = {0x0163cd6124, 0};             // x^64
  alignas(16) static const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};  // P and x^64 / P
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = load(bytes + 16), x3 = load(bytes + 32), x4 = load(bytes + 48);
  bytes += 64;
  length -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
  for (; length >= 64; bytes += 64, length -= 64) {
    x1 = Fold(x1, k, load(bytes));
    x2 = Fold(x2, k, load(bytes + 16));
    x3 = Fold(x3, k, load(bytes + 32));
    x4 = Fold(x4, k, load(bytes + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  for (; length >= 16; bytes += 16, length -= 16) x1 = Fold(x1, k, load(bytes));
  // 128 bits to 64, then the Barrett reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
  return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

uint32_t Crc32(const void* data, size_t length, uint32_t crc) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  crc = ~crc;
#if defined(__x86_64__) && defined(__GNUC__)
  if (length >= 64 && CanFold()) {
    const size_t folded = length & ~size_t(15);
    crc = CrcByFolding(crc, bytes, folded);
    bytes += folded;
    length -= folded;
  }
#endif
  return ~CrcBySlices(crc, bytes, length);
}

}  // namespace textkit
