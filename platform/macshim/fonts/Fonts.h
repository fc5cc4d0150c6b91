// The Font Manager stand-in: font names and numbers from a table the stand-in owns, each mapped to a
// font file, and the fractional-widths switch. Drawing and measuring text are QuickDraw's text calls
// (QuickDrawText.h).
//
// The table starts with the fonts listed in DefaultFontTable; tests and the host can replace or extend
// it (a font may be given only for some sizes, which RealFont then reports). A number the table lacks
// draws in the system font's face, as does a font whose file cannot be read when the system font
// has none: the built-in bitmap font.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

enum : SInt16 { systemFont = 0, applFont = 1 };

void GetFontName(SInt16 familyID, Str255 name);
// The number of the font with this name (letter case ignored), or 0 (the system font) when none has it.
void GetFNum(ConstStr255Param name, SInt16* familyID);
// True when the font exists in this size (size 0 stands for the font's default size).
Boolean RealFont(SInt16 fontNum, SInt16 size);
void SetFractEnable(Boolean fractEnable);
Boolean LMGetFractEnable();
void LMSetFractEnable(Boolean value);

// What the Font Manager is asked for and answers: the strike of a font, size and face, and how its
// styles change the glyphs as the text calls draw them.
struct FMInput {
  SInt16 family;
  SInt16 size;
  UInt8 face;
  Boolean needBits;
  SInt16 device;
  Point numer;
  Point denom;
};
struct FMOutput {
  SInt16 errNum;
  SInt16 fontFamily;
  UInt8 boldPixels;    // added to each glyph's width by bold
  UInt8 italicPixels;  // how far italic leans the top of the tallest glyph right
  SInt8 ulOffset;
  UInt8 ulShadow;
  UInt8 ulThick;
  UInt8 shadowPixels;  // how far shadow reaches right of and below the glyph
  SInt8 extra;         // pixels each character's advance gains from the styles
  UInt8 ascent;
  UInt8 descent;
  UInt8 widMax;
  SInt8 leading;
  SInt8 curStyle;
  Point numer;
  Point denom;
};
// The answer is the stand-in's, good until the next call.
FMOutput* FMSwapFont(const FMInput* inRec);

namespace macshim {

struct FontEntry {
  SInt16 number;
  std::string name;          // Mac Roman
  std::vector<SInt16> sizes;  // empty: every size
  // The font file (absolute, or relative to the system's TrueType folder); empty: the built-in bitmap
  // font.
  std::string face;
  SInt16 script = 0;  // the Script Manager's script of its characters (FontToScript)
};

// The built-in bitmap font's place in the default table.
constexpr SInt16 kBitmapFontNumber = 200;
// The Japanese (Shift-JIS) font and the right-to-left Hebrew font of the Script Manager stand-in.
constexpr SInt16 kJapaneseFontNumber = 16384;
constexpr SInt16 kHebrewFontNumber = 24832;

const std::vector<FontEntry>& DefaultFontTable();
// Replaces the table; a number or a name given twice keeps its first entry.
void SetFontTable(const std::vector<FontEntry>& fonts);
// Adds a font, or replaces the entry with the same number.
void AddFont(const FontEntry& font);
// Restores the default table and turns fractional widths off.
void ResetFonts();
// The entry with this number, or nil.
const FontEntry* FindFont(SInt16 number);
// Rebuilds the fonts that came from font files the program added (win/fonts.h): one entry per family
// the table does not name yet, numbered from kFirstAddedFontNumber; a family keeps its number for the
// process's life, also when its file is removed and added again. Other entries are left as they are.
constexpr SInt16 kFirstAddedFontNumber = 1024;
void TakeInAddedFonts();

}  // namespace macshim
