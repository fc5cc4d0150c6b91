// Shape operations. Shapes are short lists (tens of parts): searches are linear and normalising
// restarts from the front, which is fine at that size. Records are read and written one at a time
// through Get and Put, which bring a purged shape back first, so no pointer into a shape is ever
// held across an allocation.
#include "textengine/layout/shapes.h"

#include <cstring>

#include "textengine/core/failure.h"

namespace textengine {

namespace {

int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Strict comparisons, so a rectangle with equal or reversed edges has no area.
bool HasArea(const Rectangle& r) { return r.top < r.bottom && r.left < r.right; }

// Intersection with a positive overlap in both directions.
bool Overlap(const Rectangle& a, const Rectangle& b) {
  // Rectangles that only share an edge do not overlap: with columns 0..10 and 10..20 the test is
  // 10 < 10. A rectangle without area never overlaps anything.
  return Larger(a.top, b.top) < Smaller(a.bottom, b.bottom) && Larger(a.left, b.left) < Smaller(a.right, b.right);
}

// Does no test of its own: for rectangles that lie apart the edges come out reversed, so callers
// check Overlap first.
Rectangle Intersection(const Rectangle& a, const Rectangle& b) {
  return {Larger(a.top, b.top), Larger(a.left, b.left), Smaller(a.bottom, b.bottom), Smaller(a.right, b.right)};
}

// A rectangle without area yields the other one, so it never stretches a part or the bounds.
Rectangle AreaUnion(const Rectangle& a, const Rectangle& b) {
  if (!HasArea(a)) return b;
  if (!HasArea(b)) return a;
  return {Smaller(a.top, b.top), Smaller(a.left, b.left), Larger(a.bottom, b.bottom), Larger(a.right, b.right)};
}

bool Contains(const Rectangle& outer, const Rectangle& inner) { return sxRectInRect(&outer, &inner); }

int32_t Records(Shape s) { return HeaderOf(s)->num_recs; }
// Record 0 is the bounds, so n records hold n - 1 parts; a shape with no records gives 0, not -1.
int32_t Parts(Shape s) { return Records(s) > 1 ? Records(s) - 1 : 0; }

Rectangle Get(Shape s, int32_t record) {
  sxRestorePurged(s);
  return reinterpret_cast<Rectangle*>(*s + kMemoryHeaderSize)[record];
}

void Put(Shape s, int32_t record, const Rectangle& r) {
  sxRestorePurged(s);
  reinterpret_cast<Rectangle*>(*s + kMemoryHeaderSize)[record] = r;
}

// Both records are written as zeros, so nothing that stood there before the resize remains as
// bounds or as a part.
void MakeEmpty(Shape s) {
  SetMemorySize(s, 2);
  Put(s, 0, {});
  Put(s, 1, {});
}

// Leaves the bounds in record 0 alone; AddPart widens them afterwards.
void AppendPart(Shape s, const Rectangle& r) {
  if (Parts(s) >= kMaxShapeParts) {
    sxFailure(GetGlobalsFromRef(s), kErrOutOfMemory, s);
    return;
  }
  Rectangle* p = static_cast<Rectangle*>(AppendMemory(s, 1, 0));
  if (!p) return;
  *p = r;
  UnuseMemory(s);
}

// The part goes in at the given record number and those from there on move up by one, so part
// numbers a caller holds beyond it go stale.
void InsertPart(Shape s, int32_t record, const Rectangle& r) {
  if (Parts(s) >= kMaxShapeParts) {
    sxFailure(GetGlobalsFromRef(s), kErrOutOfMemory, s);
    return;
  }
  Rectangle* p = static_cast<Rectangle*>(InsertMemory(s, record, 1));
  if (!p) return;
  *p = r;
  UnuseMemory(s);
}

// The bounds are not shrunk here. Callers that delete must run RecomputeBounds or Normalise before
// the bounds are relied on.
void DeletePart(Shape s, int32_t part) {
  if (Records(s) <= 2) {
    MakeEmpty(s);
  } else {
    DeleteMemory(s, part, 1);
  }
}

// Step 1 of adding a part: the part that can take rect in without covering anything new.
int32_t FindPartFor(Shape s, const Rectangle& r, int32_t excluded) {
  // A result of 0 means no part fits, which is unambiguous because record 0 is the bounds.
  // Normalise passes the part's own number as excluded, since a part always fits into itself.
  int32_t n = Parts(s);
  // A first part without area is the placeholder of an empty shape. Choosing it makes AreaUnion
  // replace it with r, so the zero record does not linger beside real parts.
  if (n >= 1 && excluded != 1 && !HasArea(Get(s, 1))) return 1;
  for (int32_t i = 1; i <= n; i++) {
    if (i == excluded) continue;
    Rectangle p = Get(s, i);
    // Only a part that holds r counts here. The reverse case, r holding a part, is caught when
    // Normalise offers that smaller part in its turn.
    if (Contains(p, r)) return i;
    // With the same left and right, a shared or touching edge makes the union an exact rectangle:
    // rows 0..10 and 10..20 become 0..20. Rows 0..10 and 5..15 share no edge and stay two parts.
    if (p.left == r.left && p.right == r.right &&
        (p.top == r.top || p.top == r.bottom || p.bottom == r.top || p.bottom == r.bottom)) {
      return i;
    }
    if (p.top == r.top && p.bottom == r.bottom &&
        (p.left == r.left || p.left == r.right || p.right == r.left || p.right == r.right)) {
      return i;
    }
  }
  return 0;
}

// Joins r to one part at most. The grown part may now fit against a third one, and that is left
// for Normalise to find.
void AddPart(Shape s, const Rectangle& r) {
  if (Records(s) < 2) MakeEmpty(s);  // a shape made elsewhere without its two records
  int32_t k = FindPartFor(s, r, 0);
  if (k) {
    Put(s, k, AreaUnion(Get(s, k), r));
  } else {
    AppendPart(s, r);
  }
  // Adding can only widen the shape, so the old bounds joined with r are enough and the parts need
  // not be scanned.
  Put(s, 0, AreaUnion(Get(s, 0), r));
}

// Lets the splitting code work out all its bands without tests: those that come out flat or
// reversed are dropped here.
void AddPiece(Shape s, const Rectangle& r) {
  if (HasArea(r)) AddPart(s, r);
}

void RecomputeBounds(Shape s) {
  if (Records(s) < 2) {
    MakeEmpty(s);
    return;
  }
  Rectangle bounds = {};
  for (int32_t i = 1; i <= Parts(s); i++) bounds = AreaUnion(bounds, Get(s, i));
  // When no part has area, AreaUnion hands back the last part, perhaps with reversed edges.
  // sxEmptyShape looks for equal edges, so such bounds would pass as not empty unless zeroed.
  if (!HasArea(bounds)) bounds = {};
  Put(s, 0, bounds);
}

// Each merge removes one part, so the loop ends. It starts over because a grown part can fit new
// neighbours: for strips of equal width at rows 0..10, 20..30 and 10..20, the third joins the
// first to make 0..20, and only then does 20..30 fit.
void Normalise(Shape s) {
  for (bool merged = true; merged;) {
    merged = false;
    for (int32_t i = Parts(s); i >= 1 && !merged; i--) {
      Rectangle r = Get(s, i);
      int32_t k = FindPartFor(s, r, i);
      if (k) {
        // The union is stored before the delete, because deleting part i shifts the parts after it
        // and k may be one of them.
        Put(s, k, AreaUnion(Get(s, k), r));
        DeletePart(s, i);
        merged = true;
      }
    }
  }
  RecomputeBounds(s);
  // Stable by top: the same order as swapping out-of-order neighbours until none are left.
  for (int32_t i = 2; i <= Parts(s); i++) {
    Rectangle r = Get(s, i);
    int32_t j = i - 1;
    while (j >= 1 && Get(s, j).top > r.top) {
      Put(s, j + 1, Get(s, j));
      j--;
    }
    Put(s, j + 1, r);
  }
}

// Pieces of r outside s (s lying within r): the band above, the band below, then left and right of s
// within its height; pieces without area are left out.
void AddMergePiecesOutside(Shape out, const Rectangle& r, const Rectangle& s) {
  // For r = {0,0,30,30} and s = {10,10,20,20} (top, left, bottom, right) the pieces are
  // {0,0,10,30}, {20,0,30,30}, {10,0,20,10} and {10,20,20,30}. The bands above and below take the
  // full width, so no corner is covered twice.
  AddPiece(out, {r.top, r.left, s.top, r.right});
  AddPiece(out, {s.bottom, r.left, r.bottom, r.right});
  AddPiece(out, {s.top, r.left, s.bottom, s.left});
  AddPiece(out, {s.top, s.right, s.bottom, r.right});
}

// Splits the pair (a, b) into pieces that together cover both, adding them to out.
void AddSplit(Shape out, const Rectangle& a, const Rectangle& b) {
  Rectangle common;
  // When the two lie apart only a is added and b is left out. sxMergeRectToShape can rely on this
  // because it has already found a part that meets or touches its rectangle, and the split with
  // that part brings the rectangle in.
  if (Contains(a, b) || !HasArea(b) || !sxSectOrTouchRect(&a, &b, &common)) {
    AddPiece(out, a);
    return;
  }
  if (Contains(b, a)) {
    AddPiece(out, b);
    return;
  }
  // For a = {0,0,20,20} and b = {10,10,30,30}, a gives {0,0,10,20} and {10,0,20,10}, b gives
  // {20,10,30,30} and {10,20,20,30}, and the common {10,10,20,20} is added once.
  AddMergePiecesOutside(out, a, common);
  AddMergePiecesOutside(out, b, common);
  AddPiece(out, common);
}

// The pieces of r outside a, in the order the difference lists them: above, left, right, below.
int DiffPieces(const Rectangle& r, const Rectangle& a, Rectangle pieces[4]) {
  // r and a must overlap, or the intersection has reversed edges and the bands are meaningless. If
  // r also reaches outside a, at least one piece comes back, which DiffInto needs when it stores
  // pieces[0].
  Rectangle s = Intersection(r, a);
  Rectangle all[4] = {{r.top, r.left, s.top, r.right},
                      {s.top, r.left, s.bottom, s.left},
                      {s.top, s.right, s.bottom, r.right},
                      {s.bottom, r.left, r.bottom, r.right}};
  int n = 0;
  for (const Rectangle& p : all) {
    if (HasArea(p)) pieces[n++] = p;
  }
  return n;
}

// Null when the allocation gives nothing; sxMergeRectToShape and sxSectShape then return with
// their target untouched.
Shape NewEmptyShape(MemoryGlobals* g) {
  Shape s = MemoryAlloc(g, 16, 2, 8);
  if (s) MakeEmpty(s);
  return s;
}

// A quick way out before comparing parts pair by pair; it holds only while record 0 of both shapes
// is up to date.
bool BoundsOverlap(Shape a, Shape b) { return Overlap(Get(a, 0), Get(b, 0)); }

}  // namespace

// ---- records and simple queries ----

Shape sxRectToShape(MemoryGlobals* g, const Rectangle* rect) {
  Shape s = MemoryAlloc(g, 16, 2, 8);
  if (s) sxSetShapeRect(s, rect);
  return s;
}

// A single part is its own bounds, so both records get the same rectangle. A null rect makes the
// shape empty.
void sxSetShapeRect(Shape s, const Rectangle* rect) {
  SetMemorySize(s, 2);
  Rectangle r = rect ? *rect : Rectangle{};
  Put(s, 0, r);
  Put(s, 1, r);
}

void sxDisposeShape(Shape s) { DisposeMemoryOrNil(s); }

// Judges by the bounds alone and never looks at the parts, so the bounds must be current when it
// is called.
int16_t sxEmptyShape(Shape s) {
  if (Records(s) < 2) return TRUE;
  Rectangle b = Get(s, 0);
  return b.top == b.bottom || b.left == b.right;
}

// Compares the records byte by byte, so the same area cut into other parts, or listed in another
// order, counts as different.
int16_t sxEqualShapes(Shape a, Shape b) {
  if (Records(a) != Records(b) || GetMemoryRecSize(a) != GetMemoryRecSize(b)) return FALSE;
  MemoryGlobals* g = GetGlobalsFromRef(a);
  volatile bool a_used = false;
  volatile int16_t equal = FALSE;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    UseMemory(a);  // both locked, so bringing one back cannot purge the other
    a_used = true;
    UseMemory(b);
    equal = std::memcmp(*a + kMemoryHeaderSize, *b + kMemoryHeaderSize, size_t(GetByteSize(a))) == 0;
    UnuseMemory(b);
    UnuseMemory(a);
    sxSuccess(g);
  } else {
    // If the failure came while locking b, a is still locked and must be released here; the flag
    // is false when a itself could not be locked.
    if (a_used) UnuseMemory(a);
    sxFailure(g, g->last_error, g->failed_ref);
  }
  return equal;
}

