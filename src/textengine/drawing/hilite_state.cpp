#include "textengine/drawing/hilite_state.h"

#include "textengine/core/hooks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"

namespace textengine {
namespace {

// Cursor proc verbs used here.
constexpr int16_t kHideCaret = 4;
constexpr int16_t kRedrawCaret = 7;
constexpr int16_t kDrawCaretIfShown = 8;

bool InsertionPoint(const StylerDocument* doc) { return doc->num_selections == 0; }

}  // namespace

void sxDrawHiliteState(StylerDocument* doc, int16_t verb) {
  if (!InsertionPoint(doc)) return;
  if (verb == kRedrawCaret) sxCaretVerb(doc, kDrawCaretIfShown);
  sxCaretVerb(doc, verb);
}

void sxTurnOffHilite(StylerDocument* doc, int16_t set_up_port) {
  if (set_up_port) sxSetupDrawPort(doc, nullptr, nullptr, 1);
  if (InsertionPoint(doc))
    sxCaretVerb(doc, kHideCaret);
  else
    sxDrawHiliteState(doc, kHideCaret);
  if (set_up_port) Hook<kPortProc>(doc)(doc, kCloseBracket, &doc->device, &doc->page_color);
}

void sxHideHiliteForEdit(StylerDocument* doc, int16_t hide) {
  const bool shown = InsertionPoint(doc) && (doc->attributes & kAttrCaretShown);
  if (hide && shown) sxTurnOffHilite(doc, 1);
}

}  // namespace textengine
