// Region algebra on bands. Two regions are combined by one sweep down their rows: each stretch of rows
// over which neither region changes becomes one band, whose spans come from a merge of the two bands'
// edges. A stretch where only one region has spans copies or drops them without a merge, which keeps a
// small region added to a large one cheap.
#include "macshim/quickdraw/RegionBands.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace macshim::qd {
namespace {

constexpr int32_t kNone = INT32_MAX;
constexpr int32_t kPlaneMin = -32767;
constexpr int32_t kPlaneMax = 32767;

bool Keeps(SetOp op, bool inA, bool inB) {
  switch (op) {
    case SetOp::Union: return inA || inB;
    case SetOp::Sect: return inA && inB;
    case SetOp::Diff: return inA && !inB;
    case SetOp::Xor: return inA != inB;
  }
  return false;
}

// Merges two rows of edges: an edge is a point where the row's membership flips. The merged row has at
// most na + nb edges; *out is sized to them.
template <SetOp kOp>
void MergeRowsAs(const int32_t* a, uint32_t na, const int32_t* b, uint32_t nb, std::vector<int32_t>* out) {
  out->resize(na + nb);
  int32_t* const first = out->data();
  int32_t* o = first;
  uint32_t i = 0, j = 0;
  bool inA = false, inB = false, inside = false;
  while (i < na || j < nb) {
    const int32_t x = std::min(i < na ? a[i] : kNone, j < nb ? b[j] : kNone);
    while (i < na && a[i] == x) inA = !inA, ++i;
    while (j < nb && b[j] == x) inB = !inB, ++j;
    if (Keeps(kOp, inA, inB) != inside) {
      *o++ = x;
      inside = !inside;
    }
  }
  out->resize(size_t(o - first));
}

void MergeRows(const int32_t* a, uint32_t na, const int32_t* b, uint32_t nb, SetOp op, std::vector<int32_t>* out) {
  switch (op) {
    case SetOp::Union: return MergeRowsAs<SetOp::Union>(a, na, b, nb, out);
    case SetOp::Sect: return MergeRowsAs<SetOp::Sect>(a, na, b, nb, out);
    case SetOp::Diff: return MergeRowsAs<SetOp::Diff>(a, na, b, nb, out);
    case SetOp::Xor: return MergeRowsAs<SetOp::Xor>(a, na, b, nb, out);
  }
}

// The next band of a region at or after row y, skipping the ones that end by y.
struct Cursor {
  const BandRegion& region;
  size_t index = 0;
  const Band* Current() const { return index < region.bands.size() ? &region.bands[index] : nullptr; }
  bool In(int32_t y) const { return Current() && Current()->top <= y; }
  int32_t NextChange(int32_t y) const {
    const Band* band = Current();
    if (!band) return kNone;
    return band->top <= y ? band->bottom : band->top;
  }
  void Pass(int32_t y) {
    if (Current() && Current()->bottom <= y) ++index;
  }
};

}  // namespace

BandRegion BandRegion::FromRect(const Rect& r) {
  BandRegion region;
  const int32_t xs[2] = {r.left, r.right};
  if (r.left < r.right && r.top < r.bottom) region.Append(r.top, r.bottom, xs, 2);
  return region;
}

Rect BandRegion::Box() const {
  if (bands.empty()) return Rect{0, 0, 0, 0};
  int32_t left = kNone, right = -kNone;
  for (const Band& band : bands) {
    left = std::min(left, edges[band.first]);
    right = std::max(right, edges[band.first + band.count - 1]);
  }
  return Rect{SInt16(bands.front().top), SInt16(left), SInt16(bands.back().bottom), SInt16(right)};
}

const Band* BandRegion::BandAt(int32_t y) const {
  auto it = std::upper_bound(bands.begin(), bands.end(), y, [](int32_t row, const Band& band) { return row < band.bottom; });
  return it != bands.end() && it->top <= y ? &*it : nullptr;
}

