// Embedded objects: making, inserting, counting, the embed style and its procs, the standard callback,
// and carrying embeds through the document stream (key 20).
#include "textengine/files/embeds.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/fixedmath/FixMath.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/failure.h"
#include "textengine/core/geometry.h"
#include "textengine/core/procedures.h"
#include "textengine/core/file_procs.h"
#include "textengine/document/areas.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/char_types.h"
#include "textengine/drawing/draw_procs.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/measuring.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embed_record.h"
#include "textengine/files/file_handlers.h"
#include "textengine/files/key_contents_internal.h"
#include "textengine/layout/char_locs.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

// Runs embedded objects through their whole life: a record is created from typed data, named by a
// style, laid out and drawn as the two placeholder bytes "[" and "]", and carried in the stream.
// Styles share a record by reference; embed_use_count tracks them through the duplicate and
// dispose procs, and the last release frees the data and the record. The style procs work out
// geometry and pass verbs to the style's callback, with sxStandardEmbedCallback as the default. On
// reading, sxReadEmbedHandler gathers embeds in gReadSets, and sxAttachReadEmbeds must then turn
// the stored identities in the styles into live references.
constexpr int16_t kEmbedKey = 20;
constexpr int32_t kInlineText = 43;  // characters inline_data holds before its terminating zero
constexpr int32_t kMaxTextBytes = 0x7FFF;

bool TextKind(int32_t type) {
  return type == kEmbedText || type == kEmbedTextCapacity || type == kEmbedCallbackText || type == kEmbedCallbackText2;
}
// These types take their vertical extent from the line they stand on, not from the record's height
// and descent. StoreData turns the answer into kEmbedSpansLine, and the init, draw and frame code
// test that flag instead of the type.
bool SpansLineType(int32_t type) { return type == kEmbedText || type == kEmbedTextCapacity || (type >= 23 && type <= 26); }

// Data references that are engine MemoryRefs (copied with MemoryDuplicate, freed with DisposeMemory).
bool RefData(int32_t type) {
  // A picture is left out because its data is a Handle, copied with HandToHand and freed with
  // DisposeHandle; a control is left out because it belongs to the control code.
  // sxEmbedDuplicateProc will not copy an embed whose data is neither in this list nor a picture,
  // so a new type that owns engine memory must be added here to be copied.
  return type == kEmbedBitmap || type == kEmbedPolygon || type == kEmbedDrawingList || type == kEmbedWinMeta ||
         (type >= kEmbedOS2Meta && type <= kEmbedWinDDBmp) || TextKind(type) || type == kEmbedData ||
         type == kEmbedPictureRef;
}

EmbedRecord* UseEmbed(MemoryRef ref) { return static_cast<EmbedRecord*>(UseMemory(ref)); }
int32_t TypeOf(const EmbedRecord* e) { return e->type_word & kEmbedTypeMask; }
MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// A record may be served while it lives in engine memory; a copy elsewhere (the C stack) is never kept.
void SetHostStyle(EmbedRecord* e, StyleInfo* style) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(style);
  // When the style is nil or sits at a high address, host_style stays nil, and the standard
  // callback then answers mouse verbs with 0, as if the embed had not taken the click. Callers
  // that want a served style must pass the record inside the styles array.
  e->host_style = style && at < 0x80000000u ? style : nullptr;
}

EmbedCallback* CallbackOf(ProcSlot slot) {
  return SlotProc<EmbedCallback>(slot, &sxStandardEmbedCallback, "embed callback");
}

// Calls the style's callback with host_style and callback_refcon set for the call.
int32_t CallEmbed(StylerDocument* doc, EmbedRecord* e, StyleInfo* style, int16_t verb, void* data, int32_t extra) {
  // Both fields are cleared again after the call, so they hold a value only while a callback runs.
  // Code that needs them after a nested CallEmbed has to set them again, as sxEmbedMeasureProc
  // does after asking for the text length.
  SetHostStyle(e, style);
  e->callback_refcon = style ? style->embed_proc_refcon : 0;
  const int32_t result = CallbackOf(style ? style->embed_proc : ProcSlot{0})(doc, e, TypeOf(e), verb,
                                                                             e->callback_refcon, data, extra);
  e->host_style = nullptr;
  e->callback_refcon = 0;
  return result;
}

// A text kind's text and a terminating zero, from its data reference or the record.
std::vector<uint8_t> TextOf(const EmbedRecord* e) {
  // A data reference wins over inline_data. Both scans are bounded by the size of their storage,
  // so text that fills its block with no terminating zero is still read correctly. The result is a
  // copy, so it stays valid after the record is released, and its size is the text length plus
  // one.
  MemoryRef data = e->data_ref.get();
  std::vector<uint8_t> out;
  if (data) {
    const uint8_t* p = static_cast<const uint8_t*>(UseMemory(data));
    out.assign(p, p + strnlen(reinterpret_cast<const char*>(p), size_t(GetByteSize(data))));
    UnuseMemory(data);
  } else {
    out.assign(e->inline_data, e->inline_data + strnlen(reinterpret_cast<const char*>(e->inline_data), sizeof e->inline_data));
  }
  out.push_back(0);
  return out;
}

int16_t S16(const uint8_t* p) { int16_t v; std::memcpy(&v, p, 2); return v; }

// The frame of a picture held in bytes (either byte order of its header).
Rectangle PictureFrame(const void* bytes, int32_t size) {
  Rectangle out{0, 0, 0, 0};
  // Bytes too few for a picture header give an empty frame, and so does a failed allocation below.
  // The caller then leaves the embed's width and height at 0.
  if (size < int32_t(sizeof(Picture))) return out;
  // QuickDraw takes a picture only through a handle, so the bytes are copied into a temporary one,
  // which is freed as soon as the bounds are known.
  Handle h = NewHandle(size);
  if (!h) return out;
  std::memcpy(h->get(), bytes, size_t(size));
  Rect r;
  QDGetPictureBounds(reinterpret_cast<PicHandle>(h), &r);
  DisposeHandle(h);
  RectToRectangle(&r, &out);
  return out;
}

// The rounded value of a 16.16 number.
int32_t RoundFixed(int32_t f) { return int32_t((int64_t(f) + 0x8000) >> 16); }

