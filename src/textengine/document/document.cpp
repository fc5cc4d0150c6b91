/*
 * Makes and disposes documents, and reads or changes their document-wide settings. sxNew takes a
 * fresh memory id, has Build allocate the document's tables under it, and after a failure disposes
 * what was made; both kinds of disposal can therefore end by freeing everything that carries the
 * id. The notify procedure is called for a new document and for one about to go. The accessors
 * take a use of the ref, work on the record and release it. Those that affect the layout
 * invalidate the whole text, and those that affect areas or scale have the regions updated.
 */
#include "textengine/document/document.h"

#include <cstring>
#include <initializer_list>

#include "textengine/core/failure.h"
#include "textengine/core/hooks.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/regions.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

// Forced on whenever kAttrCallerLayout is given, both in Build and in sxSetAttributes.
constexpr int32_t kAttrLayoutBits = 0x00000003;
// A flip of either bit in sxSetAttributes invalidates the whole text.
constexpr int32_t kAttrRelayBits = 0x00000001 | 0x00000040;
constexpr int32_t kExtraIdBase = 16;     // extra structures are kept by id + 16
// With the shift by 16, the longest list has 4095 + 16 + 1 = 4112 slots.
constexpr int32_t kHighestExtraId = 4095;

MemoryGlobals* Mem(StylerGlobals* g) { return g->mem_globals.get(); }
// Goes through doc->globals, so it works only once Build has set that field.
MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// Verb 1 follows a creation and verb 2 precedes a disposal. The procedure may dispose the document
// itself, so callers must check the ref again before they go on. Without a procedure the answer is
// 0.
int32_t NotifyDocument(StylerGlobals* g, StylerRef ref, int16_t verb) {
  NotifyProc* standard = reinterpret_cast<NotifyProc*>(const_cast<void*>(gStandardNotifyProc));
  NotifyProc* notify = SlotProc<NotifyProc>(g->notify_proc, standard, "the notify proc");
  return notify ? notify(ref, verb) : 0;
}

MemoryRef Alloc(StylerDocument* doc, int16_t rec_size, int32_t records, int16_t extend) {
  return sxAllocateNewRef(Mem(doc), rec_size, records, extend, 1);
}

// The document keeps shapes of its own: a given shape is duplicated and stays the caller's, and
// null becomes a shape made from no rectangle, so the area fields are filled either way.
Shape CopyOrEmpty(StylerDocument* doc, Shape given) {
  return given ? MemoryDuplicate(given) : sxRectToShape(Mem(doc), nullptr);
}

