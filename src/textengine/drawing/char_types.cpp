/*
 * Works out the type bits of one character at a time and returns only those the mask asks for.
 * Characters of fixed-width styles are typed by their place in the style run, one-byte text mainly
 * by comparing the byte with the characters in the globals, and other scripts by asking the Script
 * Manager while the measuring port is in use. The three ways join again for the decimal, quote and
 * lower-case bits and for the filter hook, whose answer replaces the bits. The walk has to stand
 * in the character's style run, since style, font and place in the run are read from it.
 */
#include "textengine/drawing/char_types.h"

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/script/Script.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

int16_t ClassOf(int16_t type) { return type & smcTypeMask; }
int16_t FieldOf(int16_t type) { return type & smcClassMask; }

// Makes the measuring port current with the style's font in it; the caller ends the bracket.
void UseStyleInMeasurePort(StylerDocument* doc, StyleWalk* walk) {
  sxUseMeasurePort(doc);
  GuestPtr<GrafPort> current;
  GetPort(&current);
  GrafPtr port = current.get();
  const FontInfo* font = walk->cur_font.get();
  // Until the font's name is resolved, alt_family_id stands in for the family. Only the family is
  // compared with the port, so a port that already has it is not set up again.
  const int16_t family = (font->font_flags & kFontNameResolved) ? font->family_id : font->alt_family_id;
  if (port && port->txFont != family)
    StyleProc<kStyleInstallProc>(walk->cur_style.get())(doc, walk->cur_style.get(), walk->cur_font.get(), nullptr, 0);
}

// The Script Manager type of the character at text[i], never reading at or past text_end: a lead
// byte with no room for its trail byte is typed as a lone Roman byte.
int16_t TypeWithin(const uint8_t* text, int32_t i, int32_t text_end, int16_t script, bool* two_bytes) {
  *two_bytes = CharacterByteType(text, int16_t(i), script) != smSingleByte;
  if (CharacterByteType(text, int16_t(i), script) == smFirstByte && i + 1 >= text_end) {
    *two_bytes = false;
    return CharacterType(text + i, 0, smRoman);
  }
  return CharacterType(text, int16_t(i), script);
}

uint32_t QuoteKind(const StylerGlobals* g, int32_t c) {
  static const struct { int slot; uint32_t kind; } kQuotes[] = {
      {kStraightSingleSlot, kTypeStraightSingle}, {kStraightDoubleSlot, kTypeStraightDouble},
      {kLeftSingleSlot, kTypeLeftSingle},         {kRightSingleSlot, kTypeRightSingle},
      {kLeftDoubleSlot, kTypeLeftDouble},         {kRightDoubleSlot, kTypeRightDouble}};
  for (const auto& q : kQuotes)
    if (c == sxSpecialChar(g, q.slot)) return q.kind;
  return 0;
}

// Each break character gets 0x41 plus a bit of its own, such as 0x100 for a paragraph break or
// 0x400 for a tab; other control characters get 0xC0. The characters come from the globals, and
// the first match wins.
uint32_t ControlBits(const StylerGlobals* g, int32_t c) {
  const int16_t* ctl = g->control_chars;
  if (c == ctl[kParBreakChar]) return 0x141;
  if (c == ctl[kLineBreakChar]) return 0x241;
  if (c == ctl[kTabChar]) return 0x441;
  if (c == ctl[kContainerBreakChar]) return 0x4041;
  if (c == ctl[kPageBreakChar]) return 0x8041;
  return 0xC0;
}

}  // namespace

// The first byte of a slot is its length: 2, 0x81, 0x66 gives 0x8166, while 1, 0x2D gives 0x2D.
int32_t sxSpecialChar(const StylerGlobals* g, int slot) {
  const uint8_t* s = g->special_chars[slot - 1];  // slots count from 1
  return s[0] >= 2 ? (s[1] << 8 | s[2]) : s[1];
}