void sxShapeBounds(Shape s, Rectangle* out) { *out = Records(s) > 0 ? Get(s, 0) : Rectangle{}; }

int16_t sxNumRectsInShape(Shape s) { return int16_t(Smaller(Parts(s), kMaxShapeParts)); }

// An empty shape takes the rectangle over as its only part. Otherwise the shape is not normalised,
// so parts may overlap afterwards; sxMergeRectToShape is the call that removes overlaps.
void sxAddRectToShape(Shape s, const Rectangle* rect) {
  if (sxEmptyShape(s)) {
    sxSetShapeRect(s, rect);
  } else if (HasArea(*rect)) {
    AddPart(s, *rect);
  }
}

void sxRecomputeShapeBounds(Shape s) { RecomputeBounds(s); }

void sxStartShapeWalk(Shape s, ShapeWalker* walker) {
  Rectangle* records = static_cast<Rectangle*>(UseMemory(s));
  walker->shape = s;
  walker->num_parts = sxNumRectsInShape(s);
  walker->bounds = records;
  walker->parts = records ? records + 1 : nullptr;
}

// ---- merging ----

void sxMergeRectToShape(Shape s, const Rectangle* rect) {
  Rectangle r = *rect;
  if (!HasArea(r)) return;
  // No part meets or touches the rectangle, so nothing needs splitting and s can be changed in
  // place.
  if (!sxSectOrTouchRectInShape(s, &r, nullptr)) {
    AddPart(s, r);
    Normalise(s);
    return;
  }
  MemoryGlobals* g = GetGlobalsFromRef(s);
  Shape out = NewEmptyShape(g);
  if (!out) return;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    // The pieces gather in out while s is only read, so a failure in the splitting leaves s as it
    // was; s changes only at the final copy.
    for (int32_t i = 1; i <= Parts(s); i++) AddSplit(out, Get(s, i), r);
    Normalise(out);
    // Split overlapping pairs until none is left: each split takes away overlapping area only.
    for (;;) {
      int32_t n = Parts(out), first = 0, second = 0;
      for (int32_t i = 1; i < n && !first; i++) {
        Rectangle p = Get(out, i);
        for (int32_t j = i + 1; j <= n; j++) {
          if (Overlap(p, Get(out, j))) {
            first = i;
            second = j;
            break;
          }
        }
      }
      if (!first) break;
      // Both are read before the delete, which moves second, always the later one, down by one.
      // Part b stays in the list, so the pieces of b that AddSplit adds again lie inside it and
      // bring no new area.
      Rectangle a = Get(out, first), b = Get(out, second);
      DeletePart(out, first);
      AddSplit(out, a, b);
      Normalise(out);
    }
    MemoryCopy(out, s);
    DisposeMemory(out);
    sxSuccess(g);
  } else {
    DisposeMemory(out);
    sxFailure(g, g->last_error, g->failed_ref);
  }
}

