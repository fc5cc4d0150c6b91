// The Text Utilities stand-in: Mac Roman string comparison, case and diacritical folding, and
// number <-> text conversion on length-prefixed strings.
#pragma once
#include "macshim/MacTypes.h"

// Equal when both strings have the same length and every character matches under the folding
// asked for: case-insensitive compares upper-case forms, diacritical-insensitive compares base letters.
Boolean EqualString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                    Boolean diacSensitive);
// -1, 0 or +1 by character codes after the same folding; a shorter prefix sorts first.
SInt16 RelString(ConstStr255Param str1, ConstStr255Param str2, Boolean caseSensitive,
                 Boolean diacSensitive);
// 0 when two texts are the same text, else 1: case and diacritical marks count, and a ligature equals
// its letters (Æ and "AE", ß and "ss", ﬁ and "fi"). The comparison table handle is not read.
SInt16 IdenticalText(const void* aPtr, const void* bPtr, SInt32 aLen, SInt32 bLen, Handle itl2Handle);
// Upper-cases a string in place (Mac Roman); with diacSensitive false accents are removed as well.
void UpperString(Str255 theString, Boolean diacSensitive);

// Decimal text of a signed 32-bit number ("-" for negatives, "0" for zero).
void NumToString(SInt32 theNum, Str255 theString);
// Reads an optional sign and decimal digits; stops at the first other character; wraps on overflow.
void StringToNum(ConstStr255Param theString, SInt32* theNum);

// Single-character folding, shared by the functions above and by callers that fold text in place.
unsigned char UpperMacRomanChar(unsigned char c);
unsigned char StripMacRomanDiacritical(unsigned char c);