bool BandRegion::Contains(int32_t x, int32_t y) const {
  const Band* band = BandAt(y);
  if (!band) return false;
  const int32_t* xs = Edges(*band);
  // Inside when an odd number of edges lie at or left of x.
  return (std::upper_bound(xs, xs + band->count, x) - xs) % 2 == 1;
}

bool BandRegion::operator==(const BandRegion& other) const {
  if (bands.size() != other.bands.size() || edges.size() != other.edges.size()) return false;
  for (size_t i = 0; i < bands.size(); ++i) {
    const Band &a = bands[i], &b = other.bands[i];
    if (a.top != b.top || a.bottom != b.bottom || a.count != b.count) return false;
    if (!std::equal(Edges(a), Edges(a) + a.count, other.Edges(b))) return false;
  }
  return true;
}

void BandRegion::Append(int32_t top, int32_t bottom, const int32_t* xs, uint32_t count) {
  if (top >= bottom || count == 0) return;
  if (!bands.empty()) {
    Band& last = bands.back();
    if (last.bottom == top && last.count == count && std::equal(xs, xs + count, edges.data() + last.first)) {
      last.bottom = bottom;
      return;
    }
  }
  const auto first = uint32_t(edges.size());
  edges.insert(edges.end(), xs, xs + count);  // xs never points into edges itself
  bands.push_back(Band{top, bottom, first, count});
}

void BandRegion::Offset(int32_t dh, int32_t dv) {
  for (Band& band : bands) band.top += dv, band.bottom += dv;
  for (int32_t& x : edges) x += dh;
}

BandRegion Combine(const BandRegion& a, const BandRegion& b, SetOp op) {
  BandRegion out;
  out.bands.reserve(a.bands.size() + b.bands.size());
  out.edges.reserve(a.edges.size() + b.edges.size());
  Cursor ca{a}, cb{b};
  static thread_local std::vector<int32_t> row;  // scratch, kept between calls
  int32_t y = std::min(ca.NextChange(INT32_MIN), cb.NextChange(INT32_MIN));
  while (ca.Current() || cb.Current()) {
    if (!ca.In(y) && !cb.In(y)) y = std::min(ca.NextChange(y), cb.NextChange(y));
    const bool inA = ca.In(y), inB = cb.In(y);
    const int32_t next = std::min(ca.NextChange(y), cb.NextChange(y));
    const Band* bandA = inA ? ca.Current() : nullptr;
    const Band* bandB = inB ? cb.Current() : nullptr;
    if (bandA && bandB) {
      MergeRows(a.Edges(*bandA), bandA->count, b.Edges(*bandB), bandB->count, op, &row);
      out.Append(y, next, row.data(), uint32_t(row.size()));
    } else if (bandA && Keeps(op, true, false)) {
      out.Append(y, next, a.Edges(*bandA), bandA->count);
    } else if (bandB && Keeps(op, false, true)) {
      out.Append(y, next, b.Edges(*bandB), bandB->count);
    }
    y = next;
    ca.Pass(y);
    cb.Pass(y);
  }
  return out;
}

namespace {
// Sorts the spans and joins those that touch or overlap: the edges of one band, in xs.
void JoinSpans(std::vector<std::pair<int32_t, int32_t>>& spans, std::vector<int32_t>* xs) {
  std::sort(spans.begin(), spans.end());
  xs->clear();
  for (const auto& [x0, x1] : spans) {
    if (!xs->empty() && x0 <= xs->back()) {
      xs->back() = std::max(xs->back(), x1);
    } else {
      xs->push_back(x0);
      xs->push_back(x1);
    }
  }
}
}  // namespace

BandRegion FromSpans(int32_t top, int32_t bottom, std::vector<int32_t> pairs) {
  std::vector<std::pair<int32_t, int32_t>> spans;
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    if (pairs[i] < pairs[i + 1]) spans.emplace_back(pairs[i], pairs[i + 1]);
  std::vector<int32_t> xs;
  JoinSpans(spans, &xs);
  BandRegion region;
  region.Append(top, bottom, xs.data(), uint32_t(xs.size()));
  return region;
}