// ---- intersection and difference ----

namespace {

// With a null result this is a plain test that stops at the first overlapping pair. Otherwise
// result is emptied before the operands are read, so it must be neither a nor b.
bool SectInto(Shape a, Shape b, Shape result) {
  if (result) MakeEmpty(result);
  if (sxEmptyShape(a) || sxEmptyShape(b) || !BoundsOverlap(a, b)) return false;
  bool any = false;
  for (int32_t i = 1; i <= Parts(a); i++) {
    Rectangle pa = Get(a, i);
    for (int32_t j = 1; j <= Parts(b); j++) {
      Rectangle pb = Get(b, j);
      if (!Overlap(pa, pb)) continue;
      if (!result) return true;
      AddPart(result, Intersection(pa, pb));
      any = true;
    }
  }
  return any;
}

void DiffInto(Shape a, Shape b, Shape result, Shape copy) {
  // Parts of b lying wholly inside a part of a need no splitting: at most one goes per part of a.
  for (int32_t i = 1; i <= Parts(a); i++) {
    Rectangle pa = Get(a, i);
    for (int32_t j = 1; j <= Parts(copy); j++) {
      if (Contains(pa, Get(copy, j))) {
        DeletePart(copy, j);
        break;
      }
    }
  }
  // The deletions left the bounds stale, and the empty test below reads them.
  RecomputeBounds(copy);
  MakeEmpty(result);
  if (sxEmptyShape(copy)) return;
  // Each part of a contributes what it leaves of the copy, so area cut by one part can come back
  // through another. With b columns 0..30 and a columns 0..10 and 20..30 on the same rows, this
  // pass yields 10..30 and 0..20; the last pass trims both to 10..20 and Normalise joins them.
  for (int32_t i = 1; i <= Parts(a); i++) {
    Rectangle pa = Get(a, i);
    for (int32_t j = 1; j <= Parts(copy); j++) {
      Rectangle r = Get(copy, j);
      if (!Overlap(pa, r)) {
        AddPiece(result, r);
      } else if (!Contains(pa, r)) {
        Rectangle pieces[4];
        int n = DiffPieces(r, pa, pieces);
        for (int k = 0; k < n; k++) AddPiece(result, pieces[k]);
      }
    }
  }
  // Take out what still lies in some part of a, one part at a time.
  bool changed = false;
  for (bool found = true; found;) {
    found = false;
    for (int32_t i = 1; i <= Parts(a) && !found; i++) {
      Rectangle pa = Get(a, i);
      for (int32_t j = 1; j <= Parts(result) && !found; j++) {
        Rectangle r = Get(result, j);
        if (!HasArea(r)) continue;
        if (Contains(pa, r)) {
          changed = true;
          if (Parts(result) == 1) {
            // The last part is emptied, not deleted, and found stays false: only the zero record
            // is left, and the area test skips it, so the search ends.
            MakeEmpty(result);
            break;
          }
          DeletePart(result, j);
          found = true;
        } else if (Overlap(pa, r)) {
          Rectangle pieces[4];
          int n = DiffPieces(r, pa, pieces);
          // The first piece takes the place of r and the others follow it, keeping their order.
          // The part numbers have shifted, so found restarts the search from the first part of a.
          Put(result, j, pieces[0]);
          for (int k = 1; k < n; k++) InsertPart(result, j + k, pieces[k]);
          changed = found = true;
        }
      }
    }
  }
  if (changed && !sxEmptyShape(result)) Normalise(result);
}

}  // namespace