// Steps 2 to 9 of making a document: everything that allocates, under the document's memory id.
void Build(StylerGlobals* g, MemoryRef ref, StylerDocument* doc, int32_t port, Shape vis, Shape page, Shape exclude,
           int32_t attributes) {
  // sxNew has just drawn this id, and the document's record was allocated under it as well.
  doc->memory_id = Mem(g)->current_memory_id;
  doc->globals = g;
  doc->version = kDocumentVersion;
  doc->own_ref = ref;  // first, so that a failure from here on finds a document to dispose
  doc->layout_state = 1;
  doc->owner_kind = 0;
  doc->owner_ref = ref;
  // The shared-device bit is not taken from the caller. It is set below for port -1 only, because
  // it decides whether disposal closes the device.
  doc->attributes = (attributes & ~kAttrSharedDevice) | ((attributes & kAttrCallerLayout) ? kAttrLayoutBits : 0);
  doc->align_mask_h = doc->align_mask_v = -1;
  doc->doc_info.visible_pages = 1;
  doc->direction = sxSystemDirection(g);
  doc->page_color = g->page_color;
  doc->page_color_spare = g->page_color_spare;
  // Set before the first font is made below, since the font's init procedure is looked up through
  // the document.
  doc->hooks = g->standard_hooks;
  if (port == 0) {
    sxInitCurrentPortDevice(g, &doc->device);
  } else if (port == -1) {
    doc->device = g->default_device;
    doc->attributes |= kAttrSharedDevice;
  } else {
    sxInitDevice(g, port, 0, &doc->device);
  }
  doc->resolution = doc->device.resolution;
  doc->own_ref = ref;
  doc->paginate_break = -1;  // no forced break pending
  doc->select_list = Alloc(doc, sizeof(SelectPoint), 2, 4);
  doc->vis_area = CopyOrEmpty(doc, vis);
  doc->page_area = CopyOrEmpty(doc, page);
  doc->exclude_area = CopyOrEmpty(doc, exclude);
  Rectangle vis_bounds;
  sxShapeBounds(doc->vis_area.get(), &vis_bounds);
  doc->vis_top_left = LongPoint{vis_bounds.top, vis_bounds.left};
  MemoryRef blocks = Alloc(doc, sizeof(Textblock), 1, 2);
  doc->textblocks = blocks;
  doc->textblocks_at_creation = blocks;
  Textblock first;
  // Built in a local and then copied, so the block list is in use only for the copy.
  sxInitTextblock(doc, 0, nullptr, &first);
  std::memcpy(UseMemory(blocks), &first, sizeof first);
  UnuseMemory(blocks);
  doc->hilite_shape = sxRectToShape(Mem(doc), nullptr);
  doc->hilite_shape_2 = sxRectToShape(Mem(doc), nullptr);
  doc->styles = Alloc(doc, sizeof(StyleInfo), 1, 2);
  doc->pars = Alloc(doc, sizeof(ParInfo), 1, 1);
  doc->fonts = Alloc(doc, sizeof(FontInfo), 1, 1);
  doc->style_runs = Alloc(doc, sizeof(StyleRun), 2, 4);
  doc->par_runs = Alloc(doc, sizeof(StyleRun), 2, 4);
  doc->key_buffer = sxAllocateNewRef(Mem(doc), 1, 0, 16, 0);
  doc->container_refcons = sxAllocateNewRef(Mem(doc), 4, 0, 4, 0);
  doc->exclusion_refcons = sxAllocateNewRef(Mem(doc), 4, 0, 4, 0);
  doc->sub_refs[kCaseBufferSubRef] = sxAllocateNewRef(Mem(doc), 1, 0, 48, 0);
  const int16_t cache_extend = int16_t(g->max_block_size / 4);
  for (CharLocCache& entry : doc->char_loc_cache) {
    MemoryRef positions = sxAllocateNewRef(Mem(doc), 4, 0, cache_extend, 0);
    entry.positions = positions;
    SetMemoryPurge(positions, 224, 0);
    MemoryRef types = sxAllocateNewRef(Mem(doc), 2, 0, cache_extend, 0);
    entry.types = types;
    SetMemoryPurge(types, 224, 0);
    EmptyCharLocCache(entry);
  }
  // The first font, style and paragraph records, from the globals' defaults.
  MemoryRef fonts = doc->fonts.get(), styles = doc->styles.get(), pars = doc->pars.get();
  FontInfo* font = static_cast<FontInfo*>(UseMemory(fonts));
  *font = g->default_font;
  // The font comes first because the style's init procedure is given it. StyleProc and ParProc
  // look their procedures up in the record itself, so the defaults must be copied in before those
  // calls.
  Hook<kFontInitProc>(doc)(doc, font);
  StyleInfo* style = static_cast<StyleInfo*>(UseMemory(styles));
  *style = g->default_style;
  StyleProc<kStyleInitProc>(style)(doc, style, font);
  StyleProc<kStyleDuplicateProc>(style)(nullptr, doc, kReasonNewDocument, styles, style);
  style->use_count = 2;
  UnuseMemory(styles);
  UnuseMemory(fonts);
  ParInfo* par = static_cast<ParInfo*>(UseMemory(pars));
  *par = g->default_par;
  ParProc<kParDuplicateProc>(par)(nullptr, doc, kReasonNewDocument, pars, par);
  par->use_count = 2;
  UnuseMemory(pars);
  for (RefField runs_field : {doc->style_runs, doc->par_runs}) {
    StyleRun* runs = static_cast<StyleRun*>(UseMemory(runs_field.get()));
    runs[0] = StyleRun{0, 0};
    runs[1] = StyleRun{2, 0};
    UnuseMemory(runs_field.get());
  }
  sxComputeDocBounds(doc);
  for (RefField kept : {doc->vis_area, doc->select_list, doc->hilite_shape, doc->textblocks})
    SetMemoryPurge(kept.get(), 255, 0);
  SetMemoryPurge(ref, 255, 0);
  SetMemoryPurge(doc->style_runs.get(), 160, 0);
  SetMemoryPurge(doc->par_runs.get(), 160, 0);
}

