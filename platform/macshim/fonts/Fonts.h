// The Font Manager stand-in: font names and numbers from a table the stand-in owns, and the
// fractional-widths switch. Drawing and measuring text belong to QuickDraw's text calls.
//
// The table starts with the fonts listed in DefaultFontTable; tests and the host can replace or extend
// it (a font may be given only for some sizes, which RealFont then reports).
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
};

const std::vector<FontEntry>& DefaultFontTable();
// Replaces the table; a number or a name given twice keeps its first entry.
void SetFontTable(const std::vector<FontEntry>& fonts);
// Adds a font, or replaces the entry with the same number.
void AddFont(const FontEntry& font);
// Restores the default table and turns fractional widths off.
void ResetFonts();

}  // namespace macshim
