// Regions in their handles, and the Toolbox's region calls.
//
// A region handle starts with the classic header (size in bytes, bounding box), so object code reading
// rgnSize and rgnBBox sees the right values. A rectangle (or the empty region) is the header alone; any
// other shape follows it with its bands as 16-bit words: top, bottom, the number of edges, the edges.
// A handle whose bands do not read back as a sound region counts as its bounding box, so a record the
// object code made or damaged can never send a drawing call astray.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd {
namespace {

constexpr Size kHeaderBytes = sizeof(Region);

bool IsRegionHandle(RgnHandle rgn) {
  return rgn && macshim::IsValidHandle(reinterpret_cast<Handle>(rgn)) && rgn->get() &&
         GetHandleSize(reinterpret_cast<Handle>(rgn)) >= kHeaderBytes;
}

// The words after a region handle's header.
SInt16* StoredBands(RgnHandle rgn) { return reinterpret_cast<SInt16*>(reinterpret_cast<char*>(rgn->get()) + kHeaderBytes); }

// Whether the n edges at xs rise strictly, 8 at a time.
bool Rising(const SInt16* xs, int32_t n) {
  int32_t k = 1;
  for (; k + 8 <= n; k += 8) {
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k));
    const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k - 1));
    if (_mm_movemask_epi8(_mm_cmpgt_epi16(next, previous)) != 0xFFFF) return false;
  }
  for (; k < n; ++k)
    if (xs[k] <= xs[k - 1]) return false;
  return true;
}

// Reads the bands after the header (16-bit words, 2-byte aligned in the block); false when they are
// not a sound region. Stored bands are kept in their tight form, so they are taken as they stand once
// their order checks out.
bool ReadBands(const SInt16* words, size_t count, BandRegion* out) {
  out->edges.reserve(count);
  out->bands.reserve(count / 5);
  int32_t lastBottom = INT32_MIN;
  for (size_t i = 0; i < count;) {
    if (count - i < 3) return false;
    const int32_t top = words[i], bottom = words[i + 1], number = words[i + 2];
    i += 3;
    if (top >= bottom || top < lastBottom || number <= 0 || number % 2 || size_t(number) > count - i) return false;
    const SInt16* xs = words + i;
    if (!Rising(xs, number)) return false;
    out->bands.push_back(Band{top, bottom, uint32_t(out->edges.size()), uint32_t(number)});
    out->edges.insert(out->edges.end(), xs, xs + number);
    i += size_t(number);
    lastBottom = bottom;
  }
  return true;
}

size_t BandWords(const BandRegion& region) { return region.bands.size() * 3 + region.edges.size(); }

void WriteBands(const BandRegion& region, SInt16* words) {
  for (const Band& band : region.bands) {
    *words++ = SInt16(band.top);
    *words++ = SInt16(band.bottom);
    *words++ = SInt16(band.count);
    words = std::copy(region.Edges(band), region.Edges(band) + band.count, words);
  }
}

}  // namespace

bool IsRectRegion(RgnHandle rgn) {
  return !IsRegionHandle(rgn) || GetHandleSize(reinterpret_cast<Handle>(rgn)) == kHeaderBytes;
}

Rect RegionBox(RgnHandle rgn) { return IsRegionHandle(rgn) ? rgn->get()->rgnBBox : Rect{0, 0, 0, 0}; }

BandRegion ReadRegion(RgnHandle rgn) {
  if (!IsRegionHandle(rgn)) return BandRegion{};
  const Rect box = rgn->get()->rgnBBox;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(rgn));
  BandRegion region;
  const auto* words = reinterpret_cast<const SInt16*>(reinterpret_cast<const char*>(rgn->get()) + kHeaderBytes);
  if (size > kHeaderBytes && ReadBands(words, size_t(size - kHeaderBytes) / 2, &region)) return region;
  return BandRegion::FromRect(box);
}

