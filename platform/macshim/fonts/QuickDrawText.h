// QuickDraw's text calls: the current port's font, style, transfer mode and size, drawing characters
// at the pen (which moves by their width), measuring, and the font's vertical metrics.
//
// Text is Mac Roman. Measuring and drawing agree exactly: the pen moves by what TextWidth gives for the
// same characters, and with fractional widths on (SetFractEnable) both add the fonts' unrounded
// advances and round once at the end.
#pragma once
#include "macshim/MacTypes.h"

#pragma pack(push, 2)
struct FontInfo {
  SInt16 ascent;
  SInt16 descent;
  SInt16 widMax;
  SInt16 leading;
};
#pragma pack(pop)
static_assert(sizeof(FontInfo) == 8);

// Text styles, the bits of a port's txFace.
enum : UInt8 {
  normal = 0, bold = 1, italic = 2, underline = 4, outline = 8, shadow = 0x10, condense = 0x20, extend = 0x40,
};

typedef SInt16 StyleParameter;
typedef SInt16 CharParameter;

void TextFont(SInt16 font);
void TextFace(StyleParameter face);
void TextMode(SInt16 mode);
void TextSize(SInt16 size);
// Pixels (16.16) added to each space's width, and to each character's (kept to 1/256 pixel, colour
// ports only; a double-byte font's text takes none), by measuring and drawing alike.
void SpaceExtra(Fixed extra);
void CharExtra(Fixed extra);

void DrawChar(CharParameter ch);
void DrawString(ConstStr255Param s);
// Draws byteCount characters of textBuf from firstByte on.
void MacDrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount);

SInt16 CharWidth(CharParameter ch);
SInt16 StringWidth(ConstStr255Param s);
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount);
// ascent + descent + leading is the distance from one baseline to the next.
void GetFontInfo(FontInfo* info);
