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

// A region handle's size in bytes, or 0 for anything that is no region handle (nil, not a live
// handle, emptied, or too short for the header).
Size RegionBytes(RgnHandle rgn) {
  if (!rgn || !macshim::IsValidHandle(reinterpret_cast<Handle>(rgn)) || !rgn->get()) return 0;
  const Size size = GetHandleSize(reinterpret_cast<Handle>(rgn));
  return size >= kHeaderBytes ? size : 0;
}

bool IsRegionHandle(RgnHandle rgn) { return RegionBytes(rgn) != 0; }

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

// A band's few edges copied, compared and counted 8 at a time, inline and without a loop for the
// last few: a call into the C library, or a mispredicted exit from a tail loop, costs more than the
// work for the dozen or so edges a band holds. The buffers they work in have kSpare words to spare
// past any band's edges (the bands being rebuilt are read from a copy), so the last 8 may run over.
constexpr size_t kSpare = 8;

void CopyEdges(SInt16* to, const SInt16* from, uint32_t count) {
  for (uint32_t k = 0; k < count; k += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
}

// The lanes of 8 edges from the k-th on that lie before the count-th.
__m128i LanesBefore(uint32_t count, uint32_t k) {
  const auto lanes = SInt16(std::min<uint32_t>(count - k, 8));
  return _mm_cmpgt_epi16(_mm_set1_epi16(lanes), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}

[[gnu::always_inline]] inline bool SameEdges(const SInt16* a, const SInt16* b, uint32_t count) {
  for (uint32_t k = 0; k < count; k += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
    if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi16(x, y), LanesBefore(count, k)))) return false;
  }
  return true;
}

// A stored band's rows and extent.
struct BandRows {
  SInt16 top, bottom;
  SInt16 left, right;
};

// The bands rebuilt in a rectangle's rows, as stored words, in a buffer kept between calls. A band is
// written at the end and then closed: dropped when it has no rows or no edges, and joined to the last
// band instead when it touches it and holds the same edges, which keeps the bands tight.
struct RebuiltWords {
  std::vector<SInt16> words;
  size_t end = 0;
  size_t lastBand = SIZE_MAX;
  size_t bands = 0;

  void Clear() {
    end = 0;
    lastBand = SIZE_MAX;
    bands = 0;
  }
  // Room for a band of up to `edges` edges at the end, and kSpare words more.
  SInt16* Room(size_t edges) {
    const size_t needed = end + 3 + edges + kSpare;
    if (words.size() < needed) words.resize(std::max(needed, 2 * words.size() + 64));
    return words.data() + end;
  }
  void Close(int32_t top, int32_t bottom, uint32_t count) {
    if (top >= bottom || count == 0) return;
    SInt16* band = words.data() + end;
    if (lastBand != SIZE_MAX) {
      SInt16* last = words.data() + lastBand;
      if (last[1] == top && uint32_t(last[2]) == count && SameEdges(band + 3, last + 3, count)) {
        last[1] = SInt16(bottom);
        return;
      }
    }
    band[0] = SInt16(top);
    band[1] = SInt16(bottom);
    band[2] = SInt16(count);
    lastBand = end;
    end += 3 + count;
    ++bands;
  }
  void Copy(int32_t top, int32_t bottom, const SInt16* xs, uint32_t count) {
    CopyEdges(Room(count) + 3, xs, count);
    Close(top, bottom, count);
  }
  void Span(int32_t top, int32_t bottom, SInt16 left, SInt16 right) {
    SInt16* band = Room(2);
    band[3] = left;
    band[4] = right;
    Close(top, bottom, 2);
  }
};

