// The formula compiler's character-level work: blanks and comments, character classes, identifier and
// number tokens, quote openers and keywords. The source cursor is R2; the source text ends with a 0 byte.
//
// The tests (lib 100, 101, 102, 112) leave their answer in the condition: ConditionPtr at ConditionCell,
// which holds 0 when the test holds and 1 when it fails; ConditionWidth stays as it was. MatchKeyword
// (lib 93) leaves 1 on a match and 0 otherwise.
//
// KeywordTable, at the image start + hook slot 18: one leading byte that is not read, then entries
//
//   length byte (n + 4), the n keyword characters in upper case, 0, a 2-byte code
//
// grouped by first character; an entry whose length byte is 0 ends the table. The library looks keywords
// up through KeywordIndex, the first entry of each first character, which lib 99 builds.
#pragma once
#include <cstdint>

namespace runtime {

namespace formula_chars {
constexpr uint8_t kTab = 9;
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kIdentifierExtra = 189;  // counts as a letter in identifiers and number tokens
constexpr uint8_t kNumberMarker = 249;
constexpr uint32_t kKeywordTableSlot = 18;
}  // namespace formula_chars

bool IsFormulaLetter(uint8_t c);
bool IsFormulaDigit(uint8_t c);
bool IsIdentifierChar(uint8_t c);
// The closing character of the quoted literal that c opens, or 0: '"' and '\'' close with themselves,
// '{' with '}', the curly quotes 210 and 212 with 211 and 213.
uint8_t QuoteCloser(uint8_t c);

// Lib 103: the first byte at or after `text` that is not a tab, CR or blank, nor inside a block comment
// ("/*" to its own "*/"; they nest) or a line comment ("//" to its CR, which goes too). An unclosed
// comment runs to the 0.
uint32_t SkipBlanksAndComments(uint32_t text);

// Lib 119: the end of the identifier that starts at `text` (letters, digits, '_', 189).
uint32_t ScanIdentifierEnd(uint32_t text);

// Lib 117's scan: the end of the number token at `text`. Letters, digits, '_', 189 and the decimal
// separator (the second one ends it) make it up, and a '+' or '-' right after an 'e' or 'E';
// ExponentSignAllowed holds 255 while such a sign may follow.
uint32_t ScanNumberEnd(uint32_t text, uint8_t decimalSeparator);

// Lib 99: KeywordIndex for the table at `table`, every entry cleared first.
void BuildKeywordIndex(uint32_t table);

// Lib 93's look-up: the address of the 2-byte code of the keyword that the text at `text` starts with,
// and how many bytes it takes; code 0 when none. Letters of the text compare in either case; a keyword
// ending in a letter does not match the start of a longer word. The search stays in the text's
// first-character group and stops at the table's end.
struct KeywordHit {
  uint32_t code = 0;
  uint32_t length = 0;
};
KeywordHit MatchKeyword(uint32_t text);

// Forgets KeywordIndex.
void ResetFormulaLexer();

}  // namespace runtime
