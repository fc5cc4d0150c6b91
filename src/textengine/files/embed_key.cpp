// The embed key (20): an EmbedRecord and the data of its type. The reader makes every data reference
// afresh from the bytes of the element; the number the writer stored there says only whether data
// follows. Polygons, drawing lists and bitmaps are checked against their own byte sizes as they are read.
#include <algorithm>
#include <cstring>

#include "macshim/memory/Memory.h"
#include "textengine/files/embed_record.h"
#include "textengine/files/key_contents_internal.h"

namespace textengine {
namespace {

constexpr int32_t kEmbedData9 = kEmbedWinMeta;

// Types 11, 12, 13, 28 and 29 carry text. On reading, their bytes can end up in inline_data
// instead of a data reference, with type 12 as the exception.
bool TextKind(int32_t type) { return type == 11 || type == 12 || type == 13 || type == 28 || type == 29; }
// Decides on reading whether an image header stands before the data. Types 21 and 22 belong here,
// but the reader leaves them out of that test, because their header comes earlier and does not
// depend on the data flag.
bool ImageKind(int32_t type) { return (type >= 15 && type <= 22) || type == kEmbedPicture || type == kEmbedData9 || type == kEmbedDrawingList || type == kEmbedBitmap; }
// Data of these types is one plain block of bytes. Pictures, polygons, drawing lists and bitmaps
// are left out because they have branches of their own in the packer.
bool DataKind(int32_t type) { return TextKind(type) || type == kEmbedData9 || (type >= 15 && type <= 20); }

// Fields are copied with memcpy because p is a byte offset into a record and need not be aligned.
// The result is signed: stored bytes FF FF come back as -1, so callers that want 65535 cast to
// uint16_t.
int16_t S16(const uint8_t* p) { int16_t v; std::memcpy(&v, p, 2); return v; }
int32_t S32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
// Keeps the low 16 bits, so 65535 and -1 store the same two bytes. The drawing-list code relies on
// this for the shorts it packs as unsigned.
void Put16(uint8_t* p, int32_t v) { const int16_t s = int16_t(v); std::memcpy(p, &s, 2); }
void Put32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The fields lie at offsets 0, 2, 4 and 8, with the rectangle at 12. UnpackImageHeader must take
// them in the same order, so a change to one needs the same change in the other.
void PackImageHeader(FileWalker* w, const uint8_t* d) {
  sxPackNumber(w, S16(d), kTagShort);
  sxPackNumber(w, S16(d + 2), kTagShort);
  sxPackNumber(w, S32(d + 4), kTagLong);
  sxPackNumber(w, S32(d + 8), kTagLong);
  Rectangle r;
  std::memcpy(&r, d + 12, sizeof r);
  sxPackRect(w, &r);
}
void UnpackImageHeader(FileWalker* w, uint8_t* d) {
  Put16(d, sxUnpackNumber(w));
  Put16(d + 2, sxUnpackNumber(w));
  Put32(d + 4, sxUnpackNumber(w));
  Put32(d + 8, sxUnpackNumber(w));
  Rectangle r;
  sxUnpackRect(w, &r);
  std::memcpy(d + 12, &r, sizeof r);
}

// The record size is 1, so the count is the size in bytes. Callers that fill the reference through
// sxUnpackRefBytes start it at 0.
MemoryRef NewBytes(StylerDocument* doc, int32_t size) {
  MemoryRef ref = sxAllocateNewRef(MemOf(doc), 1, size, 0, 1);
  return ref;
}

// Polygon form: long n, then (n > 0) four shorts and the points. Only the points the count names and the
// record holds are written, and n and the count say so: bytes past them (or a record too short for its
// header) carry nothing, and a stream that claimed them would not read back.
void PackPolygon(FileWalker* w, MemoryRef poly) {
  // A null reference counts as size 0 and takes the same way out as a record too short for its
  // header: a single 0, which UnpackPolygon turns back into a null reference.
  const int32_t size = poly ? GetByteSize(poly) : 0;
  if (size < kPolygonHeader) {
    sxPackNumber(w, 0, kTagLong);
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(UseMemory(poly));
  // If the record claims 10 points but has room for 6, then 6 are written; a negative count gives
  // 0, and a partial point at the end is dropped by the division. The size test above keeps the
  // upper bound from going negative, which clamp requires.
  const int32_t count = std::clamp<int32_t>(S16(p + 6), 0, (size - kPolygonHeader) / kPolygonPoint);
  sxPackNumber(w, kPolygonHeader + count * kPolygonPoint, kTagLong);
  for (int i = 0; i < 3; i++) sxPackNumber(w, S16(p + 2 * i), kTagShort);
  sxPackNumber(w, count, kTagShort);
  for (int32_t i = 0; i < count; i++) {
    LongPoint pt;
    std::memcpy(&pt, p + kPolygonHeader + kPolygonPoint * i, sizeof pt);
    sxPackPoint(w, &pt);
  }
  UnuseMemory(poly);
}
MemoryRef UnpackPolygon(StylerDocument* doc, FileWalker* w) {
  const int32_t n = sxUnpackNumber(w);
  if (n == 0) return nullptr;
  // The length is checked before it is used to allocate, so a damaged n cannot ask for more than
  // the element could fill. The code after this line relies on CorruptKey not returning.
  if (n < kPolygonHeader || n > sxUnpackedSize(w)) CorruptKey(doc);
  MemoryRef poly = NewBytes(doc, n);
  uint8_t* p = static_cast<uint8_t*>(UseMemory(poly));
  for (int i = 0; i < 4; i++) Put16(p + 2 * i, sxUnpackNumber(w));
  const int32_t count = S16(p + 6);
  // The count must fit the length already allocated, or the loop below would write past the
  // record. PackPolygon produces exact equality here; a larger n is accepted. The reference is let
  // go before failing, since nothing else holds it yet.
  if (count < 0 || kPolygonHeader + int64_t(count) * kPolygonPoint > n) {
    UnuseMemory(poly);
    DisposeMemory(poly);
    CorruptKey(doc);
  }
  for (int32_t i = 0; i < count; i++) {
    LongPoint pt;
    sxUnpackPoint(w, &pt);
    std::memcpy(p + kPolygonHeader + kPolygonPoint * i, &pt, sizeof pt);
  }
  UnuseMemory(poly);
  return poly;
}

// Drawing-list form: long n, four shorts (the fourth the item count), then the items, each s bytes. The
// list is written up to its first item that does not fit, and n and the count cover just what is written.
void PackDrawingList(FileWalker* w, MemoryRef list) {
  const int32_t size = list ? GetByteSize(list) : 0;
  if (size < kDrawListHeader) {
    sxPackNumber(w, 0, kTagLong);
    return;
  }
  const uint8_t* p = static_cast<const uint8_t*>(UseMemory(list));
  int32_t used = kDrawListHeader, items = 0;
  // The first pass measures without writing, because n and the count precede the items. An item's
  // size s includes its own header, so a smaller s ends the walk. With three items whose second
  // has a bad size, one item is written. The sum is widened to 64 bits because s can be close to
  // the int32_t limit.
  while (items < S16(p + 6) && used + kDrawItemHeader <= size) {
    const int32_t s = S32(p + used + 8);
    if (s < kDrawItemHeader || used + int64_t(s) > size) break;
    used += s;
    items++;
  }
  sxPackNumber(w, used, kTagLong);
  // The third short goes out unsigned: a stored -1 is written as 65535, and Put16 restores the
  // same bits on reading. The others keep their sign.
  for (int i = 0; i < 3; i++) sxPackNumber(w, i == 2 ? uint16_t(S16(p + 4)) : S16(p + 2 * i), kTagShort);
  sxPackNumber(w, items, kTagShort);
  // Sizes need no second check here, since the first pass stopped before any item that did not
  // fit.
  for (int32_t item = 0, at = kDrawListHeader; item < items; item++) {
    const uint8_t* d = p + at;
    const int32_t s = S32(d + 8);
    sxPackNumber(w, S16(d), kTagShort);
    sxPackNumber(w, uint16_t(S16(d + 2)), kTagShort);
    sxPackNumber(w, S32(d + 4), kTagLong);
    sxPackNumber(w, s, kTagLong);
    Rectangle r;
    std::memcpy(&r, d + 12, sizeof r);
    sxPackRect(w, &r);
    // Whatever follows an item's fixed header is passed on as raw bytes; an item of just the
    // header size has none, and the reader skips the call under the same condition.
    if (s != kDrawItemHeader) sxPackBytes(w, d + kDrawItemHeader, s - kDrawItemHeader);
    at += s;
  }
  UnuseMemory(list);
}
MemoryRef UnpackDrawingList(StylerDocument* doc, FileWalker* w) {
  const int32_t n = sxUnpackNumber(w);
  if (n == 0) return nullptr;
  if (n < kDrawListHeader || n > sxUnpackedSize(w)) CorruptKey(doc);
  MemoryRef list = NewBytes(doc, n);
  uint8_t* p = static_cast<uint8_t*>(UseMemory(list));
  bool sound = true;
  // The fourth short is the item count, and the loop below reads it back from the record. A
  // negative count runs no items and is rejected after the loop.
  for (int i = 0; i < 4; i++) Put16(p + 2 * i, sxUnpackNumber(w));
  int32_t at = kDrawListHeader;
  for (int32_t item = 0; sound && item < S16(p + 6); item++) {
    if (at + kDrawItemHeader > n) {
      sound = false;
      break;
    }
    uint8_t* d = p + at;
    Put16(d, sxUnpackNumber(w));
    Put16(d + 2, sxUnpackNumber(w));
    Put32(d + 4, sxUnpackNumber(w));
    const int32_t s = sxUnpackNumber(w);
    Put32(d + 8, s);
    Rectangle r;
    sxUnpackRect(w, &r);
    std::memcpy(d + 12, &r, sizeof r);
    // The fixed fields were already known to fit, so they may be stored before s is judged; the
    // tail may not. Requiring at least a header's size also makes the walk advance, so it must
    // end.
    if (s < kDrawItemHeader || at + int64_t(s) > n) {
      sound = false;
      break;
    }
    if (s != kDrawItemHeader) sxUnpackBytes(w, d + kDrawItemHeader, s - kDrawItemHeader);
    at += s;
  }
  sound = sound && S16(p + 6) >= 0;
  UnuseMemory(list);
  if (!sound) {
    DisposeMemory(list);
    CorruptKey(doc);
  }
  return list;
}

}  // namespace

// The order is the common numbers, the insets, both inline areas, the typed inline fields and then
// the data. sxUnpackEmbedRecord follows the same order. The version written is the current one,
// whatever record_version says.
void sxPackEmbedRecord(FileWalker* w, const EmbedRecord* e, int32_t identity) {
  const int32_t type = e->type_word & kEmbedTypeMask;
  MemoryRef data = e->data_ref.get();
  sxPackNumber(w, identity, kTagLong);
  sxPackNumber(w, kEmbedRecordVersion, kTagLong);
  for (int32_t v : {e->type_word, e->width, e->height, e->descent, e->spare_long, e->param, e->refcon})
    sxPackNumber(w, v, kTagLong);
  sxPackNumber(w, data ? 1 : 0, kTagLong);
  sxPackNumbers(w, e->insets, 4, kTagShort);
  sxPackBytes(w, e->inline_data, sizeof e->inline_data);
  sxPackBytes(w, e->inline_data_2, sizeof e->inline_data_2);
  const uint8_t* d = e->inline_data;
  // These inline fields were already sent as raw bytes and are now repeated as numbers. The reader
  // takes both in turn, so the numbers overwrite the raw copy.
  if (type == 23 || type == 24) {
    sxPackNumber(w, S32(d), kTagLong);
    sxPackNumber(w, S16(d + 4), kTagShort);
    sxPackNumber(w, S16(d + 6), kTagShort);
  } else if (type == 35) {
    for (int i = 0; i < 4; i++) sxPackNumber(w, S16(d + 2 * i), kTagShort);
    sxPackNumber(w, S32(d + 8), kTagLong);
  } else if (type == 21 || type == 22) {
    PackImageHeader(w, d);
  }
  // Types 21 and 22 have written their header by now, with or without data.
  if (!data) return;
  switch (type) {
    case kEmbedControl: sxPackNumber(w, 0, kTagLong); break;  // no control is carried across runs
    case kEmbedBitmap: {
      PackImageHeader(w, d);
      const int32_t n = GetByteSize(data);
      sxPackNumber(w, n, kTagLong);
      sxPackRefBytes(w, data);
      MemoryRef colors = nullptr;
      // The colors reference is a 4-byte field inside the bitmap record. A record that ends before
      // that field is complete has no colors, and m becomes 0.
      if (n >= kBitmapColorOffset + 4) {
        RefField field;
        std::memcpy(&field, static_cast<uint8_t*>(UseMemory(data)) + kBitmapColorOffset, 4);
        UnuseMemory(data);
        colors = field.get();
      }
      const int32_t m = colors ? GetByteSize(colors) : 0;
      // The size is written even when it is 0, because the reader expects this number after the
      // bitmap's bytes.
      sxPackNumber(w, m, kTagLong);
      if (m) sxPackRefBytes(w, colors);
      break;
    }
    case kEmbedPolygon: PackPolygon(w, data); break;
    case kEmbedDrawingList: PackImageHeader(w, d); PackDrawingList(w, data); break;
    case kEmbedPicture: {
      // A picture is a plain handle: its bytes go as one block.
      PackImageHeader(w, d);
      Handle picture = reinterpret_cast<Handle>(data);
      const int32_t size = int32_t(GetHandleSize(picture));
      if (size > 0) {
        // A handle's block can move in memory; the lock keeps the pointer valid while the bytes
        // are packed.
        HLock(picture);
        sxPackBytes(w, picture->get(), size);
        HUnlock(picture);
      } else {
        // An empty picture still needs a block in the stream, since the data flag was written as 1
        // and the reader will ask for one.
        sxPackRefBytes(w, nullptr);
      }
      break;
    }
    case kEmbedData9: PackImageHeader(w, d); sxPackRefBytes(w, data); break;  // the header as it is read
    default:
      if (type >= 15 && type <= 20) PackImageHeader(w, d);
      if (DataKind(type)) sxPackRefBytes(w, data);
  }
}

MemoryRef sxUnpackEmbedRecord(StylerDocument* doc, FileWalker* w) {
  EmbedRecord e{};
  e.stored_identity = sxUnpackNumber(w);
  // Streams older than kVersionEmbedRecord3 hold no version number and no second inline area. They
  // count as version 1, and inline_data_2 stays zero from the initializer.
  e.record_version = Before(doc, kVersionEmbedRecord3) ? 1 : int16_t(sxUnpackNumber(w));
  e.type_word = sxUnpackNumber(w);
  e.width = sxUnpackNumber(w);
  e.height = sxUnpackNumber(w);
  e.descent = sxUnpackNumber(w);
  e.spare_long = sxUnpackNumber(w);
  e.param = sxUnpackNumber(w);
  e.refcon = sxUnpackNumber(w);
  const bool has_data = sxUnpackNumber(w) != 0;  // a flag, never a reference
  sxUnpackNumbers(w, e.insets, 4, kTagShort);
  sxUnpackBytes(w, e.inline_data, sizeof e.inline_data);
  if (!Before(doc, kVersionEmbedRecord3)) sxUnpackBytes(w, e.inline_data_2, sizeof e.inline_data_2);
  const int32_t type = e.type_word & kEmbedTypeMask;
  uint8_t* d = e.inline_data;
  // Records below version 3 have no separately packed image header; their raw inline bytes stand
  // as read.
  const bool header = e.record_version >= 3;
  if (type == 23 || type == 24) {
    Put32(d, sxUnpackNumber(w));
    Put16(d + 4, sxUnpackNumber(w));
    Put16(d + 6, sxUnpackNumber(w));
  } else if (type == 35) {
    for (int i = 0; i < 4; i++) Put16(d + 2 * i, sxUnpackNumber(w));
    Put32(d + 8, sxUnpackNumber(w));
  } else if ((type == 21 || type == 22) && header) {
    UnpackImageHeader(w, d);
  }
  MemoryRef data = nullptr;
  if (has_data) {
    if (type != kEmbedPolygon && type != kEmbedControl && ImageKind(type) && type != 21 && type != 22 && header)
      UnpackImageHeader(w, d);
    switch (type) {
      // The number is read to keep the walk in step and then dropped, so the control comes back
      // without data.
      case kEmbedControl: (void)sxUnpackNumber(w); break;
      case kEmbedBitmap: {
        const int32_t n = sxUnpackNumber(w);
        if (n < 0 || n > sxUnpackedSize(w)) CorruptKey(doc);
        data = NewBytes(doc, 0);
        sxUnpackRefBytes(w, data);
        const int32_t m = sxUnpackNumber(w);
        // The block must have exactly the length announced before it. The bitmap is let go before
        // the failure is raised.
        if (m < 0 || m > sxUnpackedSize(w) || GetByteSize(data) != n) {
          DisposeMemory(data);
          CorruptKey(doc);
        }
        uint8_t* record = static_cast<uint8_t*>(UseMemory(data));
        // These four bytes still hold the writer's reference, which means nothing in this run.
        // They are zeroed first, so a bitmap without colors ends up with a null reference.
        if (n >= kBitmapColorOffset + 4) std::memset(record + kBitmapColorOffset, 0, 4);
        UnuseMemory(data);
        if (m > 0 && n >= kBitmapColorOffset + 4) {
          MemoryRef colors = NewBytes(doc, 0);
          sxUnpackRefBytes(w, colors);
          const RefField field = colors;
          std::memcpy(static_cast<uint8_t*>(UseMemory(data)) + kBitmapColorOffset, &field, 4);
          UnuseMemory(data);
        }
        break;
      }
      case kEmbedPolygon: data = UnpackPolygon(doc, w); break;
      case kEmbedDrawingList: data = UnpackDrawingList(doc, w); break;
      default:
        // Short texts go back into the record; type 12's bytes are its data reference whatever their size.
        if (TextKind(type) && type != 12 && sxUnpackedSize(w) < 44) {
          // With 43 bytes left the text lands here and data_ref stays null; with 44 it gets its
          // own reference below.
          std::memset(d, 0, sizeof e.inline_data);
          sxUnpackBytes(w, d, sizeof e.inline_data);
        } else if (DataKind(type) || type == kEmbedPicture) {
          data = NewBytes(doc, 0);
          sxUnpackRefBytes(w, data);
        }
    }
  }
  e.data_ref = data;
  // The record's reference is made last, from the finished local copy, so a corrupt element fails
  // before it exists. The caller owns the result and, through it, the data and any colors.
  MemoryRef made = sxAllocateNewRef(MemOf(doc), sizeof(EmbedRecord), 1, 0, 1);
  std::memcpy(UseMemory(made), &e, sizeof e);
  UnuseMemory(made);
  return made;
}

void sxDisposeReadEmbed(MemoryRef embed) {
  if (!embed) return;
  EmbedRecord e;
  // The record is copied out, so it is not in use when it is disposed. Release goes from the
  // inside out: colors, data, then the record, since each holder is needed to find what it refers
  // to.
  GetMemoryRecord(embed, 0, &e);
  MemoryRef data = e.data_ref.get();
  // The same length test as in the reader: a shorter bitmap has no colors field to look at. In a
  // record just read, the field is null or a reference made there.
  if (data && (e.type_word & kEmbedTypeMask) == kEmbedBitmap && GetByteSize(data) >= kBitmapColorOffset + 4) {
    RefField colors;
    std::memcpy(&colors, static_cast<uint8_t*>(UseMemory(data)) + kBitmapColorOffset, 4);
    UnuseMemory(data);
    DisposeMemoryOrNil(colors.get());
  }
  DisposeMemoryOrNil(data);
  DisposeMemory(embed);
}

namespace {

// Nothing here writes embeds (the embed layer does, after the other keys); an element read is checked
// and let go, since no style can be attached to it yet.
void UnpackEmbed(StylerDocument* doc, int16_t, FileWalker* w, int32_t, void*, int32_t) {
  sxDisposeReadEmbed(sxUnpackEmbedRecord(doc, w));
}

}  // namespace

// The null entry is the writer, so this table offers key 20 for reading only.
const KeyContents kEmbedKeyContents[] = {
    {20, nullptr, UnpackEmbed},
};
const int kEmbedKeyCount = int(std::size(kEmbedKeyContents));

}  // namespace textengine
