// What the standard handlers pack and unpack for each key, and the contents of the document-level keys:
// the signature and end markers, the document header (0), the areas (9-11), the pair list (14), the
// document information (15), the refcon lists (16, 17) and the globals' defaults (19). The text keys,
// the record keys and the embed key have files of their own.
//
// Reading trusts no count: every count is checked against what the element unpacks to before anything
// is sized by it, and no value read is used as a procedure or a live reference.
#include <cstddef>
#include <cstring>

#include "textengine/core/failure.h"
#include "textengine/files/key_contents_internal.h"
#include "textengine/layout/shapes.h"

namespace textengine {

// The header declares this [[noreturn]], so callers go straight on after the call with no error
// return. The unreachable mark rests on sxFailure leaving by its failure path; if it ever came
// back here, the behaviour would be undefined.
void CorruptKey(StylerDocument* doc) {
  sxFailure(MemOf(doc), kErrCorruptElement, nullptr);
  __builtin_unreachable();
}

// The count is believed only if that many smallest records fit in what is left to unpack: 3
// records of at least 16 bytes need 48, so 47 fails. A negative count fails first, and zero
// returns without measuring the element.
int32_t CheckedCount(StylerDocument* doc, const FileWalker* walker, int32_t count, int32_t min_unpacked) {
  if (count < 0) CorruptKey(doc);
  if (count == 0) return 0;
  // The product is taken in 64 bits because a hostile-sized count could wrap: 0x10000000 times 16
  // is 0 in 32 bits and would pass.
  if (int64_t(count) * min_unpacked > sxUnpackedSize(walker)) CorruptKey(doc);
  return count;
}

namespace {
std::vector<int32_t> number_store;
}  // namespace

// clear() drops the numbers but keeps the capacity, so successive elements of one read reuse the
// same allocation. It also empties the store under any other live ListedNumbers, so only one may
// be in use at a time.
ListedNumbers::ListedNumbers() : values(number_store) { values.clear(); }

// While a read or save runs, stream_block_starts is set and the memory stays for the next element.
// Outside one nothing else would give it back, so it goes at once.
ListedNumbers::~ListedNumbers() {
  if (!stream_block_starts) ReleaseListedNumbers();
}

// Swapping with an empty temporary frees the buffer, which clear() alone would keep.
void ReleaseListedNumbers() { std::vector<int32_t>().swap(number_store); }

// Makes the same test as CheckedCount, but the measuring pass also fills numbers. With a count of
// zero that pass is skipped and the list stays as its constructor left it, empty.
int32_t CheckedCountAndNumbers(StylerDocument* doc, const FileWalker* walker, int32_t count, int32_t min_unpacked,
                               int64_t room, ListedNumbers* numbers) {
  if (count < 0) CorruptKey(doc);
  if (count == 0) return 0;
  if (int64_t(count) * min_unpacked > sxUnpackedSizeAndNumbers(walker, &numbers->values, room)) CorruptKey(doc);
  return count;
}

// The test is for equality, not Before: versions on either side of this one store an ordinary
// number. It relies on doc->version, so the header must have been read first.
int32_t UnpackGatedLong(StylerDocument* doc, FileWalker* walker) {
  if (doc->version != kVersionByteBlockNumbers) return sxUnpackNumber(walker);
  int32_t value = 0;
  sxUnpackBytes(walker, &value, sizeof value);
  return value;
}

// The stream carries no field names, so this order is the format. UnpackTabStop must take the four
// numbers in the same order.
void PackTabStop(FileWalker* w, const TabStop& tab) {
  sxPackNumber(w, tab.tab_type, kTagLong);
  sxPackNumber(w, tab.tab_position, kTagLong);
  sxPackNumber(w, tab.leader, kTagLong);
  sxPackNumber(w, tab.tab_refcon, kTagLong);
}

void UnpackTabStop(StylerDocument* doc, FileWalker* w, TabStop* tab) {
  tab->tab_type = sxUnpackNumber(w);
  tab->tab_position = sxUnpackNumber(w);
  tab->leader = sxUnpackNumber(w);
  // Of the four, only the refcon goes through the version gate; the others are plain numbers
  // whatever the version.
  tab->tab_refcon = UnpackGatedLong(doc, w);
}

namespace {

// ---- markers ----

void PackMarker(StylerDocument*, int16_t, FileWalker* walker, int32_t* element_info, void*, int32_t*) {
  sxPackNumber(walker, kSignatureNumber, kTagShort);
  *element_info = kStreamVersion;
}

// Serves both the signature and the end key, so a wrong number at either raises kErrBadSignature.
// The version in the element info is ignored here; doc->version comes from key 0.
void UnpackMarker(StylerDocument* doc, int16_t, FileWalker* walker, int32_t, void*, int32_t) {
  if (sxUnpackNumber(walker) != kSignatureNumber)
    sxFailure(doc->globals->mem_globals.get(), kErrBadSignature, nullptr);
}

// ---- key 0: the document header ----

// Bits of attributes2 that describe a moment, not the document: a drag in progress, a sheet being
// applied, the undo-copy mark. The writer clears them and the reader masks them.
constexpr int32_t kAttr2Transient = 0x00040000 | 0x00000100 | 0x00200000;
// A file with this attributes2 bit set is refused by UnpackHeader.
constexpr int32_t kAttr2Protected = 0x4000;
// Clears bits 0x00A50000 of the stored attributes and keeps the rest: 0x00A50001 from a file
// becomes 0x00000001.
constexpr int32_t kAttrKeptFromFile = int32_t(0xFF5AFFFF);
constexpr int32_t kHeaderSizeEstimate = 1064;

// Every field is written unconditionally, in the order UnpackHeader reads them. A field inserted
// in the middle shifts all that follow, so the reader would need a version gate at the same place.
void PackHeader(StylerDocument* doc, int16_t, FileWalker* w, int32_t*, void*, int32_t* reported) {
  // The version written is that of the format produced here, not doc->version, which holds the
  // version of the stream that was read.
  sxPackNumber(w, kStreamVersion, kTagLong);
  sxPackNumber(w, doc->layout_state, kTagLong);
  sxPackNumber(w, doc->attributes, kTagLong);
  // The bits are cleared only in the packed value; the running document keeps them.
  sxPackNumber(w, doc->attributes2 & ~kAttr2Transient, kTagLong);
  sxPackNumber(w, doc->owner_kind, kTagLong);
  sxPackNumber(w, doc->saved_long_d, kTagLong);
  sxPackNumber(w, doc->saved_long_e, kTagLong);
  sxPackNumber(w, doc->resolution, kTagLong);
  sxPackNumber(w, doc->tab_base, kTagLong);
  sxPackNumber(w, doc->saved_long_a, kTagLong);
  sxPackNumber(w, doc->saved_long_b, kTagLong);
  const int16_t scroll[4] = {doc->scroll_unit_h, doc->scroll_unit_v, doc->scroll_append_h, doc->scroll_append_v};
  sxPackNumbers(w, scroll, 4, kTagShort);
  sxPackNumber(w, doc->align_mask_h, kTagLong);
  sxPackNumber(w, doc->align_mask_v, kTagLong);
  sxPackNumber(w, doc->saved_pair_a.begin, kTagLong);
  sxPackNumber(w, doc->saved_pair_a.end, kTagLong);
  sxPackNumber(w, doc->saved_pair_b.begin, kTagLong);
  sxPackNumber(w, doc->saved_pair_b.end, kTagLong);
  sxPackPoint(w, &doc->scroll_pos);
  const LongPoint scale_origin{doc->scale.origin_v, doc->scale.origin_h};
  sxPackPoint(w, &scale_origin);
  sxPackNumber(w, doc->scale_as_set, kTagLong);
  sxPackRect(w, &doc->doc_bounds);
  // The spare fourth component travels with the colour so that it survives a save and a read.
  const uint16_t color[4] = {doc->page_color.red, doc->page_color.green, doc->page_color.blue, doc->page_color_spare};
  sxPackColor(w, color);
  sxPackPoint(w, &doc->device.origin);
  sxPackNumber(w, doc->direction, kTagLong);
  sxPackNumber(w, doc->author, kTagLong);
  sxPackNumber(w, doc->embed_counter, kTagLong);
  sxPackNumber(w, doc->saved_long_c, kTagLong);
  sxPackPoint(w, &doc->vis_top_left);
  *reported = kHeaderSizeEstimate;
}

void UnpackHeader(StylerDocument* doc, int16_t, FileWalker* w, int32_t, void*, int32_t) {
  // This has to come first: the Before tests below, and those of the later keys, compare against
  // it.
  doc->version = sxUnpackNumber(w);
  doc->layout_state = sxUnpackNumber(w);
  const int32_t attributes = sxUnpackNumber(w);
  // Three sources meet here: the file's bits through the mask, the document's own
  // kAttrSharedDevice bit, which a plain assignment would lose, and kAttrReading, set for the read
  // in progress.
  doc->attributes = (attributes & kAttrKeptFromFile) | (doc->attributes & kAttrSharedDevice) | kAttrReading;
  if (!Before(doc, kVersionAttributes2)) {
    const int32_t attributes2 = sxUnpackNumber(w);
    if (attributes2 & kAttr2Protected) sxFailure(MemOf(doc), kErrProtectedDocument, nullptr);
    // The bits that once made a read append styles, paragraphs or fonts (0x0200, 0x0400, 0x0800) are kept
    // but never acted on: a read fills a fresh document, whose tables the file's indexes describe.
    doc->attributes2 = attributes2 & ~kAttr2Transient;
  }
  // A 0x1000B header passes the gate above but not this one, so its resolution follows attributes2
  // directly. Fields skipped this way keep the values the document already had.
  if (!Before(doc, kVersionOwnerKind)) {
    doc->owner_kind = sxUnpackNumber(w);
    // A kind of 0 makes the document its own owner. The live reference is taken from own_ref,
    // since the stream gives only the kind.
    if (doc->owner_kind == 0) doc->owner_ref = doc->own_ref;
    doc->saved_long_d = sxUnpackNumber(w);
    doc->saved_long_e = sxUnpackNumber(w);
  }
  doc->resolution = sxUnpackNumber(w);
  doc->tab_base = sxUnpackNumber(w);
  doc->saved_long_a = sxUnpackNumber(w);
  doc->saved_long_b = sxUnpackNumber(w);
  int16_t scroll[4];
  sxUnpackNumbers(w, scroll, 4, kTagShort);
  doc->scroll_unit_h = scroll[0];
  doc->scroll_unit_v = scroll[1];
  doc->scroll_append_h = scroll[2];
  doc->scroll_append_v = scroll[3];
  doc->align_mask_h = sxUnpackNumber(w);
  doc->align_mask_v = sxUnpackNumber(w);
  doc->saved_pair_a.begin = sxUnpackNumber(w);
  doc->saved_pair_a.end = sxUnpackNumber(w);
  doc->saved_pair_b.begin = sxUnpackNumber(w);
  doc->saved_pair_b.end = sxUnpackNumber(w);
  sxUnpackPoint(w, &doc->scroll_pos);
  // Tests the attributes merged above, so it must stay after that assignment.
  if (!(doc->attributes & kAttrNoScrollOffset)) doc->logical_scroll = doc->scroll_pos;
  LongPoint scale_origin;
  sxUnpackPoint(w, &scale_origin);
  doc->scale.origin_v = scale_origin.v;
  doc->scale.origin_h = scale_origin.h;
  doc->scale_as_set = sxUnpackNumber(w);
  // Only scale_as_set is stored; the working scale is set from it so that the two start out equal.
  doc->scale.scale = doc->scale_as_set;
  sxUnpackRect(w, &doc->doc_bounds);
  // A header may end after doc_bounds. Then the colour and the device origin keep their present
  // values, while the plain numbers below read as 0.
  if (MoreData(w)) {
    uint16_t color[4];
    sxUnpackColor(w, color);
    doc->page_color = RGBColor{color[0], color[1], color[2]};
    doc->page_color_spare = color[3];
    sxUnpackPoint(w, &doc->device.origin);
  }
  doc->direction = sxUnpackNumber(w);
  doc->author = sxUnpackNumber(w);
  doc->embed_counter = sxUnpackNumber(w);
  doc->saved_long_c = sxUnpackNumber(w);
  sxUnpackPoint(w, &doc->vis_top_left);
}

// ---- keys 9, 10, 11: areas ----

RefField* AreaOf(StylerDocument* doc, int16_t key) {
  // Any key other than 9 or 10 gets the exclude area, so callers must pass only 9, 10 or 11, as
  // the table below does.
  return key == 9 ? &doc->vis_area : key == 10 ? &doc->page_area : &doc->exclude_area;
}

void PackArea(StylerDocument* doc, int16_t key, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef shape = AreaOf(doc, key)->get();
  // A document without this area packs nothing and leaves the element info and the reported size
  // as the caller set them.
  if (!shape) return;
  const int32_t n = GetMemorySize(shape);
  const Rectangle* rects = static_cast<const Rectangle*>(UseMemory(shape));
  for (int32_t i = 0; i < n; i++) sxPackRect(w, &rects[i]);
  UnuseMemory(shape);
  *element_info = n;
  *reported = n * int32_t(sizeof(Rectangle));
}

void UnpackArea(StylerDocument* doc, int16_t key, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, int32_t(sizeof(Rectangle)));
  // The first rectangle is the shape's bounds, so a stored count of n means n - 1 parts, and it is
  // the parts that are limited.
  if (n - 1 > kMaxShapeParts) CorruptKey(doc);
  RefField* field = AreaOf(doc, key);
  MemoryRef shape = field->get();
  if (!shape) {
    // The new shape goes into the document's field before any unpacking, so it is already held
    // there if a later step fails.
    shape = sxRectToShape(MemOf(doc), nullptr);
    *field = shape;
  }
  // A shape always keeps its bounds record, so a count of 0 still gives one record.
  SetMemorySize(shape, n < 1 ? 1 : n);
  Rectangle* rects = static_cast<Rectangle*>(UseMemory(shape));
  // Matters when the count is 0: the loop then writes nothing, and the single record must be an
  // empty rectangle rather than old contents.
  std::memset(rects, 0, sizeof(Rectangle));
  for (int32_t i = 0; i < n; i++) sxUnpackRect(w, &rects[i]);
  // Copied while the memory is in use, and before the bounds are recomputed, so it is the
  // rectangle as stored.
  const Rectangle first = rects[0];
  UnuseMemory(shape);
  // With parts present the bounds are worked out from them instead of being taken from the file. A
  // lone rectangle has no parts to work from.
  if (n > 1) sxRecomputeShapeBounds(shape);
  // Streams before 0x1000C get vis_top_left from the corner of the visible area. This overwrites
  // what UnpackHeader left there, so key 9 has to be read after the header.
  if (key == 9 && Before(doc, kVersionEmbedRecord3)) doc->vis_top_left = LongPoint{first.top, first.left};
}

// ---- key 14: pair list; keys 16 and 17: refcon lists ----

void PackPairs(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = doc->pair_list.get();
  const int32_t n = list ? GetMemorySize(list) : 0;
  if (n == 0) return;
  // Each pair is two longs: 3 pairs pack 6 numbers, with an element info of 3 and a reported size
  // of 24.
  sxPackNumbers(w, UseMemory(list), n * 2, kTagLong);
  UnuseMemory(list);
  *element_info = n;
  *reported = n * 8;
}

void UnpackPairs(StylerDocument* doc, int16_t, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, 8);
  MemoryRef list = doc->pair_list.get();
  // An empty list is stored as no list at all. The field is cleared after the disposal so that it
  // doesn't go on naming disposed memory.
  if (n == 0) {
    DisposeMemoryOrNil(list);
    doc->pair_list = nullptr;
    return;
  }
  if (!list) {
    list = sxAllocateNewRef(MemOf(doc), sizeof(SelectPair), 0, 4, 0);
    doc->pair_list = list;
  }
  // The list is sized before UseMemory, so the pointer taken next has room for all n pairs.
  SetMemorySize(list, n);
  sxUnpackNumbers(w, UseMemory(list), n * 2, kTagLong);
  UnuseMemory(list);
}

