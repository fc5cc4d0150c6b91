// The text calls on the current port: its text fields, drawing glyph spans through the span filler, and
// measuring by the same advances.
#include "macshim/quickdraw/DrawTrace.h"
#include <algorithm>

#include "macshim/fonts/Fonts.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/fonts/TextState.h"
#include "macshim/quickdraw/PictureRecorder.h"
#include "macshim/quickdraw/PictureText.h"
#include "macshim/script/Script.h"

namespace macshim::text {

TextState CurrentTextState() {
  GrafPtr port = qd::CurrentPort();
  if (!port) return TextState{};
  TextState state{port->txFont, port->txSize, port->txFace, port->txMode, port->spExtra, PortCharExtra(port)};
  state.doubleByte = IsDoubleByteScript(FontToScript(port->txFont));
  return state;
}

Fixed PortCharExtra(GrafPtr port) {
  if (!port || !qd::IsColorPort(port)) return 0;
  // chExtra holds 8.8 fixed point; eight places to the left make it 16.16. A stored 0x0180, one
  // and a half pixels, becomes 0x00018000.
  return Fixed(reinterpret_cast<CGrafPtr>(port)->chExtra) << 8;
}

Strike& StrikeOf(const TextState& state) { return StrikeFor(state.font, state.size, state.face); }

SInt32 CharacterLength(const TextState& state, const uint8_t* text, SInt32 remaining) {
  // A lead byte with nothing after it counts as one byte, so a walk over the text never reads past
  // its end. The second byte is not checked.
  return state.doubleByte && remaining >= 2 && IsShiftJisLead(text[0]) ? 2 : 1;
}

const Glyph& CharacterGlyph(const TextState& state, Strike& strike, const uint8_t* text, SInt32 length) {
  if (length == 2) return WideGlyphOf(strike, state.font, state.size, state.face, uint16_t(text[0] << 8 | text[1]));
  return GlyphOf(strike, state.font, state.size, state.face, text[0]);
}

// A double-byte script takes no character extra: its callers add it per character themselves.
Fixed AdvanceWithExtras(const TextState& state, const uint8_t* text, SInt32 length) {
  Strike& strike = StrikeOf(state);
  // Measuring needs the advances alone; where the font has outlines, the Measured lookups can fill
  // those in without building the glyph's spans, which CharacterGlyph does when the text is drawn.
  const Glyph& glyph = length == 2 ? MeasuredWideGlyphOf(strike, state.font, state.size, state.face,
                                                         uint16_t(text[0] << 8 | text[1]))
                                   : MeasuredGlyphOf(strike, state.font, state.size, state.face, text[0]);
  Fixed advance = LMGetFractEnable() ? glyph.fixedAdvance : Fixed(glyph.advance) << 16;
  if (length == 1 && text[0] == ' ') advance += state.spaceExtra;
  if (!state.doubleByte) advance += state.charExtra;
  return advance;
}

SInt32 MeasureText(const TextState& state, const uint8_t* text, SInt32 count) {
  int64_t sum = 0;
  for (SInt32 i = 0; i < count;) {
    const SInt32 length = CharacterLength(state, text + i, count - i);
    sum += AdvanceWithExtras(state, text + i, length);
    i += length;
  }
  // Rounds once, half a pixel up, after the fractions have added up: three characters of 5.4
  // pixels measure 16, where rounding each would give 15.
  return SInt32((sum + 0x8000) >> 16);
}

}  // namespace macshim::text

