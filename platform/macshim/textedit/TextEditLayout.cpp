// Edit records and their line layout: making and disposing records, the text, and the geometry that
// takes offsets to points and back.
//
// Layout: lineStarts[0] is 0 and lineStarts[nLines] is teLength. A line ends after a CR, or, with
// wrapping on, where the next word would cross destRect's right edge: the spaces after the last word
// that fits stay on the line (they may hang past the edge), and a word longer than the whole width is
// cut where it reaches the edge. The handle grows and shrinks with the number of lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "macshim/events/Events.h"
#include "macshim/fonts/Glyphs.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/textedit/TextEditInternal.h"

namespace macshim::te {
namespace {

constexpr Size kHeaderSize = Size(offsetof(TERec, lineStarts));
constexpr UInt8 kCR = 0x0D;

Size RecordSize(SInt32 lineCount) { return kHeaderSize + Size(sizeof(SInt16)) * (lineCount + 1); }

// Spaces, tabs and the other control characters end a word; a CR ends the line as well.
bool BreaksWord(UInt8 c) { return c <= 0x20 && c != kCR; }

bool InWord(UInt8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }

// Where the line that begins at `start` ends (the next line's start).
SInt32 NextLineStart(const TERec& te, const UInt8* text, SInt32 start, SInt32 length, SInt32 width, bool wrap) {
  const UInt8* cr = static_cast<const UInt8*>(std::memchr(text + start, kCR, size_t(length - start)));
  const SInt32 visibleEnd = cr ? SInt32(cr - text) : length;
  const SInt32 hardEnd = cr ? visibleEnd + 1 : length;
  if (!wrap) return hardEnd;
  // The most characters that fit: the first `fits` do, the first `fails` do not. Doubling first keeps
  // a long paragraph from being measured whole for each of its lines.
  SInt32 fits = 0, fails = 0;
  for (SInt32 probe = 16;; probe *= 2) {
    if (probe >= visibleEnd - start) {
      if (Measure(te, start, visibleEnd - start) <= width) return hardEnd;
      fails = visibleEnd - start;
      break;
    }
    if (Measure(te, start, probe) > width) {
      fails = probe;
      break;
    }
    fits = probe;
  }
  while (fails - fits > 1) {
    const SInt32 middle = (fits + fails) / 2;
    (Measure(te, start, middle) <= width ? fits : fails) = middle;
  }
  const SInt32 edge = start + fits;
  if (BreaksWord(text[edge])) {
    SInt32 p = edge;
    while (p < visibleEnd && BreaksWord(text[p])) ++p;
    return p == visibleEnd ? hardEnd : p;
  }
  for (SInt32 p = edge; p > start; --p)
    if (BreaksWord(text[p - 1])) return p;
  return std::max(edge, start + 1);
}

}  // namespace

TERec* Record(TEHandle hTE) {
  Handle h = reinterpret_cast<Handle>(hTE);
  if (!h || !IsValidHandle(h) || !*h || GetHandleSize(h) < RecordSize(0)) return nullptr;
  TERec* te = hTE->get();
  Handle text = te->hText.get();
  if (!text || !IsValidHandle(text)) return nullptr;
  return te;
}

UInt8* Text(const TERec& te) {
  GuestPtr<char>* text = te.hText;
  return reinterpret_cast<UInt8*>(text->get());
}

TEState* State(const TERec& te) {
  Handle state = te.hDispText.get();
  if (!state || !IsValidHandle(state) || !*state) return nullptr;
  return reinterpret_cast<TEState*>(state->get());
}

text::TextState TextStateOf(const TERec& te) { return text::TextState{te.txFont, te.txSize, te.txFace, te.txMode}; }

SInt32 Measure(const TERec& te, SInt32 from, SInt32 count) {
  if (count <= 0) return 0;
  return text::MeasureText(TextStateOf(te), Text(te) + from, count);
}

bool LayOut(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return false;
  const SInt32 length = te->teLength;
  const UInt8* text = Text(*te);
  const SInt32 width = te->destRect.right - te->destRect.left;
  const bool wrap = te->crOnly >= 0;
  std::vector<SInt16> starts{0};
  for (SInt32 start = 0; start < length;) {
    start = NextLineStart(*te, text, start, length, width, wrap);
    starts.push_back(SInt16(start));
  }
  Handle h = reinterpret_cast<Handle>(hTE);
  SInt32 lines = SInt32(starts.size()) - 1;
  SetHandleSize(h, RecordSize(lines));
  bool complete = MemError() == noErr;
  if (!complete) {
    // The record keeps the lines it has room for; the last of them runs to the end of the text.
    lines = std::max<SInt32>(0, (GetHandleSize(h) - kHeaderSize) / Size(sizeof(SInt16)) - 1);
    starts.resize(size_t(lines) + 1);
    starts[size_t(lines)] = SInt16(length);
  }
  te = hTE->get();
  te->nLines = SInt16(lines);
  std::memcpy(te->lineStarts, starts.data(), starts.size() * sizeof(SInt16));
  NoteCaret(*te);
  return complete;
}

SInt16 ShownLines(const TERec& te) {
  const bool finalCR = te.teLength > 0 && Text(te)[te.teLength - 1] == kCR;
  return SInt16(std::max(1, te.nLines + (finalCR ? 1 : 0)));
}

SInt16 LineOf(const TERec& te, SInt32 offset) {
  if (te.nLines == 0) return 0;
  if (offset >= te.teLength) return SInt16(ShownLines(te) - 1);
  const SInt16* first = te.lineStarts;
  const SInt16* after = std::upper_bound(first, first + te.nLines, SInt16(offset));
  return SInt16(after - first - 1);
}

SInt32 LineStart(const TERec& te, SInt16 line) { return line < te.nLines ? te.lineStarts[line] : te.teLength; }
SInt32 LineEnd(const TERec& te, SInt16 line) { return line < te.nLines ? te.lineStarts[line + 1] : te.teLength; }
SInt16 LineTop(const TERec& te, SInt16 line) { return SInt16(te.destRect.top + line * te.lineHeight); }

SInt16 LineLeft(const TERec& te, SInt16 line) {
  if (te.just == teJustLeft || te.just == teForceLeft) return te.destRect.left;
  const SInt32 start = LineStart(te, line);
  SInt32 end = LineEnd(te, line);
  const UInt8* text = Text(te);
  while (end > start && (text[end - 1] <= 0x20)) --end;  // trailing spaces and the CR stand outside
  const SInt32 room = te.destRect.right - te.destRect.left - Measure(te, start, end - start);
  return SInt16(te.destRect.left + (te.just == teJustCenter ? room / 2 : room));
}

SInt16 OffsetH(const TERec& te, SInt32 offset, SInt16 line) {
  const SInt32 start = LineStart(te, line);
  return SInt16(LineLeft(te, line) + Measure(te, start, std::max<SInt32>(0, offset - start)));
}

SInt32 OffsetAt(const TERec& te, Point pt) {
  const SInt16 lines = ShownLines(te);
  SInt32 line = te.lineHeight > 0 ? (pt.v - te.destRect.top) / te.lineHeight : 0;
  if (pt.v < te.destRect.top) line = 0;
  line = std::clamp<SInt32>(line, 0, lines - 1);
  const SInt32 start = LineStart(te, SInt16(line));
  SInt32 limit = LineEnd(te, SInt16(line));
  // On a line that goes on below, the last place is before its final CR or space: the offset after
  // it is the next line's start, and shows there.
  if (limit > start && line + 1 < lines && Text(te)[limit - 1] <= 0x20) --limit;
  // The first character whose middle lies right of the point: the offset before it. Widths only
  // grow with the count, so the search halves.
  const SInt32 x = pt.h - LineLeft(te, SInt16(line));
  SInt32 low = 0, high = limit - start;
  while (low < high) {
    const SInt32 k = (low + high) / 2;
    if (2 * x < Measure(te, start, k) + Measure(te, start, k + 1))
      high = k;
    else
      low = k + 1;
  }
  return start + low;
}

void WordAround(const TERec& te, SInt32 offset, SInt32* start, SInt32* end) {
  const UInt8* text = Text(te);
  const SInt32 length = te.teLength;
  SInt32 at = std::clamp<SInt32>(offset, 0, length);
  // A click just after a word's last character takes that word.
  if ((at == length || !InWord(text[at])) && at > 0 && InWord(text[at - 1])) --at;
  if (at == length) {
    *start = *end = length;
    return;
  }
  if (!InWord(text[at])) {
    *start = at;
    *end = at + 1;
    return;
  }
  SInt32 s = at, e = at;
  while (s > 0 && InWord(text[s - 1])) --s;
  while (e < length && InWord(text[e])) ++e;
  *start = s;
  *end = e;
}

void NoteCaret(TERec& te) {
  const SInt16 line = LineOf(te, te.selStart);
  const SInt16 top = LineTop(te, line);
  const SInt16 h = OffsetH(te, te.selStart, line);
  te.selPoint = Point{top, h};
  // The caret stands just left of its offset, or just right at the view's left edge, where it would
  // be clipped away.
  const SInt16 left = h == te.viewRect.left ? h : SInt16(h - 1);
  te.selRect = Rect{top, left, SInt16(top + te.lineHeight), SInt16(left + 1)};
}

}  // namespace macshim::te

