// Editing records: the selection, typing, clicks and the mouse, the clipboard operations on the
// TextEdit scrap, and moving that scrap to and from the Scrap Manager.
//
// Every change goes through ReplaceText, which refuses a change that would take the text past its
// limit or that memory cannot hold, so a failed edit leaves text and selection as they were.
#include <algorithm>
#include <cstring>
#include <string>

#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/textedit/TextEditInternal.h"

namespace macshim::te {
namespace {

Handle scrap = nullptr;

Handle ScrapHandle() {
  if (!scrap || !IsValidHandle(scrap)) scrap = NewHandle(0);
  return scrap;
}

// Hides the old highlight, selects from..to (pinned and ordered) and shows the new one.
void Select(TERec& te, SInt32 from, SInt32 to) {
  from = std::clamp<SInt32>(from, 0, te.teLength);
  to = std::clamp<SInt32>(to, 0, te.teLength);
  if (from > to) std::swap(from, to);
  if (from == te.selStart && to == te.selEnd) return;
  HideHighlight(te);
  te.selStart = SInt16(from);
  te.selEnd = SInt16(to);
  ShowHighlight(te);
}

void PlaceCaret(TEHandle hTE, SInt32 offset) {
  if (TERec* te = Record(hTE)) {
    Select(*te, offset, offset);
    KeepSelectionInView(hTE);
  }
}

// The offset one line up or down from `offset`, at the same horizontal place; past the first line
// the text's start, past the last its end.
SInt32 OffsetOnNextLine(const TERec& te, SInt32 offset, int step) {
  const SInt16 line = LineOf(te, offset);
  const int target = line + step;
  if (target < 0) return 0;
  if (target >= ShownLines(te)) return te.teLength;
  const Point pt{SInt16(LineTop(te, SInt16(target)) + te.lineHeight / 2), OffsetH(te, offset, line)};
  return OffsetAt(te, pt);
}

void DeleteSelectionOr(TEHandle hTE, SInt32 from, SInt32 to) {
  const TERec* te = Record(hTE);
  if (te->selStart != te->selEnd) {
    from = te->selStart;
    to = te->selEnd;
  }
  if (from < 0 || to > te->teLength || from == to) return;
  ReplaceText(hTE, from, to, nullptr, 0, from, from);
}

void CopySelection(const TERec& te) {
  Handle h = ScrapHandle();
  if (!h) return;
  const SInt32 count = te.selEnd - te.selStart;
  SetHandleSize(h, count);
  if (MemError() == noErr && count > 0) std::memcpy(*h, Text(te) + te.selStart, size_t(count));
}

// While the mouse is outside the view above or below, scrolls a line toward it, not past the text.
void ScrollTowards(TEHandle hTE, Point mouse) {
  const TERec* te = Record(hTE);
  const TEState* state = State(*te);
  if (!state || !state->autoView) return;
  const SInt16 textBottom = LineTop(*te, ShownLines(*te));
  if (mouse.v < te->viewRect.top && te->destRect.top < te->viewRect.top)
    TEScroll(0, SInt16(std::min(te->lineHeight, SInt16(te->viewRect.top - te->destRect.top))), hTE);
  else if (mouse.v > te->viewRect.bottom && textBottom > te->viewRect.bottom)
    TEScroll(0, SInt16(-std::min(te->lineHeight, SInt16(textBottom - te->viewRect.bottom))), hTE);
}

}  // namespace

bool ReplaceText(TEHandle hTE, SInt32 from, SInt32 to, const void* bytes, SInt32 count, SInt32 selStart,
                 SInt32 selEnd) {
  TERec* te = Record(hTE);
  if (!te || count < 0 || (count > 0 && !bytes)) return false;
  const SInt32 oldLength = te->teLength;
  from = std::clamp<SInt32>(from, 0, oldLength);
  to = std::clamp<SInt32>(to, from, oldLength);
  const SInt32 newLength = oldLength - (to - from) + count;
  if (newLength > kMaxTextEditLength) return false;
  // The bytes may lie in the record's own text, which moves when it grows.
  const std::string inserted(static_cast<const char*>(bytes), bytes ? size_t(count) : 0);
  Handle h = te->hText.get();
  if (newLength > oldLength) {
    SetHandleSize(h, newLength);
    if (MemError() != noErr) return false;
  }
  const SInt16 firstChanged = SInt16(std::max(0, LineOf(*te, from) - 1));
  HideHighlight(*te);
  UInt8* text = reinterpret_cast<UInt8*>(h->get());
  std::memmove(text + from + count, text + to, size_t(oldLength - to));
  if (count > 0) std::memcpy(text + from, inserted.data(), size_t(count));
  if (newLength < oldLength) SetHandleSize(h, newLength);
  te->teLength = SInt16(newLength);
  te->selStart = SInt16(std::clamp<SInt32>(selStart, 0, newLength));
  te->selEnd = SInt16(std::clamp<SInt32>(selEnd, te->selStart, newLength));
  LayOut(hTE);
  te = hTE->get();
  if (te->active && te->selStart == te->selEnd) {
    te->caretState = kCaretShown;
    te->caretTime = SInt32(TickCount());
  }
  RedrawFrom(*te, firstChanged);
  KeepSelectionInView(hTE);
  return true;
}

void KeepSelectionInView(TEHandle hTE) {
  const TERec* te = Record(hTE);
  const TEState* state = te ? State(*te) : nullptr;
  if (!state || !state->autoView) return;
  const Rect& view = te->viewRect;
  const SInt16 line = LineOf(*te, te->selStart);
  const SInt16 top = LineTop(*te, line), bottom = SInt16(top + te->lineHeight);
  const SInt16 h = OffsetH(*te, te->selStart, line);
  int dv = 0, dh = 0;
  if (top < view.top || bottom - top > view.bottom - view.top)
    dv = view.top - top;
  else if (bottom > view.bottom)
    dv = view.bottom - bottom;
  if (h < view.left)
    dh = view.left - h;
  else if (h > view.right)
    dh = view.right - h;
  if (dh || dv) TEScroll(SInt16(dh), SInt16(dv), hTE);
}

}  // namespace macshim::te