RefField* RefconsOf(StylerDocument* doc, int16_t key) {
  return key == 16 ? &doc->container_refcons : &doc->exclusion_refcons;
}

void PackRefcons(StylerDocument* doc, int16_t key, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  MemoryRef list = RefconsOf(doc, key)->get();
  const int32_t n = list ? GetMemorySize(list) : 0;
  if (n == 0) return;
  sxPackNumbers(w, UseMemory(list), n, kTagLong);
  UnuseMemory(list);
  *element_info = n;
  *reported = n * 4;
}

// Unlike the pair list, a count of 0 here leaves a list with no records instead of a nil field.
void UnpackRefcons(StylerDocument* doc, int16_t key, FileWalker* w, int32_t element_info, void*, int32_t) {
  const int32_t n = CheckedCount(doc, w, element_info, 4);
  RefField* field = RefconsOf(doc, key);
  MemoryRef list = field->get();
  if (!list) {
    list = sxAllocateNewRef(MemOf(doc), 4, 0, 4, 0);
    *field = list;
  }
  SetMemorySize(list, n);
  if (n > 0) {
    sxUnpackNumbers(w, UseMemory(list), n, kTagLong);
    UnuseMemory(list);
  }
}

// ---- key 15: document information ----

constexpr int32_t kDocInfoSizeEstimate = 308;

