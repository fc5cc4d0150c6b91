/*
 * Measures a run of text in one style, filling in a position for each character boundary and, on
 * request, a type word per character. The measure proc first puts the text into the style's case,
 * then cuts small capitals into runs of one case class and hands each run to MeasurePiece, which
 * turns the justified measurement into running 32-bit positions. Neighbouring runs share a
 * boundary position, so they have to be measured in text order. The style and port settings
 * changed for a run are put back at the end.
 */
#include "textengine/drawing/measuring.h"

#include <cstring>
#include <vector>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/script/Script.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/char_types.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/type_bits.h"

namespace textengine {
namespace {

// The first matching entry of control_chars decides the extra bit; a control character that
// matches none keeps kTypeControl alone.
int16_t MeasureTypes(const StylerGlobals* g, uint8_t c) {
  if (c == ' ') return 1;
  if (c >= 32) return 0;
  const int16_t* ctl = g->control_chars;
  int16_t type = kTypeControl;
  if (c == ctl[kParBreakChar]) type |= kTypeParBreak;
  else if (c == ctl[kLineBreakChar]) type |= kTypeLineBreak;
  else if (c == ctl[kTabChar]) type |= kTypeTab;
  else if (c == ctl[kContainerBreakChar]) type |= kTypeContainerBreak;
  else if (c == ctl[kPageBreakChar]) type |= int16_t(kTypePageBreak);
  else if (c == ctl[kSoftHyphenChar]) type |= kTypeSoftHyphen;
  return type;
}

// Each soft hyphen takes the hyphen's width; the positions after it move, the piece's end stays.
void WidenSoftHyphens(const StylerGlobals* g, const uint8_t* text, int32_t n, int32_t* pos) {
  const uint8_t soft = uint8_t(g->control_chars[kSoftHyphenChar]);
  const int32_t hyphen_width = StringWidth(g->special_chars[kHyphenSlot - 1]);  // slots count from 1
  // here keeps the unshifted start of the character, so widths come from the old positions while
  // new ones are written. Positions 0, 5, 5, 10 with a soft hyphen second and a hyphen 4 wide
  // become 0, 5, 9, 10.
  int32_t shift = 0, here = pos[0];
  for (int32_t i = 0; i < n; i++) {
    const int32_t next = pos[i + 1];
    if (text[i] == soft) shift += hyphen_width - (next - here);
    if (i + 1 < n) pos[i + 1] = next + shift;
    here = next;
  }
}

struct Piece {
  uint8_t* text;
  int32_t length;
  int32_t* positions;
  int16_t* types;
};

void MeasurePiece(StylerDocument* doc, StyleWalk* walk, const Piece& p, int16_t slop, int16_t draw_order,
                  int16_t scaled_mode, int16_t keep_last, const StyleInfo* style, const FontInfo* font) {
  const int32_t n = p.length;
  const int32_t start = p.positions[0];
  int32_t spread = uint16_t(slop);
  // The slop arrives unscaled. It is scaled, then takes up the difference between the scaled width
  // and what the scaled font really measures.
  if (scaled_mode) {
    sxScaleLong(doc->scale.scale, 0, &spread);
    int16_t scaled_it = 0;
    spread += sxScaledWidthSlop(doc, walk, p.text, n, &scaled_it);
  }
  std::vector<int16_t> loc(size_t(n) + 1, 0);
  MeasureJustified(p.text, n, Fixed(spread) << 16, loc.data(), 0, Point{1, 1}, Point{1, 1});
  const int16_t script = int16_t(font->script & kScriptCodeMask);
  if (script && script < 4 && style->char_extra) {
    // The double-byte script takes no character extra in measuring: add it once per character.
    int32_t sum = 0;
    for (int32_t i = 0; i <= n; i++) {
      loc[size_t(i)] = int16_t(loc[size_t(i)] + (sum >> 16));
      // No character follows the last position, so i == n is tested before the text is read. A
      // first byte adds nothing, which puts the extra after the whole character.
      if (i == n || CharacterByteType(p.text, int16_t(i), script) != smFirstByte) sum += style->char_extra;
    }
  }
  const bool right_to_left = font->script < 0;
  const int16_t direction = sxSystemDirection(doc->globals.get());
  if (right_to_left && draw_order == 0) {
    if (n >= 2) {
      // Here the two ends come swapped: 0, 20, 8, 30 is first put back to 30, 20, 8, 0.
      if (direction == 1) {
        const int16_t old0 = loc[0];
        loc[0] = loc[size_t(n)];
        for (int32_t k = n; k > 0 && loc[size_t(k)] == loc[0]; k--) loc[size_t(k)] = old0;
      }
      // Positions that run down become running sums of widths: 30, 20, 8, 0 turns into 0, 10, 22,
      // 30.
      int16_t previous = loc[0];
      loc[0] = 0;
      for (int32_t i = 1; i <= n; i++) {
        const int16_t here = loc[size_t(i)];
        const int16_t step = int16_t(here > previous ? here - previous : previous - here);
        loc[size_t(i)] = int16_t(loc[size_t(i - 1)] + step);
        previous = here;
      }
    } else if (direction == -1 && n == 1) {
      std::swap(loc[0], loc[1]);
    }
  }
  // Read as unsigned, a 16-bit offset reaches 65535; start makes the piece go on from where the
  // one before it ended.
  for (int32_t i = n; i >= 0; i--) p.positions[i] = int32_t(uint16_t(loc[size_t(i)])) + start;
  // Soft hyphens are widened only along with the types: a call without a types array leaves them
  // at their measured width.
  if (p.types && style->char_bytes == 0) {
    bool soft = false;
    for (int32_t i = 0; i < n; i++) {
      p.types[i] = MeasureTypes(doc->globals.get(), p.text[i]);
      soft |= (p.types[i] & kTypeSoftHyphen) != 0;
    }
    if (soft) WidenSoftHyphens(doc->globals.get(), p.text, n, p.positions);
  }
  // In draw order the first position takes the end's value; the last takes the old first one only
  // when keep_last is -1.
  if (right_to_left && draw_order && direction == 1) {
    const int32_t old0 = p.positions[0];
    p.positions[0] = p.positions[n];
    if (keep_last == -1) p.positions[n] = old0;
  }
  // The negated scale takes the positions back to unscaled units, with start as the fixed point.
  if (scaled_mode == 2)
    for (int32_t i = 0; i <= n; i++) sxScaleLong(-doc->scale.scale, start, &p.positions[i]);
}

}  // namespace

void sxTransformCase(const uint8_t* text, int32_t length, uint8_t* out, int16_t upper) {
  for (int32_t i = 0; i < length; i++) {
    const uint8_t c = text[i];
    if (upper) out[i] = c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c;
    else out[i] = c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c;
  }
}

MemoryRef sxCaseTransformText(StylerDocument* doc, const StyleInfo* style, const uint8_t* text, int32_t length) {
  if (style->class_bits & kClassNoCaseChange) return nullptr;
  if (!style->styles[kAllCaps] && !style->styles[kAllLower] && !style->styles[kSmallCaps]) return nullptr;
  // The scratch is shared by the whole document, so the next call overwrites the text returned by
  // this one.
  MemoryRef scratch = doc->sub_refs[kCaseBufferSubRef].get();
  SetMemorySize(scratch, length);
  // kAllLower wins over the two capital styles when several are set.
  sxTransformCase(text, length, static_cast<uint8_t*>(UseMemory(scratch)), style->styles[kAllLower] ? 0 : 1);
  UnuseMemory(scratch);
  return scratch;
}

// The first character is read before any length check, so length must be at least 1; the result is
// then 1 to length.
int32_t sxSmallCapsRun(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t offset, int32_t length,
                       int32_t* class_out) {
  constexpr int32_t kCaseMask = 0x300000;
  auto type_at = [&](int32_t i) {
    return StyleProc<kStyleCharTypeProc>(walk->cur_style.get())(doc, walk, text, offset + i, 0, length, i, kCaseMask);
  };
  *class_out = type_at(0);
  int32_t n = 1;
  while (n < length && type_at(n) == *class_out) n++;
  return n;
}

int32_t sxScaledWidthSlop(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t* scaled_it) {
  *scaled_it = 0;
  const int32_t scale = doc->scale.scale;
  if (!scale || !length) return 0;
  *scaled_it = 1;
  const StyleInfo* style = walk->cur_style.get();
  const int32_t size = sxMeasureSize(doc, style);
  TextSize(int16_t(size));
  CharExtra(style->char_extra);
  // If the unscaled width scales to 200 and the font at the scaled size measures 197, the result
  // is 3. It can be negative.
  int32_t unscaled = TextWidth(text, 0, int16_t(length));
  sxScaleLong(scale, 0, &unscaled);
  int32_t scaled_size = size, scaled_extra = style->char_extra;
  sxScaleLong(scale, 0, &scaled_size);
  sxScaleLong(scale, 0, &scaled_extra);
  TextSize(int16_t(scaled_size));
  CharExtra(scaled_extra);
  const int32_t scaled = TextWidth(text, 0, int16_t(length));
  // The port is left at the display size, whatever size was set before the call.
  TextSize(sxDisplaySize(doc, style));
  CharExtra(style->char_extra);
  return unscaled - scaled;
}

void sxStandardMeasureProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t slop,
                           int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset,
                           int16_t scaled_mode, int16_t keep_last) {
  StyleInfo* own = walk->cur_style.get();
  FontInfo* font = walk->cur_font.get();
  if (own->class_bits & kClassNotDrawn) {
    // The caller sets positions[0]; text that is not drawn gets no width, so the other positions
    // repeat it.
    for (int32_t i = 1; i <= length; i++) positions[i] = positions[0];
    if (types) std::memset(types, 0, size_t(length) * 2);
    return;
  }
  MemoryRef copy = sxCaseTransformText(doc, own, text, length);
  uint8_t* measured = copy ? static_cast<uint8_t*>(UseMemory(copy)) : text;
  const bool small_caps = own->styles[kSmallCaps] && walk->style_base;
  const int32_t style_count = walk->style_base ? GetMemorySize(doc->styles.get()) : 0;
  for (int32_t at = 0; at < length;) {
    int32_t piece = length - at;
    const StyleInfo* piece_style = own;
    if (small_caps) {
      int32_t case_class = 0;
      // The case classes come from the original text, because the transformed copy no longer tells
      // small letters from capitals.
      piece = sxSmallCapsRun(doc, walk, text + at, doc_offset + at, length - at, &case_class);
      if (case_class == int32_t(kTypeLowerCase) && own->small_caps_index >= 0 && own->small_caps_index < style_count)
        piece_style = walk->style_base.get() + own->small_caps_index;
      // The slop and case type calls read the style from the walk, so it has to show the run's
      // style meanwhile.
      walk->cur_style = const_cast<StyleInfo*>(piece_style);
      std::memcpy(&walk->work_style, piece_style, sizeof(StyleInfo));
      StyleProc<kStyleInstallProc>(own)(doc, &walk->work_style, font, nullptr, 0);
    }
    MeasurePiece(doc, walk, Piece{measured + at, piece, positions + at, types ? types + at : nullptr}, slop, draw_order,
                 scaled_mode, keep_last, piece_style, font);
    at += piece;
  }
  if (small_caps) {
    std::memcpy(&walk->work_style, own, sizeof(StyleInfo));
    StyleProc<kStyleInstallProc>(own)(doc, own, font, nullptr, 0);
  }
  walk->cur_style = own;
  if (copy) UnuseMemory(copy);
}

}  // namespace textengine
