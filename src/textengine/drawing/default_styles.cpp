#include "textengine/drawing/default_styles.h"

#include <cstring>

#include "macshim/fonts/Fonts.h"
#include "macshim/script/Script.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/type_bits.h"

namespace textengine {

void sxInitDefaultFont(StylerGlobals*, FontInfo* font) {
  const int16_t family = int16_t(GetScriptVariable(int16_t(GetScriptManagerVariable(smSysScript)), smScriptAppFond));
  font->family_id = family;
  font->alt_family_id = family;
  Str255 name;
  GetFontName(family, name);
  const uint8_t length = name[0] > 63 ? 63 : name[0];
  font->name[0] = length;
  std::memcpy(font->name + 1, name + 1, length);
  font->font_flags = kFontNameResolved;
  font->font_type = 1;
  font->script = FontToScript(family);
  sxSetFontLanguage(font);
  if (GetScriptVariable(int16_t(font->script & kScriptCodeMask), smScriptRight)) font->script |= kScriptRightToLeft;
}

void sxInitDefaultStyle(StylerGlobals*, StyleInfo* style) {
  style->bg_color[0] = style->bg_color[1] = style->bg_color[2] = 0xFFFF;
  style->point_size = 12 << 16;
  style->face_bits = 0;
  style->sheet_taken_122 = 0;
}

void sxInitDefaultPar(StylerGlobals* globals, ParInfo* par) { par->def_tab_space = globals->default_tab_space; }

int16_t sxSystemDirection(StylerGlobals*) { return GetSysDirection() < 0 ? -1 : 1; }

}  // namespace textengine