// A result that is one of the operands is built apart and copied in at the end.
int16_t sxSectShape(Shape a, Shape b, Shape result) {
  if (!result) return SectInto(a, b, nullptr);
  if (result != a && result != b) return SectInto(a, b, result);
  MemoryGlobals* g = GetGlobalsFromRef(result);
  Shape temp = NewEmptyShape(g);
  if (!temp) return FALSE;
  volatile int16_t any = FALSE;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    any = SectInto(a, b, temp);
    MemoryCopy(temp, result);
    DisposeMemory(temp);
    sxSuccess(g);
  } else {
    DisposeMemory(temp);
    sxFailure(g, g->last_error, g->failed_ref);
  }
  return any;
}

void sxDiffShape(Shape a, Shape b, Shape result) {
  // Nothing of b can be cut away, so the result is simply b.
  if (sxEmptyShape(a) || sxEmptyShape(b) || !BoundsOverlap(a, b)) {
    MemoryCopy(b, result);
    return;
  }
  MemoryGlobals* g = GetGlobalsFromRef(result);
  // Set inside the protected block and read in the failure branch, hence volatile; starting from
  // null lets that branch dispose only of what was made.
  Shape volatile copy = nullptr;
  Shape volatile temp = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    copy = MemoryDuplicate(b);
    // DiffInto empties its result while it still has to read a, so a result that is also an
    // operand is built in temp.
    temp = (result == a || result == b) ? NewEmptyShape(g) : nullptr;
    DiffInto(a, b, temp ? temp : result, copy);
    if (temp) MemoryCopy(temp, result);
    DisposeMemoryOrNil(temp);
    DisposeMemory(copy);
    sxSuccess(g);
  } else {
    DisposeMemoryOrNil(temp);
    DisposeMemoryOrNil(copy);
    sxFailure(g, g->last_error, g->failed_ref);
  }
}