// One row's edges combined with the span [left, right); writes at most count + 2 edges to out and
// returns how many. The union keeps the edges left of the span, the span's ends where they fall
// outside the row's spans (a span touching the new one joins it), and the edges right of it.
template <SetOp kOp>
uint32_t MergeWithSpan(const SInt16* xs, uint32_t count, SInt16 left, SInt16 right, SInt16* out) {
  if constexpr (kOp == SetOp::Union) {
    // How many edges lie left of the span and how many at or left of its end, counted 8 at a time.
    // Each lane counts down by one for every edge left of the span, and for every edge past its end.
    const __m128i l = _mm_set1_epi16(left), r = _mm_set1_epi16(right);
    __m128i left8 = _mm_setzero_si128(), right8 = _mm_setzero_si128();
    for (uint32_t k = 0; k < count; k += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k));
      const __m128i lanes = LanesBefore(count, k);
      left8 = _mm_add_epi16(left8, _mm_and_si128(_mm_cmplt_epi16(x, l), lanes));
      right8 = _mm_add_epi16(right8, _mm_and_si128(_mm_cmpgt_epi16(x, r), lanes));
    }
    // The lanes' sums: pairs of lanes added into four 32-bit sums each, then those folded together.
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i l4 = _mm_madd_epi16(left8, ones), r4 = _mm_madd_epi16(right8, ones);
    const __m128i halves = _mm_add_epi32(_mm_unpacklo_epi64(l4, r4), _mm_unpackhi_epi64(l4, r4));
    const __m128i sums = _mm_add_epi32(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
    const auto below = uint32_t(-_mm_cvtsi128_si32(sums));
    const uint32_t upTo = count + uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 2, 2, 2))));
    CopyEdges(out, xs, below);
    SInt16* o = out + below;
    *o = left;  // kept where it falls outside the row's spans, else written over
    o += 1 - below % 2;
    *o = right;
    o += 1 - upTo % 2;
    CopyEdges(o, xs + upTo, count - upTo);
    return uint32_t(o - out) + count - upTo;
  } else {
    // An edge is a place where membership flips; the span's own two edges are merged in.
    const SInt16 span[2] = {left, right};
    SInt16* o = out;
    uint32_t i = 0, j = 0;
    bool inA = false, inB = false, inside = false;
    while (i < count || j < 2) {
      const SInt16 x = std::min(i < count ? xs[i] : SInt16(INT16_MAX), j < 2 ? span[j] : SInt16(INT16_MAX));
      while (i < count && xs[i] == x) inA = !inA, ++i;
      while (j < 2 && span[j] == x) inB = !inB, ++j;
      const bool keeps = kOp == SetOp::Sect ? inA && inB : kOp == SetOp::Diff ? inA && !inB : inA != inB;
      if (keeps != inside) {
        *o++ = x;
        inside = !inside;
      }
    }
    return uint32_t(o - out);
  }
}

// Each stored band's rows, and where it starts in the words after the header (apart, so that moving
// the bands below an edit is one add per band).
struct BandPlaces {
  std::vector<BandRows> rows;
  std::vector<uint32_t> at;

  size_t size() const { return rows.size(); }
  void clear() {
    rows.clear();
    at.clear();
  }
  void resize(size_t n) {
    rows.resize(n);
    at.resize(n);
  }
  void swap(BandPlaces& other) {
    rows.swap(other.rows);
    at.swap(other.at);
  }
};

// Walks the stored bands of a region handle that has any, checking them as ReadBands does, and notes
// each band's place; false for a rectangle, an empty region or unsound bands.
bool PlaceBands(RgnHandle rgn, BandPlaces* places) {
  const SInt16* w = StoredBands(rgn);
  const size_t count = size_t(GetHandleSize(reinterpret_cast<Handle>(rgn)) - kHeaderBytes) / 2;
  places->clear();
  int32_t lastBottom = INT32_MIN;
  for (size_t i = 0; i < count;) {
    if (count - i < 3) return false;
    const int32_t top = w[i], bottom = w[i + 1], number = w[i + 2];
    if (top >= bottom || top < lastBottom || number <= 0 || number % 2 || size_t(number) > count - i - 3) return false;
    if (!Rising(w + i + 3, number)) return false;
    places->rows.push_back(BandRows{w[i], w[i + 1], w[i + 3], w[i + 2 + number]});
    places->at.push_back(uint32_t(i));
    i += 3 + size_t(number);
    lastBottom = bottom;
  }
  return true;
}

// The last region the rectangle path wrote: its handle's bytes as written and its bands' places. While a
// handle holds exactly those bytes (the object code may have changed them, or another handle may be
// asked about), its bands are known sound and where each lies, and its box is their tight box, so the
// next edit finds its rows by a binary search instead of a walk of every band.
struct KnownRegion {
  std::vector<uint8_t> bytes;
  BandPlaces places;
};
KnownRegion known;

