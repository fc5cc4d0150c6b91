/*
 * Fills in font and style records through the Font Manager and installs styles in QuickDraw ports.
 * Font init runs first: it settles the family number and the script bits that the style code then
 * reads. Style init works out the face bits, runs the style's install proc on the measuring port
 * if there is one, and only then reads the metrics, because they describe whatever font the port
 * holds. Ports, the current device and the Script Manager's font forcing are put back after use.
 */
#include "textengine/drawing/fonts.h"

#include <cstring>

#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/script/Script.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/type_bits.h"

namespace textengine {
namespace {

constexpr int kNameField = 64;
constexpr int kLongestName = 63;
constexpr int32_t kFontTypeKinds = 0x0FFFFF00;
constexpr int32_t kAttrNoLeading = 0x4;
constexpr int32_t kAttrNoUnderlineExtra = 0x40000000;

// A zero-terminated name into a length-prefixed one of at most 62 characters and a zero byte.
void ToPascal(uint8_t* name) {
  // The cap of 62 leaves room in the 64-byte field for the length byte and the closing zero: a
  // 63-byte name loses its last character and its zero lands at index 63.
  size_t length = strnlen(reinterpret_cast<const char*>(name), kLongestName);
  if (length > 62) length = 62;
  std::memmove(name + 1, name, length);
  name[0] = uint8_t(length);
  name[length + 1] = 0;
}

// A length byte of 64 or more becomes 63; the field after the name is zeroed.
void ClampName(uint8_t* name) {
  if (name[0] >= kNameField) name[0] = kLongestName;
  std::memset(name + 1 + name[0], 0, size_t(kNameField - 1 - name[0]));
}

}  // namespace

// Clearing each flag along with its conversion keeps a second call from shifting a name that
// already has its length byte.
void sxFontNamesToPascal(FontInfo* font) {
  if (font->font_flags & kFontNameIsCString) {
    ToPascal(font->name);
    font->font_flags &= ~kFontNameIsCString;
  }
  if (font->font_flags & kFontAltNameIsCString) {
    ToPascal(font->alt_name);
    font->font_flags &= ~kFontAltNameIsCString;
  }
}

bool sxFontNameExists(const uint8_t* name) {
  if (!name[0]) return false;
  int16_t family = 0;
  // GetFNum gives 0 both for an unknown name and for the system font, so a 0 counts as found only
  // when the name equals the system font's own.
  GetFNum(name, &family);
  if (family) return true;
  Str255 system;
  GetFontName(systemFont, system);
  return IdenticalString(name, system, nullptr) == 0;
}

void sxSetFontLanguage(FontInfo* font) {
  // The substitution flag must be set before this call: a substituted font whose type has any of
  // the masked bits gets language -1.
  if ((font->font_type & kFontTypeKinds) && (font->font_flags & kFontDefaultSubstituted))
    font->language = -1;
  else
    font->language = GetScriptVariable(int16_t(font->script & kScriptCodeMask), smScriptLang);
  const int16_t code = font->script & kScriptCodeMask;
  if (code && code != 44) font->script |= kScriptNonRoman;
}

void sxFontFromName(const uint8_t* name, int16_t* family, FontInfo* font) {
  const SInt32 forcing = GetScriptManagerVariable(smFontForce);
  SetScriptManagerVariable(smFontForce, 0);
  GetFNum(name, family);
  SetScriptManagerVariable(smFontForce, forcing);
  font->script = FontToScript(*family);
  sxSetFontLanguage(font);
}

// Tries in turn the name, the alternate name, the given family numbers and the document's default
// font. A record with an empty name stops after the name conversion. With unknown names, a type in
// the masked bits and a nonzero alternate family, no branch applies and family and script stay as
// they were.
void sxStandardFontInitProc(StylerDocument* doc, FontInfo* font) {
  sxFontNamesToPascal(font);
  if (!font->name[0]) return;
  font->font_flags &= ~kFontAltNameInUse;
  if (font->font_type == 0) font->font_type = 1;
  ClampName(font->name);
  ClampName(font->alt_name);
  font->font_flags &= ~(kFontDefaultSubstituted | kFontFamilyGiven);
  if ((font->font_flags & kFontNameResolved) || sxFontNameExists(font->name)) {
    sxFontFromName(font->name, &font->family_id, font);
    font->font_flags |= kFontNameResolved;
  } else if (sxFontNameExists(font->alt_name)) {
    sxFontFromName(font->alt_name, &font->alt_family_id, font);
    font->font_flags |= kFontAltNameInUse;
  } else if (!(font->font_type & kFontTypeKinds) && (font->family_id || font->alt_family_id)) {
    // Install uses alt_family_id whenever the main name is not resolved, so a family known only by
    // number is moved there.
    if (font->family_id) font->alt_family_id = font->family_id;
    font->font_flags |= kFontFamilyGiven;
    font->script = FontToScript(font->alt_family_id);
    sxSetFontLanguage(font);
  } else if (!font->alt_family_id) {
    const FontInfo& standard = doc->globals->default_font;
    font->alt_family_id = standard.family_id;
    font->script = standard.script;
    font->font_flags |= kFontDefaultSubstituted;
    sxSetFontLanguage(font);
  }
  if (GetScriptVariable(int16_t(font->script & kScriptCodeMask), smScriptRight)) font->script |= kScriptRightToLeft;
}

int16_t sxDisplaySize(StylerDocument*, const StyleInfo* style) {
  // Sizes are 16.16 fixed point, and 0 stands for 12 points. With 24 points and kSizeScaleA at 6,
  // FixRatio(6, 12) is one half and the result is 12.
  Fixed size = style->point_size ? style->point_size : 12 << 16;
  if (style->styles[kSizeScaleA] || style->styles[kSizeScaleB]) {
    const int16_t n = style->styles[kSizeScaleA] ? style->styles[kSizeScaleA] : int16_t(size >> 16);
    size = FixMul(FixRatio(n, 12), size);
  }
  return int16_t(size >> 16);
}

int32_t sxMeasureSize(StylerDocument*, const StyleInfo* style) {
  // Unlike in sxDisplaySize, a zero size stays 0 and kSizeScaleB has no effect.
  int32_t size = style->point_size >> 16;
  if (style->styles[kSizeScaleA]) size = FixMul(FixRatio(style->styles[kSizeScaleA], 12), size << 16) >> 16;
  return size;
}

int32_t sxStyleFaceBits(const StyleInfo* style) {
  uint32_t bits = 0;
  for (int k = 0; k < kStyleSlotCount; k++)
    if (style->styles[k]) bits |= 1u << k;
  return int32_t(bits);
}

int16_t sxEngineUnderlines(const StyleInfo* style) {
  const bool double_byte = style->class_bits & kClassScriptDoubleByte;
  int16_t kinds = 0;
  if (style->styles[kDoubleUnderline]) kinds |= 1;
  if (style->styles[kDottedUnderline]) kinds |= 2;
  // Double-byte text does not get kind 4: its word underline becomes kind 8, and only if no other
  // kind applies.
  if (style->styles[kWordUnderline] && !double_byte) kinds |= 4;
  if (style->styles[kOverline]) kinds |= 0x10;
  if (!kinds && double_byte && (style->styles[kUnderline] || style->styles[kWordUnderline])) kinds = 8;
  return kinds;
}

// Works on the current port, so the caller selects it first. Colour and character spacing are set
// only when the engine owns its ports.
void sxInstallStyleInPort(StylerDocument* doc, StyleInfo* style, FontInfo* font) {
  TextFont((font->font_flags & kFontNameResolved) ? font->family_id : font->alt_family_id);
  TextFace(int16_t(style->face_bits & 0x7F));
  TextSize(sxDisplaySize(doc, style));
  SpaceExtra(style->space_extra);
  StylerGlobals* g = doc->globals.get();
  if (g && g->owns_ports) {
    RGBColor color{style->fg_color[0], style->fg_color[1], style->fg_color[2]};
    RGBForeColor(&color);
    CharExtra(style->char_extra);
  }
}

void sxStandardInstallStyleProc(StylerDocument* doc, StyleInfo* style, FontInfo* font, StyleInfo* copy_out,
                                int16_t both_ports) {
  // A style sheet overlay is installed as the style stands until style sheets merge it.
  StylerGlobals* g = doc->globals.get();
  StylerDevice* saved = g->current_device.get();
  g->current_device = &doc->device;
  sxInstallStyleInPort(doc, style, font);
  g->current_device = saved;
  if (both_ports) {
    GuestPtr<GrafPort> current;
    GetPort(&current);
    GrafPtr port = current.get();
    // The second port is the default device's, or the saved device's when the default one is
    // already current. A missing port is skipped.
    GrafPtr other = port == g->default_device.port.get() ? (saved ? saved->port.get() : nullptr)
                                                         : g->default_device.port.get();
    if (other && other != port) {
      MacSetPort(other);
      sxInstallStyleInPort(doc, style, font);
      MacSetPort(port);
    }
  }
  if (copy_out) std::memcpy(copy_out, style, sizeof(StyleInfo));
}

StyleInfo* sxStandardStyleInitProc(StylerDocument* doc, StyleInfo* style, FontInfo* font) {
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  if (doc->globals->measure_port) MacSetPort(doc->globals->measure_port.get());
  style->face_bits = uint32_t(sxStyleFaceBits(style));
  // QuickDraw must not add its plain underline where the engine draws its own kinds, or the text
  // would get both.
  if (sxEngineUnderlines(style)) style->face_bits &= ~uint32_t(1u << kUnderline);
  StyleProc<kStyleInstallProc>(style)(doc, style, font, nullptr, 0);
  ::FontInfo metrics;
  GetFontInfo(&metrics);
  style->ascent = metrics.ascent;
  style->descent = metrics.descent;
  style->leading = (doc->attributes & kAttrNoLeading) ? 0 : metrics.leading;
  int16_t extra = 0;
  if (font->script) {
    style->class_bits |= kClassScriptNonRoman;
    if ((font->script & kScriptCodeMask) < 4) {
      style->class_bits |= kClassScriptDoubleByte;
      if (style->styles[kUnderline] || style->styles[kWordUnderline] || style->styles[kDottedUnderline]) extra = 1;
    }
  } else {
    style->class_bits &= ~kClassScriptNonRoman;
  }
  if (font->script < 0) style->class_bits |= kClassScriptRightToLeft;
  else style->class_bits &= ~kClassScriptRightToLeft;
  const uint8_t face = uint8_t(style->face_bits & 0x7F);
  if (face) {
    FMInput in{(font->font_flags & kFontNameResolved) ? font->family_id : font->alt_family_id,
               sxDisplaySize(doc, style), face, false, 0, Point{1, 1}, Point{1, 1}};
    const FMOutput* out = FMSwapFont(&in);
    const int32_t b = out->italicPixels + out->shadowPixels;
    // The slant grows with the height and is rounded to the nearest pixel: ascent 12, descent 3
    // and b = 8 give 14 * 8 / 32 = 3.5, so 4.
    const Fixed lean = FixMul(int32_t(style->ascent + style->descent - 1) << 16, FixRatio(int16_t(b), 32));
    style->italic_extra = (lean >> 16) + ((lean & 0xFFFF) >= 0x8000 ? 1 : 0);
  } else {
    style->italic_extra = 0;
  }
  MacSetPort(saved.get());
  // Taken before either shift, so a superscript does not enlarge the base of the subscript's
  // percentage. With height 15, a relative superscript of 40 adds 15 * 40 / 100 = 6 to the ascent.
  const int16_t height = int16_t(style->ascent + style->descent);
  if (int16_t s = style->styles[kSuperscript])
    style->ascent = int16_t(style->ascent + (style->relative_super_sub == 1 ? height * s / 100 : s));
  if (int16_t s = style->styles[kSubscript])
    style->descent = int16_t(style->descent + (style->relative_super_sub == 1 ? height * s / 100 : s));
  // The attribute drops the double underline's two pixels as well. Double-byte text with a plain
  // and a double underline gets 1 + 2 = 3, added to the ascent when there is an overline and to
  // the leading otherwise.
  if (doc->attributes & kAttrNoUnderlineExtra) extra = 0;
  else if (style->styles[kDoubleUnderline]) extra = int16_t(extra + 2);
  if (style->styles[kOverline]) style->ascent = int16_t(style->ascent + extra);
  else style->leading = int16_t(style->leading + extra);
  return style;
}

}  // namespace textengine