// The parts' band lists merged two at a time, neighbours first and then the results, level by level, as a
// merge sort merges its runs: each merge is one linear sweep of two sorted band lists of about the same
// size, so a band takes part in about log2(parts) merges, where adding the parts one by one to a growing
// region would sweep the whole of it once per part. The parts are put in order of their first rows
// first, so that neighbours lie close together and share few rows: where only one of two band lists
// has bands, the merge copies them whole.
BandRegion UnionAll(std::vector<BandRegion> parts) {
  if (parts.empty()) return BandRegion{};
  auto firstRow = [](const BandRegion& r) { return r.bands.empty() ? INT32_MIN : r.bands.front().top; };
  std::sort(parts.begin(), parts.end(),
            [&firstRow](const BandRegion& a, const BandRegion& b) { return firstRow(a) < firstRow(b); });
  while (parts.size() > 1) {
    size_t kept = 0;
    for (size_t i = 0; i < parts.size(); i += 2) {
      BandRegion merged = i + 1 < parts.size() ? Combine(parts[i], parts[i + 1], SetOp::Union) : std::move(parts[i]);
      parts[kept++] = std::move(merged);
    }
    parts.resize(kept);
  }
  return std::move(parts.front());
}

namespace {

// Each band's spans moved in by dh on both sides (out, for a negative dh).
BandRegion InsetAcross(const BandRegion& region, int32_t dh) {
  if (dh == 0) return region;
  BandRegion out;
  for (const Band& band : region.bands) {
    std::vector<int32_t> pairs(region.Edges(band), region.Edges(band) + band.count);
    for (size_t i = 0; i < pairs.size(); i += 2) pairs[i] += dh, pairs[i + 1] -= dh;
    BandRegion one = FromSpans(band.top, band.bottom, std::move(pairs));
    if (!one.Empty()) out.Append(band.top, band.bottom, one.Edges(one.bands[0]), one.bands[0].count);
  }
  return out;
}

// Every band stretched by dv rows above and below, all together.
BandRegion GrowDown(const BandRegion& region, int32_t dv) {
  std::vector<BandRegion> parts;
  parts.reserve(region.bands.size());
  for (const Band& band : region.bands) {
    BandRegion one;
    one.Append(band.top - dv, band.bottom + dv, region.Edges(band), band.count);
    parts.push_back(std::move(one));
  }
  return UnionAll(std::move(parts));
}

// Shrinking is growing the outside: what the grown complement covers is cut away.
BandRegion InsetDown(const BandRegion& region, int32_t dv) {
  if (dv == 0 || region.Empty()) return region;
  if (dv < 0) return GrowDown(region, -dv);
  const auto [left, right] = std::minmax_element(region.edges.begin(), region.edges.end());
  BandRegion around;
  const int32_t xs[2] = {*left - 1, *right + 1};
  around.Append(region.bands.front().top - 1, region.bands.back().bottom + 1, xs, 2);
  const BandRegion outside = Combine(around, region, SetOp::Diff);
  return Combine(region, GrowDown(outside, dv), SetOp::Diff);
}

}  // namespace

BandRegion Inset(const BandRegion& region, int32_t dh, int32_t dv) {
  return ClampToPlane(InsetDown(InsetAcross(region, dh), dv));
}

BandRegion ClampToPlane(const BandRegion& region) {
  if (region.Empty()) return region;
  const Band& first = region.bands.front();
  const Band& last = region.bands.back();
  bool inside = first.top >= kPlaneMin && last.bottom <= kPlaneMax;
  for (int32_t x : region.edges) inside = inside && x >= kPlaneMin && x <= kPlaneMax;
  if (inside) return region;
  BandRegion plane;
  const int32_t xs[2] = {kPlaneMin, kPlaneMax};
  plane.Append(kPlaneMin, kPlaneMax, xs, 2);
  return Combine(region, plane, SetOp::Sect);
}

}  // namespace macshim::qd