// A region too large for the arena is left as its bounding box (MemError says why).
void WriteRegion(RgnHandle rgn, const BandRegion& region) {
  if (!IsRegionHandle(rgn)) return;
  const Handle handle = reinterpret_cast<Handle>(rgn);
  const bool plain = region.Empty() || region.IsRect();
  Size bytes = kHeaderBytes + (plain ? 0 : Size(2 * BandWords(region)));
  SetHandleSize(handle, bytes);
  if (GetHandleSize(handle) != bytes) {
    bytes = kHeaderBytes;
    SetHandleSize(handle, bytes);
  }
  Region* header = rgn->get();
  header->rgnSize = UInt16(std::min<Size>(bytes, 0xFFFF));
  header->rgnBBox = region.Box();
  if (bytes > kHeaderBytes) WriteBands(region, reinterpret_cast<SInt16*>(reinterpret_cast<char*>(header) + kHeaderBytes));
}

}  // namespace macshim::qd

using namespace macshim::qd;

namespace {

// Stored words being built band by band; a band that touches the last one and holds the same edges
// extends it instead, which keeps the bands tight.
struct StoredWords {
  std::vector<SInt16> words;
  size_t lastBand = SIZE_MAX;
  size_t bands = 0;

  template <class Edge>
  void AppendBand(int32_t top, int32_t bottom, const Edge* xs, uint32_t count) {
    if (lastBand != SIZE_MAX) {
      SInt16* last = words.data() + lastBand;
      if (last[1] == top && uint32_t(last[2]) == count && std::equal(xs, xs + count, last + 3)) {
        last[1] = SInt16(bottom);
        return;
      }
    }
    lastBand = words.size();
    ++bands;
    words.push_back(SInt16(top));
    words.push_back(SInt16(bottom));
    words.push_back(SInt16(count));
    for (uint32_t k = 0; k < count; ++k) words.push_back(SInt16(xs[k]));
  }
  void AppendStored(const SInt16* band) { AppendBand(band[0], band[1], band + 3, uint32_t(band[2])); }
};

// Where a stored band starts in the words after the header, its rows and its extent.
struct BandPlace {
  uint32_t at;
  int32_t top, bottom;
  int32_t left, right;
};

// Walks the stored bands of a region handle that has any, checking them as ReadBands does, and notes
// each band's place; false for a rectangle, an empty region or unsound bands.
bool PlaceBands(RgnHandle rgn, std::vector<BandPlace>* places) {
  const SInt16* w = StoredBands(rgn);
  const size_t count = size_t(GetHandleSize(reinterpret_cast<Handle>(rgn)) - kHeaderBytes) / 2;
  places->clear();
  int32_t lastBottom = INT32_MIN;
  for (size_t i = 0; i < count;) {
    if (count - i < 3) return false;
    const int32_t top = w[i], bottom = w[i + 1], number = w[i + 2];
    if (top >= bottom || top < lastBottom || number <= 0 || number % 2 || size_t(number) > count - i - 3) return false;
    if (!Rising(w + i + 3, number)) return false;
    places->push_back(BandPlace{uint32_t(i), top, bottom, w[i + 3], w[i + 2 + number]});
    i += 3 + size_t(number);
    lastBottom = bottom;
  }
  return true;
}

// The last region the rectangle path wrote: its handle's bytes as written and its bands' places. While a
// handle holds exactly those bytes (the object code may have changed them, or another handle may be
// asked about), its bands are known sound and where each lies, so the next edit finds its rows by a
// binary search instead of a walk of every band.
struct KnownRegion {
  std::vector<uint8_t> bytes;
  std::vector<BandPlace> places;
};
KnownRegion known;

bool IsKnown(RgnHandle rgn) {
  const auto size = size_t(GetHandleSize(reinterpret_cast<Handle>(rgn)));
  return !known.bytes.empty() && known.bytes.size() == size && std::memcmp(rgn->get(), known.bytes.data(), size) == 0;
}

// How a rectangle's rows divide a region's stored bands: the words from `start` to `end` are rebuilt (the
// bands in those rows, with the band just above and the band just below, where the result may join
// up); the bands before and after them stay as stored words.
struct RowSplit {
  size_t count = 0;  // stored words
  size_t start = 0, end = 0;
  size_t above = SIZE_MAX, below = SIZE_MAX;      // the bands just above and just below the rows, by number
  size_t aboveAt = SIZE_MAX, belowAt = SIZE_MAX;  // and by place
  size_t bandsBefore = 0, bandsAfter = 0;
  int32_t left = INT32_MAX, right = INT32_MIN;  // of the bands kept as they stand
  int32_t lastBottom = 0;
};

RowSplit SplitByRows(const std::vector<BandPlace>& places, const SInt16* words, size_t count, const Rect& r) {
  RowSplit split;
  split.count = count;
  const size_t n = places.size();
  const auto begin = places.begin();
  const size_t touched = size_t(std::partition_point(begin, places.end(), [&r](const BandPlace& p) { return p.bottom <= r.top; }) - begin);
  const size_t below = size_t(std::partition_point(begin + ptrdiff_t(touched), places.end(),
                                                   [&r](const BandPlace& p) { return p.top < r.bottom; }) - begin);
  if (touched > 0) {
    split.above = touched - 1;
    split.aboveAt = places[touched - 1].at;
    split.bandsBefore = touched - 1;
  }
  split.start = split.aboveAt != SIZE_MAX ? split.aboveAt : touched < n ? places[touched].at : count;
  split.end = count;
  if (below < n) {
    split.below = below;
    split.belowAt = places[below].at;
    split.end = split.belowAt + 3 + size_t(words[split.belowAt + 2]);
    split.bandsAfter = n - below - 1;
  }
  auto note = [&split](const BandPlace& p) {
    split.left = std::min(split.left, p.left);
    split.right = std::max(split.right, p.right);
  };
  for (size_t k = 0; k < split.bandsBefore; ++k) note(places[k]);
  for (size_t k = below + 1; k < n; ++k) note(places[k]);
  split.lastBottom = n ? places.back().bottom : 0;
  return split;
}

// Combines a region with a rectangle by working only on the bands in the rectangle's rows: the bands
// above and below stay as stored words (sect drops them), moved up or down in place when the region is
// its own destination. Adding a small rectangle to a large region, or clipping one to a rectangle, then
// costs a check of the bands and a move instead of a read and write of every band.
// False when the shapes don't suit it (the caller then takes the general path).
bool CombineWithRect(RgnHandle region, const Rect& r, RgnHandle dstRgn, SetOp op) {
  if (r.top >= r.bottom || r.left >= r.right || !IsRegionHandle(region) || IsRectRegion(region)) return false;
  static std::vector<BandPlace> walked, next;
  const std::vector<BandPlace>* places = &known.places;
  if (!IsKnown(region)) {
    if (!PlaceBands(region, &walked)) return false;
    places = &walked;
  }
  const SInt16* words = StoredBands(region);
  const RowSplit split =
      SplitByRows(*places, words, size_t(GetHandleSize(reinterpret_cast<Handle>(region)) - kHeaderBytes) / 2, r);

  // The bands in the rows, combined.
  BandRegion middle;
  std::vector<int32_t> xs;
  const size_t middleFrom = split.aboveAt != SIZE_MAX ? split.aboveAt + 3 + size_t(words[split.aboveAt + 2]) : split.start;
  const size_t middleTo = split.belowAt != SIZE_MAX ? split.belowAt : split.count;
  for (size_t i = middleFrom; i < middleTo; i += 3 + size_t(words[i + 2])) {
    xs.assign(words + i + 3, words + i + 3 + words[i + 2]);
    middle.Append(words[i], words[i + 1], xs.data(), uint32_t(xs.size()));
  }
  const BandRegion combined = macshim::qd::Combine(middle, BandRegion::FromRect(r), op);

  const bool keepsOutside = op != SetOp::Sect;
  StoredWords rebuilt;
  if (keepsOutside && split.aboveAt != SIZE_MAX) rebuilt.AppendStored(words + split.aboveAt);
  for (const Band& band : combined.bands) rebuilt.AppendBand(band.top, band.bottom, combined.Edges(band), band.count);
  if (keepsOutside && split.belowAt != SIZE_MAX) rebuilt.AppendStored(words + split.belowAt);

  // The box, from the bands kept as they stand and the rebuilt ones, and the header-only form for a
  // rectangle or nothing.
  const size_t before = keepsOutside ? split.start : 0;
  const size_t after = keepsOutside ? split.count - split.end : 0;
  const size_t bandsBefore = keepsOutside ? split.bandsBefore : 0, bandsAfter = keepsOutside ? split.bandsAfter : 0;
  int32_t left = keepsOutside ? split.left : INT32_MAX, right = keepsOutside ? split.right : INT32_MIN;
  for (size_t i = 0; i < rebuilt.words.size(); i += 3 + size_t(rebuilt.words[i + 2])) {
    left = std::min<int32_t>(left, rebuilt.words[i + 3]);
    right = std::max<int32_t>(right, rebuilt.words[i + 2 + size_t(rebuilt.words[i + 2])]);
  }
  const size_t bands = bandsBefore + rebuilt.bands + bandsAfter;
  const int32_t top = bands == 0 ? 0 : bandsBefore ? words[0] : rebuilt.words[0];
  const int32_t bottom = bands == 0 ? 0 : bandsAfter ? split.lastBottom : rebuilt.words[rebuilt.lastBand + 1];
  const bool plain = bands == 0 || (bands == 1 && rebuilt.words[2] == 2);
  const size_t total = before + rebuilt.words.size() + after;

  const Handle handle = reinterpret_cast<Handle>(dstRgn);
  Size bytes = kHeaderBytes + (plain ? 0 : Size(2 * total));
  const Size oldBytes = GetHandleSize(handle);
  if (dstRgn == region && !plain && bytes < oldBytes) {  // in place, shrinking: move the rest down first
    SInt16* w = StoredBands(dstRgn);
    std::memmove(w + before + rebuilt.words.size(), w + split.end, 2 * after);
  }
  std::vector<SInt16> kept;  // another destination: the source's words, which its resizing might move
  if (dstRgn != region && !plain) kept.assign(words, words + split.count);
  SetHandleSize(handle, bytes);
  if (GetHandleSize(handle) != bytes) {
    bytes = kHeaderBytes;
    SetHandleSize(handle, bytes);
  }
  Region* header = dstRgn->get();
  header->rgnSize = UInt16(std::min<Size>(bytes, 0xFFFF));
  header->rgnBBox = bands ? Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)} : Rect{0, 0, 0, 0};
  if (bytes > kHeaderBytes) {
    SInt16* w = StoredBands(dstRgn);
    if (dstRgn == region) {
      if (bytes > oldBytes) std::memmove(w + before + rebuilt.words.size(), w + split.end, 2 * after);
    } else {
      std::memcpy(w, kept.data(), 2 * before);
      std::memcpy(w + before + rebuilt.words.size(), kept.data() + split.end, 2 * after);
    }
    std::memcpy(w + before, rebuilt.words.data(), 2 * rebuilt.words.size());
  }

  // What the destination now holds, for the next edit: the kept bands' places, moved along with their words.
  if (bytes == kHeaderBytes) {
    known.bytes.clear();
    return true;
  }
  next.clear();
  if (keepsOutside) next.insert(next.end(), places->begin(), places->begin() + ptrdiff_t(split.bandsBefore));
  for (size_t i = 0; i < rebuilt.words.size(); i += 3 + size_t(rebuilt.words[i + 2])) {
    const SInt16* band = rebuilt.words.data() + i;
    next.push_back(BandPlace{uint32_t(before + i), band[0], band[1], band[3], band[2 + band[2]]});
  }
  if (keepsOutside && split.below != SIZE_MAX) {
    const auto shift = uint32_t(before + rebuilt.words.size() - split.end);  // wraps round for a move down
    const size_t from = next.size();
    next.insert(next.end(), places->begin() + ptrdiff_t(split.below + 1), places->end());
    for (size_t k = from; k < next.size(); ++k) next[k].at += shift;
  }
  known.places.swap(next);
  const auto* stored = reinterpret_cast<const uint8_t*>(dstRgn->get());
  known.bytes.assign(stored, stored + bytes);
  return true;
}