bool IsKnown(RgnHandle rgn, size_t size) {
  return !known.bytes.empty() && known.bytes.size() == size && std::memcmp(rgn->get(), known.bytes.data(), size) == 0;
}

// How a rectangle's rows divide a region's stored bands: the words from `start` to `end` are rebuilt (the
// bands in those rows, with the band just above and the band just below, where the result may join
// up); the bands before and after them stay as stored words.
struct RowSplit {
  size_t count = 0;  // stored words
  size_t start = 0, end = 0;
  size_t first = 0, last = 0;  // the rebuilt bands, by number: [first, last)
  size_t bandsBefore = 0, bandsAfter = 0;
};

// How many of the n bands at `rows` come before the first for which `holds` is false (it holds for a
// run at the start and for none after), found by a binary search whose steps do not branch.
template <class Holds>
size_t Leading(const BandRows* rows, size_t n, Holds holds) {
  if (n == 0) return 0;
  const BandRows* base = rows;
  for (; n > 1; n -= n / 2) base = holds(base[n / 2]) ? base + n / 2 : base;
  return size_t(base - rows) + (holds(*base) ? 1 : 0);
}

RowSplit SplitByRows(const BandPlaces& places, size_t count, const Rect& r) {
  RowSplit split;
  split.count = count;
  const size_t n = places.size();
  const BandRows* rows = places.rows.data();
  const size_t touched = Leading(rows, n, [&r](const BandRows& p) { return p.bottom <= r.top; });
  const size_t below =
      touched + Leading(rows + touched, n - touched, [&r](const BandRows& p) { return p.top < r.bottom; });
  split.first = touched > 0 ? touched - 1 : 0;
  split.last = below < n ? below + 1 : n;
  split.bandsBefore = split.first;
  split.bandsAfter = n - split.last;
  split.start = split.first < n ? places.at[split.first] : count;
  split.end = split.last < n ? places.at[split.last] : count;
  return split;
}

// The bands from `from` to `to` (stored words) combined with the rectangle, band by band: rows of a band
// above or below the rectangle are copied (or dropped, for sect), rows inside it merged with its span,
// and rows of the rectangle that no band holds take its span alone (union and xor).
template <SetOp kOp>
void RebuildRowsAs(const SInt16* words, size_t from, size_t to, const Rect& r, RebuiltWords* out) {
  constexpr bool keepsOutside = kOp != SetOp::Sect;
  constexpr bool keepsRectAlone = kOp == SetOp::Union || kOp == SetOp::Xor;
  int32_t y = r.top;  // the rectangle's rows from here down are still to come
  for (size_t i = from; i < to; i += 3 + size_t(words[i + 2])) {
    const int32_t top = words[i], bottom = words[i + 1];
    const auto count = uint32_t(words[i + 2]);
    const SInt16* xs = words + i + 3;
    if (top > y && y < r.bottom) {
      const int32_t gapEnd = std::min<int32_t>(top, r.bottom);
      if (keepsRectAlone) out->Span(y, gapEnd, r.left, r.right);
      y = gapEnd;
    }
    if (keepsOutside && top < r.top) out->Copy(top, std::min<int32_t>(bottom, r.top), xs, count);
    const int32_t inTop = std::max<int32_t>(top, r.top), inBottom = std::min<int32_t>(bottom, r.bottom);
    if (inTop < inBottom) {
      SInt16* band = out->Room(count + 2);
      out->Close(inTop, inBottom, MergeWithSpan<kOp>(xs, count, r.left, r.right, band + 3));
      y = inBottom;
    }
    if (keepsOutside && bottom > r.bottom) out->Copy(std::max<int32_t>(top, r.bottom), bottom, xs, count);
  }
  if (keepsRectAlone && y < r.bottom) out->Span(y, r.bottom, r.left, r.right);
}

void RebuildRows(const SInt16* words, size_t from, size_t to, const Rect& r, SetOp op, RebuiltWords* out) {
  switch (op) {
    case SetOp::Union: return RebuildRowsAs<SetOp::Union>(words, from, to, r, out);
    case SetOp::Sect: return RebuildRowsAs<SetOp::Sect>(words, from, to, r, out);
    case SetOp::Diff: return RebuildRowsAs<SetOp::Diff>(words, from, to, r, out);
    case SetOp::Xor: return RebuildRowsAs<SetOp::Xor>(words, from, to, r, out);
  }
}

