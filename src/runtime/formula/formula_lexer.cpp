/*
 * Splits formula source text into tokens for object code that keeps its cursor in R2. The inner
 * functions take a text address and return an end address or a keyword hit; the lib entries at the
 * end load registers into them and store the results back in registers, shared variables or the
 * condition. Character decisions go through two tables built at compile time. The only state held
 * here is keywordIndex: it has to be filled from the keyword table before a look-up can match, and
 * filled again after a reset.
 */
#include "runtime/formula/formula_lexer.h"

#include <array>
#include <cstring>

#include "runtime/text/case_maps.h"
#include "runtime/formula/code_emission.h"
#include "runtime/library_table.h"
#include "runtime/object_code_calls.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace runtime {

namespace {

using namespace formula_chars;

uint32_t& R0 = vm::RegisterFile[0];
uint32_t& R1 = vm::RegisterFile[1];
uint32_t& R2 = vm::RegisterFile[2];
uint32_t& R3 = vm::RegisterFile[3];

constexpr uint8_t kLetter = 1, kDigit = 2, kIdentifier = 4;
constexpr uint8_t kSignAllowed = 255;

// Adding 32 to a capital gives its lower-case form, so one loop classes both. '_' and byte 189
// count as identifier characters but fail the letter test.
constexpr std::array<uint8_t, 256> BuildClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = classes[c + 32] = kLetter | kIdentifier;
  for (int c = '0'; c <= '9'; ++c) classes[c] = kDigit | kIdentifier;
  classes['_'] = classes[kIdentifierExtra] = kIdentifier;
  return classes;
}
constexpr std::array<uint8_t, 256> kClasses = BuildClasses();

// Upper case for a-z only: the keyword compare leaves every other byte as it is.
constexpr std::array<uint8_t, 256> BuildAsciiUpper() {
  std::array<uint8_t, 256> map{};
  for (int c = 0; c < 256; ++c) map[c] = uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  return map;
}
constexpr std::array<uint8_t, 256> kAsciiUpper = BuildAsciiUpper();

bool IsCapital(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// The first entry of each first character; 0 for none.
uint32_t keywordIndex[256];

const uint8_t* Bytes(uint32_t address) { return vm::HostPtr(address); }

// A test's answer in the condition: 0 when it holds, 1 when not.
void SetTestCondition(bool holds) {
  vm::ConditionPtr = vm::CellAddress(&vm::ConditionCell);
  vm::ConditionCell = holds ? 0 : 1;
}

// The index just past the block comment whose opener ends before `p`, or at the 0 that cuts it short.
const uint8_t* SkipBlockComment(const uint8_t* p) {
  for (int depth = 1; depth > 0;) {
    // Stays on the 0 rather than passing it, so the caller's loop sees the end of the source and
    // stops.
    if (*p == 0) return p;
    if (p[0] == '/' && p[1] == '*') {
      ++depth;
      p += 2;
    } else if (p[0] == '*' && p[1] == '/') {
      --depth;
      p += 2;
    } else {
      ++p;
    }
  }
  return p;
}

bool StartsComment(const uint8_t* p) { return p[0] == '/' && (p[1] == '*' || p[1] == '/'); }

}  // namespace

bool IsFormulaLetter(uint8_t c) { return kClasses[c] & kLetter; }
bool IsFormulaDigit(uint8_t c) { return kClasses[c] & kDigit; }
bool IsIdentifierChar(uint8_t c) { return kClasses[c] & kIdentifier; }

// A result of 0 doubles as "not an opener"; closers such as '}' or 211 give 0 too.
uint8_t QuoteCloser(uint8_t c) {
  switch (c) {
    case '"': return '"';
    case '\'': return '\'';
    case '{': return '}';
    case 210: return 211;
    case 212: return 213;
    default: return 0;
  }
}

uint32_t SkipBlanksAndComments(uint32_t text) {
  const uint8_t* const start = Bytes(text);
  const uint8_t* p = start;
  for (;;) {
    const uint8_t c = *p;
    if (c == kBlank || c == kCR || c == kTab) {
      ++p;
    } else if (c == '/' && p[1] == '*') {
      p = SkipBlockComment(p + 2);
    } else if (c == '/' && p[1] == '/') {
      p += 2;
      while (*p != 0 && *p != kCR) ++p;
      // Only a CR is stepped over; a comment ended by the source's 0 leaves p there.
      if (*p == kCR) ++p;
    } else {
      return text + uint32_t(p - start);
    }
  }
}

uint32_t ScanIdentifierEnd(uint32_t text) {
  const uint8_t* p = Bytes(text);
  uint32_t n = 0;
  while (IsIdentifierChar(p[n])) ++n;
  return text + n;
}

