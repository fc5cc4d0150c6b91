// The text trap that does more than a wrapper: TextFont, which first maps the classic font numbers onto
// the fonts this system has.
#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/textutils/TextUtils.h"

namespace bridge {
namespace {

// The number of the installed font with this name, or nothing. GetFNum answers 0 both for a font
// numbered 0 and for a missing one, so the name is read back to tell them apart.
bool InstalledFont(const char* name, SInt16* number) {
  Str255 wanted;
  wanted[0] = UInt8(std::strlen(name));
  std::memcpy(wanted + 1, name, wanted[0]);
  GetFNum(wanted, number);
  Str255 found;
  GetFontName(*number, found);
  return EqualString(found, wanted, false, true);
}

// The first installed font of the list; 0 (the system font) when none is.
SInt16 FirstInstalled(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    SInt16 number = 0;
    if (InstalledFont(name, &number)) return number;
  }
  return 0;
}

}  // namespace

// Each classic number has its own fallbacks, tested on the number asked for: a font found for one
// number is never looked up again as if it had been asked for (a "Chicago" numbered 3 stays "Chicago").
SInt16 MapClassicFontNumber(SInt16 number) {
  switch (number) {
    case 0x3FFF: return FirstInstalled({"Chicago", "Shim_System", "Arial"});
    case 0: return FirstInstalled({"Shim_System", "Arial"});
    case 2: return FirstInstalled({"Yankee", "Arial"});
    case 3: return FirstInstalled({"Alpine", "Arial"});
    case 4: return FirstInstalled({"Block", "Arial"});
    default: return number;
  }
}

}  // namespace bridge

void traps::TextFont() {
  using Frame = traps::frames::TextFont;
  auto [number] = Frame::Arguments();
  ::TextFont(bridge::MapClassicFontNumber(SInt16(number)));
  Frame::Return();
}
