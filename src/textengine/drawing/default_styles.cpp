/*
 * Gives the default font, style and paragraph records their starting values, which FillDefaults in
 * the device layer writes into the globals at start-up.
 */
#include "textengine/drawing/default_styles.h"

#include <cstring>

#include "macshim/fonts/Fonts.h"

namespace textengine {

void sxInitDefaultFont(StylerGlobals*, FontInfo* font) {
  font->family_id = applFont;
  font->alt_family_id = applFont;
  Str255 name;
  GetFontName(applFont, name);
  // A name longer than 63 bytes is cut and the length byte follows the cut: 70 bytes are stored as
  // 63.
  uint8_t length = name[0] > 63 ? 63 : name[0];
  font->name[0] = length;
  std::memcpy(font->name + 1, name + 1, length);
  font->font_flags = kFontNameResolved;
  font->font_type = 1;
}

void sxInitDefaultStyle(StylerGlobals*, StyleInfo* style) {
  style->bg_color[0] = style->bg_color[1] = style->bg_color[2] = 0xFFFF;
  // The size is 16.16 fixed point, so 12 points is stored as 786432.
  style->point_size = 12 << 16;
  style->face_bits = 0;
  style->sheet_taken_122 = 0;
}

void sxInitDefaultPar(StylerGlobals* globals, ParInfo* par) { par->def_tab_space = globals->default_tab_space; }

int16_t sxSystemDirection(StylerGlobals*) { return 1; }

}  // namespace textengine