// Combines a region with a rectangle by working only on the bands in the rectangle's rows: the bands
// above and below stay as stored words (sect drops them), moved up or down in place when the region is
// its own destination. Adding a small rectangle to a large region, or clipping one to a rectangle, then
// costs a check of the bands and a move instead of a read and write of every band; the rebuilt bands go
// through one scratch buffer, so a call allocates nothing once the buffers have grown.
// False when the shapes don't suit it (the caller then takes the general path).
bool CombineWithRect(RgnHandle region, const Rect r, RgnHandle dstRgn, SetOp op) {
  if (r.top >= r.bottom || r.left >= r.right) return false;
  const auto oldRegionBytes = size_t(RegionBytes(region));
  if (oldRegionBytes <= kHeaderBytes) return false;
  static BandPlaces walked;
  static std::vector<SInt16> kept;
  static RebuiltWords rebuilt;
  static std::vector<SInt16> window;
  const bool wasKnown = IsKnown(region, oldRegionBytes);
  BandPlaces& places = wasKnown ? known.places : walked;
  if (!wasKnown && !PlaceBands(region, &walked)) return false;
  const Rect oldBox = region->get()->rgnBBox;
  const SInt16* words = StoredBands(region);
  const RowSplit split = SplitByRows(places, (oldRegionBytes - kHeaderBytes) / 2, r);

  rebuilt.Clear();
  // The bands in the rows, read where they are stored when kSpare words of the handle follow them, else
  // from a copy with words to spare after it.
  if (split.end + kSpare <= split.count) {
    RebuildRows(words, split.start, split.end, r, op, &rebuilt);
  } else {
    window.resize(split.end - split.start + kSpare);
    std::memcpy(window.data(), words + split.start, 2 * (split.end - split.start));
    RebuildRows(window.data(), 0, split.end - split.start, r, op, &rebuilt);
  }

  // The size, and the box: a known region's box is its bands' tight box, so a union's is that box and
  // the rectangle's; otherwise it comes from the bands kept as they stand and the rebuilt ones.
  const bool keepsOutside = op != SetOp::Sect;
  const size_t before = keepsOutside ? split.start : 0;
  const size_t after = keepsOutside ? split.count - split.end : 0;
  const size_t bandsBefore = keepsOutside ? split.bandsBefore : 0, bandsAfter = keepsOutside ? split.bandsAfter : 0;
  const size_t bands = bandsBefore + rebuilt.bands + bandsAfter;
  const SInt16* fresh = rebuilt.words.data();
  int32_t left = INT32_MAX, right = INT32_MIN;
  if (op == SetOp::Union && wasKnown) {
    left = std::min(oldBox.left, r.left);
    right = std::max(oldBox.right, r.right);
  } else {
    auto note = [&left, &right](const BandRows& p) {
      left = std::min<int32_t>(left, p.left);
      right = std::max<int32_t>(right, p.right);
    };
    for (size_t k = 0; k < bandsBefore; ++k) note(places.rows[k]);
    for (size_t k = places.size() - bandsAfter; k < places.size(); ++k) note(places.rows[k]);
    for (size_t i = 0; i < rebuilt.end; i += 3 + size_t(fresh[i + 2]))
      note(BandRows{fresh[i], fresh[i + 1], fresh[i + 3], fresh[i + 2 + fresh[i + 2]]});
  }
  const int32_t top = bands == 0 ? 0 : bandsBefore ? words[0] : fresh[0];
  const int32_t bottom = bands == 0 ? 0 : bandsAfter ? places.rows.back().bottom : fresh[rebuilt.lastBand + 1];
  const bool plain = bands == 0 || (bands == 1 && fresh[2] == 2);
  const size_t total = before + rebuilt.end + after;

  const Handle handle = reinterpret_cast<Handle>(dstRgn);
  Size bytes = kHeaderBytes + (plain ? 0 : Size(2 * total));
  const Size oldBytes = dstRgn == region ? Size(oldRegionBytes) : GetHandleSize(handle);
  if (dstRgn == region && !plain && bytes < oldBytes) {  // in place, shrinking: move the rest down first
    SInt16* w = StoredBands(dstRgn);
    std::memmove(w + before + rebuilt.end, w + split.end, 2 * after);
  }
  // Another destination: the source's words, which its resizing might move.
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
      if (bytes > oldBytes) std::memmove(w + before + rebuilt.end, w + split.end, 2 * after);
    } else {
      std::memcpy(w, kept.data(), 2 * before);
      std::memcpy(w + before + rebuilt.end, kept.data() + split.end, 2 * after);
    }
    std::memcpy(w + before, fresh, 2 * rebuilt.end);
  }

  // What the destination now holds, for the next edit: the kept bands' places, moved along with their
  // words, around the rebuilt bands' places; and its bytes, from the source's as the handle's were made.
  if (bytes == kHeaderBytes) {
    known.bytes.clear();
    return true;
  }
  const size_t windowBands = split.last - split.first;
  if (!keepsOutside) {
    places.resize(rebuilt.bands);
  } else if (rebuilt.bands != windowBands) {
    const size_t oldSize = places.size();
    if (rebuilt.bands > windowBands) places.resize(oldSize + rebuilt.bands - windowBands);
    const size_t to = split.first + rebuilt.bands;
    std::memmove(places.rows.data() + to, places.rows.data() + split.last, sizeof(BandRows) * bandsAfter);
    std::memmove(places.at.data() + to, places.at.data() + split.last, sizeof(uint32_t) * bandsAfter);
    places.resize(oldSize + rebuilt.bands - windowBands);
  }
  size_t k = bandsBefore;
  for (size_t i = 0; i < rebuilt.end; i += 3 + size_t(fresh[i + 2]), ++k) {
    places.rows[k] = BandRows{fresh[i], fresh[i + 1], fresh[i + 3], fresh[i + 2 + fresh[i + 2]]};
    places.at[k] = uint32_t(before + i);
  }
  const auto shift = uint32_t(before + rebuilt.end - split.end);  // wraps round for a move down
  uint32_t* const at = places.at.data();
  const size_t n = places.size();
  for (const __m128i by = _mm_set1_epi32(int(shift)); k + 4 <= n; k += 4) {
    auto* four = reinterpret_cast<__m128i*>(at + k);
    _mm_storeu_si128(four, _mm_add_epi32(_mm_loadu_si128(four), by));
  }
  for (; k < n; ++k) at[k] += shift;
  if (!wasKnown) known.places.swap(walked);

  std::vector<uint8_t>& shadow = known.bytes;
  if (wasKnown && keepsOutside) {
    const size_t tailFrom = kHeaderBytes + 2 * split.end, tailTo = kHeaderBytes + 2 * (before + rebuilt.end);
    if (size_t(bytes) > shadow.size()) shadow.resize(size_t(bytes));
    std::memmove(shadow.data() + tailTo, shadow.data() + tailFrom, 2 * after);
    shadow.resize(size_t(bytes));
    std::memcpy(shadow.data(), header, kHeaderBytes);
    std::memcpy(shadow.data() + kHeaderBytes + 2 * before, fresh, 2 * rebuilt.end);
  } else {
    const auto* stored = reinterpret_cast<const uint8_t*>(header);
    shadow.assign(stored, stored + bytes);
  }
  return true;
}

// A region handle whose bands are its header alone: a rectangle, or nothing.
bool IsRectHandle(RgnHandle rgn) {
  return RegionBytes(rgn) == kHeaderBytes;
}

void Combine(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn, SetOp op) {
  if (!IsRegionHandle(dstRgn)) return;
  const bool symmetric = op != SetOp::Diff;
  if (IsRectHandle(srcRgnB) && CombineWithRect(srcRgnA, srcRgnB->get()->rgnBBox, dstRgn, op)) return;
  if (symmetric && IsRectHandle(srcRgnA) && CombineWithRect(srcRgnB, srcRgnA->get()->rgnBBox, dstRgn, op)) return;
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
// A rectangle is the header alone, written without building its bands.
void RectRgn(RgnHandle rgn, const Rect* r) {
  const Size size = r ? RegionBytes(rgn) : 0;
  if (size == 0) return;
  if (size != kHeaderBytes) SetHandleSize(reinterpret_cast<Handle>(rgn), kHeaderBytes);
  Region* header = rgn->get();
  header->rgnSize = UInt16(kHeaderBytes);
  header->rgnBBox = r->left < r->right && r->top < r->bottom ? *r : Rect{0, 0, 0, 0};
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
