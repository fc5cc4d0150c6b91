// A realistic 512-byte collation table for Mac Roman text, for tests and benchmarks: the primary
// weights fold case and accents (a, A, ä and Ä weigh as A), the tie-break weights keep them apart
// (plain capital, plain lower case, then the accented forms in code order).
#pragma once
#include <array>
#include <cstdint>

namespace test {

// The base letter of each Mac Roman accented letter from 0x80 on; 0 for the other bytes.
inline char MacRomanBaseLetter(uint8_t c) {
  static const char kFrom80[] = "AACENOUaaaaaacceeeeiiiinooooouuuu";  // 0x80-0x9F
  if (c >= 0x80 && c <= 0x9F) return kFrom80[c - 0x80];
  switch (c) {
    case 0xA7: return 's';
    case 0xAE: case 0xCB: case 0xCC: case 0xE5: case 0xE7: return 'A';
    case 0xBE: return 'a';
    case 0xAF: case 0xCD: case 0xCE: case 0xEE: case 0xEF: case 0xF1: return 'O';
    case 0xBF: case 0xCF: return 'o';
    case 0xD8: return 'y';
    case 0xD9: return 'Y';
    case 0xE6: case 0xE8: case 0xE9: return 'E';
    case 0xEA: case 0xEB: case 0xEC: case 0xED: return 'I';
    case 0xF2: case 0xF3: case 0xF4: return 'U';
    default: return 0;
  }
}

inline std::array<uint8_t, 512> MakeCollationTable() {
  std::array<uint8_t, 512> table{};
  for (int c = 0; c < 256; ++c) {
    char base = c < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? char(c) : MacRomanBaseLetter(uint8_t(c));
    if (base >= 'a' && base <= 'z') base = char(base - 32);
    table[c] = base ? uint8_t(base) : uint8_t(c);  // other bytes weigh as themselves
    table[256 + c] = uint8_t(c);                    // ties: capitals (0x41..) < lower case (0x61..) < accents
  }
  return table;
}

}  // namespace test
