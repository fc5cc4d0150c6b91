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

namespace macshim {

struct FontEntry {
  SInt16 number;
  std::string name;          // Mac Roman
  std::vector<SInt16> sizes;  // empty: every size
  // The font file (absolute, or relative to the system's TrueType folder); empty: the built-in bitmap
  // font.
  std::string face;
};

// The built-in bitmap font's place in the default table.
constexpr SInt16 kBitmapFontNumber = 200;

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
