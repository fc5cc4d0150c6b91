// Icons: PlotIcon, PlotIconID, GetCIcon, PlotCIcon, PlotCIconHandle and DisposeCIcon. Their data
// comes from resources and handles the object code can reach, so every row is read only after the
// bytes it needs are known to be there.
#include "macshim/quickdraw/Icons.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "macshim/quickdraw/BitTransfer.h"
#include "macshim/quickdraw/PictureRecorder.h"
#include "macshim/quickdraw/ResourceBytes.h"
#include "macshim/resources/Resources.h"

namespace macshim::qd {
namespace {

constexpr int kIconSide = 32;
constexpr Size kIconBytes = kIconSide * kIconSide / 8;
constexpr int kLargestColorIcon = 256;
// This is 82, not sizeof(CIcon): the mask's rows start in the place of iconMaskData, so counting
// that field would shift every later part by two bytes.
constexpr Size kRecordBytes = offsetof(CIcon, iconMaskData);

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// The bytes of a bit map's rows, or -1 when its size is unsound; an empty bit map has none.
Size BitMapBytes(const BitMap& map) {
  // The top two bits of rowBytes are flags, not length. A 32 by 32 map with 4 bytes a row comes to
  // 128 bytes; a row too short for its width gives -1, so that later reads stay inside the rows.
  const Size rowBytes = map.rowBytes & 0x3FFF;
  const int w = Width(map.bounds), h = Height(map.bounds);
  if (rowBytes == 0 && w <= 0 && h <= 0) return 0;
  if (w <= 0 || h <= 0 || w > kLargestColorIcon || h > kLargestColorIcon || rowBytes * 8 < w) return -1;
  return rowBytes * h;
}

// Ignores the map's own baseAddr and reads from `rows`, which the source borrows. The map must
// have passed BitMapBytes and the rows must be known to lie in the handle.
PixelSource BitsAt(const char* rows, const BitMap& map) {
  PixelSource source;
  source.bounds = map.bounds;
  source.bits = reinterpret_cast<const uint8_t*>(rows);
  source.rowBytes = map.rowBytes & 0x3FFF;
  return source;
}

// The icon's pixel rows as 32-bit pixels; false when anything in them does not check out.
bool DecodeIconPixels(const ResourceBytes& bytes, const PixMap& map, Size tableAt, std::vector<uint32_t>* pixels) {
  // The count word follows four bytes of seed and two of flags. It holds the count less one, so -1
  // is an empty table, whose pixel rows start right after the 8-byte header, and 255 is a full
  // one.
  SInt16 lastEntry = -1;
  if (!bytes.Read(tableAt + 6, &lastEntry) || lastEntry < -1 || lastEntry > 255) return false;
  std::vector<uint32_t> colours;
  for (Size i = 0; i <= lastEntry; ++i) {
    ColorSpecEntry entry;
    if (!bytes.Read(tableAt + 8 + i * Size(sizeof entry), &entry)) return false;
    // Colours are filed by their place in the table; the entry's value field is not consulted.
    colours.push_back(PixelOf(entry.rgb));
  }
  const Size dataAt = tableAt + 8 + (lastEntry + 1) * Size(sizeof(ColorSpecEntry));
  const int w = Width(map.bounds), h = Height(map.bounds), depth = map.pixelSize;
  const Size rowBytes = map.rowBytes & 0x3FFF;
  // A zero or negative depth can pass this row check and is refused by the list of depths below.
  if (w <= 0 || h <= 0 || w > kLargestColorIcon || h > kLargestColorIcon || rowBytes * 8 < Size(w) * depth) return false;
  if ((depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 32) || !bytes.Holds(dataAt, rowBytes * h))
    return false;
  return UnpackPixelRows(reinterpret_cast<const uint8_t*>(bytes.base + dataAt), rowBytes, w, h, depth, colours, pixels);
}

// A colour icon's parts, checked: the record, the mask's and bit map's rows, the 32-bit pixels.
struct IconParts {
  // The sources own nothing: they point into the icon's handle and its iconData handle, so both
  // must stay in place until the drawing is done.
  CIcon* record = nullptr;
  PixelSource mask;
  PixelSource bits;
  PixelSource pixels;
};

// Works out the layout again from the handle instead of relying on GetCIcon's checks, as the
// record may have been changed since. The mask must exist, while the bit map may be empty if there
// are pixels.
bool PartsOf(CIconHandle icon, IconParts* parts) {
  Handle h = reinterpret_cast<Handle>(icon);
  if (!h || !macshim::IsValidHandle(h) || !h->get()) return false;
  const ResourceBytes bytes{h->get(), GetHandleSize(h)};
  if (!bytes.Holds(0, kRecordBytes)) return false;
  CIcon* record = icon->get();
  const Size maskBytes = BitMapBytes(record->iconMask), bitsBytes = BitMapBytes(record->iconBMap);
  if (maskBytes <= 0 || bitsBytes < 0 || !bytes.Holds(kRecordBytes, maskBytes + bitsBytes)) return false;
  parts->record = record;
  parts->mask = BitsAt(h->get() + kRecordBytes, record->iconMask);
  if (bitsBytes) parts->bits = BitsAt(h->get() + kRecordBytes + maskBytes, record->iconBMap);
  Handle data = record->iconData.get();
  const Rect& bounds = record->iconPMap.bounds;
  // Missing or short pixel data is not an error here: `pixels` stays unusable and the callers turn
  // to the bit map.
  if (data && macshim::IsValidHandle(data) && data->get() && Width(bounds) > 0 && Height(bounds) > 0 &&
      GetHandleSize(data) >= Size(Width(bounds)) * Height(bounds) * 4) {
    parts->pixels.bounds = bounds;
    parts->pixels.pixels = reinterpret_cast<const uint32_t*>(data->get());
    parts->pixels.stride = Width(bounds);
  }
  return parts->pixels.Usable() || parts->bits.Usable();
}

// Where an icon `w` by `h` goes in the rectangle: at its size, or scaled down (keeping its shape) to
// fit a smaller one, then placed as the alignment says (centred where it says nothing).
Rect Aligned(const Rect& r, int w, int h, IconAlignmentType align) {
  const int roomW = Width(r), roomH = Height(r);
  // The products compare roomW / w with roomH / h without fractions, and the tighter side sets the
  // scale. For a 32 by 32 icon in a room 16 wide and 20 high, 512 < 640 gives 16 by 16, which
  // centring puts 2 below the top. A larger room does not enlarge the icon.
  if (roomW < w || roomH < h) {
    const int64_t byWidth = int64_t(roomW) * h, byHeight = int64_t(roomH) * w;
    if (byWidth < byHeight) {
      h = int(byWidth / w);
      w = roomW;
    } else {
      w = int(byHeight / h);
      h = roomH;
    }
  }
  // The low two bits place the icon vertically and the next two horizontally. Both the "none" and
  // the "center" values miss the edge cases and so end up centred.
  const int vertical = align & 0x03, horizontal = align & 0x0C;
  const int left = horizontal == kAlignLeft ? r.left : horizontal == kAlignRight ? r.right - w : r.left + (roomW - w) / 2;
  const int top = vertical == kAlignTop ? r.top : vertical == kAlignBottom ? r.bottom - h : r.top + (roomH - h) / 2;
  return Rect{SInt16(top), SInt16(left), SInt16(top + h), SInt16(left + w)};
}

// Works on the three 8-bit components and clears the top byte. Lightening comes before darkening:
// a black component becomes 127 when disabled, and 63 when also selected. kTransformOpen changes
// no colour.
uint32_t Transformed(uint32_t pixel, IconTransformType transform) {
  const int kind = transform & 0x0F;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    uint32_t c = (pixel >> shift) & 0xFF;
    if (kind == kTransformDisabled || kind == kTransformOffline) c = (c + 255) / 2;
    if (transform & kTransformSelected) c /= 2;
    out |= c << shift;
  }
  return out;
}

// Draws the source through the mask onto dstRect, black on white whatever the port's colours.
void PlotMasked(const PixelSource& source, const PixelSource& mask, const Rect& dstRect, IconTransformType transform) {
  GrafPtr port = CurrentPort();
  const BitMap* portBits = PortBits(port);
  // A port that is recording with its pen hidden shows nothing, so there is nothing to transfer.
  if (!portBits || (IsRecordingPicture(port) && port->pnVis < 0)) return;
  BitTransfer t;
  t.source = source;
  // Declared outside the block because t.source points at these pixels until TransferBits has run.
  std::vector<uint32_t> changed;
  // The colours are changed in a copy, since the source's rows belong to the icon's handle or the
  // resource and must look the same at the next plot.
  if (transform & (kTransformSelected | 0x0F)) {
    Rect held;
    changed = CopyOut(source, source.bounds, &held);
    for (uint32_t& pixel : changed) pixel = Transformed(pixel, transform);
    t.source = BufferSource(changed, held);
  }
  t.srcRect = source.bounds;
  // The mask has its own rectangle, so its bounds need not equal the source's; both are mapped
  // onto dstRect.
  t.mask = &mask;
  t.maskRect = mask.bounds;
  t.dstRect = dstRect;
  t.portColours = false;
  TransferBits(t, portBits);
}

// The chosen image's size, not the mask's, decides the fit. PlotMasked reports nothing, so the
// answer is noErr even when there is no port to draw in.
OSErr PlotParts(const Rect& r, IconAlignmentType align, IconTransformType transform, const IconParts& parts) {
  const PixelSource& source = parts.pixels.Usable() ? parts.pixels : parts.bits;
  PlotMasked(source, parts.mask, Aligned(r, Width(source.bounds), Height(source.bounds), align), transform);
  return noErr;
}

}  // namespace
}  // namespace macshim::qd

