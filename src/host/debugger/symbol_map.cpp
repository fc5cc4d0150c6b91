// Symbol look-ups through an index of the map, built the first time a look-up meets a new map.
#include "host/debugger/symbol_map.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"

namespace host {

namespace {
Handle currentSymbolMap = nullptr;
}
Handle const& SymbolMap = currentSymbolMap;
char SymbolName[kSymbolLineSize];
int32_t SymbolOffset = 0;
uint32_t NearestSymbolValue = 0;
uint32_t RegisterSuffix = 0;
uint32_t LastExpressionBase = 0;
uint32_t ListBase = 0;
uint32_t ListLines[kListLineCapacity];

namespace {

struct SymbolEntry {
  std::string name;      // as written, up to the "=" (within the 63 characters of the line)
  std::string upper;     // the name in upper case, for the case-blind look-ups
  uint32_t value = 0;
  int32_t position = 0;  // read position of the line in the map text
  bool hasValue = false;
};

struct SymbolIndex {
  Handle map = nullptr;
  Ptr text = nullptr;
  Size size = -1;
  std::vector<SymbolEntry> lines;                        // every line, in map order
  std::unordered_map<std::string, int32_t> byName;       // upper-case name -> first line
  std::unordered_map<uint32_t, int32_t> byValue;         // value -> first line
  std::vector<std::pair<int32_t, int32_t>> bySigned;     // (value, first line), sorted by signed value
  int32_t unreadable = 0;                                // lines that are not blank and not NAME=n:HEX
};
SymbolIndex index;

bool IsSymbolChar(uint8_t c) { return CharInRanges(c, "AZaz09..$$%%"); }

std::string Upper(const std::string& text) {
  std::string upper = text;
  for (auto& c : upper) c = char(UpperAsciiChar(uint8_t(c)));
  return upper;
}

void BuildIndex() {
  const char* cursor = ParseCursor;  // reading the map must not move the caller's cursor
  index = SymbolIndex();
  index.map = SymbolMap;
  if (!SymbolMap || !*SymbolMap) return;
  index.text = *SymbolMap;
  index.size = GetHandleSize(SymbolMap);
  char line[kSymbolLineSize];
  int32_t position = 0;
  for (;;) {
    int32_t start = position;
    if (!ReadNextTextLine(SymbolMap, &position, line, kSymbolLineSize - 1)) break;
    SymbolEntry entry;
    entry.position = start;
    const char* equals = std::strchr(line, '=');
    entry.name.assign(line, equals ? size_t(equals - line) : std::strlen(line));
    entry.upper = Upper(entry.name);
    if (equals) {
      // The value is the hex three characters on from the "=" (past "=1:", which is not checked).
      const char* digits = equals;
      for (int skip = 0; skip < 3 && *digits; ++skip) ++digits;
      entry.value = ParseNumber(digits);
      entry.hasValue = true;
    }
    if (!equals ? *SkipBlanks(line) != 0 : !CharInRanges(uint8_t(equals[std::min<size_t>(3, std::strlen(equals))]), "09AFaf"))
      ++index.unreadable;
    index.lines.push_back(std::move(entry));
  }
  for (int32_t i = 0; i < int32_t(index.lines.size()); ++i) {
    const SymbolEntry& entry = index.lines[size_t(i)];
    if (!entry.hasValue) continue;
    index.byName.emplace(entry.upper, i);
    if (index.byValue.emplace(entry.value, i).second) index.bySigned.push_back({int32_t(entry.value), i});
  }
  std::sort(index.bySigned.begin(), index.bySigned.end());
  ParseCursor = cursor;
}

// The index of the current map, rebuilt when the map changed since it was built.
const SymbolIndex& Index() {
  if (index.map != SymbolMap || (SymbolMap && (index.text != *SymbolMap || index.size != GetHandleSize(SymbolMap))))
    BuildIndex();
  return index;
}

void SetName(const std::string& name) { CopyTextBounded(SymbolName, kSymbolLineSize, name.data(), int32_t(name.size())); }

}  // namespace

void SetSymbolMap(Handle map) {
  if (currentSymbolMap && currentSymbolMap != map) DisposeHandle(currentSymbolMap);
  currentSymbolMap = map;
  index = SymbolIndex();
  index.map = reinterpret_cast<Handle>(-1);  // forces a build on the next look-up
}

int32_t CountUnreadableSymbolLines() { return Index().unreadable; }

int FindSymbolValue(const char* text, uint32_t* value) {
  const SymbolIndex& symbols = Index();
  if (symbols.lines.empty()) return 0;
  // A line matches when its name equals the text up to a point where the text holds no symbol character;
  // of all such names the earliest line wins, as a scan would find it.
  int32_t best = -1;
  size_t bestLength = 0;
  std::string upper;
  for (size_t length = 0; length < size_t(kSymbolLineSize); ++length) {
    uint8_t c = uint8_t(text[length]);
    if (!IsSymbolChar(c)) {
      auto it = symbols.byName.find(upper);
      if (it != symbols.byName.end() && (best < 0 || it->second < best)) best = it->second, bestLength = length;
    }
    if (!c) break;
    upper.push_back(char(UpperAsciiChar(c)));
  }
  if (best < 0) return 0;
  if (value) *value = symbols.lines[size_t(best)].value;
  ParseCursor = text + bestLength;
  return 1;
}

int FindSymbolName(uint32_t value) {
  const SymbolIndex& symbols = Index();
  auto it = symbols.byValue.find(value);
  if (it == symbols.byValue.end()) return 0;
  SetName(symbols.lines[size_t(it->second)].name);
  return 1;
}

int FindNearestSymbol(uint32_t address) {
  const SymbolIndex& symbols = Index();
  const uint32_t start = vm::ObjectCodeStart;
  if (symbols.bySigned.empty() || address < start) return 0;
  // The greatest code value (library entries, being negative, excluded) at or below the address.
  uint32_t offset = address - start;
  auto it = std::upper_bound(symbols.bySigned.begin(), symbols.bySigned.end(),
                             std::make_pair(int32_t(std::min<uint32_t>(offset, 0x7FFFFFFF)), INT32_MAX));
  if (it == symbols.bySigned.begin()) return 0;
  --it;
  if (it->first < 0) return 0;
  uint32_t v = uint32_t(it->first) + start;
  if (v == 0 && address != 0) return 0;  // a symbol at host address 0 is not a nearest symbol
  NearestSymbolValue = v;
  SymbolOffset = int32_t(address - v);
  SetName(symbols.lines[size_t(it->second)].name);
  return 1;
}

int FindNextSymbol(uint32_t offset) {
  const SymbolIndex& symbols = Index();
  NearestSymbolValue = 0x7FFFFFFF;
  auto it = std::upper_bound(symbols.bySigned.begin(), symbols.bySigned.end(),
                             std::make_pair(int32_t(offset), INT32_MAX));
  if (it == symbols.bySigned.end() || it->first == 0x7FFFFFFF) return 0;
  NearestSymbolValue = uint32_t(it->first);
  SetName(symbols.lines[size_t(it->second)].name);
  return 1;
}

int32_t CollectSymbols() {
  const SymbolIndex& symbols = Index();
  const char* prefix = ParseCursor ? ParseCursor : "";
  size_t length = std::strlen(prefix);
  std::string upper = Upper(std::string(prefix, length));
  int32_t count = 0;
  char line[kSymbolLineSize];
  for (const SymbolEntry& entry : symbols.lines) {
    if (count >= kListLineCapacity) break;
    if (length > 0) {
      // Compare with the line as it reads, name and value alike.
      int32_t position = entry.position;
      ReadNextTextLine(SymbolMap, &position, line, kSymbolLineSize - 1);
      if (std::strlen(line) < length || Upper(std::string(line, length)) != upper) continue;
    }
    ListLines[count++] = uint32_t(entry.position);
  }
  return count;
}

void FormatSymbolLine(int32_t line) {
  if (line < 0 || line >= kListLineCapacity || !SymbolMap) return;
  char text[kSymbolLineSize];
  int32_t position = int32_t(ListLines[line]);
  if (!ReadNextTextLine(SymbolMap, &position, text, kSymbolLineSize - 1)) return;
  const char* equals = std::strchr(text, '=');
  uint32_t value = 0;
  if (equals) {
    const char* digits = equals;
    for (int skip = 0; skip < 3 && *digits; ++skip) ++digits;
    const char* cursor = ParseCursor;
    value = ParseNumber(digits);
    ParseCursor = cursor;
  }
  AppendTypeHex(value, 4);
  AppendTypeChar(' ');
  for (const char* p = text; *p && p != equals; ++p) AppendTypeChar(uint8_t(*p));
}

void AppendSymbolOffset(uint32_t offset) {
  AppendTypeChar('+');
  AppendTypeHex(offset, offset > 0xFFFF ? 4 : 2);
}

int ParseAddressExpression(uint32_t* result) {
  static const char* const kSuffixLower[] = {"(r0)", "(r1)", "(r2)", "(r3)", "(r4)", "(r5)", "(r6)", "(r7)", "(pc)"};
  static const char* const kSuffixUpper[] = {"(R0)", "(R1)", "(R2)", "(R3)", "(R4)", "(R5)", "(R6)", "(R7)", "(PC)"};
  const char* p = ParseCursor ? ParseCursor : "";
  uint32_t sum = 0, term = 0;
  bool relocate = false, minus = false;
  // A leading "+" stands for the list base, and also serves as the operator of the next term. Such an
  // expression always stays relative to the list base, wherever that lies: it is never taken for a
  // shared variable.
  const bool fromListBase = *p == '+';
  if (fromListBase) {
    sum = ListBase - vm::ObjectCodeStart;
    relocate = true;
    ++p;
  }
  for (;;) {
    uint8_t c = uint8_t(*p);
    if (CharInRanges(c, "AZaz..$$%%")) {
      if (!FindSymbolValue(p, &term)) return 0;
      relocate = true;
      p = ParseCursor;
    } else if (c >= '0' && c <= '9') {
      term = ParseNumber(p);
      p = ParseCursor;
    } else if (c == '(') {
      term = 0;  // a register suffix follows
    } else if (c != '+') {
      return 0;  // "+" keeps the previous term's value
    }
    sum = minus ? sum - term : sum + term;
    if (*p != '+' && *p != '-') break;
    minus = *p == '-';
    ++p;
  }
  LastExpressionBase = sum;
  RegisterSuffix = 0;
  for (uint32_t r = 0; r < 9; ++r) {
    for (const char* name : {kSuffixLower[r], kSuffixUpper[r]}) {
      if (std::strncmp(p, name, 4) != 0 || CharInRanges(uint8_t(p[4]), "AZaz09")) continue;
      RegisterSuffix = r + 1;
      ParseCursor = p + 4;
      *result = sum + (r < 8 ? vm::RegisterFile[r] : vm::PC);
      return 1;
    }
  }
  ParseCursor = p;
  if (!relocate) {
    *result = sum;
  } else if (!fromListBase && int32_t(sum) >= int32_t(vm::kSharedVariableBase)) {
    *result = vm::SharedVariableAddress((sum - vm::kSharedVariableBase) / 8);
  } else {
    *result = sum + vm::ObjectCodeStart;
  }
  return 1;
}

void ResetSymbolMap() {
  SetSymbolMap(nullptr);
  SymbolName[0] = 0;
  SymbolOffset = 0;
  NearestSymbolValue = 0;
  RegisterSuffix = 0;
  LastExpressionBase = 0;
  ListBase = 0;
}

}  // namespace host