void Combine(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn, SetOp op) {
  if (!IsRegionHandle(dstRgn)) return;
  const bool symmetric = op != SetOp::Diff;
  if (IsRegionHandle(srcRgnB) && IsRectRegion(srcRgnB) && CombineWithRect(srcRgnA, RegionBox(srcRgnB), dstRgn, op)) return;
  if (symmetric && IsRegionHandle(srcRgnA) && IsRectRegion(srcRgnA) &&
      CombineWithRect(srcRgnB, RegionBox(srcRgnA), dstRgn, op))
    return;
  WriteRegion(dstRgn, macshim::qd::Combine(ReadRegion(srcRgnA), ReadRegion(srcRgnB), op));
}

}  // namespace

RgnHandle NewRgn() {
  RgnHandle rgn = NewRecordHandle<Region>();
  if (rgn) rgn->get()->rgnSize = sizeof(Region);
  return rgn;
}

void DisposeRgn(RgnHandle rgn) { DisposeRecordHandle(rgn); }

void MacCopyRgn(RgnHandle srcRgn, RgnHandle dstRgn) {
  if (srcRgn != dstRgn && IsRegionHandle(srcRgn)) WriteRegion(dstRgn, ReadRegion(srcRgn));
}

// An empty rectangle makes the empty region (0, 0, 0, 0), as the Toolbox does.
void RectRgn(RgnHandle rgn, const Rect* r) {
  if (r) WriteRegion(rgn, BandRegion::FromRect(*r));
}