using namespace macshim::qd;

void PlotIcon(const Rect* theRect, Handle theIcon) {
  // A handle longer than 128 bytes is accepted and the rest ignored; a shorter one draws nothing,
  // as its last rows would be read past the end.
  if (!theRect || !theIcon || !macshim::IsValidHandle(theIcon) || !theIcon->get() || GetHandleSize(theIcon) < kIconBytes)
    return;
  PixelSource source;
  source.bounds = Rect{0, 0, kIconSide, kIconSide};
  source.bits = reinterpret_cast<const uint8_t*>(theIcon->get());
  source.rowBytes = kIconSide / 8;
  CopyIntoPort(source, source.bounds, *theRect, srcCopy, nullptr);
}

OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID) {
  if (!theRect) return paramErr;
  // An 'ICN#' that exists decides the outcome, even if it is too short to draw; the 'cicn' is
  // tried only when there is none.
  if (Handle family = GetResource(FourCharCode("ICN#"), theResID)) {
    if (GetHandleSize(family) < 2 * kIconBytes) return noErr;  // no mask: nothing to draw through
    PixelSource icon;
    icon.bounds = Rect{0, 0, kIconSide, kIconSide};
    icon.bits = reinterpret_cast<const uint8_t*>(family->get());
    icon.rowBytes = kIconSide / 8;
    PixelSource mask = icon;
    // The mask is the second 128-byte bitmap, laid out like the first.
    mask.bits += kIconBytes;
    PlotMasked(icon, mask, Aligned(*theRect, kIconSide, kIconSide, align), transform);
    return noErr;
  }
  // The colour icon is built for this one plot and released after it. Since GetCIcon answers nil
  // for damaged data too, that also comes back as resNotFound.
  CIconHandle icon = GetCIcon(theResID);
  if (!icon) return resNotFound;
  const OSErr result = PlotCIconHandle(theRect, align, transform, icon);
  DisposeCIcon(icon);
  return result;
}