namespace {

using namespace macshim;
using namespace macshim::text;

constexpr Pattern kSolid{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kEmpty{{0, 0, 0, 0, 0, 0, 0, 0}};

// How the transfer mode treats the pixels of the cell that the glyph leaves blank: the copy and the
// "not" modes change them too, the others leave them (grayishTextOr among them).
bool ModeTouchesBlank(SInt16 mode) {
  // The range test comes first because other modes do not follow the pattern of the low three
  // bits: 32 would otherwise pass for srcCopy. Inside the range, pattern modes fold onto source
  // modes, so 12 gives 4 (notSrcCopy) and touches blanks, while 9 gives 1 (srcOr) and does not.
  if (mode < 0 || mode > notPatBic) return false;
  const int m = mode & 7;
  return m == srcCopy || m >= notSrcCopy;
}

struct TextPainters {
  qd::Painter ink;    // the glyph's pixels
  qd::Painter blank;  // the rest of its cell
  bool direct = false;  // spans are written straight into the rows: ink in `fore`, blanks in `back`
  uint32_t fore = 0;
  uint32_t back = 0;
};

TextPainters PaintersFor(GrafPtr port) {
  TextPainters painters;
  painters.ink.canvas = qd::PortCanvas(port);
  painters.ink.ink = qd::PatternInk(port, kSolid);
  painters.ink.ink.mode = port->txMode;
  if (port->txMode == grayishTextOr) {
    // Dimmed text: the glyphs in the colour halfway between the foreground and the background, ored.
    const uint32_t fore = painters.ink.ink.fore, back = painters.ink.ink.back;
    // Averages the three channels in one go: half of the differing bits plus the shared ones. The
    // 0xFE masks drop each channel's low bit so that it can't slide into the channel below; 0x80
    // and 0x40 give 0x60.
    painters.ink.ink.fore = (((fore ^ back) & 0xFEFEFE) >> 1) + (fore & back & qd::kRgbMask);
    painters.ink.ink.mode = srcOr;
  }
  // Copied only now, so the blanks share the ink's canvas, colours and final mode; the zero
  // pattern is what sets them apart.
  painters.blank = painters.ink;
  painters.blank.ink.bits = kEmpty;
  painters.direct = painters.ink.SolidFore(&painters.fore);
  painters.back = painters.ink.ink.back;
  return painters;
}

// The blank pixels of one row of a glyph's cell: the gaps between the row's spans.
void PaintBlankRow(const qd::Painter& blank, const Glyph& glyph, size_t& next, int dy, int h, int v) {
  // next runs on from row to row and relies on the spans' order, top to bottom and left to right,
  // as SpansOf makes them. With an advance of 8 and spans 2 to 4 and 5 to 7, the blanks are 0 to
  // 2, 4 to 5 and 7 to 8.
  int x = 0;
  for (; next < glyph.spans.size() && glyph.spans[next].dy == dy; ++next) {
    const InkSpan& span = glyph.spans[next];
    if (span.x0 > x) blank.Span(v + dy, h + x, h + std::min<int>(span.x0, glyph.advance));
    x = std::max<int>(x, span.x1);
  }
  if (x < glyph.advance) blank.Span(v + dy, h + x, h + glyph.advance);
}

// Straight into the rows: the cell's rows in the background colour first when blanks are painted (the
// glyph's ink then covers its part), then the ink.
void PaintGlyphDirect(const TextPainters& painters, const Strike& strike, const Glyph& glyph, bool blanks, int h,
                      int v) {
  const qd::Canvas& canvas = painters.ink.canvas;
  const Rect& clip = canvas.clip;
  if (blanks) {
    // A cell wholly beside the clip leaves x0 at or past x1; the loop's x0 < x1 test then keeps
    // std::fill from a reversed range.
    const int x0 = std::max<int>(h, clip.left), x1 = std::min<int>(h + glyph.advance, clip.right);
    const int top = std::max<int>(v - strike.ascent, clip.top), bottom = std::min<int>(v + strike.descent, clip.bottom);
    for (int y = top; y < bottom && x0 < x1; ++y) std::fill(canvas.Row(y) + x0, canvas.Row(y) + x1, painters.back);
  }
  for (const InkSpan& span : glyph.spans) {
    const int y = v + span.dy;
    if (y < clip.top || y >= clip.bottom) continue;
    const int x0 = std::max<int>(h + span.x0, clip.left), x1 = std::min<int>(h + span.x1, clip.right);
    uint32_t* row = canvas.Row(y);
    for (int x = x0; x < x1; ++x) row[x] = painters.fore;
  }
}

void PaintGlyph(const TextPainters& painters, const Strike& strike, const Glyph& glyph, bool blanks, int h, int v) {
  if (painters.direct) return PaintGlyphDirect(painters, strike, glyph, blanks, h, v);
  if (blanks) {
    // PaintBlankRow steps only over spans of its own row, so a span left above the ascent would
    // hold next back for good, and the rows below would be painted blank under their ink too.
    size_t next = 0;
    while (next < glyph.spans.size() && glyph.spans[next].dy < -strike.ascent) ++next;
    for (int dy = -strike.ascent; dy < strike.descent; ++dy) PaintBlankRow(painters.blank, glyph, next, dy, h, v);
  }
  // Blanks and ink cover separate pixels on this path, because a mode that combines with the pixel
  // already there would otherwise change it twice.
  for (const InkSpan& span : glyph.spans) painters.ink.Span(v + span.dy, h + span.x0, h + span.x1);
}

void DrawCharacters(const uint8_t* text, SInt32 count) {
  GrafPtr port = qd::CurrentPort();
  if (!port || !text || count <= 0) return;
  const TextState state = CurrentTextState();
  Strike& strike = StrikeOf(state);
  // Recorded text is not painted, yet the loop still runs, since the pen has to move by the text's
  // width.
  const bool recorded = qd::RecordText(port, text, count);
  const TextPainters painters = PaintersFor(port);
  const bool visible = painters.ink.canvas.Usable() && port->pnVis >= 0 && !recorded;
  const bool blanks = ModeTouchesBlank(state.mode);
  const int start = port->pnLoc.h;
  const int v = port->pnLoc.v;
  SInt32 width = 0;
  int64_t sum = 0;  // 16.16, as MeasureText adds
  for (SInt32 i = 0; i < count;) {
    const SInt32 length = CharacterLength(state, text + i, count - i);
    const Glyph& glyph = CharacterGlyph(state, strike, text + i, length);
    if (visible) PaintGlyph(painters, strike, glyph, blanks, start + width, v);
    sum += AdvanceWithExtras(state, text + i, length);
    // The position is rounded from the running sum, so no error builds up and the end agrees with
    // MeasureText: advances of 5.5 and 5.5 put the second glyph at 6 and the pen at 11.
    width = SInt32((sum + 0x8000) >> 16);
    i += length;
  }
  if (visible && (state.face & underline)) painters.ink.Span(v + 1, start, start + width);
  port->pnLoc.h = SInt16(start + width);
}

const uint8_t* Bytes(const void* text, SInt16 first) {
  return text ? static_cast<const uint8_t*>(text) + first : nullptr;
}


// The text calls pictures make, filled in as the program starts: QuickDraw, below the fonts, plays and
// records pictures through them.
const bool pictureTextSet = (macshim::qd::SetPictureText({::TextFont, ::TextFace, ::TextMode, ::TextSize, ::GetFNum,
                                                         ::MacDrawText, ::TextWidth}),
                             true);

}  // namespace

void TextFont(SInt16 font) {
  if (GrafPtr port = qd::CurrentPort()) port->txFont = font;
}
void TextFace(StyleParameter face) {
  if (GrafPtr port = qd::CurrentPort()) port->txFace = UInt8(face);
}
void TextMode(SInt16 mode) {
  if (GrafPtr port = qd::CurrentPort()) port->txMode = mode;
}
// Zero or less is stored as it comes; StrikeFor turns it into kDefaultTextSize at each lookup.
void TextSize(SInt16 size) {
  if (GrafPtr port = qd::CurrentPort()) port->txSize = size;
}
void SpaceExtra(Fixed extra) {
  if (GrafPtr port = qd::CurrentPort()) port->spExtra = extra;
}
void CharExtra(Fixed extra) {
  GrafPtr port = qd::CurrentPort();
  // 16.16 goes down to 8.8, the reverse of PortCharExtra: the lowest eight bits are lost, and
  // values beyond about 128 pixels either way are clamped. A port that is not a colour port
  // ignores the call.
  if (port && qd::IsColorPort(port))
    reinterpret_cast<CGrafPtr>(port)->chExtra = SInt16(std::clamp<Fixed>(extra >> 8, -32768, 32767));
}

void DrawChar(CharParameter ch) {
  const uint8_t c = uint8_t(ch);
  DrawCharacters(&c, 1);
}
namespace {
// Reports the pen where the text will start, so it has to run before DrawCharacters moves it.
void TraceText(const uint8_t* bytes, int count) {
  if (!macshim::DrawTraceOn() || !bytes || count < 0) return;
  GrafPtr port = qd::CurrentPort();
  const Point at = port ? port->pnLoc : Point{0, 0};
  macshim::TraceDrawCall("text " + std::to_string(at.h) + "," + std::to_string(at.v) + " " +
                         std::string(reinterpret_cast<const char*>(bytes), size_t(count)));
}
}  // namespace
void DrawString(ConstStr255Param s) {
  if (!s) return;
  TraceText(s + 1, s[0]);
  DrawCharacters(s + 1, s[0]);
}
void MacDrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  TraceText(Bytes(textBuf, firstByte), byteCount);
  DrawCharacters(Bytes(textBuf, firstByte), byteCount);
}

SInt16 CharWidth(CharParameter ch) {
  const uint8_t c = uint8_t(ch);
  return SInt16(MeasureText(CurrentTextState(), &c, 1));
}
SInt16 StringWidth(ConstStr255Param s) { return s ? SInt16(MeasureText(CurrentTextState(), s + 1, s[0])) : 0; }
SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!textBuf || byteCount <= 0) return 0;
  return SInt16(MeasureText(CurrentTextState(), Bytes(textBuf, firstByte), byteCount));
}

void GetFontInfo(FontInfo* info) {
  if (!info) return;
  // The strike's figures already include the style's growth: shadow adds one row to the ascent and
  // two to the descent.
  const Strike& strike = StrikeOf(CurrentTextState());
  *info = FontInfo{strike.ascent, strike.descent, strike.widMax, strike.leading};
}
