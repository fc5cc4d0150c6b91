// The text traps: the port's font, style, mode and size, drawing and measuring text, the font
// information; and the string and script text utilities. All wrappers but TextFont, which first maps
// the classic font numbers onto the fonts this system has.
#include <cstring>

#include "bridge/traps/trap_table.h"
#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/fonts/ScriptText.h"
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
DEFINE_WRAPPER_TRAP(TextFace, ::TextFace)
DEFINE_WRAPPER_TRAP(TextMode, ::TextMode)
DEFINE_WRAPPER_TRAP(TextSize, ::TextSize)
DEFINE_WRAPPER_TRAP(DrawChar, ::DrawChar)
DEFINE_WRAPPER_TRAP(DrawString, ::DrawString)
DEFINE_WRAPPER_TRAP(DrawText, ::MacDrawText)
DEFINE_WRAPPER_TRAP(StringWidth, ::StringWidth)
DEFINE_WRAPPER_TRAP(TextWidth, ::TextWidth)
DEFINE_WRAPPER_TRAP(GetFontInfo, ::GetFontInfo)

// String utilities
DEFINE_WRAPPER_TRAP(EqualString, ::EqualString)
DEFINE_WRAPPER_TRAP(NumToString, ::NumToString)

// Script text utilities
DEFINE_WRAPPER_TRAP(StyledLineBreak, ::StyledLineBreak)
DEFINE_WRAPPER_TRAP(VisibleLength, ::VisibleLength)
DEFINE_WRAPPER_TRAP(IsOutline, ::IsOutline)
DEFINE_WRAPPER_TRAP(OutlineMetrics, ::OutlineMetrics)
DEFINE_WRAPPER_TRAP(Long2Fix, ::Long2Fix)
