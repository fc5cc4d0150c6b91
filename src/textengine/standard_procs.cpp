/*
 * Supplies the default behaviour behind the document hooks, style procedures and paragraph
 * procedures. StoreStandardProcs puts each function in two places under the same index: a ProcSlot
 * in the globals, and a plain address in a native table. Procedures with real work come from the
 * drawing, layout, editing and styles headers, while those defined here mostly do nothing or hand
 * back a fixed answer. The style code copies the default style's whole slot set into a style whose
 * init slot is empty, so the globals have to be filled before styles are added.
 */
#include "textengine/standard_procs.h"

#include "textengine/drawing/char_types.h"
#include "textengine/drawing/draw_procs.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/highlight_draw.h"
#include "textengine/drawing/invisibles.h"
#include "textengine/drawing/measuring.h"
#include "textengine/drawing/regions.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/idle.h"
#include "textengine/editing/scrolling.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/find.h"
#include "textengine/styles/justify.h"
#include "textengine/styles/paginate.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {

// ---- the small standard procedures ----

void sxStandardLineHook(StylerDocument*, LineInfo*, int16_t) {}
// The answer is the length argument itself, so a piece offered with length 40 keeps 40. Neither
// the text nor the piece record is read.
int32_t sxStandardPieceLimitProc(StylerDocument*, LineInfo*, uint8_t*, LineStart*, int32_t, int32_t length) {
  return length;
}
void sxStandardTextblockProc(StylerDocument*, Textblock*) {}
void sxStandardScrollNotifyProc(StylerDocument*, int32_t, int32_t, int16_t) {}
void sxStandardScrollDrawNotifyProc(StylerDocument*, Shape, LongPoint*, int16_t) {}
void sxStandardDrawPageProc(StylerDocument*, Rectangle*, int16_t, int32_t, LongPoint*, int16_t, int16_t) {}
// Device, target rectangle and adjustment stay exactly as the caller passed them.
void sxStandardOffscreenProc(StylerDocument*, int16_t, StylerDevice*, Rectangle*, LongPoint*) {}
void sxStandardWaitProc(StylerDocument*, int16_t, int32_t, int32_t) {}
void sxStandardUndoProc(StylerDocument*, int16_t, MemoryRef) {}
void sxStandardOffsetsShiftedProc(StylerDocument*, int32_t, int32_t) {}
void sxStandardDragNotifyProc(StylerDocument*, int16_t, int16_t, int16_t, SelectPoint*, SelectPoint*) {}
// The caller has to fill the four margins before the call, because nothing here gives them a
// value.
void sxStandardPageMarginsProc(StylerDocument*, int32_t, int32_t*) {}
// The character filter: the character-type proc's bits stand as they are.
int32_t sxStandardCharInfoFilterProc(StylerDocument*, uint8_t*, int16_t, StyleInfo*, FontInfo*, int32_t bits) {
  return bits;
}
// Takes no arguments, yet it still needs a function of its own type, since Store deduces the
// slot's signature from the pointer it is given.
int32_t sxStandardUnusedHook() { return 0; }
int16_t sxStandardInsertQueryProc(StylerDocument*) { return 0; }

// With the answer 0 the replacement block is left untouched, so a caller must not expect text in
// it.
int32_t sxStandardMergeProc(StylerDocument*, StyleInfo*, uint8_t*, int16_t, MemoryRef, int32_t) { return 0; }
void sxStandardDuplicateStyleProc(StylerDocument*, StylerDocument*, int16_t, MemoryRef, StyleInfo*) {}
// Edits the style in place and answers 1 only when it did, so a second call on the same style
// answers 0. sxChangeStyleRuns calls this slot on its copy of the insertion style before adding it
// to the table, so the record that gets stored is already the visible one.
int16_t sxStandardInsertCheckProc(StylerDocument* doc, StyleInfo* style, int32_t) {
  // Both conditions are needed: without the attribute a hidden insertion style is legitimate and
  // stays hidden.
  if (!(doc->attributes & kAttrHideHidden) || !style->styles[kHidden]) return 0;
  style->styles[kHidden] = 0;
  return 1;
}