// Stores the data given to sxCreateEmbed by type; the size Rectangle comes back in size.
void StoreData(MemoryGlobals* mem, EmbedRecord* e, MemoryRef data, Rectangle* size) {
  const int32_t type = TypeOf(e);
  // Set before the test for nil data, so an empty embed of such a type also follows its line.
  if (SpansLineType(type)) e->type_word |= kEmbedSpansLine;
  if (!data) return;  // an empty embed: its size comes from a stream, or stays 0
  switch (type) {
    case kEmbedRect: case kEmbedOval: case kEmbedRoundRect: case kEmbedRectOnly:
      // For these shapes data is the address of a Rectangle, not an engine reference. It is copied
      // into the record, so the caller keeps its own.
      std::memcpy(size, data, sizeof *size);
      std::memcpy(e->inline_data, size, sizeof *size);
      break;
    case kEmbedControl: e->data_ref = data; break;
    case kEmbedBitmap: {
      // Here data is the address of a bitmap record and is copied. Its length comes from the
      // header: with 8 bytes a row and 10 rows, 80 bytes follow kBitmapRows. A negative product
      // fails before anything is allocated.
      const uint8_t* record = reinterpret_cast<const uint8_t*>(data);
      const int32_t rows = int32_t(S16(record + kBitmapRowBytes)) * S16(record + kBitmapHeight);
      if (rows < 0) sxFailure(mem, kErrCorruptElement, nullptr);
      const int32_t bytes = kBitmapRows + rows;
      MemoryRef copy = sxAllocateNewRef(mem, 1, bytes, 0, 0);
      std::memcpy(UseMemory(copy), record, size_t(bytes));
      UnuseMemory(copy);
      e->data_ref = copy;
      *size = Rectangle{0, 0, S16(record + kBitmapHeight), S16(record + kBitmapWidth)};
      break;
    }
    case kEmbedPolygon: case kEmbedDrawingList: {
      // The reference itself is taken over, not copied, so the embed now owns it. The first two
      // 16-bit values are the width and the height; a block under 4 bytes has no size to give, and
      // the embed stays without one.
      e->data_ref = data;
      if (GetByteSize(data) >= 4) {
        const uint8_t* p = static_cast<const uint8_t*>(UseMemory(data));
        *size = Rectangle{0, 0, S16(p + 2), S16(p)};
        UnuseMemory(data);
      }
      break;
    }
    case kEmbedPicture: {
      e->data_ref = data;
      Rect r;
      QDGetPictureBounds(reinterpret_cast<PicHandle>(data), &r);
      RectToRectangle(&r, size);
      break;
    }
    case kEmbedPictureRef:
      e->data_ref = data;
      *size = PictureFrame(UseMemory(data), GetByteSize(data));
      UnuseMemory(data);
      break;
    case kEmbedText: case kEmbedTextCapacity: case kEmbedCallbackText: case kEmbedCallbackText2: {
      const char* text = reinterpret_cast<const char*>(data);
      int32_t length = int32_t(strnlen(text, kMaxTextBytes));
      // With a capacity, param sets the room and the text is cut to fit; otherwise the room is
      // just the text's length. A capacity of 100 with "Hello" gives length 5 and room 100, which
      // is over 43, so a block of 101 bytes is made although the text alone would fit in the
      // record.
      const int32_t room = type == kEmbedTextCapacity ? std::clamp<int32_t>(int32_t(e->param), 0, kMaxTextBytes) : length;
      length = std::min(length, room);
      if (room > kInlineText) {
        MemoryRef ref = sxAllocateNewRef(mem, 1, room + 1, 0, 1);
        std::memcpy(UseMemory(ref), text, size_t(length));
        UnuseMemory(ref);
        e->data_ref = ref;
      } else {
        std::memcpy(e->inline_data, text, size_t(length));
      }
      break;
    }
    case kEmbedData: {
      // For this type param is the byte count of data, held between 0 and kLargestBlock. The bytes
      // are copied and the caller keeps its own.
      const int32_t bytes = std::clamp<int32_t>(int32_t(e->param), 0, kLargestBlock);
      MemoryRef ref = sxAllocateNewRef(mem, 1, bytes, 0, 0);
      std::memcpy(UseMemory(ref), data, size_t(bytes));
      UnuseMemory(ref);
      e->data_ref = ref;
      break;
    }
    case kEmbedWinMeta: case kEmbedOS2Meta: case kEmbedWinBmp: case kEmbedWinDDBmp:
    case 23: case 24: case 25: case 26: case kEmbedAny:
      // These types keep the given reference as it is, and no size is worked out, so the record's
      // width and height stay unset here.
      e->data_ref = data;
      break;
    default: break;
  }
}

// ---- style records ----

const StyleProcs& DefaultProcs(StylerDocument* doc) { return doc->globals->default_style.procs; }

void InstallEmbedProcs(StyleProcs* procs, int32_t type_word, bool one_time) {
  const int32_t type = type_word & kEmbedTypeMask;
  ProcSlot* s = procs->slot;
  s[kStyleInitProc] = ProcSlotOf(&sxEmbedInitProc);
  s[kStyleMeasureProc] = ProcSlotOf(&sxEmbedMeasureProc);
  s[kStyleCharTypeProc] = type == kEmbedText || type == kEmbedTextCapacity ? ProcSlotOf(&sxStandardCharTypeProc)
                                                                           : ProcSlotOf(&sxEmbedCharTypeProc);
  s[kStyleDrawProc] = ProcSlotOf(&sxEmbedDrawProc);
  s[kStyleDuplicateProc] = ProcSlotOf(&sxEmbedDuplicateProc);
  s[kStyleDisposeProc] = ProcSlotOf(&sxEmbedDisposeProc);
  // sxInsertEmbed asks for the one-time proc because its own placeholder text has to pass the
  // insert check with the embed still in the style. Styles attached after a read already have
  // their text, so they start with the plain strip proc.
  s[kStyleInsertCheckProc] = one_time ? ProcSlotOf(&sxEmbedOneTimeStripProc) : ProcSlotOf(&sxEmbedStripProc);
  s[kStyleClickProc] = ProcSlotOf(&sxEmbedClickProc);
  // Without the flag the activate slot is left untouched, and sxMakeEmbedStyle leaves its mask
  // clear for the same case. The two tests must stay in step.
  if (type_word & kEmbedWantsActivate) s[kStyleActivateProc] = ProcSlotOf(&sxEmbedActivateProc);
}

uint32_t ClassBitsOf(int32_t type_word) {
  const int32_t type = type_word & kEmbedTypeMask;
  uint32_t bits = 0;
  // Anything that is not text counts as an object, as does text marked kEmbedAsObject. Other text
  // gets the text class only when its flag asks for it, and otherwise no class bit of its own.
  if (!TextKind(type) || (type_word & kEmbedAsObject)) bits = kEmbedObjectClass;
  else if (type_word & kEmbedTextClass) bits = kEmbedTextKindClass;
  if (type_word & kEmbedWantsActivate) bits |= kClassWantsActivate;
  return bits;
}

// The style's embed, or nil for a style that holds none (a stripped style whose procs are still ours).
MemoryRef EmbedOf(const StyleInfo* style) { return style ? style->embed_ref.get() : nullptr; }

// ---- reading: the embeds of one read, by stored identity ----

struct ReadEmbed {
  // The embed's number in the stream, matched against the raw embed_ref of the styles read with
  // it. It is a key for comparing, not an address to follow.
  int32_t identity;
  MemoryRef embed;
  // How many styles have taken this embed so far. It numbers the read callbacks from 0, and an
  // embed still at 0 after attaching is disposed of.
  int32_t attachments;
};
struct ReadSet {
  const StylerDocument* doc;
  int32_t memory_id;  // a set left by a read that ended is never taken for a later document at that address
  std::vector<ReadEmbed> embeds;
};
// Shared by the reading functions below: the read handler adds to it, attaching resolves and
// prunes it, sxReadEmbedAttached looks into it and sxForgetReadEmbeds clears it. It is a plain
// vector, so a pointer from FindReadSet holds only until a set is added or erased.
std::vector<ReadSet> gReadSets;