void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom) {
  Rect r{top, left, bottom, right};
  RectRgn(rgn, &r);
}

void SetEmptyRgn(RgnHandle rgn) { WriteRegion(rgn, BandRegion{}); }

void MacOffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (!IsRegionHandle(rgn) || EmptyRgn(rgn)) return;
  BandRegion region = ReadRegion(rgn);
  region.Offset(dh, dv);
  WriteRegion(rgn, ClampToPlane(region));
}

void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv) {
  if (IsRegionHandle(rgn)) WriteRegion(rgn, Inset(ReadRegion(rgn), dh, dv));
}

void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) { Combine(srcRgnA, srcRgnB, dstRgn, SetOp::Sect); }
void MacUnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) { Combine(srcRgnA, srcRgnB, dstRgn, SetOp::Union); }
void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) { Combine(srcRgnA, srcRgnB, dstRgn, SetOp::Diff); }
void MacXorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn) { Combine(srcRgnA, srcRgnB, dstRgn, SetOp::Xor); }

Boolean PtInRgn(Point pt, RgnHandle rgn) { return ReadRegion(rgn).Contains(pt.h, pt.v); }

Boolean RectInRgn(const Rect* r, RgnHandle rgn) {
  if (!r) return false;
  return !macshim::qd::Combine(BandRegion::FromRect(*r), ReadRegion(rgn), SetOp::Sect).Empty();
}

