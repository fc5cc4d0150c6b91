// The signatures of the document procedures (StylerHooks), the style procedures (StyleProcs) and the
// paragraph procedures (ParProcs), and the one way the engine calls them: through the slot when it holds
// a registered procedure of that signature, else through the standard procedure of that slot (see
// procedures.h). The standard table is filled by sxSetStandardProcs, so a layer can call a slot whose
// standard procedure lives in a layer above it.
#pragma once
#include <cstdint>

#include "textengine/core/procedures.h"
#include "textengine/core/records.h"

namespace textengine {

struct LineInfo;      // line building's working record
struct DrawPosition;  // painting's pen position
struct UpdateInfo;    // what a layout changed, for the redraw

// ---- document procedures, by slot ----
typedef void LineHookProc(StylerDocument*, LineInfo*, int16_t verb);
typedef void LineProc(StylerDocument*, LineInfo*);
typedef void JustifyProc(StylerDocument*, LineInfo*, LineStart* first_piece, int16_t num_pieces, Rectangle* segment,
                         ParInfo*);
typedef int16_t LineBoundsProc(StylerDocument*, LineInfo*);
typedef int32_t PieceLimitProc(StylerDocument*, LineInfo*, uint8_t* text, LineStart* piece, int32_t piece_start,
                               int32_t length);
typedef int16_t LineBreakProc(StylerDocument*, Textblock*, StyleWalk*, uint8_t* text, int32_t line_start,
                              int32_t* offset_end, int32_t* positions, int16_t* types, int32_t* hyphen_width,
                              int16_t exclusions_active);
typedef Shape HiliteShapeProc(StylerDocument*, SelectPoint* pairs, int16_t num_pairs, Shape result);
typedef void HiliteDrawProc(StylerDocument*, Shape hilite);
typedef void TextblockProc(StylerDocument*, Textblock*);
typedef int32_t BreakBlockProc(StylerDocument*, Textblock*);
typedef void CursorProc(StylerDocument*, SelectPoint*, int16_t verb);
typedef void IdleProc(StylerDocument*, int16_t verb);
typedef void PointProc(StylerDocument*, LongPoint* point, int16_t point_flags, SelectPoint* out);
typedef void FontInitProc(StylerDocument*, FontInfo*);
typedef void InvisiblesProc(StylerDocument*, StyleWalk*, uint8_t* text, int16_t offset, int16_t length,
                            DrawPosition*, int32_t loc_arg);
typedef void ScrollProc(StylerDocument*, int16_t h_verb, int16_t v_verb, LongPoint* point, int16_t draw_mode);
typedef void ScrollNotifyProc(StylerDocument*, int32_t h, int32_t v, int16_t draw_mode);
typedef void ScrollDrawNotifyProc(StylerDocument*, Shape exposed, LongPoint* scroll, int16_t verb);
typedef void DrawPageProc(StylerDocument*, Rectangle* containers, int16_t num_containers, int32_t page_number,
                          LongPoint* offset, int16_t draw_mode, int16_t page_index);
typedef void OffscreenProc(StylerDocument*, int16_t verb, StylerDevice*, Rectangle* target, LongPoint* adjust);
typedef void WaitProc(StylerDocument*, int16_t verb, int32_t done, int32_t total);
typedef void UndoNotifyProc(StylerDocument*, int16_t verb, MemoryRef undo);
// With first or last: the paragraph around offset, TRUE when it begins at offset. With neither: TRUE when
// the caret starts a paragraph.
typedef int16_t ParBoundaryProc(StylerDocument*, int32_t offset, int32_t* first, int32_t* last);
typedef int16_t ContainerProc(StylerDocument*, int16_t container, Rectangle* rect, ScaleFactor* scale,
                              LongPoint* offset_extra, int16_t verb, int32_t* refcon);
// A typed quote at offset with the character's class bits: its replacement (at most three bytes) in out,
// their number in out_length (0: the quote stays).
typedef void SmartQuoteProc(StylerDocument*, int32_t offset, int32_t class_bits, uint8_t* out, int16_t* out_length);
// After a block's layout: the text range it changed and how (0 moved, 1 empty or hidden, 3 overflowing,
// 4 re-wrapped, 5 rebuilt).
typedef void PaginateProc(StylerDocument*, Textblock*, UpdateInfo* update, int32_t changed_begin, int32_t changed_end,
                          int16_t how);
typedef void OffsetsShiftedProc(StylerDocument*, int32_t offset, int32_t amount);
typedef void DragNotifyProc(StylerDocument*, int16_t verb, int16_t modifiers, int16_t result, SelectPoint* first,
                            SelectPoint* second);
typedef void PortProc(StylerDocument*, int16_t verb, StylerDevice*, const RGBColor* color);
typedef void PageMarginsProc(StylerDocument*, int32_t page_number, int32_t margins[4]);
typedef int32_t CharInfoFilterProc(StylerDocument*, uint8_t* text, int16_t char_bytes, StyleInfo*, FontInfo*,
                                   int32_t bits);
typedef int32_t UnusedHookProc();
typedef int16_t InsertQueryProc(StylerDocument*);

// ---- style procedures, by slot ----
typedef StyleInfo* StyleInitProc(StylerDocument*, StyleInfo*, FontInfo*);
typedef void StyleInstallProc(StylerDocument*, StyleInfo*, FontInfo*, StyleInfo* copy_out, int16_t both_ports);
typedef void StyleMeasureProc(StylerDocument*, StyleWalk*, uint8_t* text, int32_t length, int16_t slop,
                              int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset,
                              int16_t scaled_mode, int16_t keep_last);
typedef int32_t StyleMergeProc(StylerDocument*, StyleInfo*, uint8_t* text, int16_t length, MemoryRef replacement,
                               int32_t refcon);
typedef int32_t StyleCharTypeProc(StylerDocument*, StyleWalk*, uint8_t* text, int32_t global_offset, int32_t unused,
                                  int32_t text_end, int32_t position, int32_t mask);
typedef void StyleDrawProc(StylerDocument*, StyleWalk*, uint8_t* text, int16_t offset, int16_t length,
                           DrawPosition*, int32_t extra, int16_t draw_mode);
typedef void StyleDuplicateProc(StylerDocument* source, StylerDocument*, int16_t reason, MemoryRef table,
                                StyleInfo*);
typedef void StyleDisposeProc(StylerDocument*, StylerGlobals*, int16_t reason, MemoryRef table, StyleInfo*);
typedef void StyleChangeProc(StylerDocument*, StyleInfo* old_style, StyleInfo* new_style, StyleInfo* mask);
typedef void StyleSaveProc(StylerDocument*, StyleInfo*);
typedef void StyleCopyNotifyProc(StylerDocument* source, StylerDocument* destination, int16_t reason, StyleInfo*,
                                 int32_t run_offset, int32_t offset, uint8_t* text, int32_t length);
typedef void StyleDeleteNotifyProc(StylerDocument*, int16_t reason, StyleInfo*, int32_t run_offset, int32_t offset,
                                   uint8_t* text, int32_t length);
typedef int16_t StyleInsertCheckProc(StylerDocument*, StyleInfo*, int32_t caret_offset);
typedef int16_t StyleClickProc(StylerDocument*, StyleWalk*, int16_t verb, SelectPoint*, int16_t modifiers);
typedef void StyleActivateProc(StylerDocument*, StyleInfo*, SelectPair* active_range, uint8_t* text, int16_t f,
                               int16_t g, int16_t h);

// ---- paragraph procedures, by slot ----
typedef void ParDrawProc(StylerDocument*, ParInfo*, LineStart*, int16_t verb);
// x: the tab's left edge; offset: the document offset after the tab; the answer: where the text after
// the tab starts.
typedef int32_t ParTabProc(StylerDocument*, StyleWalk*, int32_t x, int32_t offset, int32_t wrap_left, uint8_t* text,
                           int32_t remaining, int32_t* positions, int16_t* tab_ref);
typedef void ParTabLeaderProc(StylerDocument*, StyleWalk*, TabStop*, Rectangle* tab_space);
typedef void ParDuplicateProc(StylerDocument* source, StylerDocument*, int16_t reason, MemoryRef table, ParInfo*);
typedef void ParDisposeProc(StylerDocument*, int16_t reason, MemoryRef table, ParInfo*);
typedef void ParChangeProc(StylerDocument*, ParInfo* old_par, ParInfo* new_par);

// ---- the notify procedure and the file handler procedures ----
// target: the globals (verb 0) or a StylerRef (verbs 1 and 2).
typedef int32_t NotifyProc(void* target, int16_t verb);
typedef int16_t FileReadHandlerProc(StylerDocument*, int16_t key, MemoryRef data, int32_t* element_info, void* extra,
                                    int32_t* data_size);
typedef int16_t FileWriteHandlerProc(StylerDocument*, int16_t key, MemoryRef scratch, int32_t* element_info,
                                     void* extra, int32_t* size_estimate);
typedef int16_t StreamIOProc(void* data, int16_t verb, int32_t* position, int32_t* length, MemoryRef stream);

// The signature of each slot, so a call names only the slot.
template <int Slot> struct HookSignature;
#define TEXTENGINE_HOOK_SIGNATURE(slot, type) \
  template <> struct HookSignature<slot> { typedef type Type; };
TEXTENGINE_HOOK_SIGNATURE(kLineHook, LineHookProc)
TEXTENGINE_HOOK_SIGNATURE(kLineProc, LineProc)
TEXTENGINE_HOOK_SIGNATURE(kJustifyProc, JustifyProc)
TEXTENGINE_HOOK_SIGNATURE(kLineBoundsProc, LineBoundsProc)
TEXTENGINE_HOOK_SIGNATURE(kPieceLimitProc, PieceLimitProc)
TEXTENGINE_HOOK_SIGNATURE(kLineBreakProc, LineBreakProc)
TEXTENGINE_HOOK_SIGNATURE(kHiliteShapeProc, HiliteShapeProc)
TEXTENGINE_HOOK_SIGNATURE(kHiliteDrawProc, HiliteDrawProc)
TEXTENGINE_HOOK_SIGNATURE(kTextblockProc, TextblockProc)
TEXTENGINE_HOOK_SIGNATURE(kBreakBlockProc, BreakBlockProc)
TEXTENGINE_HOOK_SIGNATURE(kCursorProc, CursorProc)
TEXTENGINE_HOOK_SIGNATURE(kIdleProc, IdleProc)
TEXTENGINE_HOOK_SIGNATURE(kPointProc, PointProc)
TEXTENGINE_HOOK_SIGNATURE(kFontInitProc, FontInitProc)
TEXTENGINE_HOOK_SIGNATURE(kInvisiblesProc, InvisiblesProc)
TEXTENGINE_HOOK_SIGNATURE(kScrollProc, ScrollProc)
TEXTENGINE_HOOK_SIGNATURE(kScrollNotifyProc, ScrollNotifyProc)
TEXTENGINE_HOOK_SIGNATURE(kScrollDrawNotifyProc, ScrollDrawNotifyProc)
TEXTENGINE_HOOK_SIGNATURE(kDrawPageProc, DrawPageProc)
TEXTENGINE_HOOK_SIGNATURE(kOffscreenProc, OffscreenProc)
TEXTENGINE_HOOK_SIGNATURE(kWaitProc, WaitProc)
TEXTENGINE_HOOK_SIGNATURE(kUndoProc, UndoNotifyProc)
TEXTENGINE_HOOK_SIGNATURE(kParBoundaryProc, ParBoundaryProc)
TEXTENGINE_HOOK_SIGNATURE(kContainerProc, ContainerProc)
TEXTENGINE_HOOK_SIGNATURE(kSmartQuoteProc, SmartQuoteProc)
TEXTENGINE_HOOK_SIGNATURE(kPaginateProc, PaginateProc)
TEXTENGINE_HOOK_SIGNATURE(kOffsetsShiftedProc, OffsetsShiftedProc)
TEXTENGINE_HOOK_SIGNATURE(kDragNotifyProc, DragNotifyProc)
TEXTENGINE_HOOK_SIGNATURE(kPortProc, PortProc)
TEXTENGINE_HOOK_SIGNATURE(kPageMarginsProc, PageMarginsProc)
TEXTENGINE_HOOK_SIGNATURE(kCharInfoFilterProc, CharInfoFilterProc)
TEXTENGINE_HOOK_SIGNATURE(kUnusedHook31, UnusedHookProc)
TEXTENGINE_HOOK_SIGNATURE(kInsertQueryProc, InsertQueryProc)
#undef TEXTENGINE_HOOK_SIGNATURE

// The engine's own standard procedures, as sxSetStandardProcs stored them (native addresses; the
// object code cannot change this table).
extern const void* gStandardHookProcs[kHookCount];
extern const char* const kHookNames[kHookCount];

// The procedure a document's slot runs.
template <int Slot>
typename HookSignature<Slot>::Type* Hook(const StylerDocument* doc) {
  typedef typename HookSignature<Slot>::Type F;
  F* standard = reinterpret_cast<F*>(const_cast<void*>(gStandardHookProcs[Slot]));
  return SlotProc<F>(doc->hooks.slot[Slot], standard, kHookNames[Slot]);
}

// The same for the style and paragraph procedures of a record.
template <int Slot> struct StyleProcSignature;
template <int Slot> struct ParProcSignature;
#define TEXTENGINE_PROC_SIGNATURE(table, slot, type) \
  template <> struct table<slot> { typedef type Type; };
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleInitProc, StyleInitProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleInstallProc, StyleInstallProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleMeasureProc, StyleMeasureProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleMergeProc, StyleMergeProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleCharTypeProc, StyleCharTypeProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleDrawProc, StyleDrawProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleDuplicateProc, StyleDuplicateProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleDisposeProc, StyleDisposeProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleChangeProc, StyleChangeProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleSaveProc, StyleSaveProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleCopyNotifyProc, StyleCopyNotifyProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleDeleteNotifyProc, StyleDeleteNotifyProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleInsertCheckProc, StyleInsertCheckProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleClickProc, StyleClickProc)
TEXTENGINE_PROC_SIGNATURE(StyleProcSignature, kStyleActivateProc, StyleActivateProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParDrawProc, ParDrawProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParTabProc, ParTabProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParTabLeaderProc, ParTabLeaderProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParDuplicateProc, ParDuplicateProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParDisposeProc, ParDisposeProc)
TEXTENGINE_PROC_SIGNATURE(ParProcSignature, kParChangeProc, ParChangeProc)
#undef TEXTENGINE_PROC_SIGNATURE

extern const void* gStandardStyleProcs[kStyleProcCount];
extern const void* gStandardNotifyProc;
extern const void* gStandardParProcs[kParProcCount];

template <int Slot>
typename StyleProcSignature<Slot>::Type* StyleProc(const StyleInfo* style) {
  typedef typename StyleProcSignature<Slot>::Type F;
  F* standard = reinterpret_cast<F*>(const_cast<void*>(gStandardStyleProcs[Slot]));
  return SlotProc<F>(style->procs.slot[Slot], standard, "a style procedure");
}
template <int Slot>
typename ParProcSignature<Slot>::Type* ParProc(const ParInfo* par) {
  typedef typename ParProcSignature<Slot>::Type F;
  F* standard = reinterpret_cast<F*>(const_cast<void*>(gStandardParProcs[Slot]));
  return SlotProc<F>(par->procs.slot[Slot], standard, "a paragraph procedure");
}

}  // namespace textengine
