// The Script Manager stand-in: the scripts' variables, the system script and direction, and the
// character types and justified measuring of text in the current port's font.
//
// Two scripts are real: Roman (0, Mac Roman bytes) and Japanese (1, Shift-JIS: lead bytes 0x81-0x9F
// and 0xE0-0xFC, each followed by one trail byte). Their character types come from ScriptTables.inc,
// made from the system's code-page conversions and the Unicode categories. Hebrew (5) has variables
// only, and runs right to left. A font's script is its font table entry's (FontToScript).
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"
#include "macshim/files/Files.h"  // smSystemScript

typedef SInt16 ScriptCode;
enum : ScriptCode { smRoman = 0, smJapanese = 1, smHebrew = 5, smCurrentScript = -2 };

// Script variables (GetScriptVariable).
enum : SInt16 { smScriptRight = 6, smScriptAppFond = 14, smScriptLang = 28 };
// Script Manager variables.
enum : SInt16 { smFontForce = 8, smSysScript = 18, smKeyScript = 22 };

// Character types: the class in the low 4 bits, the field in bits 8-11, and two flags.
enum : SInt16 {
  smcTypeMask = 0x000F, smcClassMask = 0x0F00, smcDoubleMask = 0x2000, smcUpperMask = 0x4000,
  smCharPunct = 0, smCharAscii = 1, smCharKanji = 2, smCharHiragana = 3, smCharKatakana = 4, smCharGreek = 5,
  smCharCyrillic = 6, smCharGraphic = 7, smCharHalfKatakana = 12, smCharUndefined = 15,
  smPunctNormal = 0x0000, smPunctNumber = 0x0100, smPunctSymbol = 0x0200, smPunctBlank = 0x0300,
  smPunctBracket = 0x0400,
};
// Byte types (CharacterByteType).
enum : SInt16 { smSingleByte = 0, smFirstByte = -1, smLastByte = 1 };

// 0 for a script or selector the stand-in does not know.
SInt32 GetScriptVariable(ScriptCode script, SInt16 selector);
SInt32 GetScriptManagerVariable(SInt16 selector);
OSErr SetScriptManagerVariable(SInt16 selector, SInt32 value);
ScriptCode FontToScript(SInt16 fontNumber);
// -1 right to left, 0 left to right.
SInt16 GetSysDirection();
void SetSysDirection(SInt16 direction);
// Makes the script the keyboard's (smKeyScript); an unknown script is ignored.
void KeyScript(SInt16 code);
// 0 when the two strings are the same bytes, else 1.
SInt16 IdenticalString(ConstStr255Param aStr, ConstStr255Param bStr, Handle itl2Handle);

// The type of the character at textBuf[textOffset] in script (smCurrentScript: the current port's
// font's). A two-byte character is typed by its whole code, wherever the offset falls in it; the
// text is read from its start to the offset's character.
SInt16 CharacterType(const void* textBuf, SInt16 textOffset, ScriptCode script);
// smFirstByte, smLastByte or smSingleByte for the byte at textOffset, scanning from the start.
SInt16 CharacterByteType(const void* textBuf, SInt16 textOffset, ScriptCode script);
// True when the script's characters may take two bytes.
Boolean IsDoubleByteScript(ScriptCode script);

// The left edge of each of the textLength bytes and the end, from 0, in whole pixels, measured in the
// current port's font as TextWidth measures (space and character extras included); slop pixels (16.16)
// are spread evenly over the spaces. The second byte of a two-byte character sits at its first's edge.
// numer/denom scale the widths. charLocs holds textLength + 1 16-bit values.
void MeasureJustified(const void* textPtr, SInt32 textLength, Fixed slop, SInt16* charLocs, SInt16 runPosition,
                      Point numer, Point denom);

namespace macshim {
// Forgets the system direction, the keyboard script and the forced fonts.
void ResetScriptManager();
}  // namespace macshim

namespace macshim {
// The Unicode character of a two-byte Shift-JIS code, 0 when it has none.
uint32_t ShiftJisToUnicode(uint16_t code);
// True when byte leads a two-byte character in a double-byte script.
inline bool IsShiftJisLead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
}  // namespace macshim