Boolean MacEqualRgn(RgnHandle rgnA, RgnHandle rgnB) { return ReadRegion(rgnA) == ReadRegion(rgnB); }

// Bands are kept tight, so a region is empty exactly when its bounding box is.
Boolean EmptyRgn(RgnHandle rgn) {
  const Rect box = RegionBox(rgn);
  return EmptyRect(&box);
}

Rect* GetRegionBounds(RgnHandle region, Rect* bounds) {
  if (bounds) *bounds = RegionBox(region);
  return bounds;
}

// Each band's rows and edges scaled from srcRect onto dstRect; bands and spans that close up vanish.
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect) {
  if (!srcRect || !dstRect || !IsRegionHandle(rgn)) return;
  const BandRegion region = ReadRegion(rgn);
  auto map = [srcRect, dstRect](int32_t h, int32_t v) {
    Point pt{SInt16(v), SInt16(h)};
    MapPt(&pt, srcRect, dstRect);
    return pt;
  };
  std::vector<BandRegion> parts;
  for (const Band& band : region.bands) {
    const Point topLeft = map(0, band.top), bottomRight = map(0, band.bottom);
    std::vector<int32_t> pairs;
    for (uint32_t k = 0; k < band.count; k += 2) {
      const int32_t x0 = map(region.Edges(band)[k], 0).h, x1 = map(region.Edges(band)[k + 1], 0).h;
      pairs.push_back(std::min(x0, x1));  // a mirroring map turns spans round
      pairs.push_back(std::max(x0, x1));
    }
    parts.push_back(FromSpans(std::min(topLeft.v, bottomRight.v), std::max(topLeft.v, bottomRight.v), pairs));
  }
  WriteRegion(rgn, UnionAll(std::move(parts)));
}

RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (port) MacCopyRgn(port->visRgn.get(), visRgn);
  return visRgn;
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (port) MacCopyRgn(port->clipRgn.get(), clipRgn);
  return clipRgn;
}

void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
  if (port) MacCopyRgn(visRgn, port->visRgn.get());
}

void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
  if (port) MacCopyRgn(clipRgn, port->clipRgn.get());
}