// A failure part way through Build leaves the later tables null; the failure disposal runs the
// style and paragraph disposal only when all four exist.
bool AllTablesMade(const StylerDocument* doc) { return doc->styles && doc->pars && doc->style_runs && doc->par_runs; }

// Frees what a document holds beyond its memory id: sub-documents, the merge copy, its device.
void ReleaseOwned(StylerDocument* doc, bool failed) {
  for (int i = 0; i < 8; i++) {
    StylerRef sub = doc->sub_refs[i].get();
    if (!sub) continue;
    // Cleared in the document before the disposal, so that code run by it does not find a ref that
    // is going away.
    doc->sub_refs[i] = nullptr;
    failed ? sxFailureDispose(sub) : sxDispose(sub);
  }
  if (doc->merge_copy) {
    StylerRef copy = doc->merge_copy.get();
    doc->merge_copy = nullptr;
    failed ? sxFailureDispose(copy) : sxDispose(copy);
  }
  // A shared device is a copy of the globals' default device and still belongs to them, so it
  // stays open.
  if (!(doc->attributes & kAttrSharedDevice)) sxCloseDevice(doc->globals.get(), &doc->device);
}

}  // namespace

StylerRef sxNew(StylerGlobals* g, int32_t port, Shape vis, Shape page, Shape exclude, int32_t attributes) {
  MemoryGlobals* mem = Mem(g);
  // Volatile so that the failure path below sees the ref stored inside the protected part, not an
  // older value kept in a register.
  volatile MemoryRef made = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    // A fresh id before the first allocation keeps the document's memory apart from everything
    // else; without it the disposal by id would free memory of others.
    sxUniqueMemoryID(mem);
    MemoryRef ref = sxAllocateNewRef(mem, sizeof(StylerDocument), 1, 0, 1);
    made = ref;
    StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
    Build(g, ref, doc, port, vis, page, exclude, attributes);
    sxUniqueMemoryID(mem);  // later allocations do not carry the document's id
    doc->doc_info.info_flags = kInfoPagesNeverClip;
    sxUpdateVisRegion(doc, 1, 1, 1, 0);
    // The protected part ends before the notify call, so a failure inside the notify procedure
    // does not come back here and dispose the document.
    sxSuccess(mem);
    UnuseMemory(ref);
    NotifyDocument(g, ref, 1);
    return ref;
  }
  // A failure arrives here. Taking a new id first keeps later allocations off the id that is about
  // to be freed. The ref is still null when the record itself could not be allocated.
  sxUniqueMemoryID(mem);
  if (made) sxFailureDispose(made);
  return nullptr;
}

// Port -1 shares the globals' default device, and the null shapes become empty areas.
StylerRef sxNewShell(StylerGlobals* g) { return sxNew(g, -1, nullptr, nullptr, nullptr, 0); }

// Carries over the port, the three areas and the attributes. Text, styles, hooks and scaling are
// not copied: the new document starts with those sxNew gives it. Answers null when the ref is no
// document or sxNew fails.
StylerRef sxDuplicate(StylerRef ref) {
  StylerDocument* src = UseDocument(ref);
  if (!src) return nullptr;
  StylerRef copy = sxNew(src->globals.get(), int32_t(src->device.port.bits()), src->vis_area.get(),
                         src->page_area.get(), src->exclude_area.get(), src->attributes);
  UnuseDocument(ref);
  // The copy owns the device sxNew made for it: disposing it frees that device's regions.
  return copy;
}