// ---- tests against rectangles and points ----

int16_t sxSectRectInShape(Shape s, const Rectangle* rect, Rectangle* sect) {
  // Returns the number of the first overlapping part in list order, counted from 1, not the one
  // with the largest overlap. Touching is not enough, and sect is left alone when the answer is 0.
  for (int32_t i = 1; i <= Parts(s); i++) {
    Rectangle p = Get(s, i);
    if (Overlap(p, *rect)) {
      if (sect) *sect = Intersection(p, *rect);
      return int16_t(Smaller(i, kMaxShapeParts));
    }
  }
  return 0;
}

int16_t sxSectOrTouchRectInShape(Shape s, const Rectangle* rect, Rectangle* sect) {
  for (int32_t i = 1; i <= Parts(s); i++) {
    Rectangle p = Get(s, i);
    // The area test keeps the zero record of an empty shape from counting as touched by a
    // rectangle at the origin.
    if (HasArea(p) && sxSectOrTouchRect(&p, rect, sect)) return int16_t(Smaller(i, kMaxShapeParts));
  }
  return 0;
}

int16_t sxRectInShape(Shape s, const Rectangle* rect, const LongPoint* offset_extra, Rectangle* sect) {
  Rectangle r = *rect;
  if (offset_extra) sxOffsetRect(&r, offset_extra->h, offset_extra->v);
  return sxSectRectInShape(s, &r, sect);
}

