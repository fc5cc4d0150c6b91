// The host's text and number kit, shared by the console, start-up, the debug log, the host callbacks
// and the assembler: a parse cursor with word, keyword and number readers, TypeLine (the one-line
// message builder), whole-file and line readers and the Navigation type-list handle. The pure text
// routines (character classes, bounded copies, fields, base64) are textkit's; the host names them here
// too, for the host's own code.
//
// Characters are single Mac Roman bytes. Two string forms occur: NUL-terminated text, and length-prefixed
// strings (one length byte, then the bytes); each routine's name says which one it takes.
#pragma once
#include <cstdint>
#include <cstring>

#include "macshim/MacTypes.h"
#include "macshim/navigation/Navigation.h"
#include "textkit/base64.h"
#include "textkit/characters.h"
#include "textkit/copies.h"

namespace host {

// ---- Parse cursor -----------------------------------------------------------------------------------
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

// ---- The pure text routines, from textkit --------------------------------------------------------------
using textkit::AppendCString;
using textkit::Base64DecodeText;
using textkit::Base64EncodedSize;
using textkit::Base64EncodeText;
using textkit::CharInRanges;
using textkit::CopyCString;
using textkit::CopyTextBounded;
using textkit::CountTextFields;
using textkit::CToPascalString;
using textkit::DecodeBase64Group;
using textkit::EncodeBase64Group;
using textkit::EndsWithText;
using textkit::ExtractTextFields;
using textkit::LowerAsciiChar;
using textkit::TextLength;
using textkit::UpperAsciiChar;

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
// TypeLine cleared, then the text of the double at x (read unaligned): the console's number text.
void FormatFloatToTypeLine(const double* x);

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
// The Navigation type list is the Navigation Services stand-in's (macshim/navigation/Navigation.h).
using ::NewNavTypeList;

void ResetTextKit();

}  // namespace host
