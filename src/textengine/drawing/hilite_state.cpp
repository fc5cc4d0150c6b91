/*
 * Switches the selection display between states, choosing by num_selections: zero means an
 * insertion point, handled by caret verbs, and anything else means ranges, handled through the
 * highlight draw hook. The hide functions funnel into the same drawing call that shows a
 * highlight, so callers must know whether it is currently on.
 */
#include "textengine/drawing/hilite_state.h"

#include "textengine/core/hooks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/painting.h"

namespace textengine {
namespace {

// Cursor proc verbs used here.
constexpr int16_t kHideCaret = 4;
constexpr int16_t kHideCaretInactive = 5;
constexpr int16_t kRedrawCaret = 7;
constexpr int16_t kDrawCaretIfShown = 8;

bool InsertionPoint(const StylerDocument* doc) { return doc->num_selections == 0; }

}  // namespace

void sxDrawHiliteState(StylerDocument* doc, int16_t verb) {
  if (!InsertionPoint(doc)) {
    sxUpdateHiliteShape(doc);
    Shape hilite = doc->hilite_shape.get();
    // With the standard draw proc this is a toggle: inverting the same shape a second time removes
    // it.
    if (hilite && !sxEmptyShape(hilite)) Hook<kHiliteDrawProc>(doc)(doc, hilite);
    // Only the first point of the selection list is handed to the cursor proc, hence the check for
    // an empty list.
    if (verb == kHideCaretInactive) {
      MemoryRef points = doc->select_list.get();
      if (points && GetMemorySize(points) > 0) {
        SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
        Hook<kCursorProc>(doc)(doc, p, verb);
        UnuseMemory(points);
      }
    }
    return;
  }
  // Verb 8 must come before verb 7 reaches the caret.
  if (verb == kRedrawCaret) sxCaretVerb(doc, kDrawCaretIfShown);
  sxCaretVerb(doc, verb);
}

void sxTurnOffHilite(StylerDocument* doc, int16_t set_up_port) {
  if (set_up_port) sxSetupDrawPort(doc, nullptr, nullptr, 1);
  if (InsertionPoint(doc))
    sxCaretVerb(doc, kHideCaret);
  else
    sxDrawHiliteState(doc, kHideCaret);
  // Closes the port set up at the top; both tests use the same flag, so the calls stay paired.
  if (set_up_port) Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
}

void sxHideHiliteForEdit(StylerDocument* doc, int16_t hide) {
  if (hide && sxHiliteShown(doc)) sxTurnOffHilite(doc, 1);
}

int16_t sxHiliteShown(StylerDocument* doc) {
  // The inactive bit wins over both ranges and a shown caret.
  if (doc->attributes & kAttrInactive) return 0;
  if (!InsertionPoint(doc)) return 1;
  return (doc->attributes & kAttrCaretShown) ? 1 : 0;
}

}  // namespace textengine