ReadSet* FindReadSet(const StylerDocument* doc) {
  for (ReadSet& s : gReadSets)
    if (s.doc == doc && s.memory_id == doc->memory_id) return &s;
  return nullptr;
}

int32_t NoNotify(StylerDocument*, MemoryRef, int16_t) { return 0; }

}  // namespace

// ---- making ----

MemoryRef sxCreateEmbed(MemoryGlobals* mem, int32_t type, MemoryRef data, int32_t param, int32_t modifiers,
                        int32_t descent_spec, int32_t refcon, int16_t keep) {
  // The earlier memory id must be put back on both ways out, success and failure; otherwise later
  // allocations by the caller would fall under the embed's id.
  const int32_t previous_id = mem->current_memory_id;
  sxUniqueMemoryID(mem);  // the embed and its data live under a memory id of their own
  MemoryRef made = sxAllocateNewRef(mem, sizeof(EmbedRecord), 1, 0, 1);
  EmbedRecord* e = UseEmbed(made);
  e->record_version = kEmbedRecordVersion;
  e->type_word = type | modifiers;
  e->param = param;
  e->refcon = refcon;
  if (keep) {
    // This first use belongs to whoever keeps the embed. Styles add and remove their own uses on
    // top, so when the last style goes the count drops to 1, not 0, and the record survives.
    e->embed_use_count = 1;
    e->type_word |= kEmbedKept;
  }
  if ((type & kEmbedTypeMask) == kEmbedRoundRect && param == 0) e->param = 16 << 16;
  UnuseMemory(made);
  NativeFailureFrame frame;
  // Volatile, so that the failure branch can still rely on the value when control comes back to
  // SX_PROTECT from a failure raised deeper down.
  volatile MemoryRef record = made;
  if (SX_PROTECT(mem, frame)) {
    EmbedRecord* r = UseEmbed(record);
    Rectangle size{0, 0, 0, 0};
    StoreData(mem, r, data, &size);
    if (!sxEmptyRect(&size)) {
      // The frame is moved to the origin first, so right and bottom become the width and height. A
      // frame from (10, 20) to (110, 60) gives 100 by 40.
      sxOffsetRect(&size, -size.left, -size.top);
      r->width = size.right;
      r->height = size.bottom;
      // A negative spec is a fixed distance and a positive one a percentage of the height, both
      // 16.16. Minus 12.0 gives a descent of 12; 25.0 with a height of 40 gives 0.25 times 40,
      // which is 10.
      if (descent_spec < 0) {
        r->descent = RoundFixed(-descent_spec);
      } else {
        const Fixed percent = FixDiv(descent_spec, 100 << 16);
        r->descent = RoundFixed(FixMul(r->height << 16, percent));
      }
      for (int16_t& inset : r->insets) inset = 1;
    }
    UnuseMemory(record);
    sxSuccess(mem);
  } else {
    const int16_t error = mem->last_error;
    MemoryRef failed = mem->failed_ref;
    EmbedRecord* r = UseEmbed(record);
    // Releases whatever data reached the record before the failure. It is called directly with no
    // document, so the LastUse path of the standard callback must not depend on one.
    sxStandardEmbedCallback(nullptr, r, TypeOf(r), kEmbedVerbLastUse, 0, nullptr, 0);
    UnuseMemory(record);
    DisposeMemory(record);
    mem->current_memory_id = previous_id;
    // Raises the failure again for the caller. The error and its reference were saved before the
    // clean-up, which could itself change them in mem.
    sxFailure(mem, error, failed);
  }
  mem->current_memory_id = previous_id;
  return made;
}

void sxDisposeEmbedData(EmbedRecord* e, int32_t type) {
  MemoryRef data = e->data_ref.get();
  // Cleared before anything is freed, so a second call on the same record finds no data and does
  // nothing.
  e->data_ref = nullptr;
  if (!data) return;
  switch (type) {
    case kEmbedControl: DisposeControl(reinterpret_cast<ControlHandle>(data)); break;
    case kEmbedBitmap: {
      // A bitmap's bytes hold a second reference, to its colors, which has to go before the block
      // that names it. The size test keeps the read inside a short block.
      if (GetByteSize(data) >= kBitmapColorOffset + 4) {
        RefField colors;
        std::memcpy(&colors, static_cast<uint8_t*>(UseMemory(data)) + kBitmapColorOffset, 4);
        UnuseMemory(data);
        DisposeMemoryOrNil(colors.get());
      }
      DisposeMemory(data);
      break;
    }
    case kEmbedPicture: DisposeHandle(data); break;
    case kEmbedCallbackText: case kEmbedCallbackText2: case 21: case 22: case 23: case 24: case 25: case 26: break;
    default: DisposeMemory(data); break;
  }
}

// Pays no heed to embed_use_count and calls no callback, so it is only for an embed that no style
// names, such as one left over after a read.
void sxDisposeEmbed(MemoryRef embed) {
  if (!embed) return;
  EmbedRecord* e = UseEmbed(embed);
  sxDisposeEmbedData(e, TypeOf(e));
  UnuseMemory(embed);
  DisposeMemory(embed);
}

// ---- the embed style ----

int32_t sxMakeEmbedStyle(StylerDocument* doc, int32_t position, MemoryRef embed, int32_t overlay_sheet,
                         EmbedCallback* callback, int32_t callback_refcon, StyleInfo* style, StyleInfo* style_mask,
                         FontInfo* font, FontInfo* font_mask, int16_t one_time_strip) {
  if (!callback) callback = &sxStandardEmbedCallback;
  StylerRef ref = doc->own_ref.get();
  sxGetStyleInfo(ref, nullptr, 0, style, style_mask);
  if (font) {
    sxGetFontInfo(ref, nullptr, 0, font, font_mask);
    std::memset(font_mask, 0xFF, sizeof *font_mask);
  }
  // The style starts as a copy of the current one, but its procs must not all be applied. The mask
  // is cleared here, and just the slots that belong to the embed are switched on below.
  std::memset(&style_mask->procs, 0, sizeof style_mask->procs);
  if (position == -1) position = sxSelectionStart(doc);
  position = sxClampOffset(doc, position);
  // Collapses the selection to the insertion point, so the nil-range style calls that follow in
  // sxInsertEmbed act there. A given position is clamped first, and -1 means the start of the
  // present selection.
  sxSetSelection(ref, position, position, 0, 0);
  EmbedRecord* e = UseEmbed(embed);
  const int32_t type_word = e->type_word;
  style->char_bytes = 1;
  style->embed_proc = ProcSlotOf(callback);
  style->embed_proc_refcon = callback_refcon;
  style->embed_refcon = e->refcon;
  // A fresh number for each style made, so two insertions of one embed can be told apart. The
  // standard callback returns it to say which embed was clicked.
  style->embed_serial = ++doc->embed_counter;
  style->embed_ref = embed;
  style->styles[kSheetOverlay] = int16_t(overlay_sheet);
  style->class_bits = ClassBitsOf(type_word);
  InstallEmbedProcs(&style->procs, type_word, one_time_strip != 0);
  e->callback_refcon = callback_refcon;
  // Called directly and not through CallEmbed, so host_style is not set: the style being built may
  // be on the caller's stack. The callback gets it as the data argument and may still adjust it
  // before it is applied.
  callback(doc, e, TypeOf(e), kEmbedVerbStyleMade, callback_refcon, style, 0);
  e->callback_refcon = 0;
  UnuseMemory(embed);
  ProcSlot* m = style_mask->procs.slot;
  for (int slot : {kStyleInitProc, kStyleMeasureProc, kStyleCharTypeProc, kStyleDrawProc, kStyleDuplicateProc,
                   kStyleDisposeProc, kStyleInsertCheckProc, kStyleClickProc})
    m[slot].raw = 0xFFFFFFFF;
  if (type_word & kEmbedWantsActivate) m[kStyleActivateProc].raw = 0xFFFFFFFF;
  // A mask field with all its bits set marks the matching style field as one to apply. A new embed
  // field in the style needs its line here too, or it would be filled in above and then dropped.
  style_mask->font_index = -1;
  style_mask->embed_proc.raw = 0xFFFFFFFF;
  style_mask->embed_proc_refcon = -1;
  style_mask->embed_refcon = -1;
  style_mask->embed_serial = -1;
  style_mask->embed_ref = RefField::FromBits(0xFFFFFFFF);
  style_mask->char_bytes = -1;
  style_mask->class_bits = 0xFFFFFFFF;
  style_mask->styles[kSheetOverlay] = -1;
  return type_word & kEmbedTypeMask;
}