void sxDispose(StylerRef ref) {
  if (!IsDocumentRef(ref)) {
    UseDocument(ref);  // traces the refusal
    return;
  }
  StylerGlobals* g = DocumentOf(ref)->globals.get();
  // Called before this function takes its own use of the ref, so the procedure is free to dispose
  // the document.
  NotifyDocument(g, ref, 2);
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;  // the notify procedure disposed it
  ReleaseOwned(doc, false);
  // The embed, style and paragraph records get their disposal calls while the tables still exist;
  // freeing the memory by id alone would skip them.
  sxCallEmbedProcs(doc, 0, kReasonDisposal, 0, doc->text_size, 1, 0, 0, 0);
  sxDisposeStyleRecords(doc, g, kReasonDisposal, doc->styles.get(), doc->pars.get());
  DisposeMemoryOrNil(doc->pair_list.get());
  doc->pair_list = nullptr;
  DisposeMemoryOrNil(doc->sub_refs[kExtraTabsSubRef].get());
  doc->sub_refs[kExtraTabsSubRef] = nullptr;
  // Copied out first, because the record holding it carries the same id and is freed with the
  // rest.
  const int32_t id = doc->memory_id;
  UnuseDocument(ref);
  DisposeAllMemory(Mem(g), id);
}

// Works on a document that may be only half built, so each table is tested before it is used.
// Null, or a ref that is no document, is ignored.
void sxFailureDispose(StylerRef ref) {
  if (!ref || !IsDocumentRef(ref)) return;
  StylerDocument* doc = DocumentOf(ref);
  StylerGlobals* g = doc->globals.get();
  if (!g) return;
  NotifyDocument(g, ref, 2);
  // The notify procedure may have disposed the document, and then doc must not be touched.
  if (!IsDocumentRef(ref)) return;
  ReleaseOwned(doc, true);
  if (doc->textblocks && doc->style_runs && doc->styles)
    sxCallEmbedProcs(doc, 0, kReasonDisposal, 0, doc->text_size, 1, 0, 0, 0);
  if (AllTablesMade(doc)) sxDisposeStyleRecords(doc, g, kReasonDisposal, doc->styles.get(), doc->pars.get());
  if (doc->pair_list) DisposeFailedMemory(doc->pair_list.get());
  if (doc->sub_refs[kExtraTabsSubRef]) DisposeFailedMemory(doc->sub_refs[kExtraTabsSubRef].get());
  const int32_t id = doc->memory_id;
  DisposeAllFailedMemory(Mem(g), id);
}

// ---- accessors ----
// Each takes the ref from the object code: a ref that is no document does nothing and answers 0.

#define WITH_DOCUMENT(ref, none)              \
  StylerDocument* doc = UseDocument(ref);     \
  if (!doc) return none;

// A getter of one field, or nothing for a ref that is no document. The record is packed: the field is read
// by name, never through a member pointer, so the compiler knows it may be unaligned.
#define DOCUMENT_GETTER(type, name, expression) \
  type name(StylerRef ref) {                     \
    WITH_DOCUMENT(ref, type{})                   \
    type value = expression;                     \
    UnuseDocument(ref);                          \
    return value;                                \
  }

void sxSetAuthor(StylerRef ref, int32_t author) {
  // The macro declares doc and takes a use of the ref, so every path after it has to reach
  // UnuseDocument. The empty second argument makes its early exit a plain return.
  WITH_DOCUMENT(ref, )
  doc->author = author;
  UnuseDocument(ref);
}

DOCUMENT_GETTER(int32_t, sxGetAuthor, doc->author)

int16_t sxSetLockID(StylerRef ref, int32_t id) {
  WITH_DOCUMENT(ref, 0)
  int16_t taken = 1;
  // An id of 0 unlocks, whoever holds the lock. With 5 stored, 7 is refused and 5 accepted again;
  // after a 0, 7 is accepted.
  if (id == 0 || doc->lock_id == 0 || doc->lock_id == id)
    doc->lock_id = id;
  else
    taken = 0;
  UnuseDocument(ref);
  return taken;
}

DOCUMENT_GETTER(int32_t, sxGetLockID, doc->lock_id)

DOCUMENT_GETTER(int32_t, sxTextSize, doc->text_size)

DOCUMENT_GETTER(int32_t, sxGetAttributes, doc->attributes)

