// What the TextEdit files share: the record behind a handle, measuring in the record's font, the line
// layout and the geometry of offsets, the drawing scope and the selection's highlight.
//
// A TERec pointer is good only until the record's handle is resized, which only LayOut does: code that
// lays out again fetches the record afresh.
#pragma once
#include "macshim/fonts/TextState.h"
#include "macshim/textedit/TextEdit.h"

namespace macshim::te {

// The stand-in's own state beside a record, in the handle at hDispText.
struct TEState {
  UInt8 autoView;
};

// The record, or nil for a handle that is not a live edit record with its text handle.
TERec* Record(TEHandle hTE);
UInt8* Text(const TERec& te);
TEState* State(const TERec& te);

// ---- Measuring and layout (TextEditLayout.cpp) ----
text::TextState TextStateOf(const TERec& te);
// The width of count characters from `from`, in the record's font.
SInt32 Measure(const TERec& te, SInt32 from, SInt32 count);
// The line starts again, for the text as it is; the record may move. False when memory ran out and
// the last line holds the rest of the text.
bool LayOut(TEHandle hTE);
// The line an offset shows on: the line whose start is the last one at or before it, and after a
// final CR the empty line below the text.
SInt16 LineOf(const TERec& te, SInt32 offset);
// Lines drawn: nLines, and the empty line after a final CR.
SInt16 ShownLines(const TERec& te);
SInt32 LineStart(const TERec& te, SInt16 line);
SInt32 LineEnd(const TERec& te, SInt16 line);
SInt16 LineTop(const TERec& te, SInt16 line);
// Where the line's first character stands, after alignment.
SInt16 LineLeft(const TERec& te, SInt16 line);
// The horizontal position of the caret before `offset`, on the line it shows on.
SInt16 OffsetH(const TERec& te, SInt32 offset, SInt16 line);
// The offset nearest to a local point.
SInt32 OffsetAt(const TERec& te, Point pt);
// The word around an offset: letters and digits run together, any other character stands alone.
void WordAround(const TERec& te, SInt32 offset, SInt32* start, SInt32* end);
// Fills selPoint and selRect from the selection.
void NoteCaret(TERec& te);

// ---- Drawing (TextEditDrawing.cpp) ----
// The record's port made current, its text attributes set and drawing clipped to the view within
// `area`; everything put back at the end. Does nothing for a record without a port.
class DrawingScope {
 public:
  DrawingScope(const TERec& te, const Rect& area);
  ~DrawingScope();
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;
  bool Drawing() const { return drawing_; }

 private:
  bool drawing_ = false;
  GuestPtr<GrafPort> savedPort = nullptr;
  text::TextState savedText;
  RgnHandle savedClip = nullptr;
};

// Erases `area` (within the view) and draws the text and the highlight there.
void Redraw(const TERec& te, const Rect& area);
// Redraws from the top of `line` to the bottom of the view.
void RedrawFrom(const TERec& te, SInt16 line);
// Inverts the highlight as it stands: the selection, or the caret while shown.
void InvertHighlight(const TERec& te);
// Takes the highlight off, before a change of the selection or the text.
void HideHighlight(TERec& te);
// Puts it back (an insertion point's caret shown afresh).
void ShowHighlight(TERec& te);

// ---- Editing (TextEditEditing.cpp) ----
// Replaces [from, to) with count bytes, selects `selStart`..`selEnd` after it and redraws what
// moved. False, and nothing changed, when the text would pass its limit or memory runs out.
bool ReplaceText(TEHandle hTE, SInt32 from, SInt32 to, const void* bytes, SInt32 count, SInt32 selStart,
                 SInt32 selEnd);
// Scrolls, as TESelView does, when automatic scrolling is on.
void KeepSelectionInView(TEHandle hTE);

}  // namespace macshim::te