int16_t sxInsertEmbed(StylerRef ref, MemoryRef embed, int32_t position, int32_t overlay_sheet, EmbedCallback* callback,
                      int32_t callback_refcon, int16_t draw_mode) {
  StylerDocument* doc = UseDocumentAsIs(ref);
  if (!doc || !embed) {
    if (doc) UnuseDocument(ref);
    return 0;
  }
  const bool refused = (doc->attributes & kAttrReadOnly) != 0;
  UnuseDocument(ref);
  if (refused) return 0;
  // The order matters. The selected range goes first, then the style is built and set at the
  // insertion point, and the placeholder is inserted last so that it takes that style.
  return int16_t(RunEditCall(ref, false, 0, [&](StylerDocument* d) {
    if (sxHasSelectedRange(d)) sxDelete(ref, nullptr, 0);
    StyleInfo style, style_mask;
    FontInfo font, font_mask;
    sxMakeEmbedStyle(d, position, embed, overlay_sheet, callback, callback_refcon, &style, &style_mask, &font,
                     &font_mask, 1);
    sxSetFontInfo(ref, nullptr, &font, &font_mask, 0);
    sxSetStyleInfo(ref, nullptr, &style, &style_mask, 0);
    sxInvalCharLocs(d);
    static const uint8_t kPlaceholder[2] = {'[', ']'};
    return int32_t(sxInsert(ref, kPlaceholder, 2, -1, kInsertData, 0, draw_mode));
  }));
}

int32_t sxNumEmbeds(StylerRef ref, const int32_t range[2]) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  SelectPair pair{0, doc->text_size};
  if (range) pair = SelectPair{range[0], range[1]};
  int32_t count = 0;
  MemoryRef list = sxSelectionRanges(doc, &pair, 0, 0);
  MemoryRef runs = doc->style_runs.get(), styles = doc->styles.get();
  const int32_t num_runs = GetMemorySize(runs), num_styles = GetMemorySize(styles);
  auto embed_at = [&](int32_t i) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    if (run.index >= num_styles) return false;
    StyleInfo style;
    GetMemoryRecord(styles, run.index, &style);
    return bool(style.embed_ref);
  };
  if (list) {
    for (int32_t p = 0, n = GetMemorySize(list); p < n; p++) {
      SelectPair r;
      GetMemoryRecord(list, p, &r);
      // The last run record only marks where the run before it ends, hence i + 1. With runs at 0,
      // 5, 7 and 20, the embed on 5 to 7 and a range of 6 to 10, run 0 is skipped because 5 <= 6,
      // and run 1 counts because 7 > 6 and 5 < 10.
      for (int32_t i = 0; i + 1 < num_runs; i++) {
        StyleRun run, next;
        GetMemoryRecord(runs, i, &run);
        GetMemoryRecord(runs, i + 1, &next);
        if (next.offset <= r.begin) continue;
        if (run.offset >= r.end) break;
        if (embed_at(i)) count++;
      }
    }
    DisposeMemory(list);
  } else {
    // An insertion point: the insertion style, or the embed whose two bytes it stands between.
    StyleInfo insertion;
    GetMemoryRecord(styles, std::clamp<int32_t>(doc->insert_style, 0, num_styles - 1), &insertion);
    bool inside = false;
    for (int32_t i = 0; i + 1 < num_runs; i++) {
      StyleRun run, next;
      GetMemoryRecord(runs, i, &run);
      GetMemoryRecord(runs, i + 1, &next);
      // Both comparisons are strict. With the embed on 5 to 7, only position 6 is inside; at 5 or
      // 7 the answer rests on the insertion style alone.
      if (run.offset < pair.begin && pair.begin < next.offset) inside = embed_at(i);
    }
    count = insertion.embed_ref || inside ? 1 : 0;
  }
  UnuseDocument(ref);
  return count;
}

