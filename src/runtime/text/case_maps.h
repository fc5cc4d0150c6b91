// Mac Roman case: the 30 accented letter pairs beside a-z/A-Z, and the two maps built from them.
//
// UpperChar maps a lower-case letter to its capital and LowerChar a capital to its lower case; neither
// toggles, so a byte that is already in the asked case (or has no partner) comes back unchanged.
#pragma once
#include <array>
#include <cstdint>

namespace runtime {

struct CasePair {
  uint8_t upper;
  uint8_t lower;
};

// The accented pairs in table order, capital first.
constexpr std::array<CasePair, 30> MacRomanCasePairs = {{
    {0x80, 0x8A}, {0x81, 0x8C}, {0x82, 0x8D}, {0x83, 0x8E}, {0x84, 0x96}, {0x85, 0x9A},
    {0x86, 0x9F}, {0xAE, 0xBE}, {0xAF, 0xBF}, {0xB8, 0xB9}, {0xCB, 0x88}, {0xCC, 0x8B},
    {0xCD, 0x9B}, {0xCE, 0xCF}, {0xD9, 0xD8}, {0xE5, 0x89}, {0xE6, 0x90}, {0xE7, 0x87},
    {0xE8, 0x91}, {0xE9, 0x8F}, {0xEA, 0x92}, {0xEB, 0x94}, {0xEC, 0x95}, {0xED, 0x93},
    {0xEE, 0x97}, {0xEF, 0x99}, {0xF1, 0x98}, {0xF2, 0x9C}, {0xF3, 0x9E}, {0xF4, 0x9D},
}};

namespace detail {
constexpr std::array<uint8_t, 256> BuildCaseMap(bool toUpper) {
  std::array<uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = uint8_t(c);
  for (int c = 'a'; c <= 'z'; ++c) {
    if (toUpper) map[c] = uint8_t(c - 32);
    else map[c - 32] = uint8_t(c);
  }
  for (CasePair pair : MacRomanCasePairs) {
    if (toUpper) map[pair.lower] = pair.upper;
    else map[pair.upper] = pair.lower;
  }
  return map;
}
}  // namespace detail

inline constexpr std::array<uint8_t, 256> UpperCaseMap = detail::BuildCaseMap(true);
inline constexpr std::array<uint8_t, 256> LowerCaseMap = detail::BuildCaseMap(false);

inline uint8_t UpperChar(uint8_t c) { return UpperCaseMap[c]; }
inline uint8_t LowerChar(uint8_t c) { return LowerCaseMap[c]; }

}  // namespace runtime
