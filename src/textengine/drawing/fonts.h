// Fonts and styles over the Font Manager and QuickDraw's text calls: the standard font init, style
// init and install procs and the sizes, faces and underline kinds they work from.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Hook slot 13: completes a font record from its name or family.
void sxStandardFontInitProc(StylerDocument* doc, FontInfo* font);
// Zero-terminated names (flags 0x1 and 0x40) become length-prefixed, never read past byte 63.
void sxFontNamesToPascal(FontInfo* font);
bool sxFontNameExists(const uint8_t* name);
// The family of name, its script and language; the Script Manager's font forcing is off meanwhile.
void sxFontFromName(const uint8_t* name, int16_t* family, FontInfo* font);
void sxSetFontLanguage(FontInfo* font);

StyleInfo* sxStandardStyleInitProc(StylerDocument* doc, StyleInfo* style, FontInfo* font);
void sxStandardInstallStyleProc(StylerDocument* doc, StyleInfo* style, FontInfo* font, StyleInfo* copy_out,
                                int16_t both_ports);
void sxInstallStyleInPort(StylerDocument* doc, StyleInfo* style, FontInfo* font);

int16_t sxDisplaySize(StylerDocument* doc, const StyleInfo* style);
int32_t sxMeasureSize(StylerDocument* doc, const StyleInfo* style);
int32_t sxStyleFaceBits(const StyleInfo* style);
// The underline kinds the engine draws itself: 1 double, 2 dotted, 4 word, 0x10 overline, 8 the
// underline of double-byte text.
int16_t sxEngineUnderlines(const StyleInfo* style);

}  // namespace textengine
