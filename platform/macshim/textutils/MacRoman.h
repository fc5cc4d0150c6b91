// Mac Roman, the character set of names and text in Toolbox records, against UTF-8, the form names take
// on the Linux disk. Bytes 0-127 are ASCII in both; 128-255 map one to one onto Unicode characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace macshim {

// The Unicode character of a Mac Roman byte.
uint32_t MacRomanToUnicode(uint8_t c);
// The Mac Roman byte of a Unicode character, or -1 when Mac Roman has none.
int UnicodeToMacRoman(uint32_t codePoint);

std::string MacRomanToUtf8(std::string_view macRoman);
// Converts UTF-8 to Mac Roman. Characters without a Mac Roman form and malformed UTF-8 bytes become '?';
// the result is false when that happened.
bool Utf8ToMacRoman(std::string_view utf8, std::string* macRoman);

// Upper case for the letters of Mac Roman, accented ones included; other bytes unchanged.
uint8_t MacRomanUpper(uint8_t c);
// Compares two Mac Roman names without regard to case, as the File Manager looks names up.
bool EqualMacNames(std::string_view a, std::string_view b);

}  // namespace macshim