StylerGlobals* sxInitEmbedProcs(StylerGlobals* g, EmbedCallback* callback, EmbedNotifyProc* notify) {
  // Installs just the read side for key 20. Writing does not go through the handler table:
  // sxWriteEmbedData walks the styles and writes the elements itself.
  sxSetHandler(g, kEmbedKey, ProcSlotOf(&sxReadEmbedHandler), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  g->embed_callback = ProcSlotOf(callback);
  g->embed_read_hook = ProcSlotOf(notify);
  return g;
}

// ---- the style procs ----

StyleInfo* sxEmbedInitProc(StylerDocument* doc, StyleInfo* style, FontInfo* font) {
  // The default init runs first, since it fills in the font's metrics. An embed that spans the
  // line, or a style without one, keeps those values.
  StyleProc<kStyleInitProc>(&doc->globals->default_style)(doc, style, font);
  MemoryRef embed = EmbedOf(style);
  if (!embed) return style;
  const EmbedRecord* e = UseEmbed(embed);
  if (!(e->type_word & kEmbedSpansLine)) {
    style->ascent = sxClampToShort(e->height - e->descent + e->insets[0]);
    // Leading is taken off so that ascent, descent and leading add up to the embed's height and
    // insets. With height 40, descent 10, insets of 1 and leading 2, the ascent is 31 and the
    // descent 9, and with the leading that makes 42.
    style->descent = sxClampToShort(e->descent + e->insets[1] - style->leading);
  }
  UnuseMemory(embed);
  style->class_bits |= kEmbedInitDone;
  return style;
}

void sxEmbedMeasureProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t slop,
                        int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset, int16_t scaled_mode,
                        int16_t keep_last) {
  StyleInfo* style = walk->cur_style.get();
  MemoryRef embed = EmbedOf(style);
  if (!embed) {
    // A stripped or emptied style can still carry this proc, so its text is measured as ordinary
    // text. The character type and draw procs fall back in the same way.
    sxStandardMeasureProc(doc, walk, text, length, slop, positions, types, draw_order, doc_offset, scaled_mode, keep_last);
    return;
  }
  if (types) std::memset(types, 0, sizeof(int16_t) * size_t(std::max<int32_t>(length, 0)));
  EmbedRecord* e = UseEmbed(embed);
  SetHostStyle(e, style);
  e->callback_refcon = style->embed_proc_refcon;
  const int32_t type = TypeOf(e);
  bool empty = type == kEmbedData && e->param == 0;
  if (type == kEmbedText || type == kEmbedTextCapacity) {
    // The embed's own text is measured in the style's font, not the two placeholder bytes. With a
    // capacity the callback decides how much of the text counts, and its answer is clamped to the
    // bytes really there.
    std::vector<uint8_t> bytes = TextOf(e);
    int32_t n = int32_t(bytes.size()) - 1;
    if (type == kEmbedTextCapacity)
      n = std::clamp<int32_t>(CallEmbed(doc, e, style, kEmbedVerbTextLength, bytes.data(), e->param & 0xFFFF), 0, n);
    e->width = 0;
    empty = n == 0;
    if (n > 0) {
      std::vector<int32_t> at(size_t(n) + 1, 0);
      sxStandardMeasureProc(doc, walk, bytes.data(), n, 0, at.data(), nullptr, draw_order, doc_offset, scaled_mode, 1);
      e->width = at[size_t(n)] - at[0];
      if (e->type_word & kEmbedTrailingBlanks) {
        int32_t blanks = n;
        while (blanks > 0 && bytes[size_t(blanks) - 1] == ' ') blanks--;
        if (blanks < n) e->width += at[size_t(n)] - at[size_t(blanks)];
      }
    }
    // The text-length call above went through CallEmbed, which clears both fields on its way out.
    SetHostStyle(e, style);
    e->callback_refcon = style->embed_proc_refcon;
  }
  if (scaled_mode != 1) {
    struct {
      StyleWalk* walk; uint8_t* text; int32_t length; int32_t* positions;
    } block{walk, text, length, positions};
    // The callback gets the record and may change its width, so the width is not read until after
    // this call. What it writes to positions for these characters is replaced further down.
    CallEmbed(doc, e, style, kEmbedVerbMeasure, &block, 0);
  }
  if (TextKind(type) && type != kEmbedText && type != kEmbedTextCapacity) empty = e->data_ref == nullptr && e->inline_data[0] == 0;
  // empty_width is a floor for an embed with nothing in it, while min_width, when not 0, is a
  // floor for any embed. The left and right insets come on top of both.
  if (empty && e->width < e->empty_width) e->width = e->empty_width;
  int32_t w = e->width;
  if (e->min_width && e->min_width > w) w = e->min_width;
  const int32_t total = e->insets[2] + w + e->insets[3];
  e->host_style = nullptr;
  e->callback_refcon = 0;
  UnuseMemory(embed);
  if (length <= 0 || !positions) return;
  const int32_t first = positions[0];
  // The width is spread evenly over the characters, and the division's remainder falls to the last
  // one. A total of 21 over 2 bytes starting at 0 gives 0, 10 and 21, so the end is exact.
  for (int32_t i = 0; i < length; i++) positions[i] = first + i * (total / length);
  positions[length] = first + total;
}

int32_t sxEmbedCharTypeProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t global_offset, int32_t unused,
                            int32_t text_end, int32_t position, int32_t mask) {
  if (!EmbedOf(walk->cur_style.get()))
    return sxStandardCharTypeProc(doc, walk, text, global_offset, unused, text_end, position, mask);
  // The two placeholder bytes get fixed and different type bits, cut down to what the caller's
  // mask asks for. Any other character under an embed style is typed as normal text.
  const uint8_t c = text[position];
  if (c == ']') return 0x1036 & mask;
  if (c == '[') return 0x0806 & mask;
  return sxStandardCharTypeProc(doc, walk, text, global_offset, unused, text_end, position, mask);
}

void sxEmbedDrawProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                     DrawPosition* pos, int32_t extra, int16_t draw_mode) {
  StyleInfo* style = walk->cur_style.get();
  MemoryRef embed = EmbedOf(style);
  if (!embed) {
    sxStandardDrawTextProc(doc, walk, text, offset, length, pos, extra, draw_mode);
    return;
  }
  EmbedRecord* e = UseEmbed(embed);
  int32_t width = e->width, height = e->height, descent = e->descent;
  // Only these local copies are scaled. The record keeps its unscaled measures, so drawing again
  // at another scale starts from the same numbers.
  if (doc->scale.scale) {
    sxScaleLong(doc->scale.scale, 0, &width);
    sxScaleLong(doc->scale.scale, 0, &height);
    sxScaleLong(doc->scale.scale, 0, &descent);
  }
  Rectangle frame;
  frame.left = pos->from.h + e->insets[2];
  frame.right = frame.left + width;
  if (e->type_word & kEmbedSpansLine) {
    frame.top = pos->from.v - pos->ascent;
    frame.bottom = pos->from.v + pos->descent;
  } else {
    // Without line spanning the frame hangs on the baseline: with the baseline at 100, descent 10
    // and height 40 it runs from 70 to 110.
    frame.bottom = pos->from.v + descent;
    frame.top = frame.bottom - height;
  }
  const int32_t type = TypeOf(e);
  if (type == kEmbedText || type == kEmbedTextCapacity) {
    std::vector<uint8_t> bytes = TextOf(e);
    int32_t n = int32_t(bytes.size()) - 1;
    if (type == kEmbedTextCapacity)
      n = std::clamp<int32_t>(CallEmbed(doc, e, style, kEmbedVerbTextLength, bytes.data(), e->param & 0xFFFF), 0, n);
    // The text was copied out, so the record can be released before drawing. This branch returns
    // early and needs its own release to match the UseEmbed above.
    UnuseMemory(embed);
    if (n > 0) {
      DrawPosition at = *pos;
      at.from.h = frame.left;
      sxStandardDrawTextProc(doc, walk, bytes.data(), 0, int16_t(std::min<int32_t>(n, 0x7FFF)), &at, 0, draw_mode);
    }
    return;
  }
  EmbedDrawBlock block{frame, pos};
  CallEmbed(doc, e, style, kEmbedVerbDraw, &block, 0);
  UnuseMemory(embed);
}