int16_t sxPtInShape(Shape s, const LongPoint* point, const LongPoint* offset_extra, const LongPoint* inset_extra,
                    const ScaleFactor* factor) {
  if (!s) return 0;
  LongPoint p = *point;
  if (offset_extra) {
    // Taking the offset off the point equals moving the shape by it: a point at h 120 with offset
    // 100 is tested at 20.
    p.h = WrapSub(p.h, offset_extra->h);
    p.v = WrapSub(p.v, offset_extra->v);
  }
  for (int32_t i = 1; i <= Parts(s); i++) {
    Rectangle part = Get(s, i);
    if (sxPtInScaledRect(&p, &part, inset_extra, factor)) return int16_t(Smaller(i, kMaxShapeParts));
  }
  return 0;
}

// ---- moving and insetting ----

void sxOffsetShape(Shape s, int32_t h, int32_t v) {
  if (h == 0 && v == 0) return;
  // Starts at record 0 so that the bounds move with the parts and need no recomputing.
  for (int32_t i = 0; i < Records(s); i++) {
    Rectangle r = Get(s, i);
    sxOffsetRect(&r, h, v);
    Put(s, i, r);
  }
}

// An edge moves only where no part continues across it, so the outline of joined parts moves and
// their shared edges stay. The bounds are made again from the parts: insetting can shrink or grow
// them, and stale bounds would make the quick bounds tests give wrong answers.
void sxInsetShape(Shape s, int32_t h, int32_t v) {
  MemoryGlobals* g = GetGlobalsFromRef(s);
  Shape volatile before = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(g, frame)) {
    before = MemoryDuplicate(s);
    int32_t n = Parts(s);
    for (int32_t i = 1; i <= n; i++) {
      // Edges are compared in the untouched duplicate, since parts already moved in s would no
      // longer line up with their neighbours.
      Rectangle r = Get(before, i);
      bool top = true, left = true, bottom = true, right = true;
      for (int32_t j = 1; j <= n; j++) {
        Rectangle o = Get(before, j);
        top = top && o.bottom != r.top;
        left = left && o.right != r.left;
        bottom = bottom && o.top != r.bottom;
        right = right && o.left != r.right;
      }
      // For parts {0,0,10,50} and {10,0,20,50} with h 3 and v 2, the shared edge at 10 stays and
      // the result is {2,3,10,47} and {10,3,18,47}. Negative values grow the shape.
      Rectangle moved = r;
      if (top) moved.top = WrapAdd(r.top, v);
      if (left) moved.left = WrapAdd(r.left, h);
      if (bottom) moved.bottom = WrapSub(r.bottom, v);
      if (right) moved.right = WrapSub(r.right, h);
      Put(s, i, moved);
    }
    if (n) RecomputeBounds(s);
    DisposeMemory(before);
    sxSuccess(g);
  } else {
    DisposeMemoryOrNil(before);
    sxFailure(g, g->last_error, g->failed_ref);
  }
}

