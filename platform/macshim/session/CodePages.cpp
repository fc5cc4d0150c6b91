/*
 * Converts text byte for byte between Windows-1252 and Mac Roman through two lookup tables. A base
 * table is built once; AnsiToMacTable copies it and lays the host's character pairs over it, and
 * MacToAnsiTable inverts the result. Both live in static storage and are rewritten in place on the
 * first request after CharMapGeneration changes, so a pointer must not be kept across a mapping
 * change.
 */
#include "macshim/session/CodePages.h"

#include <iconv.h>

#include <array>
#include <cstring>

#include "macshim/textutils/MacRoman.h"
#include "macshim/session/Session.h"
#include "win/clipboard.h"

namespace macshim {
namespace {

using Table = std::array<UInt8, 256>;
constexpr int kUnmapped = -1;

bool fromIconv = false;

// The Mac Roman code iconv gives each Windows code, kUnmapped where it has none; false without iconv's
// tables.
bool IconvCodes(std::array<int, 256>& codes) {
  iconv_t cd = iconv_open("MACINTOSH", "CP1252");
  if (cd == iconv_t(-1)) return false;
  for (int c = 0; c < 256; ++c) {
    char in = char(c), out[8];
    char* inp = &in;
    char* outp = out;
    size_t inLeft = 1, outLeft = sizeof out;
    // Returns the converter to its initial state, so a code that failed cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    // The UInt8 cast matters where char is signed: 0xFF would otherwise become -1 and read as
    // kUnmapped.
    codes[c] = done != size_t(-1) && inLeft == 0 && outp - out == 1 ? UInt8(out[0]) : kUnmapped;
  }
  iconv_close(cd);
  return true;
}

// The same through the stand-in's Unicode tables of both code pages.
void OwnCodes(std::array<int, 256>& codes) {
  for (int c = 0; c < 256; ++c) {
    const int32_t unicode = win::Windows1252ToUnicode(UInt8(c));
    codes[c] = unicode < 0 ? kUnmapped : UnicodeToMacRoman(uint32_t(unicode));
  }
}

// The base table: the codes Mac Roman lacks take, in ascending order, the Mac codes nothing reached.
Table BaseTable() {
  std::array<int, 256> codes;
  fromIconv = IconvCodes(codes);
  if (!fromIconv) OwnCodes(codes);
  bool reached[256] = {};
  for (int c = 0; c < 256; ++c)
    if (codes[c] != kUnmapped) reached[codes[c]] = true;
  Table table;
  int next = 0;
  // Each unmapped code leaves at least one Mac code unreached, so the free codes cannot run out
  // here and '?' is only a guard.
  for (int c = 0; c < 256; ++c) {
    if (codes[c] == kUnmapped) {
      while (next < 256 && reached[next]) ++next;
      codes[c] = next < 256 ? next++ : '?';
    }
    table[c] = UInt8(codes[c]);
  }
  return table;
}

const Table& Base() {
  static const Table base = BaseTable();
  return base;
}

}  // namespace

const UInt8* AnsiToMacTable() {
  static Table table;
  static UInt32 builtFor = 0;
  static bool built = false;
  const UInt32 generation = CharMapGeneration();
  if (!built || builtFor != generation) {
    table = Base();
    // A Mac code mapped to itself counts as not mapped. If two name the same Windows code the
    // higher wins: 0xB0 and 0xC0 both mapped to 0xD0 leave table[0xD0] at 0xC0.
    for (int mac = 0x80; mac < 256; ++mac) {
      const UInt8 windows = MappedWindowsChar(UInt8(mac));
      if (windows != mac) table[windows] = UInt8(mac);
    }
    builtFor = generation;
    built = true;
  }
  return table.data();
}

const UInt8* MacToAnsiTable() {
  static Table inverse;
  static const UInt8* builtFrom = nullptr;
  static UInt32 builtFor = 0;
  const UInt8* table = AnsiToMacTable();
  const UInt32 generation = CharMapGeneration();
  // The table's address is the same on every call, so builtFrom only forces the first build; after
  // that the generation decides.
  if (builtFrom != table || builtFor != generation) {
    // Host pairs can leave a Mac code that no Windows code yields; it then stands for itself.
    for (int c = 0; c < 256; ++c) inverse[c] = UInt8(c);
    for (int windows = 0; windows < 256; ++windows) inverse[table[windows]] = UInt8(windows);
    // The host's own pairs win where the table lets two Windows codes meet.
    for (int mac = 0x80; mac < 256; ++mac)
      if (MappedWindowsChar(UInt8(mac)) != mac) inverse[mac] = MappedWindowsChar(UInt8(mac));
    builtFrom = table;
    builtFor = generation;
  }
  return inverse.data();
}

void AnsiToMacBytes(const void* source, void* destination, size_t length) {
  const UInt8* table = AnsiToMacTable();
  const UInt8* in = static_cast<const UInt8*>(source);
  UInt8* out = static_cast<UInt8*>(destination);
  for (size_t i = 0; i < length; ++i) out[i] = table[in[i]];
}

bool AnsiToMacFromIconv() {
  // Building the base table is what sets fromIconv, so it must come first.
  Base();
  return fromIconv;
}

}  // namespace macshim

UInt16 Shim_AnsiToMacBuf(const void* source, void* destination, UInt16 length) {
  if (!source || !destination) return 0;
  macshim::AnsiToMacBytes(source, destination, length);
  return length;
}

UInt16 Shim_MacToAnsiBuf(const void* source, void* destination, UInt16 length, SInt32) {
  if (!source || !destination) return 0;
  const UInt8* table = macshim::MacToAnsiTable();
  const UInt8* in = static_cast<const UInt8*>(source);
  UInt8* out = static_cast<UInt8*>(destination);
  for (UInt16 i = 0; i < length; ++i) out[i] = table[in[i]];
  return length;
}