void sxEmbedDuplicateProc(StylerDocument* source, StylerDocument* doc, int16_t reason, MemoryRef, StyleInfo* style) {
  MemoryRef embed = EmbedOf(style);
  // A new-sheet duplicate adds no use and gives no new serial. Other reasons either add a use to
  // this embed or go on to make a copy.
  if (!embed || reason == kReasonNewSheet) return;
  StylerDocument* counter = doc ? doc : source;
  if (counter) style->embed_serial = ++counter->embed_counter;
  EmbedRecord* e = UseEmbed(embed);
  const int32_t type = TypeOf(e);
  // A copied embed gets data of its own by type; a control, and data the engine does not know, stay shared.
  MemoryRef held = e->data_ref.get();
  const bool shared = type == kEmbedControl || (held && !RefData(type) && type != kEmbedPicture);
  // A separate embed is made only when it is marked kEmbedCopied, the reason is a copy or paste,
  // and its data can be duplicated. In other cases the new style shares the record and raises its
  // use count.
  const bool copy = (e->type_word & kEmbedCopied) && (reason == kReasonCopy || reason == kReasonPaste) && !shared;
  if (copy) {
    MemoryGlobals* mem = GetGlobalsFromRef(embed);
    const int32_t previous_id = mem->current_memory_id;
    sxUniqueMemoryID(mem);
    MemoryRef data = e->data_ref.get();
    UnuseMemory(embed);
    MemoryRef made = MemoryDuplicate(embed);
    EmbedRecord* c = UseEmbed(made);
    c->stored_identity = 0;
    c->embed_use_count = 0;
    c->type_word &= ~kEmbedKept;
    // Until its own data is ready the copy must not name the source's data, or disposing of it
    // would free what the source still uses. The count and the kept flag are reset too, since the
    // copy starts with no holders.
    c->data_ref = nullptr;
    c->host_style = nullptr;
    if (data && type == kEmbedPicture) {
      Handle h = data;
      // HandToHand puts the new handle in h. If it fails the copy goes on without picture data and
      // does not share the source's handle.
      if (HandToHand(&h) != noErr) h = nullptr;
      c->data_ref = h;
    } else if (data) {
      MemoryRef d = MemoryDuplicate(data);
      if (type == kEmbedBitmap && GetByteSize(d) >= kBitmapColorOffset + 4) {
        uint8_t* p = static_cast<uint8_t*>(UseMemory(d));
        RefField colors;
        std::memcpy(&colors, p + kBitmapColorOffset, 4);
        RefField fresh = nullptr;
        // MemoryDuplicate copies the bitmap's bytes, including the reference to its colors. That
        // block needs a copy as well, or disposing of both embeds would free the same colors
        // twice.
        if (colors) fresh = MemoryDuplicate(colors.get());
        std::memcpy(p + kBitmapColorOffset, &fresh, 4);
        UnuseMemory(d);
      }
      c->data_ref = d;
    }
    mem->current_memory_id = previous_id;
    style->embed_ref = made;
    CallEmbed(doc ? doc : source, c, style, kEmbedVerbCopied, nullptr, reason);
    // The new style's single use. The source embed's count does not change, because this style no
    // longer names it.
    c->embed_use_count++;
    UnuseMemory(made);
    return;
  }
  e->embed_use_count++;
  UnuseMemory(embed);
}

void sxEmbedDisposeProc(StylerDocument* doc, StylerGlobals*, int16_t reason, MemoryRef, StyleInfo* style) {
  MemoryRef embed = EmbedOf(style);
  if (!embed) return;
  EmbedRecord* e = UseEmbed(embed);
  if (e->embed_use_count > 0) e->embed_use_count--;
  // Other styles, or the keeper of a kept embed, still hold the record, so this style just lets go
  // and the callback hears nothing.
  if (e->embed_use_count > 0) {
    UnuseMemory(embed);
    return;
  }
  // The data is freed by the callback, not here. A callback of the program's own has to release it
  // or pass kEmbedVerbLastUse on to the standard one, because the record that names the data goes
  // right after this.
  CallEmbed(doc, e, style, kEmbedVerbLastUse, nullptr, reason);
  UnuseMemory(embed);
  DisposeMemory(embed);
  style->embed_ref = nullptr;
}

int16_t sxEmbedStripProc(StylerDocument* doc, StyleInfo* style, int32_t) {
  // Turns the style back into one for plain text, so that characters typed next to an embed do not
  // become part of it. The embed's use count is not touched.
  style->embed_ref = nullptr;
  style->embed_proc = ProcSlot{0};
  style->embed_proc_refcon = 0;
  style->embed_refcon = 0;
  style->embed_serial = 0;
  style->class_bits = 0;
  style->char_bytes = 0;
  style->styles[kSheetOverlay] = 0;
  style->procs = DefaultProcs(doc);
  return 1;
}

int16_t sxEmbedOneTimeStripProc(StylerDocument*, StyleInfo* style, int32_t) {
  // Lets one insert check pass with the embed intact, then puts the plain strip proc in its place.
  // The placeholder keeps the embed, and the next text inserted with this style loses it.
  style->procs.slot[kStyleInsertCheckProc] = ProcSlotOf(&sxEmbedStripProc);
  return 0;
}

void sxEmbedFrame(StylerDocument* doc, const EmbedRecord* e, int32_t offset, Rectangle* frame) {
  *frame = Rectangle{0, 0, 0, 0};
  // The block's line offsets count from its own beginning, so the document offset is made relative
  // before the search. The text blocks must stay in use until the lines have been read.
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 1, 1);
  MemoryRef lines = block->lines.get();
  const int32_t rel = offset - block->begin;
  LineStart line{};
  bool found = false;
  if (lines) {
    const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
    for (int32_t i = 0, n = GetMemorySize(lines); i < n; i++) {
      if (records[i].line_flags == kLineTerminator) break;
      // Lines run in ascending order, so the last one starting at or before the offset is the one
      // wanted. With starts at 0, 30 and 60 and an offset of 45, the search settles on 30 and
      // stops at 60.
      if (records[i].offset <= rel) {
        line = records[i];
        found = true;
      } else {
        break;
      }
    }
    UnuseMemory(lines);
  }
  UnuseMemory(doc->textblocks.get());
  // With no line laid out for the offset the frame stays empty.
  if (!found) return;
  Rectangle r = line.bounds;
  sxOffsetRect(&r, doc->device.origin.h - doc->logical_scroll.h, doc->device.origin.v - doc->logical_scroll.v);
  if (!(e->type_word & kEmbedSpansLine)) {
    // baseline is measured up from the line's bottom. With bottom 120, baseline 8, descent 10 and
    // height 40, the frame's bottom is 122 and its top 82, before the insets are taken off.
    r.bottom = r.bottom - line.baseline + e->descent;
    r.top = r.bottom - e->height;
  }
  r.left += e->insets[2];
  r.top += e->insets[0];
  r.right -= e->insets[3];
  r.bottom -= e->insets[1];
  if (doc->scale.scale) {
    ScaleFactor factor = doc->scale;
    sxScaleRect(&factor, nullptr, &r);
  }
  *frame = r;
}

