// Pixel maps and pixel patterns. A pixel pattern of type 0 is an old-style 8x8 bit pattern drawn in the
// port's colours; types 1 (full) and 2 (RGB) keep 32-bit pixels in patData, row by row, as many as the
// bounds of patMap say (a power of two each way, at most 64).
//
// A 'ppat' resource holds the classic layout in host byte order: the pixel pattern record, whose patMap,
// patData and the pixel map's pmTable fields are offsets within the resource. Every offset and size is
// checked against the resource before it is read; a pattern that does not check out, or whose pixels
// are neither 1, 2, 4 or 8 bits through a colour table nor 32 bits direct, is drawn as its bit pattern.
#include <algorithm>
#include <cstring>
#include <vector>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/ResourceBytes.h"
#include "macshim/resources/Resources.h"

namespace macshim::qd {
namespace {

constexpr SInt16 kOldPattern = 0;
constexpr SInt16 kFullPattern = 1;
constexpr SInt16 kRGBPattern = 2;
constexpr int kMaxPatternSide = 64;
constexpr Size kEightByEightBytes = 64 * 4;

bool PowerOfTwoSide(int n) { return n > 0 && n <= kMaxPatternSide && (n & (n - 1)) == 0; }

void SizePatternMap(PixMapHandle pm, int width, int height) {
  if (!pm) return;
  pm->get()->bounds = Rect{0, 0, SInt16(height), SInt16(width)};
  pm->get()->rowBytes = SInt16((width * 4) | 0x8000);
}

// The pixel map a pattern's pixels are described by: 8x8 to begin with, 32 bits deep.
PixMapHandle PatternPixMap() {
  PixMapHandle pm = NewPixMap();
  SizePatternMap(pm, 8, 8);
  return pm;
}

// The pixels of a full 'ppat' as 32-bit pixels; false when anything in it does not check out.
bool DecodePatternPixels(const ResourceBytes& bytes, std::vector<uint32_t>* pixels, int* width, int* height) {
  PixPat pattern;
  PixMap map;
  if (!bytes.Read(0, &pattern) || pattern.patType != kFullPattern) return false;
  if (!bytes.Read(Size(pattern.patMap.bits()), &map)) return false;
  const int w = map.bounds.right - map.bounds.left, h = map.bounds.bottom - map.bounds.top;
  const int depth = map.pixelSize;
  const Size rowBytes = map.rowBytes & 0x3FFF;
  const Size dataAt = Size(pattern.patData.bits());
  if (!PowerOfTwoSide(w) || !PowerOfTwoSide(h) || rowBytes * 8 < Size(w) * depth || !bytes.Holds(dataAt, rowBytes * h))
    return false;
  std::vector<uint32_t> colours;
  if (depth == 1 || depth == 2 || depth == 4 || depth == 8) {
    const Size tableAt = Size(map.pmTable.bits());
    SInt16 lastEntry = -1;
    if (!bytes.Read(tableAt + 6, &lastEntry) || lastEntry < 0) return false;
    for (Size i = 0; i <= lastEntry; ++i) {
      ColorSpecEntry entry;
      if (!bytes.Read(tableAt + 8 + i * Size(sizeof entry), &entry)) return false;
      colours.push_back(PixelOf(entry.rgb));
    }
  } else if (depth != 32) {
    return false;
  }
  if (!UnpackPixelRows(reinterpret_cast<const uint8_t*>(bytes.base + dataAt), rowBytes, w, h, depth, colours, pixels))
    return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace

void SetOldStylePattern(PixPatHandle pp, const Pattern& pattern) {
  PixPat* record = Deref(pp);
  if (!record) return;
  record->patType = kOldPattern;
  record->pat1Data = pattern;
}

const uint32_t* PixPatPixels(PixPatHandle pp, int* width, int* height) {
  PixPat* record = Deref(pp);
  if (!record || record->patType == kOldPattern) return nullptr;
  PixMap* map = Deref(record->patMap.get());
  Handle data = record->patData.get();
  if (!map || !data) return nullptr;
  const int w = map->bounds.right - map->bounds.left, h = map->bounds.bottom - map->bounds.top;
  if (!PowerOfTwoSide(w) || !PowerOfTwoSide(h) || GetHandleSize(data) < Size(w) * h * 4) return nullptr;
  *width = w;
  *height = h;
  return reinterpret_cast<const uint32_t*>(data->get());
}

}  // namespace macshim::qd

using namespace macshim::qd;

PixMapHandle NewPixMap() {
  PixMapHandle pm = NewRecordHandle<PixMap>();
  if (!pm) return nullptr;
  PixMap* screen = ScreenPixMap()->get();
  *pm->get() = *screen;
  pm->get()->baseAddr = nullptr;
  pm->get()->pmTable = nullptr;
  return pm;
}

void DisposePixMap(PixMapHandle pm) { DisposeRecordHandle(pm); }

PixPatHandle NewPixPat() {
  PixPatHandle pp = NewRecordHandle<PixPat>();
  if (!pp) return nullptr;
  PixMapHandle map = PatternPixMap();
  Handle data = NewHandleClear(kEightByEightBytes);
  PixPat* record = pp->get();
  record->patType = kFullPattern;
  record->patMap = map;
  record->patData = data;
  std::memset(record->pat1Data.pat, 0xFF, 8);
  return pp;
}

void DisposePixPat(PixPatHandle pp) {
  PixPat* record = Deref(pp);
  if (!record) return;
  DisposePixMap(record->patMap.get());
  DisposeHandle(record->patData.get());
  DisposeRecordHandle(pp);
}

void CopyPixPat(PixPatHandle srcPP, PixPatHandle dstPP) {
  PixPat* from = Deref(srcPP);
  PixPat* to = Deref(dstPP);
  if (!from || !to || from == to) return;
  to->patType = from->patType;
  to->pat1Data = from->pat1Data;
  int width = 0, height = 0;
  const uint32_t* pixels = PixPatPixels(srcPP, &width, &height);
  Handle data = to->patData.get();
  if (!pixels || !data) return;
  const Size bytes = Size(width) * height * 4;
  SetHandleSize(data, bytes);
  if (GetHandleSize(data) != bytes) return;
  std::memcpy(data->get(), pixels, size_t(bytes));
  SizePatternMap(Deref(dstPP)->patMap.get(), width, height);
}

void PenPixPat(PixPatHandle pp) {
  GrafPtr port = CurrentPort();
  if (port && pp && IsColorPort(port)) AsColor(port)->pnPixPat = pp;
}

void BackPixPat(PixPatHandle pp) {
  GrafPtr port = CurrentPort();
  if (port && pp && IsColorPort(port)) AsColor(port)->bkPixPat = pp;
}

// A direct device needs no dithering: every pixel of an 8x8 pattern is the colour.
void MakeRGBPat(PixPatHandle pp, const RGBColor* myColor) {
  PixPat* record = Deref(pp);
  if (!record || !myColor) return;
  Handle data = record->patData.get();
  if (!data || GetHandleSize(data) < kEightByEightBytes) return;
  record->patType = kRGBPattern;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(data->get());
  std::fill(pixels, pixels + 64, PixelOf(*myColor));
  std::memset(record->pat1Data.pat, 0xFF, 8);
  SizePatternMap(record->patMap.get(), 8, 8);
}

PixPatHandle GetPixPat(SInt16 patID) {
  Handle resource = GetResource(FourCharCode("ppat"), patID);
  if (!resource) return nullptr;
  const ResourceBytes bytes{resource->get(), GetHandleSize(resource)};
  PixPat header;
  if (!bytes.Read(0, &header)) return nullptr;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  const bool full = DecodePatternPixels(bytes, &pixels, &width, &height);
  PixPatHandle pp = NewPixPat();
  if (!pp) return nullptr;
  SetOldStylePattern(pp, header.pat1Data);
  Handle data = pp->get()->patData.get();
  if (full) SetHandleSize(data, Size(pixels.size() * 4));
  if (full && GetHandleSize(data) == Size(pixels.size() * 4)) {
    std::memcpy(data->get(), pixels.data(), pixels.size() * 4);
    SizePatternMap(pp->get()->patMap.get(), width, height);
    pp->get()->patType = kFullPattern;
  }
  return pp;
}