void PackShorts(FileWalker* w, std::initializer_list<int16_t> values) {
  for (int16_t v : values) sxPackNumber(w, v, kTagShort);
}
// Goes by byte offset into DocInfo, so moving a member changes what is saved. memcpy avoids
// reading through a pointer of another type or alignment.
int16_t ShortAt(const DocInfo& info, size_t offset) {
  int16_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&info) + offset, 2);
  return v;
}
// Keeps the low 16 bits of the number, matching what ShortAt sends out.
void SetShortAt(DocInfo* info, size_t offset, int32_t v) {
  const int16_t s = int16_t(v);
  std::memcpy(reinterpret_cast<uint8_t*>(info) + offset, &s, 2);
}
int32_t LongAt(const DocInfo& info, size_t offset) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&info) + offset, 4);
  return v;
}
void SetLongAt(DocInfo* info, size_t offset, int32_t v) {
  std::memcpy(reinterpret_cast<uint8_t*>(info) + offset, &v, 4);
}

// Presents six array entries and one separate field as a single run, so i must be from 0 to 6.
RefField* InfoRef(DocInfo* info, int i) { return i < 6 ? &info->info_refs[i] : &info->info_ref_7; }

// The fields fall into three stretches, the later two starting at 0x10010 and 0x10011.
// UnpackDocInfo stops at the end of the stretch its version reaches, so the order within and
// between them is fixed.
void PackDocInfo(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t* reported) {
  const DocInfo& d = doc->doc_info;
  sxPackNumber(w, d.info_flags, kTagLong);
  sxPackNumber(w, d.exclusion_inset, kTagShort);
  sxPackNumber(w, d.page_extra, kTagLong);
  sxPackPoint(w, &d.repeat_gap);
  sxPackRect(w, &d.kept_32[0]);
  sxPackRect(w, &d.kept_32[1]);
  // The value goes out unsigned and the reader casts it back through uint16_t: -1 is packed as
  // 65535 and returns as -1.
  sxPackNumber(w, uint16_t(d.visible_pages), kTagShort);
  // The slot has to stay in the sequence, because the reader steps over one number at this place.
  sxPackNumber(w, int32_t(d.host_hook_handle), kTagLong);
  sxPackNumbers(w, d.kept_272, 8, kTagLong);
  sxPackNumber(w, d.max_line_chars, kTagLong);
  PackShorts(w, {d.paginate_limit_a, d.paginate_limit_b});
  // from 0x10010
  sxPackNumber(w, d.kept_4, kTagLong);
  PackShorts(w, {d.scroll_inset, d.kept_12});
  sxPackRect(w, &d.kept_32[2]);
  sxPackNumber(w, d.max_line_chars, kTagLong);
  PackShorts(w, {ShortAt(d, 84), ShortAt(d, 86), ShortAt(d, 88)});
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&d);
  sxPackNumber(w, bytes[90], kTagShort);
  sxPackNumber(w, bytes[91], kTagShort);
  const LongPoint at92{LongAt(d, 92), LongAt(d, 96)};
  sxPackPoint(w, &at92);
  sxPackNumber(w, LongAt(d, 100), kTagLong);
  PackShorts(w, {ShortAt(d, 104), ShortAt(d, 106), ShortAt(d, 108), ShortAt(d, 110)});
  sxPackNumber(w, LongAt(d, 112), kTagLong);
  sxPackNumber(w, LongAt(d, 116), kTagLong);
  sxPackNumber(w, bytes[120], kTagShort);
  sxPackNumber(w, bytes[121], kTagShort);
  sxPackNumber(w, ShortAt(d, 122), kTagShort);
  sxPackNumber(w, LongAt(d, 124), kTagLong);
  sxPackNumber(w, LongAt(d, 128), kTagLong);
  // Twenty longs, at offsets 132 to 208; UnpackDocInfo runs the same loop.
  for (size_t at = 132; at < 212; at += 4) sxPackNumber(w, LongAt(d, at), kTagLong);
  // from 0x10011
  sxPackNumber(w, d.kept_236, kTagLong);
  sxPackNumbers(w, d.kept_244, 7, kTagLong);
  // InfoRef takes a pointer it may write through, and d is const, so the loop works on a copy.
  DocInfo copy = d;
  for (int i = 0; i < 7; i++) sxPackRefBytes(w, InfoRef(&copy, i)->get());
  *element_info = 0;
  *reported = kDocInfoSizeEstimate;
}