int16_t sxEmbedClickProc(StylerDocument* doc, StyleWalk* walk, int16_t verb, SelectPoint* point, int16_t modifiers) {
  StyleInfo* style = walk->cur_style.get();
  MemoryRef embed = EmbedOf(style);
  if (!embed) return 0;
  // On the first press the anchor is the point itself. For later verbs it is the start of the
  // selection, when there is one, so the callback can tell where the action began.
  SelectPoint anchor = *point;
  if (verb != 0 && doc->select_list && GetMemorySize(doc->select_list.get()) > 0)
    GetMemoryRecord(doc->select_list.get(), 0, &anchor);
  EmbedRecord* e = UseEmbed(embed);
  EmbedClickBlock block;
  block.anchor = &anchor;
  block.point = point;
  block.click = LongPoint{point->point_v - doc->logical_scroll.v, point->point_h - doc->logical_scroll.h};
  // Finding the frame goes through the text blocks, so it works from a copy and the record need
  // not stay in use meanwhile.
  const EmbedRecord copy = *e;
  UnuseMemory(embed);
  sxEmbedFrame(doc, &copy, WalkRunStart(walk), &block.frame);
  block.modifiers = modifiers;
  int32_t result = 0;
  const bool outside = !sxPtInRect(&block.click, &block.frame) || (modifiers & ~WORD_SELECT);
  // A press outside the frame, or with a modifier other than WORD_SELECT, is not offered to the
  // embed. Later verbs still go through, so a drag that leaves the frame is followed to its end.
  if (!(verb == 0 && outside)) {
    // Adding verb relies on the mouse-down, drag and mouse-up verbs having consecutive values in
    // the order that click handling uses.
    const int16_t callback_verb = (modifiers & WORD_SELECT) ? int16_t(kEmbedVerbClickSpecial) : int16_t(kEmbedVerbMouseDown + verb);
    e = UseEmbed(embed);
    result = CallEmbed(doc, e, style, callback_verb, &block, 0);
    UnuseMemory(embed);
  }
  MemoryRef list = doc->select_list.get();
  if (list && GetMemorySize(list) >= 2) {
    SelectPoint* p = static_cast<SelectPoint*>(UseMemory(list));
    for (int i = 0; i < 2; i++) {
      // Both ends of the selection record whether the embed took the action. The flag is also
      // cleared when it did not, so an old answer does not linger.
      if (result) p[i].select_flags |= SELECT_IN_CLASS_STYLE;
      else p[i].select_flags &= uint16_t(~SELECT_IN_CLASS_STYLE);
    }
    UnuseMemory(list);
  }
  return int16_t(result != 0);
}

void sxEmbedActivateProc(StylerDocument* doc, StyleInfo* style, SelectPair* active_range, uint8_t* text, int16_t f,
                         int16_t g, int16_t h) {
  MemoryRef embed = EmbedOf(style);
  if (!embed) return;
  struct {
    SelectPair* range; uint8_t* text; int16_t f, g, h;
  } block{active_range, text, f, g, h};
  const int16_t verb = (doc->attributes & 0x30000) ? kEmbedVerbDeactivate : kEmbedVerbActivate;
  EmbedRecord* e = UseEmbed(embed);
  CallEmbed(doc, e, style, verb, &block, 0);
  UnuseMemory(embed);
}

// ---- the standard callback ----

int32_t sxStandardEmbedCallback(StylerDocument* doc, EmbedRecord* e, int32_t type, int16_t verb, int32_t, void* data,
                                int32_t extra) {
  // Nil when the callback is run without a served style, as on the failure path of sxCreateEmbed.
  // The mouse verbs then answer 0.
  const StyleInfo* serving = e->host_style.get();
  switch (verb) {
    case kEmbedVerbDraw: {
      if (!doc) return 0;
      const bool offscreen = doc->globals->offscreen_state == 1;
      sxDrawEmbed(doc, e, &static_cast<const EmbedDrawBlock*>(data)->frame, 0, offscreen);
      return 0;
    }
    case kEmbedVerbTextLength: {
      const int32_t length = int32_t(strnlen(static_cast<const char*>(data), kMaxTextBytes));
      // extra is the caller's limit, the low 16 bits of param. A 12-byte text with a limit of 8
      // answers 8.
      return std::min(length, extra);
    }
    case kEmbedVerbMouseDown: {
      // These kinds claim the click but leave the selection alone.
      if (type == kEmbedControl || type == kEmbedCallbackText || type == kEmbedCallbackText2)
        return serving ? serving->embed_serial : 0;
      if (type == 7 || type == 12 || type == 14 || type == 27 || type == 30 || type == 31 || type > 32) return 0;
      const EmbedClickBlock* block = static_cast<const EmbedClickBlock*>(data);
      if (doc && block && block->anchor) {
        const int32_t at = block->anchor->line_offset;
        // Selects both placeholder bytes, so the embed is taken as a unit: an anchor at 6 selects
        // 6 to 8.
        sxSetSelection(doc->own_ref.get(), at, at + 2, 0, 1);
      }
      return serving ? serving->embed_serial : 0;
    }
    case kEmbedVerbDrag: case kEmbedVerbMouseUp: case kEmbedVerbClickSpecial:
      return serving ? serving->embed_serial : 0;
    case kEmbedVerbLastUse:
      sxDisposeEmbedData(e, type);
      return 0;
    default: return 0;
  }
}

// ---- the stream ----

int16_t sxWriteEmbedData(StylerRef ref, StreamIOProc* write_proc, StreamIOProc* data_write_proc, int32_t* position,
                         MemoryRef stream) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  MemoryGlobals* mem = Mem(doc);
  if (!write_proc) write_proc = &sxStandardWriteProc;
  if (!data_write_proc) data_write_proc = write_proc;
  MemoryRef scratch = sxAllocateNewRef(mem, 1, 0, 32, 0);
  MemoryRef own = sxAllocateNewRef(mem, 1, 0, 32, 0);
  MemoryRef styles = doc->styles.get();
  int16_t error = 0;
  std::vector<MemoryRef> written;
  for (int32_t i = 0, n = GetMemorySize(styles); i < n && error == 0; i++) {
    StyleInfo style;
    GetMemoryRecord(styles, i, &style);
    MemoryRef embed = style.embed_ref.get();
    // Several styles can name one embed, but it goes into the stream once. They find it again
    // through its identity.
    if (!embed || std::find(written.begin(), written.end(), embed) != written.end()) continue;
    written.push_back(embed);
    SetMemorySize(scratch, 0);
    SetMemorySize(own, 0);
    FileWalker walker;
    sxStartPacking(&walker, scratch);
    EmbedRecord* e = UseEmbed(embed);
    // The embed's address serves as its identity: it is unique while the document is being written
    // and equals the reference that the styles hold.
    sxPackEmbedRecord(&walker, e, int32_t(GuestAddress(embed)));
    // The record in the array is used, not the local copy, because SetHostStyle refuses a style on
    // the stack and the callback would then see none.
    StyleInfo* record = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, i, 0, 1));
    CallEmbed(doc, e, record, kEmbedVerbWriteData, own, 0);
    UnuseMemory(styles);
    UnuseMemory(embed);
    // Packed only when the callback left data of its own. The reader mirrors this by testing for
    // more data after the record's fields, so nothing else may be packed behind it.
    if (GetByteSize(own) > 0) sxPackRefBytes(&walker, own);
    const int32_t size = sxEndPackedData(&walker);
    error = sxWriteElement(doc, kEmbedKey, UseMemory(scratch), size, 0, write_proc, data_write_proc, position, stream);
    UnuseMemory(scratch);
  }
  DisposeMemory(own);
  DisposeMemory(scratch);
  UnuseDocument(ref);
  return error;
}

