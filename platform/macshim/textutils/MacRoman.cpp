/*
 * Converts text between Mac Roman and UTF-8 and folds Mac Roman case, all from two tables. Going
 * out, each byte becomes a code point through kHighHalf and is then written as one to three UTF-8
 * bytes. Coming in, a sequence is decoded to a code point first and kHighHalf is searched
 * backwards for its byte. Case folding stays within Mac Roman and never passes through Unicode.
 */
#include "macshim/textutils/MacRoman.h"

namespace macshim {
namespace {

// Indexed by byte minus 0x80, so the order of the entries is the mapping itself: moving one
// changes both directions.
const uint16_t kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

// Lower-case accented letters and their capitals, both in Mac Roman.
const uint8_t kCasePairs[][2] = {
    {0x87, 0xE7}, {0x88, 0xCB}, {0x89, 0xE5}, {0x8A, 0x80}, {0x8B, 0xCC}, {0x8C, 0x81}, {0x8D, 0x82},
    {0x8E, 0x83}, {0x8F, 0xE9}, {0x90, 0xE6}, {0x91, 0xE8}, {0x92, 0xEA}, {0x93, 0xED}, {0x94, 0xEB},
    {0x95, 0xEC}, {0x96, 0x84}, {0x97, 0xEE}, {0x98, 0xF1}, {0x99, 0xEF}, {0x9A, 0x85}, {0x9B, 0xCD},
    {0x9C, 0xF2}, {0x9D, 0xF4}, {0x9E, 0xF3}, {0x9F, 0x86}, {0xBE, 0xAE}, {0xBF, 0xAF}, {0xCF, 0xCE},
    {0xD8, 0xD9},
};

// The pairs are laid over a table that already maps every byte to itself or its ASCII capital, so
// a byte without a pair folds to itself: 0x8A becomes 0x80, while 0xA5 stays. Filled during static
// initialization, so static initializers in other files must not count on it.
struct UpperTable {
  uint8_t map[256];
  UpperTable() {
    for (int i = 0; i < 256; ++i) map[i] = uint8_t(i >= 'a' && i <= 'z' ? i - 32 : i);
    for (const auto& pair : kCasePairs) map[pair[0]] = pair[1];
  }
};
const UpperTable kUpper;

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    // Three bytes are enough because the table's entries are 16 bits wide: 0x2022 gives E2 80 A2.
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

uint32_t MacRomanToUnicode(uint8_t c) { return c < 0x80 ? c : kHighHalf[c - 0x80]; }

// A linear search; no code point stands twice in the table, so the first match is the only one.
int UnicodeToMacRoman(uint32_t codePoint) {
  if (codePoint < 0x80) return int(codePoint);
  for (int i = 0; i < 128; ++i)
    if (kHighHalf[i] == codePoint) return 0x80 + i;
  return -1;
}

std::string MacRomanToUtf8(std::string_view macRoman) {
  std::string out;
  out.reserve(macRoman.size());
  for (unsigned char c : macRoman) AppendUtf8(MacRomanToUnicode(c), &out);
  return out;
}

bool Utf8ToMacRoman(std::string_view utf8, std::string* macRoman) {
  macRoman->clear();
  bool exact = true;
  size_t i = 0;
  while (i < utf8.size()) {
    uint8_t c = uint8_t(utf8[i]);
    uint32_t cp;
    size_t extra;
    if (c < 0x80) {
      cp = c, extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F, extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F, extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07, extra = 3;
    } else {
      macRoman->push_back('?'), exact = false, ++i;
      continue;
    }
    // j counts the lead byte too and passes extra only when every continuation byte was there. C3
    // 84 starts with cp 3 and ends with 0xC4, which is Mac Roman 0x80.
    size_t j = 1;
    for (; j <= extra && i + j < utf8.size() && (uint8_t(utf8[i + j]) & 0xC0) == 0x80; ++j)
      cp = (cp << 6) | (uint8_t(utf8[i + j]) & 0x3F);
    if (j <= extra) {  // truncated sequence: drop its first byte only
      macRoman->push_back('?'), exact = false, ++i;
      continue;
    }
    i += j;
    // A complete sequence is already skipped here, so a character without a Mac Roman form costs
    // one '?' however many bytes it took.
    int m = UnicodeToMacRoman(cp);
    if (m < 0) {
      macRoman->push_back('?'), exact = false;
    } else {
      macRoman->push_back(char(m));
    }
  }
  return exact;
}

uint8_t MacRomanUpper(uint8_t c) { return kUpper.map[c]; }

// Folding keeps one byte per character, so names of different lengths can be refused at once.
// Accents still count: 0x8A matches 0x80 but not 'A'.
bool EqualMacNames(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (kUpper.map[uint8_t(a[i])] != kUpper.map[uint8_t(b[i])]) return false;
  return true;
}

}  // namespace macshim