void UnpackDocInfo(StylerDocument* doc, int16_t, FileWalker* w, int32_t, void*, int32_t) {
  DocInfo& d = doc->doc_info;
  d.info_flags = sxUnpackNumber(w);
  d.exclusion_inset = int16_t(sxUnpackNumber(w));
  d.page_extra = sxUnpackNumber(w);
  sxUnpackPoint(w, &d.repeat_gap);
  sxUnpackRect(w, &d.kept_32[0]);
  sxUnpackRect(w, &d.kept_32[1]);
  d.visible_pages = int16_t(uint16_t(sxUnpackNumber(w)));
  (void)sxUnpackNumber(w);  // the writer's host hook: never taken from a file
  sxUnpackNumbers(w, d.kept_272, 8, kTagLong);
  d.max_line_chars = sxUnpackNumber(w);
  d.paginate_limit_a = int16_t(sxUnpackNumber(w));
  d.paginate_limit_b = int16_t(sxUnpackNumber(w));
  // A 0x1000E stream ends here, and one of 0x10010 goes on to the second gate below. The fields
  // not reached are left as they were.
  if (Before(doc, kVersionOwnerKind)) return;
  d.kept_4 = sxUnpackNumber(w);
  d.scroll_inset = int16_t(sxUnpackNumber(w));
  d.kept_12 = int16_t(sxUnpackNumber(w));
  sxUnpackRect(w, &d.kept_32[2]);
  (void)sxUnpackNumber(w);  // max_line_chars again
  for (size_t at : {84, 86, 88}) SetShortAt(&d, at, sxUnpackNumber(w));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&d);
  bytes[90] = uint8_t(sxUnpackNumber(w));
  bytes[91] = uint8_t(sxUnpackNumber(w));
  LongPoint at92;
  sxUnpackPoint(w, &at92);
  SetLongAt(&d, 92, at92.v);
  SetLongAt(&d, 96, at92.h);
  SetLongAt(&d, 100, sxUnpackNumber(w));
  for (size_t at : {104, 106, 108, 110}) SetShortAt(&d, at, sxUnpackNumber(w));
  SetLongAt(&d, 112, sxUnpackNumber(w));
  SetLongAt(&d, 116, sxUnpackNumber(w));
  bytes[120] = uint8_t(sxUnpackNumber(w));
  bytes[121] = uint8_t(sxUnpackNumber(w));
  SetShortAt(&d, 122, sxUnpackNumber(w));
  SetLongAt(&d, 124, sxUnpackNumber(w));
  SetLongAt(&d, 128, sxUnpackNumber(w));
  for (size_t at = 132; at < 212; at += 4) SetLongAt(&d, at, sxUnpackNumber(w));
  if (Before(doc, kVersionDocInfoRefs)) return;
  d.kept_236 = sxUnpackNumber(w);
  sxUnpackNumbers(w, d.kept_244, 7, kTagLong);
  for (int i = 0; i < 7; i++) {
    RefField* field = InfoRef(&d, i);
    // The old reference is disposed and the field cleared before the allocation, so a failure
    // there leaves nil and not a disposed reference.
    DisposeMemoryOrNil(field->get());
    *field = nullptr;
    // Once the element is used up the loop continues instead of breaking, so that the remaining
    // old references are cleared too.
    if (sxUnpackedSize(w) <= 0) continue;
    MemoryRef ref = sxAllocateNewRef(MemOf(doc), 1, 0, 0, 0);
    *InfoRef(&doc->doc_info, i) = ref;
    // By now the document already holds ref, so it isn't lost if the bytes fail to unpack.
    sxUnpackRefBytes(w, ref);
  }
}

