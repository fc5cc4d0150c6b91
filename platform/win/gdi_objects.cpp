// GDI objects behind 32-bit tokens: bitmaps with their rows, palettes, and the device capabilities.
#include <algorithm>
#include <cstring>
#include <map>

#include "win/gdi_internal.h"

namespace win {
namespace gdi {
namespace {

// Tokens count up from here, well inside 32 bits and apart from the device contexts' tokens.
constexpr uintptr_t kFirstToken = 0x6D000;
// The map owns the objects. A pointer from Find stays valid while other objects come and go, until
// its own token is removed.
std::map<uintptr_t, std::unique_ptr<Object>> objects;
uintptr_t nextToken = kFirstToken;

const std::map<int, int> kDefaultCaps = {
    {HORZSIZE, 271}, {VERTSIZE, 203}, {HORZRES, 1024}, {VERTRES, 768},
    {BITSPIXEL, 24}, {RASTERCAPS, 0}, {LOGPIXELSX, 96}, {LOGPIXELSY, 96},
};
std::map<int, int> caps = kDefaultCaps;

}  // namespace

void* Add(std::unique_ptr<Object> object) {
  // A token is not given out again before RemoveAll, so the handle of a deleted object finds
  // nothing instead of a newer object. When none is left, the object is freed with the parameter.
  if (nextToken >= 0x7FFF0000) return nullptr;
  const uintptr_t token = nextToken++;
  objects[token] = std::move(object);
  return reinterpret_cast<void*>(token);
}

Object* FindAny(const void* token) {
  auto it = objects.find(reinterpret_cast<uintptr_t>(token));
  return it == objects.end() ? nullptr : it->second.get();
}

Object* Find(const void* token, Kind kind) {
  Object* object = FindAny(token);
  return object && object->kind == kind ? object : nullptr;
}

void Remove(const void* token) { objects.erase(reinterpret_cast<uintptr_t>(token)); }

void RemoveAll() {
  objects.clear();
  // Numbering starts over, so a handle kept from before the reset may name a new object.
  nextToken = kFirstToken;
}

}  // namespace gdi

bool IsGdiObject(HGDIOBJ object) { return gdi::FindAny(object) != nullptr; }
void DeleteGdiObject(HGDIOBJ object) { gdi::Remove(object); }

void SetDeviceCaps(int index, int value) { gdi::caps[index] = value; }

void ResetGdi() {
  gdi::RemoveAll();
  gdi::ResetMetafileContexts();
  gdi::caps = gdi::kDefaultCaps;
}

}  // namespace win