int16_t sxSetAttributes(StylerRef ref, int32_t value) {
  WITH_DOCUMENT(ref, 0)
  const int32_t old = doc->attributes;
  // Engine bits keep their old value whatever the caller passes. Starting from 0, a value of
  // 0x40000000 gives 0x40000003; the flipped bits then include 0x1, so the text is re-laid.
  int32_t now = (value & ~kEngineAttributeBits) | (old & kEngineAttributeBits);
  if (value & kAttrCallerLayout) now |= kAttrLayoutBits;
  doc->attributes = now;
  // Tests the value passed, not the flip, so each call with this bit set returns the scroll to
  // zero.
  if (value & kAttrNoScrollOffset) doc->logical_scroll = LongPoint{0, 0};
  const int32_t flipped = old ^ now;
  if (flipped & kAttrRelayBits) {
    sxInvalSelect(doc, 0, doc->text_size);
    doc->change_ctr++;
  }
  if (flipped & kAttrHideHidden) {
    // A flip either way empties the cached positions, while the selection points go stale only
    // when the bit is turned on.
    for (CharLocCache& entry : doc->char_loc_cache) EmptyCharLocCache(entry);
    if (now & kAttrHideHidden) sxFlagSelectionStale(doc);
  }
  UnuseDocument(ref);
  return now != old;
}

void sxGetDocInfo(StylerRef ref, DocInfo* out) {
  WITH_DOCUMENT(ref, )
  std::memcpy(out, &doc->doc_info, sizeof *out);
  UnuseDocument(ref);
}

void sxSetDocInfo(StylerRef ref, const DocInfo* info, int16_t invalidate, int16_t) {
  WITH_DOCUMENT(ref, )
  const DocInfo& now = doc->doc_info;
  // now refers to the live record, so the comparison must come before the copy below overwrites
  // it.
  const bool changed = info->info_flags != now.info_flags || info->repeat_gap.v != now.repeat_gap.v ||
                       info->repeat_gap.h != now.repeat_gap.h || info->paginate_limit_a != now.paginate_limit_a ||
                       info->paginate_limit_b != now.paginate_limit_b;
  // Without invalidate the text keeps its present layout, though changed settings still update the
  // page region at the end.
  if (invalidate) {
    sxInvalSelect(doc, 0, doc->text_size);
    if (changed) doc->attributes |= kAttrPaginationChanged;
  }
  // The never-clip bit is not taken from the caller: after the copy it is cleared when the
  // overflow request bit is given and set otherwise.
  std::memcpy(&doc->doc_info, info, sizeof *info);
  if (doc->doc_info.info_flags & kInfoOverflowRequest)
    doc->doc_info.info_flags &= ~kInfoPagesNeverClip;
  else
    doc->doc_info.info_flags |= kInfoPagesNeverClip;
  if (changed) sxUpdateVisRegion(doc, 0, 1, 0, 0);
  UnuseDocument(ref);
}

DOCUMENT_GETTER(int32_t, sxGetChangeCtr, doc->change_ctr)

void sxSetChangeCtr(StylerRef ref, int32_t value) {
  WITH_DOCUMENT(ref, )
  doc->change_ctr = value;
  UnuseDocument(ref);
}

void sxSetDefaultDevice(StylerRef ref, const StylerDevice* device) {
  WITH_DOCUMENT(ref, )
  if (!(doc->attributes & kAttrSharedDevice)) sxCloseDevice(doc->globals.get(), &doc->device);
  // The bytes are copied and the shared bit is cleared, so the document now owns what the device
  // holds and closes it at disposal or at the next call here.
  std::memcpy(&doc->device, device, sizeof *device);
  doc->attributes = (doc->attributes & ~kAttrSharedDevice) | kAttrRebuildRegions;
  // Worked out again from the scale as the caller set it. A ratio with equal halves is kept as 0:
  // 0x00020002 becomes 0, while 0x00020001 stays.
  doc->scale.scale = (doc->scale_as_set >> 16) == (doc->scale_as_set & 0xFFFF) ? 0 : doc->scale_as_set;
  sxSyncViewScale(doc);
  UnuseDocument(ref);
}

