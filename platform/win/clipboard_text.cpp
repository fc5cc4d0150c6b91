// The clipboard's text: Windows-1252 (the code page of CF_TEXT) against Unicode, and CF_TEXT against the
// desktop's UTF-8.
#include <cstring>

#include "win/clipboard_internal.h"

namespace win {
namespace {

// 0x80-0x9F; the rest of the upper half is Latin-1, the same numbers as Unicode. 0 marks an unassigned byte.
constexpr uint16_t kUpperControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

// The character at `at`, moving past it; -1 for a malformed sequence (one byte is skipped).
int32_t NextUtf8(const std::string& s, size_t* at) {
  uint8_t first = uint8_t(s[(*at)++]);
  if (first < 0x80) return first;
  int extra;
  if (first >= 0xC2 && first <= 0xDF)
    extra = 1;
  else if (first >= 0xE0 && first <= 0xEF)
    extra = 2;
  else if (first >= 0xF0 && first <= 0xF4)
    extra = 3;
  else
    return -1;
  if (*at + extra > s.size()) return -1;
  uint32_t c = first & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    uint8_t next = uint8_t(s[*at + i]);
    if ((next & 0xC0) != 0x80) return -1;
    c = (c << 6) | (next & 0x3F);
  }
  *at += extra;
  const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  return c < smallest[extra] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF ? -1 : int32_t(c);
}

}  // namespace

int32_t Windows1252ToUnicode(uint8_t c) {
  if (c < 0x80 || c >= 0xA0) return c;
  return kUpperControls[c - 0x80] ? kUpperControls[c - 0x80] : -1;
}

int UnicodeToWindows1252(uint32_t codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return int(codePoint);
  for (int i = 0; i < 32; ++i)
    if (kUpperControls[i] && kUpperControls[i] == codePoint) return 0x80 + i;
  return -1;
}

std::string ClipboardTextToUtf8(const char* text, size_t size) {
  size_t length = text ? strnlen(text, size) : 0;
  std::string utf8;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = uint8_t(text[i]);
    if (c == '\r' && i + 1 < length && text[i + 1] == '\n') continue;  // CR LF -> LF
    int32_t u = Windows1252ToUnicode(c);
    AppendUtf8(u < 0 ? 0xFFFD : uint32_t(u), &utf8);
  }
  return utf8;
}

std::string Utf8ToClipboardText(const std::string& utf8) {
  std::string text;
  for (size_t at = 0; at < utf8.size();) {
    int32_t u = NextUtf8(utf8, &at);
    if (u == '\n' && (text.empty() || text.back() != '\r')) text.push_back('\r');
    int c = u < 0 ? -1 : UnicodeToWindows1252(uint32_t(u));
    text.push_back(c < 0 || c == 0 ? '?' : char(c));
  }
  return text;
}

}  // namespace win