// The 0 that ends the source ends the token even when the separator is 0 (not set yet).
uint32_t ScanNumberEnd(uint32_t text, uint8_t decimalSeparator) {
  const uint8_t* p = Bytes(text);
  uint32_t n = 0;
  bool seen = false;
  uint8_t signAllowed = 0;
  for (uint8_t c; (c = p[n]) != 0; ++n) {
    // Tested before the identifier class, so the separator counts as one whatever its class. With
    // '.', "1.2.3" ends after "1.2".
    if (c == decimalSeparator) {
      if (seen) break;
      seen = true;
    } else if (IsIdentifierChar(c)) {
      if (c == 'e' || c == 'E') signAllowed = kSignAllowed;
    } else if (c == '+' || c == '-') {
      if (signAllowed == 0) break;
      // A sign uses up the permission the 'e' gave: "1e+5-2" stops at the '-', four bytes in.
      signAllowed = 0;
    } else {
      break;
    }
  }
  // Stores the state at the token's end: 255 after "2e", 0 after "12".
  vm::SetShared8(vm::kExponentSignAllowed, signAllowed);
  return text + n;
}

void BuildKeywordIndex(uint32_t table) {
  std::memset(keywordIndex, 0, sizeof keywordIndex);
  for (uint32_t entry = table + 1;; entry += vm::Read8(entry)) {
    if (vm::Read8(entry) == 0) return;
    uint32_t& first = keywordIndex[vm::Read8(entry + 1)];
    // Only the first entry of a group is kept, because look-ups walk forward from it; 0 can mean
    // "none" as no entry is recorded there.
    if (first == 0) first = entry;
  }
}

// Tries the group's entries in table order and takes the first that fits, so a symbol that begins
// another, as "<" begins "<=", must come after it in the table. For "AND" the length byte is 7, n
// is 3 and the code lies at entry + 5.
KeywordHit MatchKeyword(uint32_t text) {
  const uint8_t* t = Bytes(text);
  // Rejected before the look-up, so a keyword "/" cannot match the start of a comment.
  if (StartsComment(t)) return {};
  const uint8_t c = kAsciiUpper[t[0]];
  if (c == 0) return {};
  for (uint32_t entry = keywordIndex[c]; entry != 0;) {
    const uint8_t* e = Bytes(entry);
    const uint32_t size = e[0];
    if (size == 0 || e[1] != c) return {};  // the table's end, or the end of c's group
    const uint32_t n = size >= 4 ? size - 4 : 0;
    const uint8_t* keyword = e + 1;
    uint32_t i = 0;
    while (i < n && kAsciiUpper[t[i]] == keyword[i]) ++i;
    // Requiring n > 0 stops an entry without characters from matching, and keeps keyword[n - 1]
    // below inside the entry.
    const bool whole = i == n && n > 0;
    // A keyword ending in a letter is only the start of a longer word when a letter follows.
    if (whole && !(IsCapital(keyword[n - 1]) && IsCapital(kAsciiUpper[t[n]]))) return {entry + size - 2, n};
    entry += size;
  }
  return {};
}

void ResetFormulaLexer() { std::memset(keywordIndex, 0, sizeof keywordIndex); }

}  // namespace runtime

void lib::UpperCaseR1() { runtime::R1 = runtime::UpperChar(uint8_t(runtime::R1)); }
void lib::LowerCaseR1() { runtime::R1 = runtime::LowerChar(uint8_t(runtime::R1)); }

void lib::TestLetter() { runtime::SetTestCondition(runtime::IsFormulaLetter(vm::Read8(runtime::R2))); }
void lib::TestDigit() { runtime::SetTestCondition(runtime::IsFormulaDigit(vm::Read8(runtime::R2))); }
void lib::TestIdentifierChar() { runtime::SetTestCondition(runtime::IsIdentifierChar(vm::Read8(runtime::R2))); }

void lib::TestOpenQuote() {
  const uint8_t closer = runtime::QuoteCloser(vm::Read8(runtime::R2));
  // Written only for an opener, so a failed test keeps the closing character stored earlier.
  if (closer != 0) vm::SetShared8(vm::kQuoteCloseChar, closer);
  runtime::SetTestCondition(closer != 0);
}

void lib::SkipBlanksAndComments() { runtime::R2 = runtime::SkipBlanksAndComments(runtime::R2); }

void lib::ScanIdentifier() {
  // R0 keeps the start before R2 moves; R2 - R0 is then the identifier's length, 0 when none
  // starts here.
  runtime::R0 = runtime::R2;
  runtime::R2 = runtime::ScanIdentifierEnd(runtime::R2);
}

// The marker goes out first; the number's type and value bytes are the compiler's to emit.
void lib::ScanNumberToken() {
  runtime::EmitCodeByteValue(runtime::formula_chars::kNumberMarker);
  // Start saved before the scan moves R2, leaving the token between R3 and R2.
  runtime::R3 = runtime::R2;
  runtime::R2 = runtime::ScanNumberEnd(runtime::R2, vm::GetShared8(vm::kDecimalSeparator));
}

void lib::BuildKeywordIndex() {
  runtime::BuildKeywordIndex(runtime::HookAddress(runtime::formula_chars::kKeywordTableSlot));
}

void lib::MatchKeyword() {
  const runtime::KeywordHit hit = runtime::MatchKeyword(runtime::R2);
  vm::ConditionPtr = vm::CellAddress(&vm::ConditionCell);
  vm::ConditionCell = hit.code != 0 ? 1 : 0;
  // On a miss R0 and R2 keep their values, so the same text can be tried as something else; the
  // condition is already set for both outcomes.
  if (hit.code == 0) return;
  runtime::R2 += hit.length;
  runtime::R0 = hit.code;
}