// Checks and decodes everything before allocating, so a refused resource leaves nothing to
// release. The parts are found by adding up sizes: record, mask rows, bit map rows, then the
// colour table.
CIconHandle GetCIcon(SInt16 iconID) {
  Handle resource = GetResource(FourCharCode("cicn"), iconID);
  if (!resource || !resource->get()) return nullptr;
  const ResourceBytes bytes{resource->get(), GetHandleSize(resource)};
  CIcon header;
  if (!bytes.Read(0, &header)) return nullptr;
  const Size maskBytes = BitMapBytes(header.iconMask), bitsBytes = BitMapBytes(header.iconBMap);
  if (maskBytes <= 0 || bitsBytes < 0 || !bytes.Holds(kRecordBytes, maskBytes + bitsBytes)) return nullptr;
  std::vector<uint32_t> pixels;
  // An icon whose pixel map is empty is drawn from its bit map; pixels that are there must check out.
  const bool hasPixels = Width(header.iconPMap.bounds) > 0 || Height(header.iconPMap.bounds) > 0;
  if (hasPixels && !DecodeIconPixels(bytes, header.iconPMap, kRecordBytes + maskBytes + bitsBytes, &pixels))
    return nullptr;
  // With neither pixels nor a bit map there would be only a mask, and nothing to draw through it.
  if (!hasPixels && bitsBytes == 0) return nullptr;

  const Size recordBytes = kRecordBytes + maskBytes + bitsBytes;
  CIconHandle icon = reinterpret_cast<CIconHandle>(NewHandleClear(recordBytes));
  Handle data = hasPixels ? NewHandle(Size(pixels.size() * 4)) : nullptr;
  // Either allocation may fail alone, so both handles are given back together.
  if (!icon || (hasPixels && !data)) {
    DisposeHandle(reinterpret_cast<Handle>(icon));
    DisposeHandle(data);
    return nullptr;
  }
  std::memcpy(icon->get(), bytes.base, size_t(recordBytes));
  CIcon* record = icon->get();
  // Addresses stored in the resource mean nothing in this process. The rows are found by their
  // offset from the record instead, as PartsOf does.
  record->iconPMap.baseAddr = nullptr;
  record->iconMask.baseAddr = nullptr;
  record->iconBMap.baseAddr = nullptr;
  record->iconPMap.pmTable = nullptr;
  // From here the icon owns the pixel handle, and DisposeCIcon releases it.
  record->iconData = data;
  if (hasPixels) {
    std::memcpy(data->get(), pixels.data(), pixels.size() * 4);
    PixMap& map = record->iconPMap;
    // The record must now describe the decoded rows, not the resource's. A width of 32 gives 128
    // bytes a row; the 0x8000 bit marks a pixel map. At the largest width, 256, the 1024 bytes
    // still fit below the flag bits.
    map.rowBytes = SInt16((Width(map.bounds) * 4) | 0x8000);
    map.pixelType = 16;
    map.pixelSize = 32;
    map.cmpCount = 3;
    map.cmpSize = 8;
  }
  return icon;
}

// Stretches to the rectangle without Aligned, so the icon's shape is not kept.
void PlotCIcon(const Rect* theRect, CIconHandle theIcon) {
  IconParts parts;
  if (!theRect || !PartsOf(theIcon, &parts)) return;
  const PixelSource& source = parts.pixels.Usable() ? parts.pixels : parts.bits;
  PlotMasked(source, parts.mask, *theRect, kTransformNone);
}

void DisposeCIcon(CIconHandle theIcon) {
  Handle h = reinterpret_cast<Handle>(theIcon);
  if (!h || !macshim::IsValidHandle(h)) return;
  // iconData may be read only if the handle still covers the record. It is released first, because
  // the record holds the way to it.
  if (GetHandleSize(h) >= kRecordBytes && h->get()) {
    Handle data = theIcon->get()->iconData.get();
    if (data && macshim::IsValidHandle(data)) DisposeHandle(data);
  }
  DisposeHandle(h);
}

OSErr PlotCIconHandle(const Rect* theRect, IconAlignmentType align, IconTransformType transform, CIconHandle theCIcon) {
  IconParts parts;
  if (!theRect || !PartsOf(theCIcon, &parts)) return paramErr;
  return PlotParts(*theRect, align, transform, parts);
}
