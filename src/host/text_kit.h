// The host's text and number kit, shared by the console, start-up, the debug log, the host callbacks,
// the host services and the assembler: a parse cursor with word, keyword and number readers, character
// classes, bounded copies, TypeLine (the one-line message builder), base64, whole-file and line readers,
// separated fields and the Navigation type-list handle.
//
// Characters are single Mac Roman bytes. Two string forms occur: NUL-terminated text, and length-prefixed
// strings (one length byte, then the bytes); each routine's name says which one it takes.
#pragma once
#include <cstdint>
#include <cstring>

#include "macshim/MacTypes.h"

namespace host {

// ---- Parse cursor and character classes ----------------------------------------------------------------
// The readers leave ParseCursor on the first byte they did not consume; callers continue from there.
extern const char* ParseCursor;

// SkipBlanks and MatchCommandWord read bytes as signed: only 33..127 are word characters, so every byte of
// 1..32 and of 128..255 counts as a blank.
const char* SkipBlanks(const char* text);
// 1 when the text begins with the whole word (case-sensitive) and sets ParseCursor after it; else 0.
int MatchCommandWord(const char* text, const char* word);
// 1-based index of the first word of the list (ended by an empty word or nil) that the text begins with
// and that no ASCII letter or digit follows; sets ParseCursor after it. 0 when none matches.
int MatchKeywordList(const char* text, const char* const* words);
// Leading hex digits; decimal instead when a "." follows them (ParseCursor then rests on the ".").
// No blanks skipped, no sign, wraps modulo 2^32.
uint32_t ParseNumber(const char* text);
uint32_t ParseDecimalDigits(const char* text);

// 1 when the byte lies in one of the inclusive ranges given as byte pairs, such as "AZaz09".
int CharInRanges(uint8_t c, const char* ranges);
uint8_t UpperAsciiChar(uint8_t c);
uint8_t LowerAsciiChar(uint8_t c);
// 1 when the text ends with the suffix, ASCII letters compared without regard to case.
int EndsWithText(const char* text, const char* suffix);

// ---- Copies, lengths and fields --------------------------------------------------------------------------
// Copies min(length, capacity - 1) bytes and a NUL; returns a pointer to the NUL. capacity >= 1.
char* CopyTextBounded(char* destination, int32_t capacity, const char* source, int32_t length);
inline int32_t TextLength(const char* text) { return int32_t(std::strlen(text)); }
inline char* CopyCString(char* destination, const char* source) { return std::strcpy(destination, source); }
inline char* AppendCString(char* destination, const char* source) { return std::strcat(destination, source); }
// The text up to its NUL or max bytes (at most 255) as a length-prefixed string; output holds max + 1.
void CToPascalString(const char* text, unsigned char* output, int32_t max);
int32_t CountTextFields(const char* text, int32_t length, uint8_t separator);
// Fields first..last (from 0) with the separators between them, NUL-terminated; empty when none.
void ExtractTextFields(char* output, const char* text, int32_t length, int32_t first, int32_t last,
                       uint8_t separator);

// ---- TypeLine -------------------------------------------------------------------------------------------------
constexpr int32_t kTypeLineCapacity = 250;
struct TypeLineBuffer {
  char text[kTypeLineCapacity + 1];  // always NUL-terminated
  int32_t length;
};
extern TypeLineBuffer TypeLine;

void ClearTypeLine();
void AppendTypeChar(uint8_t c);  // bytes below 32 vanish; the line stops at 250 characters
void AppendTypeText(const char* text);
void AppendTypePascal(const unsigned char* text);
// Up to the first CR or NUL, a tab as four blanks; returns where it stopped.
const char* AppendTypeTextLine(const char* text);
void PadTypeLine(int32_t column);
void AppendTypeHex(uint32_t value, int32_t byteCount);  // 2 digits per byte, counts clamped to 1..4
void AppendTypeDecimal(uint32_t value);                 // zero gives "0"

// ---- Base64 ----------------------------------------------------------------------------------------------------
// Returns the characters written (no NUL). A line width of 0 writes one line; otherwise each line of
// width/4 groups (at least one) ends with a lone CR, and so does the output.
int32_t Base64EncodeText(const uint8_t* data, int32_t length, char* output, int32_t lineWidth);
// Skips every byte outside the alphabet; returns the bytes written (no NUL).
int32_t Base64DecodeText(const char* text, int32_t length, uint8_t* output);
void EncodeBase64Group(const uint8_t* input, char* output, int32_t count);
void DecodeBase64Group(const uint8_t* values, uint8_t* output);
// Room that Base64EncodeText needs for length bytes at a line width.
int32_t Base64EncodedSize(int32_t length, int32_t lineWidth);

// ---- Files and lines -------------------------------------------------------------------------------------------
// The whole data fork of a file of the program folder plus a NUL, and its size; an empty name asks the
// user to choose a file. nil on any failure. The caller disposes the handle.
Handle ReadWholeFile(const char* name, int32_t* size);
// The same for a file of at most limit bytes; a larger one is not read: nil, with *size set to its size.
Handle ReadWholeFileWithin(const char* name, int32_t limit, int32_t* size);
// The next line at *position: a CR ends it (consumed), a NUL ends it (not consumed), other control bytes
// vanish, bytes past max are dropped. output holds max + 1 bytes. 0 at the end of the text.
int ReadNextTextLine(Handle text, int32_t* position, char* output, int32_t max);
// The same for scripts, which may come from any editor: CR, LF and CR LF each end one line.
int ReadNextScriptLine(Handle text, int32_t* position, char* output, int32_t max);
int ReadNthTextLine(Handle text, int32_t n, char* output, int32_t max);
// Creator, count (int16 at offset 6) and types (from offset 8) in a handle of 12 + 4n bytes; nil when the
// array is nil, the count is not positive or memory runs out.
Handle NewNavTypeList(OSType creator, int32_t count, const OSType* types);

void ResetTextKit();

}  // namespace host