void sxGetDefaultDevice(StylerRef ref, StylerDevice* out) {
  WITH_DOCUMENT(ref, )
  std::memcpy(out, &doc->device, sizeof *out);
  UnuseDocument(ref);
}

void sxInitSameDevice(StylerRef ref, StylerDevice* out) {
  WITH_DOCUMENT(ref, )
  sxInitDevice(doc->globals.get(), int32_t(doc->device.port.bits()), int32_t(doc->device.machine_ref), out);
  UnuseDocument(ref);
}

void sxSetHooks(StylerRef ref, const StylerHooks* hooks, int16_t invalidate) {
  WITH_DOCUMENT(ref, )
  std::memcpy(&doc->hooks, hooks, sizeof *hooks);
  // With invalidate 0, lines laid out under the old hooks stay until something else invalidates
  // them.
  if (invalidate) sxInvalSelect(doc, 0, doc->text_size);
  UnuseDocument(ref);
}

void sxGetHooks(StylerRef ref, StylerHooks* out) {
  WITH_DOCUMENT(ref, )
  std::memcpy(out, &doc->hooks, sizeof *out);
  UnuseDocument(ref);
}

void sxSetOrigin(StylerRef ref, const LongPoint* origin) {
  WITH_DOCUMENT(ref, )
  if (origin->v != doc->device.origin.v || origin->h != doc->device.origin.h) {
    doc->device.origin = *origin;
    // The exclusion region is updated only when there are exclusions to move.
    sxUpdateVisRegion(doc, 1, 1, int16_t(!sxEmptyShape(doc->exclude_area.get())), 0);
  }
  UnuseDocument(ref);
}

void sxGetOrigin(StylerRef ref, LongPoint* out) {
  WITH_DOCUMENT(ref, )
  *out = doc->device.origin;
  UnuseDocument(ref);
}

StylerGlobals* sxGetGlobals(StylerRef ref) {
  WITH_DOCUMENT(ref, nullptr)
  StylerGlobals* g = doc->globals.get();
  UnuseDocument(ref);
  return g;
}

void sxSetPageColor(StylerRef ref, const void* color8) {
  WITH_DOCUMENT(ref, )
  std::memcpy(&doc->page_color, color8, 8);
  // Counted as a change, but nothing is redrawn here.
  doc->change_ctr++;
  UnuseDocument(ref);
}

void sxGetPageColor(StylerRef ref, void* color8) {
  WITH_DOCUMENT(ref, )
  std::memcpy(color8, &doc->page_color, 8);
  UnuseDocument(ref);
}

void sxSetAreas(StylerRef ref, Shape vis, Shape page, Shape exclude) {
  WITH_DOCUMENT(ref, )
  if (vis) {
    // The contents are copied into the document's own shape, so refs handed out by sxGetVisArea
    // stay valid and the caller keeps its shape.
    MemoryCopy(vis, doc->vis_area.get());
    Rectangle bounds;
    sxShapeBounds(doc->vis_area.get(), &bounds);
    doc->vis_top_left = LongPoint{bounds.top, bounds.left};
  }
  if (page) MemoryCopy(page, doc->page_area.get());
  if (exclude) MemoryCopy(exclude, doc->exclude_area.get());
  // A new visible area alone neither re-lays the text nor counts as a change; the pages and
  // exclusions decide where lines go.
  if (page || exclude) {
    sxComputeDocBounds(doc);
    sxInvalSelect(doc, 0, doc->text_size);
    doc->change_ctr++;
  }
  sxUpdateVisRegion(doc, vis != nullptr, page != nullptr, exclude != nullptr, 0);
  UnuseDocument(ref);
}

void sxGetAreas(StylerRef ref, Shape vis, Shape page, Shape exclude) {
  WITH_DOCUMENT(ref, )
  if (vis) MemoryCopy(doc->vis_area.get(), vis);
  if (page) MemoryCopy(doc->page_area.get(), page);
  if (exclude) MemoryCopy(doc->exclude_area.get(), exclude);
  UnuseDocument(ref);
}

DOCUMENT_GETTER(Shape, sxGetVisArea, doc->vis_area.get())

DOCUMENT_GETTER(Shape, sxGetPageArea, doc->page_area.get())