// ---- layout queries ----

int16_t sxFitRectInShape(Shape s, Rectangle* rect, int32_t min_width, int16_t* part_index, const LongPoint* offset) {
  int32_t n = Parts(s), i = *part_index;
  // part_index counts from 0, so part i is record i + 1. An index out of range returns before
  // anything is written.
  if (i < 0 || i >= n) return FALSE;
  Rectangle r = *rect;
  if (offset) sxOffsetRect(&r, WrapNeg(offset->h), WrapNeg(offset->v));
  Rectangle p = Get(s, i + 1);
  r.left = p.left;
  r.right = p.right;
  int64_t needed = int64_t(r.bottom) - r.top;
  // The height available from the top of the rectangle down to the bottom of this part, in 64 bits
  // so that far apart edges cannot overflow.
  int64_t stacked = int64_t(p.bottom) - r.top;
  // Walks down through parts that join without a gap, keeping only the columns they share. With
  // parts {0,0,10,100} and {10,20,40,80}, rows 5..25 need 20 and find 5, then 35, in columns
  // 20..80; that fits a min_width of 50 and leaves part_index at 1.
  while (stacked < needed && i + 1 < n && int64_t(r.right) - r.left >= min_width) {
    Rectangle below = Get(s, i + 2);
    if (below.top != p.bottom) break;
    i++;
    r.left = Larger(r.left, below.left);
    r.right = Smaller(r.right, below.right);
    stacked += int64_t(below.bottom) - below.top;
    p = below;
  }
  *part_index = int16_t(i);
  if (offset) sxOffsetRect(&r, offset->h, offset->v);
  *rect = r;
  // The rectangle and index have been written even when the answer is false, so they show how far
  // the walk came.
  return stacked >= needed && int64_t(r.right) - r.left >= min_width;
}

namespace {
bool Near(int32_t a, int32_t b, int32_t gap) {
  int64_t d = int64_t(a) - b;
  return (d < 0 ? -d : d) < gap;
}
}  // namespace