namespace macshim {
void ResetTextEdit() {
  if (te::scrap && IsValidHandle(te::scrap)) DisposeHandle(te::scrap);
  te::scrap = nullptr;
}
}  // namespace macshim

using namespace macshim;
using namespace macshim::te;

void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE) {
  if (TERec* te = Record(hTE)) Select(*te, selStart, selEnd);
}

void TEKey(CharParameter key, TEHandle hTE) {
  const TERec* te = Record(hTE);
  if (!te) return;
  const SInt32 start = te->selStart, end = te->selEnd;
  const bool range = start != end;
  switch (UInt8(key)) {
    case kBackspaceCharCode: return DeleteSelectionOr(hTE, start - 1, start);
    case kDeleteCharCode: return DeleteSelectionOr(hTE, end, end + 1);
    case kLeftArrowCharCode: return PlaceCaret(hTE, range ? start : start - 1);
    case kRightArrowCharCode: return PlaceCaret(hTE, range ? end : end + 1);
    case kUpArrowCharCode: return PlaceCaret(hTE, OffsetOnNextLine(*te, start, -1));
    case kDownArrowCharCode: return PlaceCaret(hTE, OffsetOnNextLine(*te, end, +1));
    default: {
      const UInt8 c = UInt8(key);
      ReplaceText(hTE, start, end, &c, 1, start + 1, start + 1);
    }
  }
}