// The tests are independent and only add bits, so one type can earn several: a smCharPunct type
// with the field smPunctNumber gets both kTypeOtherPunctuation and kTypeScriptNumber.
uint32_t sxScriptClassBits(uint32_t bits, int16_t type) {
  const int16_t cls = ClassOf(type), field = FieldOf(type);
  if (cls == smCharGraphic) bits |= kTypeScriptClass7;
  if (field == smPunctSymbol) bits |= kTypeScriptSymbol;
  if (cls == smCharPunct && field == 0) bits |= kTypePunctuation;
  if (cls == smCharPunct && (field & 0x500)) bits |= kTypeOtherPunctuation;
  if (field == smPunctNumber) bits |= kTypeScriptNumber;
  if (type & smcUpperMask) bits |= kTypeUpperCase;
  return bits;
}

// With the next run starting at 12 in another script, only offset 11 answers true. A negative
// font_index falls back to the first font.
int16_t sxScriptChangeAt(const StyleWalk* walk, int32_t offset) {
  const StyleRun* next = walk->next_style_run.get();
  if (!offset || !next || next->offset != offset + 1 || !walk->style_base) return false;
  const StyleInfo& style = walk->style_base.get()[next->index];
  const FontInfo& font = walk->font_base.get()[style.font_index < 0 ? 0 : style.font_index];
  return font.script != walk->cur_font->script;
}

