// Drawing edit records: the lines, the highlight (the selection in the hilite colour, or the caret
// inverted), updates, scrolling, the caret's blink and text boxes.
//
// The highlight is drawn by inverting, so it is taken off by drawing it again: every change of the
// selection or the text hides it first and shows it after. Erasing a part of the view and drawing it
// again draws the highlight afresh there.
#include <algorithm>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/textedit/TextEditInternal.h"

namespace macshim::te {
namespace {

constexpr UInt8 kHiliteBit = 0x80;

bool Intersect(const Rect& a, const Rect& b, Rect* out) { return SectRect(&a, &b, out); }

void Hilite(const Rect& r) {
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~kHiliteBit));
  MacInvertRect(&r);
}

// The selection as at most three rectangles: the first line from the start on, the whole lines
// between, the last line up to the end; a selection running to a line's end reaches destRect's edge.
void HiliteSelection(const TERec& te) {
  const SInt32 from = std::min(te.selStart, te.selEnd), to = std::max(te.selStart, te.selEnd);
  const SInt16 first = LineOf(te, from);
  SInt16 last = LineOf(te, to);
  SInt16 lastRight;
  if (last > first && to == LineStart(te, last)) {
    --last;
    lastRight = te.destRect.right;
  } else {
    lastRight = OffsetH(te, to, last);
  }
  const SInt16 firstLeft = OffsetH(te, from, first);
  const SInt16 height = te.lineHeight;
  if (first == last) {
    Hilite(Rect{LineTop(te, first), firstLeft, SInt16(LineTop(te, first) + height), lastRight});
    return;
  }
  Hilite(Rect{LineTop(te, first), firstLeft, SInt16(LineTop(te, first) + height), te.destRect.right});
  if (last > first + 1)
    Hilite(Rect{SInt16(LineTop(te, first) + height), te.destRect.left, LineTop(te, last), te.destRect.right});
  Hilite(Rect{LineTop(te, last), te.destRect.left, SInt16(LineTop(te, last) + height), lastRight});
}

void InvertCaret(const TERec& te) {
  Rect caret = te.selRect;
  MacInvertRect(&caret);
}

void DrawLines(const TERec& te, const Rect& area) {
  const UInt8* text = Text(te);
  const SInt16 lines = ShownLines(te);
  for (SInt16 line = 0; line < lines; ++line) {
    const SInt16 top = LineTop(te, line);
    if (top >= area.bottom) break;
    if (top + te.lineHeight <= area.top) continue;
    const SInt32 start = LineStart(te, line);
    SInt32 end = LineEnd(te, line);
    if (end > start && text[end - 1] == 0x0D) --end;
    if (end <= start) continue;
    MoveTo(LineLeft(te, line), SInt16(top + te.fontAscent));
    MacDrawText(text, SInt16(start), SInt16(end - start));
  }
}

}  // namespace

DrawingScope::DrawingScope(const TERec& te, const Rect& area) {
  Rect clip;
  if (!te.inPort || !Intersect(area, te.viewRect, &clip)) return;
  drawing_ = true;
  GetPort(&savedPort);
  MacSetPort(te.inPort);
  savedText = text::CurrentTextState();
  TextFont(te.txFont);
  TextFace(te.txFace);
  TextSize(te.txSize);
  TextMode(te.txMode);
  savedClip = NewRgn();
  GetClip(savedClip);
  RgnHandle shown = NewRgn();
  RectRgn(shown, &clip);
  SectRgn(shown, savedClip, shown);
  SetClip(shown);
  DisposeRgn(shown);
}

DrawingScope::~DrawingScope() {
  if (!drawing_) return;
  SetClip(savedClip);
  DisposeRgn(savedClip);
  TextFont(savedText.font);
  TextFace(savedText.face);
  TextSize(savedText.size);
  TextMode(savedText.mode);
  MacSetPort(savedPort);
}

void InvertHighlight(const TERec& te) {
  if (te.selStart != te.selEnd)
    HiliteSelection(te);
  else if (te.caretState == kCaretShown)
    InvertCaret(te);
}

void HideHighlight(TERec& te) {
  if (te.active) {
    DrawingScope scope(te, te.viewRect);
    if (scope.Drawing()) InvertHighlight(te);
  }
  te.caretState = 0;
}

void ShowHighlight(TERec& te) {
  NoteCaret(te);
  if (!te.active) return;
  if (te.selStart == te.selEnd) {
    te.caretState = kCaretShown;
    te.caretTime = SInt32(TickCount());
  }
  DrawingScope scope(te, te.viewRect);
  if (scope.Drawing()) InvertHighlight(te);
}

void Redraw(const TERec& te, const Rect& area) {
  DrawingScope scope(te, area);
  if (!scope.Drawing()) return;
  Rect shown;
  Intersect(area, te.viewRect, &shown);
  EraseRect(&shown);
  DrawLines(te, shown);
  if (te.active) InvertHighlight(te);
}

void RedrawFrom(const TERec& te, SInt16 line) {
  Rect area = te.viewRect;
  area.top = std::max(area.top, LineTop(te, line));
  Redraw(te, area);
}

}  // namespace macshim::te

using namespace macshim;
using namespace macshim::te;

void TEUpdate(const Rect* rUpdate, TEHandle hTE) {
  const TERec* te = Record(hTE);
  if (te && rUpdate) Redraw(*te, *rUpdate);
}

void TEActivate(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te || te->active) return;
  te->active = 1;
  ShowHighlight(*te);
}

void TEDeactivate(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te || !te->active) return;
  HideHighlight(*te);
  te->active = 0;
}

void TEIdle(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te || !te->active || te->selStart != te->selEnd) return;
  const UInt32 now = TickCount();
  if (now - UInt32(te->caretTime) < kCaretBlinkTicks) return;
  te->caretTime = SInt32(now);
  te->caretState = te->caretState == kCaretShown ? 0 : kCaretShown;
  DrawingScope scope(*te, te->viewRect);
  if (scope.Drawing()) InvertCaret(*te);
}

void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te || (dh == 0 && dv == 0)) return;
  MacOffsetRect(&te->destRect, dh, dv);
  NoteCaret(*te);
  Redraw(*te, te->viewRect);
}

void TEAutoView(Boolean fAuto, TEHandle hTE) {
  if (TERec* te = Record(hTE))
    if (TEState* state = State(*te)) state->autoView = fAuto ? 1 : 0;
}

void TESelView(TEHandle hTE) { KeepSelectionInView(hTE); }

void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just) {
  if (!box) return;
  TEHandle hTE = TENew(box, box);
  if (!hTE) return;
  TESetText(text, length, hTE);
  TESetAlignment(just, hTE);
  TEUpdate(box, hTE);
  TEDispose(hTE);
}