// ---- key 19: the globals' defaults ----

constexpr int32_t kSpecialCharBytes = 36;

void PackGlobals(StylerDocument* doc, int16_t, FileWalker* w, int32_t* element_info, void*, int32_t*) {
  // These are the program's shared defaults, reached through the document but not belonging to it
  // alone.
  const StylerGlobals* g = doc->globals.get();
  sxPackNumbers(w, g->control_chars, 14, kTagShort);
  sxPackBytes(w, g->special_chars, kSpecialCharBytes);
  const uint16_t page[4] = {g->page_color.red, g->page_color.green, g->page_color.blue, g->page_color_spare};
  sxPackColor(w, page);
  const uint16_t def[4] = {g->default_page_color.red, g->default_page_color.green, g->default_page_color.blue,
                           g->default_page_color_spare};
  sxPackColor(w, def);
  *element_info = 0;
}

// Into the copy of the globals the reader hands over, never into the running ones.
void UnpackGlobals(StylerDocument*, int16_t, FileWalker* w, int32_t, void* extra, int32_t) {
  // Without a copy to fill, the element is passed over and no defaults change.
  if (!extra) return;
  StylerGlobals* g = static_cast<StylerGlobals*>(extra);
  sxUnpackNumbers(w, g->control_chars, 14, kTagShort);
  uint8_t special[kSpecialCharBytes];
  const int32_t n = sxUnpackBytes(w, special, kSpecialCharBytes);
  // Only the bytes that were delivered are copied: a block of 20 replaces the first 20 and leaves
  // the other 16 at their former values.
  std::memcpy(g->special_chars, special, size_t(n < kSpecialCharBytes ? n : kSpecialCharBytes));
  uint16_t c[4];
  sxUnpackColor(w, c);
  g->page_color = RGBColor{c[0], c[1], c[2]};
  g->page_color_spare = c[3];
  // The same buffer is reused for the second colour, so page_color must be stored before this
  // call.
  sxUnpackColor(w, c);
  g->default_page_color = RGBColor{c[0], c[1], c[2]};
  g->default_page_color_spare = c[3];
}