int32_t sxStandardCharTypeProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t global_offset, int32_t,
                               int32_t text_end, int32_t position, int32_t mask_in) {
  const uint32_t mask = uint32_t(mask_in);
  StylerGlobals* g = doc->globals.get();
  StyleInfo* style = walk->cur_style.get();
  FontInfo* font = walk->cur_font.get();
  int32_t c = text[position];
  if ((doc->attributes & kAttrHideHidden) && style->styles[kHidden]) return 0;
  // A mask of nothing but the 0x700 bits needs no Script Manager, even in a font of another
  // script.
  const bool multi = font->script != 0 && (mask & ~0x700u);
  if (!(mask & ~0x1800u) && !multi) return 0;
  const uint32_t break_bits = (style->class_bits & kClassNoLineBreak) && walk->offset != WalkRunStart(walk) ? 0 : 2;
  // -1 equals no character, so the comparisons below fail for a character the mask does not ask
  // about.
  const int32_t decimal = (mask & kTypeDecimalPoint) ? sxSpecialChar(g, kDecimalSlot) : -1;
  const int32_t hyphen = (mask & kTypeBreakAfter) ? sxSpecialChar(g, kHyphenSlot) : -1;
  const int16_t script = int16_t(font->script & kScriptCodeMask);
  int16_t char_bytes = 1;
  uint32_t bits = 0;
  if (style->char_bytes > 0 || (style->class_bits & kClassNotDrawn)) {
    // The place in the character comes from walk->offset, not from position. With char_bytes 3 and
    // a run from 100, offset 100 gets 0x806, 101 and 102 get 0x2000, and 103 gets 0x1036.
    const int32_t r = (walk->offset - WalkRunStart(walk)) % (style->char_bytes + 1);
    bits = r == 0 ? 0x806u : r == style->char_bytes ? 0x1036u : 0x2000u;
    bits |= kTypeFixedWidthMulti;
    char_bytes = int16_t(style->char_bytes + 1);
  } else if (!multi || c < 32) {
    if (mask == 1) return c <= 32 ? 1 : 0;
    if (mask & ~0x3800u) {
      if (c < 32) {
        bits = (mask & kBreakKindsMask) ? ControlBits(g, c) : kTypeControl;
        bits |= c == g->control_chars[kSoftHyphenChar] ? 0x39 : 6;
      } else if (c == 32) {
        bits = 1 | 6;
      } else if (c == g->control_chars[kForwardDeleteChar]) {
        bits = kTypeForwardDelete;
      } else if (global_offset != -1 && sxScriptChangeAt(walk, global_offset)) {
        bits = 0x36;
      } else if (c < '0' && c != sxSpecialChar(g, kStraightSingleSlot) && c != decimal && c != hyphen) {
        bits = 0x14;
      } else if (c == sxSpecialChar(g, kLeftDoubleSlot) || c == sxSpecialChar(g, kRightDoubleSlot)) {
        bits = 0x14;
      } else if (mask & kWordBitsMask) {
        // A letter or digit gets 0x30, a colon 0x14, and a hyphen 0x32 when the mask asks for
        // kTypeBreakAfter. The straight single quote was spared above, so it gets 0x30 like a
        // letter.
        bits = 0x10 | (c == hyphen ? 2 : 0) | ((c == decimal || (c >= 0x3A && c <= 0x40)) ? 4 : 0x20);
      }
      if (mask & kScriptManagerMask) {
        UseStyleInMeasurePort(doc, walk);
        bool two = false;
        bits = sxScriptClassBits(bits, TypeWithin(text, position, text_end, script, &two));
        sxEndMeasurePort(doc);
      }
    }
  } else {
    UseStyleInMeasurePort(doc, walk);
    bool two = false;
    const int16_t t = TypeWithin(text, position, text_end, script, &two);
    // A lead byte without room for its trail byte counts as a single byte from here on, which
    // keeps the two-byte read below inside the text.
    const int16_t byte_type = two ? CharacterByteType(text, int16_t(position), script) : int16_t(smSingleByte);
    if (ClassOf(t) == smCharPunct && FieldOf(t) == smPunctBlank) {
      bits |= 1;
    } else if (mask & 0x26) {
      const int32_t next = position + (byte_type == smFirstByte ? 2 : 1);
      int16_t cls = ClassOf(t), next_cls = cls;
      // At the end of the text the next class stays equal to this one, so no class change is
      // reported there.
      if (next < text_end) {
        bool next_two = false;
        next_cls = ClassOf(TypeWithin(text, next, text_end, script, &next_two));
        // smCharUndefined counts as smCharKanji on both sides of the comparison, so a neighbouring
        // pair of the two makes no class change.
        if (next_cls == smCharUndefined) next_cls = smCharKanji;
      }
      if (cls == smCharPunct) {
        if (FieldOf(t) == 0) bits |= 0x34;
      } else if (cls == 2 || cls == 3 || cls == 4 || cls == 12 || cls == 13 || cls == 14) {
        bits |= 2;
        if (next_cls & 1) bits |= 0x12;
      } else if (cls == smCharUndefined) {
        bits |= 0x10;
        cls = smCharKanji;
      } else {
        bits |= 0x30;
      }
      if (next_cls != cls && (mask & 4)) bits |= 0x34;
    }
    if (byte_type == smFirstByte) {
      bits |= kTypeFirstByte;
      if (mask & 0x3C080000) c = text[position] << 8 | text[position + 1];
      char_bytes = 2;
    } else if (byte_type == smLastByte) {
      bits |= kTypeLastByte;
      // No character of its own, a trail byte must not be taken for a quote or decimal point that
      // has the same value.
      c = 0xFFFF;
      char_bytes = 2;
    }
    if (mask & 6) {
      if (global_offset != -1 && sxScriptChangeAt(walk, global_offset)) bits |= 0x36;
      else if (bits & kTypeBlank) bits |= break_bits | 0x36;
    }
    if (mask & kScriptManagerMaskMulti) bits = sxScriptClassBits(bits, t);
    bits |= kTypeScriptClassified;
    sxEndMeasurePort(doc);
  }
  if ((mask & kTypeDecimalPoint) && c == decimal) bits |= kTypeDecimalPoint;
  if (mask & kTypeQuoteKinds) bits |= QuoteKind(g, c);
  // Lower case is decided by elimination from the bits gathered so far, so this has to follow the
  // steps above.
  if ((mask & kTypeLowerCase) && !(bits & 0x7C540000)) bits |= kTypeLowerCase;
  // The 0x3000 part keeps the hook away from the later bytes of a character, so it gets the
  // address of a whole character and its length.
  if ((mask & 0x30006) && !(bits & 0x2003000))
    bits = uint32_t(Hook<kCharInfoFilterProc>(doc)(doc, text + position, char_bytes, style, font, int32_t(bits)));
  // Bits can be set that nobody asked for, by the steps above or by the hook; they are dropped
  // here.
  return int32_t(bits & mask);
}

}  // namespace textengine