void TEClick(Point pt, Boolean extend, TEHandle hTE) {
  TERec* te = Record(hTE);
  if (!te) return;
  const SInt32 offset = OffsetAt(*te, pt);
  const UInt32 now = TickCount();
  const bool wordMode = !extend && now - UInt32(te->clickTime) <= GetDblTime() && offset == te->clickLoc;
  // The fixed end of the selection while the mouse moves: a word for a double click.
  SInt32 anchorStart = offset, anchorEnd = offset;
  if (wordMode) {
    WordAround(*te, offset, &anchorStart, &anchorEnd);
  } else if (extend) {
    const bool nearerStart = 2 * offset <= te->selStart + te->selEnd;
    anchorStart = anchorEnd = nearerStart ? te->selEnd : te->selStart;
  }
  auto selectTo = [&](SInt32 at) {
    SInt32 from = std::min(anchorStart, at), to = std::max(anchorEnd, at);
    if (wordMode) {
      SInt32 wordStart, wordEnd;
      WordAround(*Record(hTE), at, &wordStart, &wordEnd);
      from = std::min(anchorStart, wordStart);
      to = std::max(anchorEnd, wordEnd);
    }
    Select(*Record(hTE), from, to);
  };
  selectTo(offset);

  // Follow the mouse, in the record's port, while the button stays down.
  GuestPtr<GrafPort> savedPort = nullptr;
  GetPort(&savedPort);
  if (te->inPort) MacSetPort(te->inPort);
  while (StillDown()) {
    Point mouse;
    GetMouse(&mouse);
    ScrollTowards(hTE, mouse);
    selectTo(OffsetAt(*Record(hTE), mouse));
  }
  MacSetPort(savedPort);
  te = Record(hTE);
  te->clickTime = SInt32(TickCount());
  te->clickLoc = SInt16(offset);
}

void TECopy(TEHandle hTE) {
  if (const TERec* te = Record(hTE)) CopySelection(*te);
}

void TECut(TEHandle hTE) {
  const TERec* te = Record(hTE);
  if (!te) return;
  CopySelection(*te);
  if (te->selStart != te->selEnd) ReplaceText(hTE, te->selStart, te->selEnd, nullptr, 0, te->selStart, te->selStart);
}

void TEPaste(TEHandle hTE) {
  const TERec* te = Record(hTE);
  Handle h = ScrapHandle();
  if (!te || !h) return;
  const SInt32 count = GetHandleSize(h);
  const SInt32 start = te->selStart;
  ReplaceText(hTE, start, te->selEnd, h->get(), count, start + count, start + count);
}

void TEDelete(TEHandle hTE) {
  const TERec* te = Record(hTE);
  if (te && te->selStart != te->selEnd)
    ReplaceText(hTE, te->selStart, te->selEnd, nullptr, 0, te->selStart, te->selStart);
}

void TEInsert(const void* text, SInt32 length, TEHandle hTE) {
  const TERec* te = Record(hTE);
  if (!te || !text || length <= 0) return;
  const SInt32 start = te->selStart, end = te->selEnd;
  ReplaceText(hTE, start, start, text, length, start + length, end + length);
}

OSErr TEFromScrap() {
  Handle h = ScrapHandle();
  if (!h) return memFullErr;
  ScrapRef current;
  Size size = 0;
  OSStatus status = GetCurrentScrap(&current);
  if (status == noErr) status = GetScrapFlavorSize(current, kScrapFlavorTypeText, &size);
  if (status == noErr) {
    SetHandleSize(h, size);
    status = MemError();
  }
  if (status == noErr) {
    HLock(h);
    status = GetScrapFlavorData(current, kScrapFlavorTypeText, &size, h->get());
    HUnlock(h);
  }
  // No text on the scrap (or none that could be read) leaves nothing to paste, never stale text.
  SetHandleSize(h, status == noErr ? size : 0);
  return OSErr(status);
}

OSErr TEToScrap() {
  Handle h = ScrapHandle();
  if (!h) return memFullErr;
  ScrapRef current;
  OSStatus status = GetCurrentScrap(&current);
  if (status != noErr) return OSErr(status);
  HLock(h);
  status = PutScrapFlavor(current, kScrapFlavorTypeText, kScrapFlavorMaskNone, GetHandleSize(h), h->get());
  HUnlock(h);
  return OSErr(status);
}

Handle TEScrapHandle() { return ScrapHandle(); }
SInt32 TEGetScrapLength() {
  Handle h = ScrapHandle();
  return h ? GetHandleSize(h) : 0;
}
