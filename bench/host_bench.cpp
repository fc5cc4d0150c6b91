// Host text kit and debugger figures: formatting the whole debug log against a large symbol map (with
// the map's index, and with a scan of the map text per look-up, as a baseline measured in the same run),
// single look-ups, and a base64 round trip of 8 MB.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/debugger/debug_log.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"

using namespace host;
using Clock = std::chrono::steady_clock;

namespace {

// Builds a synthetic symbol map and a full debug log, then times three independent stages on them.
// The log is formatted first through the index and then through the scan helpers here, which
// repeat the look-up by reading the map text, so the two outputs can be compared line by line.
// Name look-ups reuse the same map, and the base64 stage uses its own buffers. The exit status is
// 0 only if the compared lines agree, the round trip is exact and the look-up sum is not zero.
constexpr int kSymbols = 20000;
constexpr int kSpacing = 0x40;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The baseline: the nearest symbol found by reading every line of the map text, as a plain scan does.
bool ScanNearestSymbol(uint32_t address, char* name, int32_t* offset) {
  // The strict comparison with best keeps the first of several symbols with the same value, and an
  // exact match ends the scan early. The +3 steps over "=1:", so for "ROUTINE_00002=1:80" parsing
  // starts at "80". When no symbol lies at or below the address, best stays 0 and name and offset
  // are left unwritten.
  char line[kSymbolLineSize];
  int32_t position = 0;
  uint32_t best = 0;
  while (ReadNextTextLine(SymbolMap, &position, line, kSymbolLineSize - 1)) {
    char* equals = std::strchr(line, '=');
    if (!equals || std::strlen(equals) < 3) continue;
    uint32_t value = ParseNumber(equals + 3);
    if (int32_t(value) < 0) continue;
    uint32_t v = value + vm::ObjectCodeStart;
    if (v == address || (v < address && v > best)) {
      best = v;
      *offset = int32_t(address - v);
      CopyTextBounded(name, kSymbolLineSize, line, int32_t(equals - line));
      if (v == address) return true;
    }
  }
  return best != 0;
}

void ScanFormatBugLogLine(int32_t n) {
  // The second modulo keeps the slot in range once n exceeds BugLogIndex: with index 3 and n 5,
  // the first gives -2, and adding kBugLogSize gives kBugLogSize - 2.
  int32_t k = ((BugLogIndex - n) % kBugLogSize + kBugLogSize) % kBugLogSize;
  Handle entry = BUGLOG[k];
  if (!entry) return;
  uint32_t address;
  // An entry holds a 4-byte address and then its text, which is why the loop below starts at 4.
  std::memcpy(&address, *entry, 4);
  char name[kSymbolLineSize];
  int32_t offset = 0;
  if (ScanNearestSymbol(address, name, &offset)) {
    AppendTypeText(name);
    AppendSymbolOffset(uint32_t(offset));
    PadTypeLine(12);
  } else {
    AppendTypeHex(address, 4);
  }
  AppendTypeChar(' ');
  for (Size i = 4; i < GetHandleSize(entry); ++i) AppendTypeChar(uint8_t((*entry)[i]));
}

}  // namespace

int main() {
  static char image[kSymbols * kSpacing];
  vm::ObjectCodeStart = vm::HostAddress(image);
  std::string map;
  for (int i = 0; i < kSymbols; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "ROUTINE_%05d=1:%X\r", i, unsigned(i * kSpacing));
    map += line;
  }
  // Read as hexadecimal, like the %X values above, these exceed the int32_t range, so the scan
  // skips them as negative.
  for (int i = 0; i < 138; i += 7) map += "lib_entry_" + std::to_string(i) + "=1:" + std::to_string(80000000 + i) + "\r";
  Handle text = NewHandle(Size(map.size() + 1));
  if (!text) {
    std::printf("no memory for the map\n");
    return 1;
  }
  std::memcpy(*text, map.c_str(), map.size() + 1);

  std::mt19937 random(42);
  for (int i = 0; i < kBugLogSize; ++i) {
    vm::PC = vm::ObjectCodeStart + random() % (kSymbols * kSpacing);
    // The literal is split because the "e" of "entry" would otherwise be read as another hex digit
    // of the length byte, 14.
    BugLogString(reinterpret_cast<const unsigned char*>("\x0e" "entry of a log"));
  }

  auto start = Clock::now();
  SetSymbolMap(text);
  FindNearestSymbol(0);  // builds the index
  double build = Seconds(start);
  start = Clock::now();
  std::vector<std::string> lines;
  for (int n = 0; n < kBugLogSize; ++n) {
    ClearTypeLine();
    FormatBugLogLine(n);
    // Copied because the next pass clears TypeLine; the copies are kept for the comparison with
    // the scan.
    lines.emplace_back(TypeLine.text);
  }
  double indexed = Seconds(start);
  // The scan takes seconds per thousand lines, so the baseline formats every 16th line only.
  constexpr int kStride = 16;
  start = Clock::now();
  bool linesAgree = true;
  for (int n = 0; n < kBugLogSize; n += kStride) {
    ClearTypeLine();
    ScanFormatBugLogLine(n);
    linesAgree = linesAgree && lines[size_t(n)] == TypeLine.text;
  }
  double scanned = Seconds(start) * kStride;
  std::printf("debug log: %d lines against a %d-symbol map\n", kBugLogSize, kSymbols);
  std::printf("  index build         %10.2f ms (once per map)\n", build * 1e3);
  std::printf("  with the index      %10.2f ms for all lines\n", indexed * 1e3);
  std::printf("  scan per look-up    %10.2f ms for all lines (baseline, from every %dth line)\n", scanned * 1e3,
              kStride);
  std::printf("  speed-up            %10.1fx%s\n", scanned / indexed, linesAgree ? "" : "  (LINES DIFFER)");
  uint32_t check = linesAgree ? 1 : 0, scanCheck = 1;

  const int lookups = 20000;
  start = Clock::now();
  uint32_t value = 0, sum = 0;
  char name[32];
  for (int i = 0; i < lookups; ++i) {
    // These names are lower case with an offset, while the map holds upper-case names without one,
    // so a hit needs both handled.
    std::snprintf(name, sizeof name, "routine_%05d+4", int(random() % kSymbols));
    sum += FindSymbolValue(name, &value) ? value : 0;
  }
  double byName = Seconds(start);
  std::printf("symbol value by name: %.3f us per look-up (%d look-ups)\n", byName / lookups * 1e6, lookups);

  const int32_t size = 8 << 20;
  std::vector<uint8_t> data(static_cast<size_t>(size)), back(static_cast<size_t>(size));
  for (auto& byte : data) byte = uint8_t(random());
  // The same 76 must go to the size calculation and to the encoder, or the buffer may not match
  // the output.
  std::vector<char> encoded(size_t(Base64EncodedSize(size, 76)));
  start = Clock::now();
  int32_t n = Base64EncodeText(data.data(), size, encoded.data(), 76);
  double encode = Seconds(start);
  start = Clock::now();
  int32_t m = Base64DecodeText(encoded.data(), n, back.data());
  double decode = Seconds(start);
  bool same = m == size && data == back;
  std::printf("base64 8 MB: encode %.1f ms (%.0f MB/s), decode %.1f ms (%.0f MB/s), round trip %s\n",
              encode * 1e3, 8 / encode, decode * 1e3, 8 / decode, same ? "exact" : "DIFFERS");
  return same && check == scanCheck && sum != 0 ? 0 : 1;
}