using namespace macshim;
using namespace macshim::te;

namespace {

TEHandle NewRecord(const Rect* destRect, const Rect* viewRect) {
  if (!destRect || !viewRect) return nullptr;
  GuestPtr<GrafPort> port = nullptr;
  GetPort(&port);
  Handle text = NewHandle(0);
  Handle state = NewHandleClear(sizeof(TEState));
  Handle record = NewHandleClear(offsetof(TERec, lineStarts) + sizeof(SInt16));
  if (!text || !state || !record) {
    DisposeHandle(text);
    DisposeHandle(state);
    DisposeHandle(record);
    return nullptr;
  }
  TEHandle hTE = reinterpret_cast<TEHandle>(record);
  TERec& te = *hTE->get();
  te.destRect = *destRect;
  te.viewRect = *viewRect;
  te.hText = text;
  te.hDispText = state;
  te.inPort = port;
  if (port) {
    te.txFont = port->txFont;
    te.txFace = port->txFace;
    te.txMode = port->txMode;
    te.txSize = port->txSize;
  } else {
    te.txMode = srcOr;
  }
  const text::Strike& strike = text::StrikeOf(TextStateOf(te));
  te.fontAscent = strike.ascent;
  te.lineHeight = SInt16(strike.ascent + strike.descent + strike.leading);
  te.just = teJustLeft;
  te.clickTime = -SInt32(GetDblTime()) - 1;  // the first click is never a second one
  te.caretTime = SInt32(TickCount());
  NoteCaret(te);
  return hTE;
}

}  // namespace