int16_t sxExcludedSpans(Shape s, Rectangle* rect, int32_t min_gap, int32_t* lowest, MemoryRef spans) {
  // Get and Put treat spans as 16-byte rectangles, hence the record size check. On this exit rect,
  // lowest and spans are unchanged.
  if (sxEmptyShape(s) || !Overlap(Get(s, 0), *rect) || GetMemoryRecSize(spans) != 16) return 0;
  int32_t far = WrapSub(0x7FFFFFFF, rect->top);
  // Lies one unit right of the original right edge and closes the list of spans; far is chosen so
  // that rect->top + far is the largest 32-bit value.
  Rectangle sentinel = {far, WrapAdd(rect->right, 1), far, WrapAdd(rect->right, 1)};
  SetMemorySize(spans, 1);
  Put(spans, 0, sentinel);
  *lowest = far;
  for (int32_t i = 1; i <= Parts(s); i++) {
    Rectangle p = Get(s, i);
    if (!Overlap(p, *rect)) continue;
    Rectangle cut = Intersection(p, *rect);
    *lowest = Smaller(*lowest, p.bottom);
    // A gap narrower than min_gap is given up: with rect columns 0..200, min_gap 20 and a cut at
    // 10..50, the left edge moves to 50. Later parts are tested against the narrowed rect, so the
    // order of parts matters.
    if (int64_t(cut.left) - rect->left < min_gap) rect->left = cut.right;
    if (int64_t(rect->right) - cut.right < min_gap) rect->right = cut.left;
    int32_t count = Records(spans) - 1, k = 0;
    for (; k < count; k++) {
      Rectangle span = Get(spans, k);
      // Spans with edges closer than min_gap become one: 40..80 and a cut at 85..120 with a gap of
      // 10 give 40..120.
      if (Near(span.left, cut.left, min_gap) || Near(span.left, cut.right, min_gap) ||
          Near(span.right, cut.left, min_gap) || Near(span.right, cut.right, min_gap)) {
        break;
      }
    }
    if (k < count) {
      Rectangle span = Get(spans, k);
      Put(spans, k, {Smaller(span.top, cut.top), Smaller(span.left, cut.left), Larger(span.bottom, cut.bottom),
                     Larger(span.right, cut.right)});
    } else {
      // The cut overwrites the sentinel and a new one is appended, so the sentinel stays last.
      Put(spans, count, cut);
      AppendPart(spans, sentinel);
    }
  }
  int32_t count = Records(spans) - 1;
  // Sorts the spans by left edge; count leaves out the sentinel, which keeps its place at the end.
  for (int32_t i = 1; i < count; i++) {
    Rectangle r = Get(spans, i);
    int32_t j = i - 1;
    while (j >= 0 && Get(spans, j).left > r.left) {
      Put(spans, j + 1, Get(spans, j));
      j--;
    }
    Put(spans, j + 1, r);
  }
  return int16_t(Smaller(count, kMaxShapeParts));
}

int16_t sxShapeLayoutFlags(Shape s) {
  int32_t n = Parts(s);
  if (n <= 1) return 0;
  int16_t flags = 1;
  Rectangle first = Get(s, 1);
  int64_t width = int64_t(first.right) - first.left;
  // Only neighbours in the list are compared, so the order of parts affects the flags. Two columns
  // {0,0,100,50} and {0,60,100,110} give 1 + 4 = 5: same width, side by side, neither overlapping
  // nor touching. The loop stops early once all five bits are set.
  for (int32_t i = 1; i < n && flags != 0x1F; i++) {
    Rectangle cur = Get(s, i), next = Get(s, i + 1);
    if (int64_t(next.right) - next.left != width) flags |= 2;
    if (next.top < cur.bottom) {
      flags |= 4;
      if (Overlap(cur, next)) flags |= 8;
    }
    if (cur.bottom == next.top || cur.right == next.left) flags |= 0x10;
  }
  return flags;
}

}  // namespace textengine
