// Pixel maps and pixel patterns. A pixel pattern of type 0 is an old-style 8x8 bit pattern drawn in the
// port's colours; types 1 (full) and 2 (RGB) keep 8x8 32-bit pixels in patData.
#include <algorithm>
#include <cstring>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/resources/Resources.h"

namespace macshim::qd {
namespace {

constexpr SInt16 kOldPattern = 0;
constexpr SInt16 kFullPattern = 1;
constexpr SInt16 kRGBPattern = 2;
constexpr Size kPatternPixelBytes = 64 * 4;
// A 'ppat' resource begins with the pixel pattern record; its bit pattern lies at the record's offset.
constexpr Size kPpatBitsOffset = offsetof(PixPat, pat1Data);

// The pixel map a pattern's pixels are described by: 8x8, 32 bits deep.
PixMapHandle PatternPixMap() {
  PixMapHandle pm = NewPixMap();
  if (pm) pm->get()->bounds = Rect{0, 0, 8, 8};
  if (pm) pm->get()->rowBytes = SInt16(32 | 0x8000);
  return pm;
}

}  // namespace

void SetOldStylePattern(PixPatHandle pp, const Pattern& pattern) {
  PixPat* record = Deref(pp);
  if (!record) return;
  record->patType = kOldPattern;
  record->pat1Data = pattern;
}

const uint32_t* PixPatPixels(PixPatHandle pp) {
  PixPat* record = Deref(pp);
  if (!record || record->patType == kOldPattern) return nullptr;
  Handle data = record->patData.get();
  if (!data || GetHandleSize(data) < kPatternPixelBytes) return nullptr;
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
  pp->get()->patType = kFullPattern;
  PixMapHandle map = PatternPixMap();
  Handle data = NewHandleClear(kPatternPixelBytes);
  pp->get()->patMap = map;  // the record may have moved: allocate first, then store
  pp->get()->patData = data;
  std::memset(pp->get()->pat1Data.pat, 0xFF, 8);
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
  Handle fromData = from->patData.get(), toData = to->patData.get();
  if (fromData && toData && GetHandleSize(fromData) >= kPatternPixelBytes &&
      GetHandleSize(toData) >= kPatternPixelBytes)
    std::memcpy(toData->get(), fromData->get(), kPatternPixelBytes);
}

void PenPixPat(PixPatHandle pp) {
  GrafPtr port = CurrentPort();
  if (port && pp && IsColorPort(port)) AsColor(port)->pnPixPat = pp;
}

void BackPixPat(PixPatHandle pp) {
  GrafPtr port = CurrentPort();
  if (port && pp && IsColorPort(port)) AsColor(port)->bkPixPat = pp;
}

// A direct device needs no dithering: every pixel is the colour.
void MakeRGBPat(PixPatHandle pp, const RGBColor* myColor) {
  PixPat* record = Deref(pp);
  if (!record || !myColor) return;
  Handle data = record->patData.get();
  if (!data || GetHandleSize(data) < kPatternPixelBytes) return;
  record->patType = kRGBPattern;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(data->get());
  std::fill(pixels, pixels + 64, PixelOf(*myColor));
  std::memset(record->pat1Data.pat, 0xFF, 8);
}

PixPatHandle GetPixPat(SInt16 patID) {
  Handle resource = GetResource(FourCharCode("ppat"), patID);
  if (!resource || GetHandleSize(resource) < kPpatBitsOffset + Size(sizeof(Pattern))) return nullptr;
  Pattern bits;
  std::memcpy(bits.pat, resource->get() + kPpatBitsOffset, sizeof bits.pat);
  PixPatHandle pp = NewPixPat();
  SetOldStylePattern(pp, bits);
  return pp;
}
