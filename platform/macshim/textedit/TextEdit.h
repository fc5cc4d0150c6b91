// The TextEdit stand-in: plain-text edit records in the classic layout, which the object code reads
// directly (teLength, hText, selStart/selEnd, nLines, lineStarts), typing, mouse selection, line
// layout, drawing, scrolling and the TextEdit scrap.
//
// A record draws in the port that was current when it was made (inPort), in its own font, face, size
// and mode, which TENew copies from that port. Lines break after the spaces that follow a word when
// the next word would cross the destination rectangle's right edge, and after every CR; a word wider
// than the rectangle is broken where it reaches the edge. With crOnly negative only CRs break lines.
//
// The TextEdit scrap is a handle of its own: TECut and TECopy fill it and TEPaste reads it; TEToScrap
// and TEFromScrap move its text to and from the Scrap Manager's 'TEXT' flavor.
//
// Honest limits: one style per record (TEStyleNew makes a record like TENew's); the record's
// wordBreak, clickLoop, highHook and caretHook fields are kept but never called (they would hold
// object-code addresses, which are not native code), so word breaks, highlighting and the caret are
// always the built-in ones; TEScroll redraws the view rather than moving its pixels.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"

#pragma pack(push, 2)
struct TERec {
  Rect destRect;   // where the text is laid out: lines wrap at its width
  Rect viewRect;   // what is shown of it; drawing is clipped here
  Rect selRect;    // the caret's rectangle, or the first line of the selection
  SInt16 lineHeight;
  SInt16 fontAscent;
  Point selPoint;  // the caret's top, in local coordinates
  SInt16 selStart;
  SInt16 selEnd;
  SInt16 active;   // non-zero while the selection is shown
  UInt32 wordBreak;  // procedure addresses, kept and not called
  UInt32 clickLoop;
  SInt32 clickTime;  // tick of the last click's end, for double clicks
  SInt16 clickLoc;   // character offset of the last click
  SInt32 caretTime;  // tick the caret last blinked
  SInt16 caretState; // kCaretShown while the caret is drawn
  SInt16 just;
  SInt16 teLength;
  GuestHandle hText;
  GuestHandle hDispText;  // the stand-in's own state for the record
  SInt16 clikStuff;
  SInt16 crOnly;  // negative: only CRs end lines
  SInt16 txFont;
  UInt8 txFace;
  UInt8 filler;
  SInt16 txMode;
  SInt16 txSize;
  GuestPtr<GrafPort> inPort;
  UInt32 highHook;
  UInt32 caretHook;
  SInt16 nLines;  // lines holding text; a final CR's empty line is not counted
  SInt16 lineStarts[16001];  // nLines + 1 entries in use, the last one teLength
};
#pragma pack(pop)
static_assert(offsetof(TERec, viewRect) == 8 && offsetof(TERec, lineHeight) == 24 && offsetof(TERec, selStart) == 32);
static_assert(offsetof(TERec, wordBreak) == 38 && offsetof(TERec, clickTime) == 46 && offsetof(TERec, caretState) == 56);
static_assert(offsetof(TERec, teLength) == 60 && offsetof(TERec, hText) == 62 && offsetof(TERec, crOnly) == 72);
static_assert(offsetof(TERec, txFace) == 76 && offsetof(TERec, inPort) == 82 && offsetof(TERec, nLines) == 94);
static_assert(offsetof(TERec, lineStarts) == 96);

typedef TERec* TEPtr;
typedef GuestPtr<TERec>* TEHandle;

// Alignment (just).
enum : SInt16 { teJustLeft = 0, teJustCenter = 1, teJustRight = -1, teForceLeft = -2 };

// The keys TEKey treats apart; every other character is typed into the text.
enum : UInt8 {
  kBackspaceCharCode = 0x08,
  kReturnCharCode = 0x0D,
  kLeftArrowCharCode = 0x1C,
  kRightArrowCharCode = 0x1D,
  kUpArrowCharCode = 0x1E,
  kDownArrowCharCode = 0x1F,
  kDeleteCharCode = 0x7F,  // forward delete
};

constexpr SInt16 kCaretShown = 0xFF;

// The most text a record holds (teLength is 16 bits); typing, pasting or inserting past it is refused.
constexpr SInt32 kMaxTextEditLength = 32767;

// ---- Records ----
// A record in the current port, with its text attributes, and empty text. Nil when memory runs out.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);
// Replaces the text (nothing is drawn: call TEUpdate) and puts the caret at its end.
void TESetText(const void* text, SInt32 length, TEHandle hTE);
// The record's own text handle (not a copy).
Handle TEGetText(TEHandle hTE);
// Lays the lines out again, after a change to destRect, the font or crOnly.
void TECalText(TEHandle hTE);
void TESetAlignment(SInt16 just, TEHandle hTE);

// ---- Selection and typing ----
// Offsets are pinned to 0..teLength and put in order.
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE);
void TEKey(CharParameter key, TEHandle hTE);
// A click at a local point: places the caret, or with extend moves the end of the selection nearer
// the click; a second click soon at the same place selects a word. Follows the mouse while the
// button stays down.
void TEClick(Point pt, Boolean extend, TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);
void TEDelete(TEHandle hTE);
// Inserts before the selection, which moves along with its text.
void TEInsert(const void* text, SInt32 length, TEHandle hTE);

// ---- Showing ----
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Blinks the caret of an active record.
void TEIdle(TEHandle hTE);
// Draws the part of the view inside rUpdate.
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
// Draws text wrapped in a box (erased first) in the current port's font.
void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just);
// Moves the destination rectangle by dh, dv and redraws the view.
void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE);
// With automatic scrolling on, edits, clicks and TESelView keep the selection's start in view.
void TEAutoView(Boolean fAuto, TEHandle hTE);
void TESelView(TEHandle hTE);

// ---- The TextEdit scrap ----
OSErr TEFromScrap();
OSErr TEToScrap();
Handle TEScrapHandle();
SInt32 TEGetScrapLength();

namespace macshim {
// Ticks between two blinks of the caret.
constexpr UInt32 kCaretBlinkTicks = 32;
// Empties the TextEdit scrap.
void ResetTextEdit();
}  // namespace macshim
