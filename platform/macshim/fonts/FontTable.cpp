// The font table: numbers, names and the font files behind them.
#include <strings.h>

#include <cstring>
#include <map>
#include <set>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/textutils/TextUtils.h"
#include "win/fonts.h"

namespace macshim {
namespace {

// Keeps the table that ties font numbers and names to font files, and answers the Font Manager's
// name, number and size queries from it. The table starts as a copy of the defaults; callers
// replace or extend it, and TakeInAddedFonts merges in the families of the program's own font
// files. Each call that changes the table drops the cached strikes first, since those hold glyphs
// of the old faces. Lookups scan front to back, so the earliest match wins.
std::vector<FontEntry> fontTable = DefaultFontTable();
bool fractEnabled = false;
// The numbers given to added fonts' families, by name; the entries now in the table among them.
std::map<std::string, SInt16> addedNumbers;
std::set<SInt16> addedInTable;

bool Named(const std::string& name) {
  for (const FontEntry& f : fontTable)
    if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return true;
  return false;
}

}  // namespace

// The pointer leads into fontTable itself, so a later call that changes the table can leave it
// dangling.
const FontEntry* FindFont(SInt16 number) {
  for (const FontEntry& f : fontTable)
    if (f.number == number) return &f;
  return nullptr;
}

const std::vector<FontEntry>& DefaultFontTable() {
  // The system font of the platform, its application font, and the faces its programs commonly name,
  // drawn with the metric-compatible faces Debian packages.
  static const std::vector<FontEntry> fonts = {
      {systemFont, "Shim_System", {}, "dejavu/DejaVuSans.ttf"},
      {applFont, "Arial", {}, "liberation/LiberationSans-Regular.ttf"},
      {4, "Courier New", {}, "liberation/LiberationMono-Regular.ttf"},
      {20, "Times New Roman", {}, "liberation/LiberationSerif-Regular.ttf"},
      {22, "Courier", {9, 10, 12}, "liberation/LiberationMono-Regular.ttf"},
      {23, "Symbol", {}, "dejavu/DejaVuSans.ttf"},
      {kBitmapFontNumber, "Shim_Bitmap", {text::kBitmapFontSize}, ""},
  };
  return fonts;
}

void SetFontTable(const std::vector<FontEntry>& fonts) {
  text::ForgetStrikes();
  fontTable.clear();
  // Going through AddFont means that a repeated number ends up with the later entry's data in the
  // earlier entry's place.
  for (const FontEntry& f : fonts) AddFont(f);
}

void AddFont(const FontEntry& font) {
  text::ForgetStrikes();
  for (FontEntry& f : fontTable)
    if (f.number == font.number) {
      f = font;
      return;
    }
  fontTable.push_back(font);
}

void ResetFonts() {
  text::ForgetStrikes();
  fontTable = DefaultFontTable();
  fractEnabled = false;
  // Numbering starts again at kFirstAddedFontNumber after this.
  addedNumbers.clear();
  addedInTable.clear();
}

void TakeInAddedFonts() {
  text::ForgetStrikes();
  // Earlier added entries go first; otherwise Named would find them below and skip their families.
  std::erase_if(fontTable, [](const FontEntry& f) { return addedInTable.count(f.number) != 0; });
  addedInTable.clear();
  for (const win::AddedFont& font : win::AddedFonts())
    for (const std::string& family : font.families) {
      // 255 is the longest name a Str255 can hold.
      if (family.empty() || family.size() > 255 || Named(family)) continue;
      // The next number comes from the count of families seen so far: with two known, a third gets
      // 1024 + 2 = 1026. A family already in the map keeps its number and the new one is
      // discarded.
      auto [place, made] = addedNumbers.try_emplace(family, SInt16(kFirstAddedFontNumber + addedNumbers.size()));
      // The first face of a family draws it.
      fontTable.push_back({place->second, family, {}, font.path});
      addedInTable.insert(place->second);
    }
}

}  // namespace macshim

using namespace macshim;

void GetFontName(SInt16 familyID, Str255 name) {
  if (!name) return;
  const FontEntry* f = FindFont(familyID);
  // An unknown number gives an empty string.
  size_t length = f ? std::min<size_t>(f->name.size(), 255) : 0;
  name[0] = UInt8(length);
  if (length) memcpy(name + 1, f->name.data(), length);
}

void GetFNum(ConstStr255Param name, SInt16* familyID) {
  if (!familyID) return;
  *familyID = 0;
  if (!name) return;
  for (const FontEntry& f : fontTable) {
    Str255 mine;
    mine[0] = UInt8(std::min<size_t>(f.name.size(), 255));
    memcpy(mine + 1, f.name.data(), mine[0]);
    // Letter case is ignored here but accents count.
    if (EqualString(mine, name, false, true)) {
      *familyID = f.number;
      return;
    }
  }
}

Boolean RealFont(SInt16 fontNum, SInt16 size) {
  const FontEntry* f = FindFont(fontNum);
  if (!f || size < 0) return false;
  if (f->sizes.empty() || size == 0) return true;
  for (SInt16 s : f->sizes)
    if (s == size) return true;
  return false;
}

void SetFractEnable(Boolean fractEnable) { fractEnabled = fractEnable != 0; }
Boolean LMGetFractEnable() { return fractEnabled; }
void LMSetFractEnable(Boolean value) { fractEnabled = value != 0; }