namespace {

// ---- first forms of the procedures whose code is still to come ----
// Each does the least its callers accept: nothing, no change, or an answer of 0.


void NoStyleDispose(StylerDocument*, StylerGlobals*, int16_t, MemoryRef, StyleInfo*) {}
// ChangeStyleRun calls this slot with the old style, the merged style and the mask before the
// merged one is stored; doing nothing lets the merge stand as it is.
void NoStyleChange(StylerDocument*, StyleInfo*, StyleInfo*, StyleInfo*) {}
void NoStyleSave(StylerDocument*, StyleInfo*) {}
void NoCopyNotify(StylerDocument*, StylerDocument*, int16_t, StyleInfo*, int32_t, int32_t, uint8_t*, int32_t) {}
void NoDeleteNotify(StylerDocument*, int16_t, StyleInfo*, int32_t, int32_t, uint8_t*, int32_t) {}
// Answers 0 for every click and leaves the walk and the point unchanged.
int16_t FirstClickProc(StylerDocument*, StyleWalk*, int16_t, SelectPoint*, int16_t) { return 0; }
void NoActivate(StylerDocument*, StyleInfo*, SelectPair*, uint8_t*, int16_t, int16_t, int16_t) {}

void NoParDraw(StylerDocument*, ParInfo*, LineStart*, int16_t) {}
void NoParDuplicate(StylerDocument*, StylerDocument*, int16_t, MemoryRef, ParInfo*) {}
void NoParDispose(StylerDocument*, int16_t, MemoryRef, ParInfo*) {}
void NoParChange(StylerDocument*, ParInfo*, ParInfo*) {}

// Stores proc in slot (globals' copy) and in the native table, registered with the slot's signature.
template <class F>
void Store(ProcSlot& slot, const void*& native, F* proc) {
  // The slot is built from the typed pointer, before the cast below drops the signature.
  slot = ProcSlotOf(proc);
  // Only the address survives here, so whoever calls through the native table must cast it back to
  // the exact function type first.
  native = reinterpret_cast<const void*>(proc);
}

}  // namespace

// These tables have static storage and hold null pointers until StoreStandardProcs has run.
const void* gStandardHookProcs[kHookCount];
const void* gStandardStyleProcs[kStyleProcCount];
const void* gStandardParProcs[kParProcCount];
const void* gStandardNotifyProc;
// The position in this list is the hook number, counted from 0: "hook 31" stands at index 31. A
// name left out would shift all later ones, and the compiler would accept the shorter list and
// leave a null pointer at the end.
const char* const kHookNames[kHookCount] = {
    "the line hook", "the line proc", "the justify proc", "the line bounds proc", "the piece limit proc",
    "the line break proc", "the highlight shape proc", "the highlight draw proc", "the text block proc",
    "the break block proc", "the caret proc", "the idle proc", "the point proc", "the font init proc",
    "the invisibles proc", "the scroll proc", "the scroll notification", "the scroll-draw notification",
    "the page proc", "the offscreen proc", "the wait proc", "the undo notification", "the paragraph boundary proc",
    "the container proc", "the smart quote proc", "the paginate proc", "the offsets notification",
    "the drag notification", "the port proc", "the page margins proc", "the character filter", "hook 31",
    "the insert query proc"};

int32_t sxStandardNotifyProc(void*, int16_t) { return 0; }