DOCUMENT_GETTER(Shape, sxGetExcludeArea, doc->exclude_area.get())

void sxInvalShapes(StylerRef ref, int16_t page_changed, int16_t vis_changed) {
  // Meant to follow an edit made directly in a shape from the three getters above. A changed
  // visible area invalidates the text here too, but the document bounds are recomputed for a page
  // change only.
  WITH_DOCUMENT(ref, )
  if (page_changed || vis_changed) {
    doc->change_ctr++;
    sxInvalSelect(doc, 0, doc->text_size);
    doc->attributes |= kAttrPaginationChanged | kAttrRebuildRegions;
    if (page_changed) sxComputeDocBounds(doc);
  }
  UnuseDocument(ref);
}

void sxGrowVisArea(StylerRef ref, const LongPoint* top_left, const LongPoint* bot_right) {
  WITH_DOCUMENT(ref, )
  Shape vis = doc->vis_area.get();
  Rectangle* records = static_cast<Rectangle*>(UseMemory(vis));
  // Record 0, the bounds, moves by the same amounts as the rectangles and so still encloses them.
  // With bot_right v at 10, a bottom of 100 becomes 110. A null point leaves its corner alone.
  for (int32_t i = 0, n = GetMemorySize(vis); i < n; i++) {
    if (top_left) {
      records[i].top = WrapAdd(records[i].top, top_left->v);
      records[i].left = WrapAdd(records[i].left, top_left->h);
    }
    if (bot_right) {
      records[i].bottom = WrapAdd(records[i].bottom, bot_right->v);
      records[i].right = WrapAdd(records[i].right, bot_right->h);
    }
  }
  UnuseMemory(vis);
  sxUpdateVisRegion(doc, 1, 0, 0, 0);
  UnuseDocument(ref);
}

void sxOffsetAreas(StylerRef ref, int32_t h, int32_t v, int16_t page, int16_t vis, int16_t exclude) {
  if (h == 0 && v == 0) return;
  WITH_DOCUMENT(ref, )
  if (page) sxOffsetShape(doc->page_area.get(), h, v);
  if (vis) sxOffsetShape(doc->vis_area.get(), h, v);
  if (exclude) sxOffsetShape(doc->exclude_area.get(), h, v);
  sxComputeDocBounds(doc);
  sxUpdateVisRegion(doc, vis, page, exclude, 0);
  // Lines keep their shape only if everything they flow around moves with them: the pages move,
  // and the exclusions move too or there are none. If just one of the two moves, the text is
  // re-laid. A move of the visible area alone leaves the layout as it is.
  if (page && (exclude || sxEmptyShape(doc->exclude_area.get()))) {
    // The layout moves with the pages instead of being redone.
    MemoryRef blocks = doc->textblocks.get();
    Textblock* block = static_cast<Textblock*>(UseMemory(blocks));
    for (int32_t i = 0, n = GetMemorySize(blocks); i < n; i++) {
      sxOffsetRect(&block[i].bounds, h, v);
      sxOffsetRect(&block[i].last_line.bounds, h, v);
      // A block that is not laid out has no current lines to move, so only its bounds are shifted.
      if (!(block[i].block_flags & TB_LAID_OUT)) continue;
      MemoryRef lines = block[i].lines.get();
      LineStart* line = static_cast<LineStart*>(UseMemory(lines));
      for (int32_t k = 0, lines_n = GetMemorySize(lines); k < lines_n; k++) sxOffsetRect(&line[k].bounds, h, v);
      UnuseMemory(lines);
    }
    UnuseMemory(blocks);
  } else if (page || exclude) {
    sxInvalSelect(doc, 0, doc->text_size);
  }
  UnuseDocument(ref);
}

void sxErasePageArea(StylerRef ref, Shape vis_area) {
  WITH_DOCUMENT(ref, )
  sxDrawPages(doc, nullptr, nullptr, vis_area, kDrawErasePages);
  UnuseDocument(ref);
}