using namespace win;
using win::gdi::Kind;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  // Cleared first, so that every failure below leaves the caller with nil.
  if (bits) *bits = nullptr;
  DibLayout layout;
  if (!info || usage != DIB_RGB_COLORS || info->bmiHeader.biSize != sizeof(BITMAPINFOHEADER) ||
      !MeasureDibHeader(info->bmiHeader, &layout, nullptr))
    return nullptr;
  auto object = std::make_unique<gdi::Object>();
  object->kind = Kind::Bitmap;
  object->layout = layout;
  const auto* colors = reinterpret_cast<const uint8_t*>(info->bmiColors);
  // bmiColors is declared with one element, but the caller must supply as many as the layout
  // counts, at 4 bytes each.
  object->colors.assign(colors, colors + size_t(layout.colors) * 4);
  try {
    // The largest bitmap, 16384 by 16384 at 32 bits, needs 1 GiB, so a failed allocation becomes a
    // nil handle here.
    object->rows.assign(layout.imageBytes, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // Moving the unique_ptr does not move the rows, so this address holds until the bitmap is
  // deleted.
  void* rows = object->rows.data();
  HBITMAP bitmap = static_cast<HBITMAP>(gdi::Add(std::move(object)));
  if (bitmap && bits) *bits = rows;
  return bitmap;
}

int GetObjectA(HGDIOBJ handle, int size, LPVOID out) {
  gdi::Object* object = gdi::Find(handle, Kind::Bitmap);
  if (!object) return 0;
  if (!out) return sizeof(BITMAP);
  if (size < int(sizeof(BITMAP))) return 0;
  BITMAP b{};
  b.bmWidth = object->layout.width;
  b.bmHeight = object->layout.height;
  b.bmWidthBytes = LONG(object->layout.stride);
  b.bmPlanes = 1;
  b.bmBitsPixel = WORD(object->layout.bitCount);
  // These are the bitmap's own rows, not a copy: writing through the pointer changes the bitmap.
  b.bmBits = object->rows.data();
  std::memcpy(out, &b, sizeof b);
  return sizeof b;
}

int GetDIBits(HDC, HBITMAP handle, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  gdi::Object* object = gdi::Find(handle, Kind::Bitmap);
  if (!object || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  const DibLayout& from = object->layout;
  // This goes on into the checks below, so the caller must have set biSize and biCompression even
  // when only asking for the header.
  if (!bits) {  // complete the header only
    h.biWidth = from.width;
    h.biHeight = from.height;
    h.biPlanes = 1;
    if (h.biBitCount == 0) h.biBitCount = 24;
  }
  if (h.biSize < sizeof h || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32) ||
      h.biWidth != from.width)
    return 0;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which take 4 words or 16 bytes.
  const size_t stride = (size_t(from.width) * h.biBitCount + 31) / 32 * 4;
  if (!bits) {
    h.biSizeImage = DWORD(stride * size_t(from.height));
    return from.height;
  }
  if (start >= UINT(from.height)) return 0;
  // With a height of 10, start 8 and 5 lines asked for, 2 rows are read.
  const int count = int(std::min<UINT>(lines, UINT(from.height) - start));
  const bool wantTopDown = h.biHeight < 0;
  const std::vector<uint32_t> pixels = DibRowPixels(object->colors.data(), object->rows.data(), from);
  auto* out = static_cast<uint8_t*>(bits);
  const int bytesPerPixel = h.biBitCount / 8;
  for (int i = 0; i < count; ++i) {
    const int scan = int(start) + i;  // counted from the bottom for bottom-up rows
    const int y = wantTopDown ? scan : from.height - 1 - scan;
    uint8_t* row = out + size_t(i) * stride;
    // Zeroes the padding and, at 32 bits, the fourth byte of each pixel, neither of which the loop
    // writes.
    std::memset(row, 0, stride);
    const uint32_t* in = pixels.data() + size_t(y) * size_t(from.width);
    for (int x = 0; x < from.width; ++x) {
      row[bytesPerPixel * x] = uint8_t(in[x]);
      row[bytesPerPixel * x + 1] = uint8_t(in[x] >> 8);
      row[bytesPerPixel * x + 2] = uint8_t(in[x] >> 16);
    }
  }
  return count;
}

BOOL DeleteObject(HGDIOBJ handle) {
  gdi::Object* object = gdi::FindAny(handle);
  // Metafiles are refused here and have delete functions of their own; DeleteGdiObject takes any
  // kind.
  if (!object || (object->kind != Kind::Bitmap && object->kind != Kind::Palette)) return FALSE;
  gdi::Remove(handle);
  return TRUE;
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  auto object = std::make_unique<gdi::Object>();
  object->kind = Kind::Palette;
  object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(gdi::Add(std::move(object)));
}

int GetDeviceCaps(HDC, int index) {
  auto it = gdi::caps.find(index);
  return it == gdi::caps.end() ? 0 : it->second;
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const gdi::Object* object = gdi::Find(palette, Kind::Palette);
  if (!object) return 0;
  const UINT size = UINT(object->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  // The check above keeps the subtraction from wrapping: of 256 entries, start 250 and count 10
  // give 6.
  const UINT n = std::min(count, size - start);
  std::copy_n(object->entries.begin() + start, n, entries);
  return n;
}
