/*
 * Looks up the type and creator for a file name in a constant table keyed by extension. The name
 * is scanned once to collect its last extension in lower case, that text is searched for in a list
 * derived from the table, and the 1-based position found selects the row. The list, its terminator
 * and the length limit of the scan are computed from the table at compile time, so a new row needs
 * no other edit. Nothing here changes at run time, and the answers point into static storage.
 */
#include "bridge/callbacks/file_types.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace bridge {

namespace {

struct ExtensionRow {
  const char* extension;
  // An array held inside the row, not a pointer, so returning it hands out an address within
  // kRows.
  TypeCreator typeCreator;
};

// One row per extension; the creator is four blanks unless the type has one.
constexpr ExtensionRow kRows[] = {
    {".dvx", "WQDBQJVW"}, {".dvz", "WQFSQJVW"}, {".pwp", "stlrsxdm"},
    {".txt", "TEXT    "}, {".html", "TEXT    "}, {".htm", "TEXT    "}, {".prn", "TEXT    "},
    {".csv", "TEXT    "}, {".c", "TEXT    "}, {".ini", "TEXT    "}, {".bat", "TEXT    "},
    {".inf", "TEXT    "}, {".1st", "TEXT    "}, {".ascii", "TEXT    "}, {".asc", "TEXT    "},
    {".bas", "TEXT    "}, {".cmd", "TEXT    "}, {".cp", "TEXT    "}, {".cpp", "TEXT    "},
    {".dif", "TEXT    "}, {".faq", "TEXT    "}, {".h", "TEXT    "}, {".hp", "TEXT    "},
    {".java", "TEXT    "}, {".me", "TEXT    "}, {".mif", "TEXT    "}, {".p", "TEXT    "},
    {".pas", "TEXT    "}, {".ps", "TEXT    "}, {".r", "TEXT    "}, {".readme", "TEXT    "},
    {".rme", "TEXT    "}, {".syk", "TEXT    "}, {".sylk", "TEXT    "}, {".text", "TEXT    "},
    {".tsv", "TEXT    "}, {".rtf", "TEXT    "}, {".lif", "TEXT    "}, {".lff", "TEXT    "},
    {".pct", "PICT    "}, {".pic", "PICT    "}, {".pict", "PICT    "},
    {".png", "PNGf    "},
    {".exe", "APPL    "},
    {".rsr", "RSRC    "},
    {".bmp", "BMPf    "},
    {".cpt", "PACT    "},
    {".dbf", "COMP    "},
    {".doc", "WDBN    "},
    {".wks", "XLBN    "},
    {".jpg", "JPEG    "}, {".jpeg", "JPEG    "}, {".jfif", "JPEG    "}, {".jpe", "JPEG    "},
    {".tif", "TIFF    "}, {".tiff", "TIFF    "},
    {".gif", "GIFf    "},
    {".eps", "EPSF    "}, {".epsf", "EPSF    "},
    {".pdf", "PDF     "},
    {".psd", "8BPS    "},
    {".mov", "MooV    "}, {".moov", "MooV    "}, {".qt", "MooV    "},
    {".wav", "WAVE    "},
    {".mpeg", "MPEG    "}, {".mpg", "MPEG    "}, {".mpe", "MPEG    "}, {".mpa", "MPEG    "},
    {".mtv", "MPEG    "}, {".mp3", "MPEG    "},
    {".avi", "VfW     "},
    {".aif", "AIFF    "}, {".aiff", "AIFF    "},
    {".sd2", "Sd2f    "},
    {".swf", "SWFL    "},
    {".sfil", "sfil    "},
    {".qcp", "Midi    "},
    {".aac", "celp    "},
    {".mid", "M4A     "}, {".m4a", "M4A     "},
    {".dng", "DNeg    "},
    {".caf", "caff    "},
};
constexpr size_t kRowCount = std::size(kRows);

// The scan lowers A-Z before comparing, so a row with a capital letter could not be matched. A
// type and creator shorter than 8 characters is padded with NULs and measures short here; a longer
// one does not fit the array and fails to compile by itself.
constexpr bool RowsAreWellFormed() {
  for (const ExtensionRow& row : kRows) {
    if (row.extension[0] != '.' || std::string_view(row.typeCreator).size() != 8) return false;
    for (const char* c = row.extension; *c; ++c)
      if (*c >= 'A' && *c <= 'Z') return false;
  }
  return true;
}
static_assert(RowsAreWellFormed(), "extensions are lower case and begin with '.'; type and creator are 8 characters");

// The longest extension worth collecting: any longer one matches no row.
constexpr size_t kLongestExtension = [] {
  // The dot counts: with these rows the result is 7, from ".readme".
  size_t longest = 0;
  for (const ExtensionRow& row : kRows) longest = std::max(longest, std::string_view(row.extension).size());
  return longest;
}();

constexpr TypeCreator kUnknown = "        ";

// Keeps the order of kRows, so a position in one is valid in the other. The additional last entry
// is the empty text that stops FindExtensionIndex.
constexpr std::array<const char*, kRowCount + 1> kExtensionList = [] {
  std::array<const char*, kRowCount + 1> list{};
  for (size_t i = 0; i < kRowCount; ++i) list[i] = kRows[i].extension;
  list[kRowCount] = "";
  return list;
}();

}  // namespace

// The comparison is exact, so the caller lowers the case first. If an extension is listed twice,
// the earlier entry wins.
int FindExtensionIndex(const char* text, const char* const* list) {
  for (int i = 0; list[i][0]; ++i)
    if (std::strcmp(text, list[i]) == 0) return i + 1;
  return 0;
}

// For "Notes.v2.TXT" the first dot starts ".v2", the second discards it and starts again, and
// ".txt" yields "TEXT    ".
const char* TypeCreatorForExtension(const unsigned char* name) {
  // The extension being collected; one that outgrows every row, or holds a NUL, can match none.
  char extension[kLongestExtension + 1];
  size_t length = 0;
  bool matchable = false;  // false also before the first "."
  // Byte 0 is the length and the characters start at 1. The int counter can pass 255, so a name of
  // full length still ends the loop.
  for (int i = 1; i <= name[0]; ++i) {
    char c = char(name[i]);
    // The dot is stored too, by falling through to the end of the loop body, because the rows
    // begin with one. It also revives a scan that an overlong extension had stopped.
    if (c == '.') {
      matchable = true;
      length = 0;
    } else if (!matchable) {
      continue;
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
    // In ".readme1" the 1 arrives with 7 characters already held, so collecting stops until
    // another dot.
    if (length == kLongestExtension || c == 0) {
      matchable = false;
      continue;
    }
    extension[length++] = c;
  }
  if (!matchable) return kUnknown;
  // The length is at most kLongestExtension here, so the NUL fits in the buffer's last byte.
  extension[length] = 0;
  const int index = FindExtensionIndex(extension, kExtensionList.data());
  return index ? kRows[index - 1].typeCreator : kUnknown;
}

}  // namespace bridge