void sxSetExtraStruct(StylerRef ref, MemoryRef extra, int32_t id) {
  if (id < -kExtraIdBase || id > kHighestExtraId) return;
  WITH_DOCUMENT(ref, )
  MemoryRef list = doc->sub_refs[kExtraStructuresSubRef].get();
  if (!list) {
    // Allocated under the document's memory id, so that disposal by id frees the list with the
    // rest.
    UnderDocumentID(doc, [&] { list = sxAllocateNewRef(Mem(doc), 4, kExtraIdBase, 4, 1); });
    doc->sub_refs[kExtraStructuresSubRef] = list;
  }
  const int32_t index = id + kExtraIdBase;
  if (GetMemorySize(list) <= index) {
    const int32_t old = GetMemorySize(list);
    SetMemorySize(list, index + 1);
    uint32_t* slots = static_cast<uint32_t*>(UseMemory(list));
    // New slots are zeroed so that they read as empty. Id 20 on a list of 16 gives index 36, a
    // size of 37 and zeros in slots 16 to 36.
    for (int32_t i = old; i <= index; i++) slots[i] = 0;
    UnuseMemory(list);
  }
  uint32_t* slots = static_cast<uint32_t*>(UseMemory(list));
  // The list keeps only the address, not a copy. A null extra writes 0, which frees the slot for
  // sxExtraUniqueID.
  slots[index] = extra ? GuestAddress(extra) : 0;
  UnuseMemory(list);
  UnuseDocument(ref);
}

MemoryRef sxGetExtraStruct(StylerRef ref, int32_t id) {
  if (id < -kExtraIdBase || id > kHighestExtraId) return nullptr;
  WITH_DOCUMENT(ref, nullptr)
  MemoryRef found = nullptr;
  MemoryRef list = doc->sub_refs[kExtraStructuresSubRef].get();
  // An id past the end of the list answers null, just as when no list was ever made.
  if (list && id + kExtraIdBase < GetMemorySize(list)) {
    uint32_t slot = 0;
    GetMemoryRecord(list, id + kExtraIdBase, &slot);
    found = HostPointer<GuestPtr<char>>(slot);
  }
  UnuseDocument(ref);
  return found;
}

int32_t sxExtraUniqueID(StylerRef ref) {
  WITH_DOCUMENT(ref, 0)
  int32_t id = kExtraIdBase;
  MemoryRef list = doc->sub_refs[kExtraStructuresSubRef].get();
  if (list) {
    // The first empty id from 16 on: the ids below 16 are the application's own.
    const int32_t n = GetMemorySize(list);
    const uint32_t* slots = static_cast<const uint32_t*>(UseMemory(list));
    while (id + kExtraIdBase < n && slots[id + kExtraIdBase]) id++;
    UnuseMemory(list);
  }
  UnuseDocument(ref);
  return id;
}

void sxSetScaling(StylerRef ref, const ScaleFactor* scale, int16_t draw_mode) {
  WITH_DOCUMENT(ref, )
  sxMarkSelectionStale(doc, int16_t(draw_mode != 0));
  doc->scale = *scale;
  doc->scale_as_set = scale->scale;
  if ((scale->scale >> 16) == (scale->scale & 0xFFFF)) doc->scale.scale = 0;  // 1:1 is no scaling
  sxSyncViewScale(doc);
  // The visible region depends on the scale only when drawing is scaled, while the page and
  // exclusion regions are updated each time.
  sxUpdateVisRegion(doc, int16_t((doc->attributes & kAttrScaledDrawing) != 0), 1, 1, 0);
  UnuseDocument(ref);
}

void sxGetScaling(StylerRef ref, ScaleFactor* out) {
  WITH_DOCUMENT(ref, )
  *out = doc->scale;
  // The working scale is 0 for a 1:1 ratio, so the value as set is returned instead: after
  // 0x00030003 the document works with 0 and this answers 0x00030003.
  out->scale = doc->scale_as_set;
  UnuseDocument(ref);
}

int32_t sxTotalTextHeight(StylerRef ref, int16_t paginate) {
  WITH_DOCUMENT(ref, 0)
  if (paginate) sxComputeTextHeight(doc, 1);
  int32_t height = doc->doc_bounds.bottom - doc->doc_bounds.top;
  UnuseDocument(ref);
  return height;
}

}  // namespace textengine