// Overwrites whatever the slots held before, so a default replaced in the globals is lost if this
// runs again.
void StoreStandardProcs(StylerGlobals* g) {
  // The notify procedure has no slot in the three groups below, so it is registered directly and
  // its address kept in a variable of its own.
  RegisterEngineProc(&sxStandardNotifyProc);
  gStandardNotifyProc = reinterpret_cast<const void*>(&sxStandardNotifyProc);
  ProcSlot* h = g->standard_hooks.slot;
  const void** n = gStandardHookProcs;
  // Each line names its constant twice, once for the slot and once for the native table. If the
  // two differed, the globals and the table would disagree about which procedure is standard.
  Store(h[kLineHook], n[kLineHook], &sxStandardLineHook);
  Store(h[kLineProc], n[kLineProc], &sxStandardLineProc);
  Store(h[kJustifyProc], n[kJustifyProc], &sxStandardJustifyProc);
  Store(h[kLineBoundsProc], n[kLineBoundsProc], &sxStandardLineBoundsProc);
  Store(h[kPieceLimitProc], n[kPieceLimitProc], &sxStandardPieceLimitProc);
  Store(h[kLineBreakProc], n[kLineBreakProc], &sxStandardLineBreakProc);
  Store(h[kHiliteShapeProc], n[kHiliteShapeProc], &sxStandardHiliteShapeProc);
  Store(h[kHiliteDrawProc], n[kHiliteDrawProc], &sxStandardHiliteDrawProc);
  Store(h[kTextblockProc], n[kTextblockProc], &sxStandardTextblockProc);
  Store(h[kBreakBlockProc], n[kBreakBlockProc], &sxStandardBreakBlockProc);
  Store(h[kCursorProc], n[kCursorProc], &sxStandardCursorProc);
  Store(h[kIdleProc], n[kIdleProc], &sxStandardIdleProc);
  Store(h[kPointProc], n[kPointProc], &sxStandardPointProc);
  Store(h[kFontInitProc], n[kFontInitProc], &sxStandardFontInitProc);
  Store(h[kInvisiblesProc], n[kInvisiblesProc], &sxStandardInvisiblesProc);
  Store(h[kScrollProc], n[kScrollProc], &sxStandardScrollProc);
  Store(h[kScrollNotifyProc], n[kScrollNotifyProc], &sxStandardScrollNotifyProc);
  Store(h[kScrollDrawNotifyProc], n[kScrollDrawNotifyProc], &sxStandardScrollDrawNotifyProc);
  Store(h[kDrawPageProc], n[kDrawPageProc], &sxStandardDrawPageProc);
  Store(h[kOffscreenProc], n[kOffscreenProc], &sxStandardOffscreenProc);
  Store(h[kWaitProc], n[kWaitProc], &sxStandardWaitProc);
  Store(h[kUndoProc], n[kUndoProc], &sxStandardUndoProc);
  Store(h[kParBoundaryProc], n[kParBoundaryProc], &sxStandardParBoundaryProc);
  Store(h[kContainerProc], n[kContainerProc], &sxStandardContainerProc);
  Store(h[kSmartQuoteProc], n[kSmartQuoteProc], &sxStandardSmartQuoteProc);
  Store(h[kPaginateProc], n[kPaginateProc], &sxStandardPaginateProc);
  Store(h[kOffsetsShiftedProc], n[kOffsetsShiftedProc], &sxStandardOffsetsShiftedProc);
  Store(h[kDragNotifyProc], n[kDragNotifyProc], &sxStandardDragNotifyProc);
  Store(h[kPortProc], n[kPortProc], &sxStandardPortProc);
  Store(h[kPageMarginsProc], n[kPageMarginsProc], &sxStandardPageMarginsProc);
  Store(h[kCharInfoFilterProc], n[kCharInfoFilterProc], &sxStandardCharInfoFilterProc);
  Store(h[kUnusedHook31], n[kUnusedHook31], &sxStandardUnusedHook);
  Store(h[kInsertQueryProc], n[kInsertQueryProc], &sxStandardInsertQueryProc);

  // sxAddStyleInfo tests only the init slot before copying this whole set into a style, so a slot
  // left empty here would reach every style filled that way.
  ProcSlot* s = g->default_style.procs.slot;
  const void** ns = gStandardStyleProcs;
  Store(s[kStyleInitProc], ns[kStyleInitProc], &sxStandardStyleInitProc);
  Store(s[kStyleInstallProc], ns[kStyleInstallProc], &sxStandardInstallStyleProc);
  Store(s[kStyleMeasureProc], ns[kStyleMeasureProc], &sxStandardMeasureProc);
  Store(s[kStyleMergeProc], ns[kStyleMergeProc], &sxStandardMergeProc);
  Store(s[kStyleCharTypeProc], ns[kStyleCharTypeProc], &sxStandardCharTypeProc);
  Store(s[kStyleDrawProc], ns[kStyleDrawProc], &sxStandardDrawTextProc);
  Store(s[kStyleDuplicateProc], ns[kStyleDuplicateProc], &sxStandardDuplicateStyleProc);
  // The functions from the unnamed namespace have internal linkage, so other source files can
  // reach them only through the addresses stored here.
  Store(s[kStyleDisposeProc], ns[kStyleDisposeProc], &NoStyleDispose);
  Store(s[kStyleChangeProc], ns[kStyleChangeProc], &NoStyleChange);
  Store(s[kStyleSaveProc], ns[kStyleSaveProc], &NoStyleSave);
  Store(s[kStyleCopyNotifyProc], ns[kStyleCopyNotifyProc], &NoCopyNotify);
  Store(s[kStyleDeleteNotifyProc], ns[kStyleDeleteNotifyProc], &NoDeleteNotify);
  Store(s[kStyleInsertCheckProc], ns[kStyleInsertCheckProc], &sxStandardInsertCheckProc);
  Store(s[kStyleClickProc], ns[kStyleClickProc], &FirstClickProc);
  Store(s[kStyleActivateProc], ns[kStyleActivateProc], &NoActivate);

  // Of the paragraph slots only the tab and tab leader procedures do work; draw, duplicate,
  // dispose and change get empty functions.
  ProcSlot* p = g->default_par.procs.slot;
  const void** np = gStandardParProcs;
  Store(p[kParDrawProc], np[kParDrawProc], &NoParDraw);
  Store(p[kParTabProc], np[kParTabProc], &sxStandardTabProc);
  Store(p[kParTabLeaderProc], np[kParTabLeaderProc], &sxStandardTabLeaderProc);
  Store(p[kParDuplicateProc], np[kParDuplicateProc], &NoParDuplicate);
  Store(p[kParDisposeProc], np[kParDisposeProc], &NoParDispose);
  Store(p[kParChangeProc], np[kParChangeProc], &NoParChange);
}

}  // namespace textengine