int16_t sxReadEmbedHandler(StylerDocument* doc, int16_t, MemoryRef data, int32_t*, void*, int32_t*) {
  MemoryGlobals* mem = Mem(doc);
  FileWalker walker;
  sxStartUnpacking(&walker, data);
  MemoryRef embed = sxUnpackEmbedRecord(doc, &walker);
  MemoryRef own = nullptr;
  if (MoreData(&walker)) {
    own = sxAllocateNewRef(mem, 1, 0, 0, 0);
    sxUnpackRefBytes(&walker, own);
  }
  sxEndUnpacking(&walker);
  EmbedRecord* e = UseEmbed(embed);
  // The same first use that sxCreateEmbed gives a kept embed. It is set again here before any
  // style adds its own.
  if (e->type_word & kEmbedKept) e->embed_use_count = 1;
  const int32_t identity = e->stored_identity;
  ReadSet* set = FindReadSet(doc);
  if (!set) {
    // A set for the same address under another memory id belongs to an earlier document, so it is
    // dropped before a new one starts.
    gReadSets.erase(std::remove_if(gReadSets.begin(), gReadSets.end(), [&](const ReadSet& s) { return s.doc == doc; }),
                    gReadSets.end());
    gReadSets.push_back(ReadSet{doc, doc->memory_id, {}});
    set = &gReadSets.back();
  }
  set->embeds.push_back(ReadEmbed{identity, embed, 0});
  StylerGlobals* g = doc->globals.get();
  EmbedCallback* callback = CallbackOf(g->embed_callback);
  e->callback_refcon = 0;
  void* bytes = own ? UseMemory(own) : nullptr;
  // No style is attached yet, so the callback is called directly with the embed's own refcon and
  // no host style. The bytes are disposed of right after, so it must copy what it wants to keep.
  callback(doc, e, TypeOf(e), kEmbedVerbReadData, e->refcon, bytes, own ? GetByteSize(own) : 0);
  if (own) {
    UnuseMemory(own);
    DisposeMemory(own);
  }
  UnuseMemory(embed);
  // The hook runs after the record is released and the callback has taken its data, so it sees a
  // finished embed that no style names yet.
  SlotProc<EmbedNotifyProc>(g->embed_read_hook, &NoNotify, "embed read hook")(doc, embed, 1);
  return 1;
}

void sxAttachReadEmbeds(StylerDocument* doc) {
  // Runs after the embeds and styles have been read, and once for a read, since it takes each
  // style's embed_ref for a stored number. With no set it still has work to do: styles that name
  // an embed are stripped.
  ReadSet* set = FindReadSet(doc);
  MemoryRef styles = doc->styles.get();
  if (!styles) return;
  StylerGlobals* g = doc->globals.get();
  MemoryGlobals* mem = Mem(doc);
  const int32_t previous_id = mem->current_memory_id;
  // Each read embed gets a memory id of its own: it lives as long as its styles, not as the document.
  if (set) {
    for (ReadEmbed& r : set->embeds) {
      const int32_t id = sxUniqueMemoryID(mem);
      SetMemoryRefID(r.embed, id);
      EmbedRecord* e = UseEmbed(r.embed);
      MemoryRef data = e->data_ref.get();
      const int32_t type = TypeOf(e);
      if (data && type == kEmbedPicture) {
        // From here on the picture is treated as a Handle, which both copying and disposing expect
        // for this type.
        e->data_ref = HandleFromMemory(data);
      } else if (data) {
        SetMemoryRefID(data, id);
        if (type == kEmbedBitmap && GetByteSize(data) >= kBitmapColorOffset + 4) {
          RefField colors;
          std::memcpy(&colors, static_cast<uint8_t*>(UseMemory(data)) + kBitmapColorOffset, 4);
          UnuseMemory(data);
          // The colors are a block of their own, so they need the embed's memory id as well as the
          // bitmap that names them.
          if (colors) SetMemoryRefID(colors.get(), id);
        }
      }
      UnuseMemory(r.embed);
    }
  }
  mem->current_memory_id = previous_id;
  const ProcSlot callback = g->embed_callback.raw ? g->embed_callback : ProcSlotOf(&sxStandardEmbedCallback);
  for (int32_t i = 0, n = GetMemorySize(styles); i < n; i++) {
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, i, 0, 1));
    // At this point embed_ref still holds the number from the stream, so it is read raw and not
    // followed.
    const uint32_t identity = style->embed_ref.raw;
    ReadEmbed* match = nullptr;
    if (set && identity)
      for (ReadEmbed& r : set->embeds)
        if (uint32_t(r.identity) == identity) match = &r;
    if (!match) {
      // A style that names an unknown embed, or still has an embed proc with no embed, is made
      // plain. Styles that never had one are left alone.
      if (identity || style->embed_proc.raw) sxEmbedStripProc(doc, style, 0);
      UnuseMemory(styles);
      continue;
    }
    EmbedRecord* e = UseEmbed(match->embed);
    // One use for each style attached, matching the one that sxEmbedDisposeProc will take off. A
    // kept embed named by two styles ends at 3.
    e->embed_use_count++;
    style->embed_ref = match->embed;
    style->embed_proc = callback;
    InstallEmbedProcs(&style->procs, e->type_word, false);
    // The callback is told how many styles took this embed before: 0 for the first, 1 for the
    // next.
    CallEmbed(doc, e, style, kEmbedVerbRead, style, match->attachments++);
    UnuseMemory(match->embed);
    UnuseMemory(styles);
  }
  if (!set) return;
  // An embed no style named can never be reached again.
  std::vector<ReadEmbed> kept;
  for (ReadEmbed& r : set->embeds) {
    if (r.attachments) kept.push_back(r);
    else sxDisposeEmbed(r.embed);
  }
  // The set stays after attaching, holding just the embeds in use, so that sxReadEmbedAttached can
  // answer until sxForgetReadEmbeds is called.
  set->embeds = kept;
}

bool sxReadEmbedAttached(const StylerDocument* doc, const StyleInfo* style) {
  const ReadSet* set = FindReadSet(doc);
  if (!set || !style->embed_ref) return false;
  // Compares live references, not stored identities, so the answer means something only once
  // sxAttachReadEmbeds has run.
  for (const ReadEmbed& r : set->embeds)
    if (r.embed == style->embed_ref.get()) return true;
  return false;
}

void sxForgetReadEmbeds(StylerDocument* doc) {
  // Drops the bookkeeping alone. Attached embeds belong to their styles by now and go when the
  // last use ends.
  gReadSets.erase(std::remove_if(gReadSets.begin(), gReadSets.end(), [&](const ReadSet& s) { return s.doc == doc; }),
                  gReadSets.end());
}

}  // namespace textengine