TEHandle TENew(const Rect* destRect, const Rect* viewRect) { return NewRecord(destRect, viewRect); }
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect) { return NewRecord(destRect, viewRect); }

void TEDispose(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return;
  DisposeHandle(te->hText.get());
  if (State(*te)) DisposeHandle(te->hDispText.get());
  DisposeHandle(reinterpret_cast<Handle>(hTE));
}

void TESetText(const void* text, SInt32 length, TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return;
  length = std::clamp<SInt32>(length, 0, kMaxTextEditLength);
  if (!text) length = 0;
  // The text may be the record's own, which moves when its handle is resized.
  const std::string copy(static_cast<const char*>(text), size_t(length));
  // The text on the screen stays until the next update; the highlight follows the record at once.
  HideHighlight(*te);
  Handle h = te->hText.get();
  SetHandleSize(h, length);
  if (MemError() != noErr) return ShowHighlight(*te);
  std::memcpy(*h, copy.data(), copy.size());
  te->teLength = SInt16(length);
  te->selStart = te->selEnd = SInt16(length);
  LayOut(hTE);
  ShowHighlight(*hTE->get());
}

Handle TEGetText(TEHandle hTE) {
  TERec* te = Record(hTE);
  return te ? te->hText.get() : nullptr;
}

void TECalText(TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return;
  HideHighlight(*te);
  LayOut(hTE);
  ShowHighlight(*hTE->get());
}

void TESetAlignment(SInt16 just, TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return;
  HideHighlight(*te);
  te->just = just;
  ShowHighlight(*te);
}
