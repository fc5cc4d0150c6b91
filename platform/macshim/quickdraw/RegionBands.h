// Region algebra on bands: a region is a list of horizontal bands, each a run of rows [top, bottom)
// that share the same spans. A band's spans are its edges in pairs [x0, x1), sorted, disjoint and not
// touching; bands are sorted, disjoint and non-empty, and two touching bands never hold the same
// spans. Every operation keeps that form, so two equal regions have equal bands.
//
// This is host-side working memory: regions handed to the object code live in handles (Regions.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "macshim/MacTypes.h"

namespace macshim::qd {

struct Band {
  int32_t top;
  int32_t bottom;
  uint32_t first;  // index of the band's first edge in BandRegion::edges
  uint32_t count;  // number of edges, even
};

struct BandRegion {
  std::vector<Band> bands;
  std::vector<int32_t> edges;

  static BandRegion FromRect(const Rect& r);
  bool Empty() const { return bands.empty(); }
  bool IsRect() const { return bands.size() == 1 && bands[0].count == 2; }
  Rect Box() const;
  // The band that holds row y, or nil.
  const Band* BandAt(int32_t y) const;
  const int32_t* Edges(const Band& band) const { return edges.data() + band.first; }
  bool Contains(int32_t x, int32_t y) const;
  bool operator==(const BandRegion& other) const;

  // Adds a band below the last one (top >= last bottom); drops it when it has no spans, and joins it
  // to the last band when they touch and hold the same spans.
  void Append(int32_t top, int32_t bottom, const int32_t* xs, uint32_t count);
  void Offset(int32_t dh, int32_t dv);
};

enum class SetOp { Union, Sect, Diff, Xor };

BandRegion Combine(const BandRegion& a, const BandRegion& b, SetOp op);
// Shrinks (positive) or grows (negative) the region by dh on the left and right and dv at the top and
// bottom, as a pen dh by dv would.
BandRegion Inset(const BandRegion& region, int32_t dh, int32_t dv);
// The union of many regions, their band lists merged two at a time, level by level.
BandRegion UnionAll(std::vector<BandRegion> parts);
// A one-band region from spans in any order, overlapping or not.
BandRegion FromSpans(int32_t top, int32_t bottom, std::vector<int32_t> pairs);
// Cuts the region to the coordinates a Rect can hold.
BandRegion ClampToPlane(const BandRegion& region);

}  // namespace macshim::qd
