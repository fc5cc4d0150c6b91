// Mouse selection, the caret and idle: the drag that turns mouse points into selection points (widened to
// units, anchored, auto-scrolled, drawn by inverting only what changed), the click procs of styles, the
// caret calls, the two activation (hilite) states, and the idle call that blinks the caret.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// Drag verbs.
enum : int16_t { DRAG_BEGIN = 0, DRAG_CONTINUE = 1, DRAG_END = 2 };

// attributes: the first and the second hilite state deactivated.
constexpr int32_t kAttrHilite1Off = 0x00010000;
constexpr int32_t kAttrHilite2Off = 0x00020000;
// flags2 (attributes2): a mouse drag is in progress (typed keys wait).
constexpr int32_t kAttr2Dragging = 0x00040000;  // the same bit as kAttr2NoTyping

// The object code's calls.
int32_t sxDragSelect(StylerRef ref, LongPoint* location, int16_t verb, int16_t modifiers, int32_t refcon,
                     int16_t scroll);
int16_t sxIdle(StylerRef ref);
void sxSetCursorState(StylerRef ref, int16_t cursor_state);
int16_t sxGetCursorState(StylerRef ref);
int16_t sxCaretPosition(StylerRef ref, int32_t offset, Rectangle* caret);
void sxSetHiliteStates(StylerRef ref, int16_t state1, int16_t state2, int16_t draw_mode);
void sxGetHiliteStates(StylerRef ref, int16_t* state1, int16_t* state2);

// The same on a document in use.
int32_t sxDragSelectOf(StylerDocument* doc, LongPoint* location, int16_t verb, int16_t modifiers, int32_t refcon,
                       int16_t scroll);
int16_t sxCaretPositionOf(StylerDocument* doc, int32_t offset, Rectangle* caret);

// One tracking step: the selection takes the new point (extending the last range, or a fresh click),
// widened by units, and only the change of the highlight is inverted.
void sxTrackSelection(StylerDocument* doc, SelectPoint* new_point, int16_t modifiers, int16_t extend,
                      int16_t show_caret, int16_t draw);
// The click proc of the style at the new point; its result.
int32_t sxCallClickProc(StylerDocument* doc, SelectPoint* new_point, int32_t refcon, int16_t modifiers, int16_t verb);
// Keeps a drag point inside the text box of a style class (class-info 0x40).
void sxConstrainToClassBox(StylerDocument* doc, LongPoint* point);

}  // namespace textengine