// One row per key. Where several keys share a pair of functions, the key passed in tells them
// which field to work on.
const KeyContents kDocumentKeyContents[] = {
    {kSignatureKey, PackMarker, UnpackMarker},
    {kEndKey, PackMarker, UnpackMarker},
    {kKeyHeader, PackHeader, UnpackHeader},
    {9, PackArea, UnpackArea},
    {10, PackArea, UnpackArea},
    {11, PackArea, UnpackArea},
    {14, PackPairs, UnpackPairs},
    {15, PackDocInfo, UnpackDocInfo},
    {16, PackRefcons, UnpackRefcons},
    {17, PackRefcons, UnpackRefcons},
    {kKeyGlobals, PackGlobals, UnpackGlobals},
};

const KeyContents* FindIn(const KeyContents* rows, int count, int16_t key) {
  for (int i = 0; i < count; i++)
    if (rows[i].key == key) return &rows[i];
  return nullptr;
}

}  // namespace

// Searches this file's rows first, then the text, record and embed groups. The first match wins,
// so a key listed in two groups would be served by the earlier one; a key in none gives nil.
const KeyContents* FindKeyContents(int16_t key) {
  if (const KeyContents* row = FindIn(kDocumentKeyContents, int(std::size(kDocumentKeyContents)), key)) return row;
  if (const KeyContents* row = FindIn(kTextKeyContents, kTextKeyCount, key)) return row;
  if (const KeyContents* row = FindIn(kRecordKeyContents, kRecordKeyCount, key)) return row;
  return FindIn(kEmbedKeyContents, kEmbedKeyCount, key);
}

}  // namespace textengine
