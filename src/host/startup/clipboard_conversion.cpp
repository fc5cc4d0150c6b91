// Clipboard conversion: the procedure the scrap calls, and its import, export, size and format routines.
#include "host/startup/clipboard_conversion.h"

#include <algorithm>
#include <cstring>

#include "guest/GuestPtr.h"
#include "host/startup/winmain.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/ShimPictures.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "win/clipboard.h"
#include "win/device_context.h"
#include "win/gdi.h"

namespace host {

UInt16 MacPictFormat = 0;

namespace {

constexpr OSType kText = FourCharCode("TEXT");
constexpr OSType kPicture = FourCharCode("PICT");
// Run lengths reach the converters as UInt16, so a piece must stay below 65536 bytes.
constexpr size_t kPieceBytes = 16384;  // the longest run the character-set calls take at once
constexpr SInt32 kBitmapPictureHeader = sizeof(Picture) + sizeof(BITMAPINFOHEADER);

// The low-memory scrap globals of the Toolbox globals record.
constexpr uint32_t kScrapSizeAddress = 2400, kScrapHandleAddress = 2404, kScrapCountAddress = 2408,
                   kScrapStateAddress = 2410;

// Zero means not registered yet, so a failed registration is tried again at the next call. Windows
// gives the same number for the same name, so registering again after a reset is harmless.
UInt16 PictureFormat() {
  if (!MacPictFormat) MacPictFormat = UInt16(RegisterClipboardFormatA("Mac-PICT"));
  return MacPictFormat;
}

bool IsTextFormat(UInt16 format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_DSPTEXT; }

template <class T>
T* FromGuest(SInt32 address) {
  // The step through uint32_t keeps an address with its top bit set from being sign-extended:
  // 0x80001000 stays 0x80001000 in a 64-bit pointer.
  return reinterpret_cast<T*>(uintptr_t(uint32_t(address)));
}

// The 0 result lets a caller report the error and leave in one statement; SizeHandle passes it on
// as false. With no size pointer the error code is dropped.
SInt32 Fail(SInt32* size, SInt32 error) {
  if (size) *size = error;
  return 0;
}

// A checked bitmap's 24-bit picture size (rows padded to 4 bytes, plus the 50 header bytes); false for
// a bitmap no reader should trust.
bool BitmapPictureSize(HBITMAP bitmap, BITMAP* info, SInt32* size) {
  if (!GetObjectA(bitmap, sizeof *info, info)) return false;
  if (info->bmWidth < 1 || info->bmWidth > win::kMaxDibSide || info->bmHeight < 1 ||
      info->bmHeight > win::kMaxDibSide)
    return false;
  // Each row is rounded up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16, so a 5
  // by 2 bitmap takes 32 + 50 = 82 bytes.
  const int64_t stride = (int64_t(info->bmWidth) * 3 + 3) & ~int64_t(3);
  *size = SInt32(stride * info->bmHeight + kBitmapPictureHeader);
  return true;
}

// A locked clipboard block and its size, unlocked when done.
struct LockedBlock {
  HANDLE block;
  const uint8_t* bytes;
  size_t size;
  // The members are initialised in declaration order, so size can test bytes. A null bytes means
  // there is no data or the lock failed. The clipboard still owns the block, so it is unlocked but
  // not freed here.
  explicit LockedBlock(HANDLE b)
      : block(b), bytes(static_cast<const uint8_t*>(GlobalLock(b))), size(bytes ? GlobalSize(b) : 0) {}
  ~LockedBlock() {
    if (bytes) GlobalUnlock(block);
  }
};

// Resizing may move the block, so callers dereference the handle only after this returns true.
bool SizeHandle(Handle destination, SInt32 size, SInt32* out) {
  SetHandleSize(destination, size);
  if (OSErr error = MemError()) return Fail(out, error);
  return true;
}

// Without a destination the size is the unconverted length, which can exceed the final one because
// the LF of a CR LF pair is dropped later. The result depends only on the type asked for; a
// destination is filled even when that type is not TEXT.
SInt32 ImportText(UInt16 format, Handle destination, OSType requested, SInt32* size) {
  LockedBlock block(GetClipboardData(format));
  if (!block.bytes) return Fail(size, noTypeErr);
  const char* text = reinterpret_cast<const char*>(block.bytes);
  const size_t length = strnlen(text, block.size);  // whatever the block's format or size
  if (length > size_t(INT32_MAX)) return Fail(size, noTypeErr);
  if (destination) {
    // The handle first gets the full source length and is cut to the bytes really produced after
    // the loop.
    if (!SizeHandle(destination, SInt32(length), size)) return 0;
    HLock(destination);
    char* out = *destination;
    size_t produced = 0;
    for (size_t at = 0; at < length;) {
      // A piece ends at the next CR or after kPieceBytes, whichever comes first. The CR itself
      // bypasses the converter, so line ends are handled in one place; a CR at the start of a
      // piece makes the run empty.
      const size_t limit = std::min(length, at + kPieceBytes);
      const void* cr = std::memchr(text + at, '\r', limit - at);
      const size_t end = cr ? size_t(static_cast<const char*>(cr) - text) : limit;
      produced += Shim_AnsiToMacBuf(text + at, out + produced, UInt16(end - at));
      at = end;
      if (at < length && text[at] == '\r') {
        out[produced++] = '\r';
        // The LF is looked up in the whole text, not in the piece, so a CR LF pair that straddles
        // a piece boundary still becomes one CR. An LF without a CR before it goes through the
        // converter.
        if (++at < length && text[at] == '\n') ++at;
      }
    }
    HUnlock(destination);
    SetHandleSize(destination, SInt32(produced));
    if (size) *size = SInt32(produced);
  } else if (size) {
    *size = SInt32(length);
  }
  return requested == kText;
}

// Builds the picture as a Picture record, a BITMAPINFOHEADER and then the 24-bit rows, at the
// total size that BitmapPictureSize worked out. With no destination only that size is reported.
SInt32 ImportBitmap(HDC dc, Handle destination, OSType requested, SInt32* size) {
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  BITMAP info;
  SInt32 total;
  if (!bitmap || !BitmapPictureSize(bitmap, &info, &total)) return Fail(size, noTypeErr);
  if (destination) {
    BITMAPINFO header{};
    BITMAPINFOHEADER& h = header.bmiHeader;
    h.biSize = sizeof h;
    h.biWidth = info.bmWidth;
    // A positive height asks GetDIBits for bottom-up rows.
    h.biHeight = info.bmHeight;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(total - kBitmapPictureHeader);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2800;
    if (!SizeHandle(destination, total, size)) return 0;
    HLock(destination);
    char* out = *destination;
    // The rows go straight to their final place behind both headers. The header is copied in
    // afterwards, so it is stored as GetDIBits left it.
    GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), out + kBitmapPictureHeader, &header, DIB_RGB_COLORS);
    std::memcpy(out + sizeof(Picture), &h, sizeof h);
    // The first field has room for only the low 16 bits of the size: a total of 70000 is stored as
    // 4464. The handle's own size is the full one. Rect takes top, left, bottom, right, hence
    // height before width.
    const Picture picture{SInt16(uint16_t(total)), Rect{0, 0, SInt16(info.bmHeight), SInt16(info.bmWidth)}};
    std::memcpy(out, &picture, sizeof picture);
    HUnlock(destination);
    HSetCBit(destination);
  }
  if (size) *size = total;
  return requested == kPicture;
}

SInt32 ImportDib(Handle destination, OSType requested, SInt32* size) {
  LockedBlock block(GetClipboardData(CF_DIB));
  win::DibLayout layout;
  if (!block.bytes || !win::MeasureDib(block.bytes, block.size, &layout, nullptr)) return Fail(size, noTypeErr);
  // A size-only call reports the DIB's bytes plus the Picture record; when a destination is
  // filled, the size of the picture really built replaces this figure.
  SInt32 total = SInt32(layout.totalBytes + sizeof(Picture));
  if (destination) {
    PicHandle picture = Shim_DibToPict(block.bytes, layout.totalBytes);
    if (!picture) return Fail(size, memFullErr);
    total = GetHandleSize(reinterpret_cast<Handle>(picture));
    if (!SizeHandle(destination, total, size)) {
      KillPicture(picture);
      return 0;
    }
    // Both handles are dereferenced after the resize, and nothing between here and the end of the
    // copy can move memory, so no lock is taken.
    std::memcpy(*destination, picture->get(), size_t(total));
    KillPicture(picture);
  }
  if (size) *size = total;
  return requested == kPicture;
}

// The bytes are copied unchanged. The size is the global block's, which Windows may have rounded
// up beyond what the writer asked for.
SInt32 ImportMacPicture(UInt16 format, Handle destination, OSType requested, SInt32* size) {
  LockedBlock block(GetClipboardData(format));
  if (!block.bytes || block.size > size_t(INT32_MAX)) return Fail(size, noTypeErr);
  if (destination) {
    if (!SizeHandle(destination, SInt32(block.size), size)) return 0;
    HLock(destination);
    std::memcpy(*destination, block.bytes, block.size);
    HUnlock(destination);
  }
  if (size) *size = SInt32(block.size);
  return requested == kPicture;
}

// A global without a cell is skipped silently.
void Publish(uint32_t address, const void* value, size_t bytes) {
  if (void* cell = ToolboxGlobalVariable(address)) std::memcpy(cell, value, bytes);
}

// ---- Export ----

SInt32 ExportText(const uint8_t* text, SInt32 size) {
  size_t room = 0;
  // Counts the extra bytes that conversion may add: one LF for each CR, two more for 0xC9 and
  // three more for 0xAA. For the three bytes A, CR, 0xC9 that is 3, so the block has 3 + 3 + 1 = 7
  // bytes with the closing NUL.
  for (SInt32 i = 0; i < size; ++i) room += text[i] == '\r' ? 1 : text[i] == 0xC9 ? 2 : text[i] == 0xAA ? 3 : 0;
  HGLOBAL block = GlobalAlloc(GHND, size_t(size) + room + 1);
  if (!block) return 0;
  char* out = static_cast<char*>(GlobalLock(block));
  size_t produced = 0;
  for (size_t at = 0; at < size_t(size);) {
    const size_t limit = std::min(size_t(size), at + kPieceBytes);
    const void* cr = std::memchr(text + at, '\r', limit - at);
    const size_t end = cr ? size_t(static_cast<const uint8_t*>(cr) - text) : limit;
    produced += Shim_MacToAnsiBuf(text + at, out + produced, UInt16(end - at), 16);
    at = end;
    if (at < size_t(size) && text[at] == '\r') {
      out[produced++] = '\r';
      out[produced++] = '\n';
      ++at;
    }
  }
  out[produced] = 0;
  GlobalUnlock(block);
  // On success the system owns the block and it must not be freed; only a refused block is still
  // ours. PutBytes keeps the same rule.
  if (!SetClipboardData(CF_TEXT, block)) {
    GlobalFree(block);
    return 0;
  }
  return 1;
}

// A copy of the Toolbox's palette, for an 8-bit screen that has one.
void ExportPalette() {
  HDC screen = GetDC(nullptr);
  if (GetDeviceCaps(screen, BITSPIXEL) != 8 || !(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) return;
  HPALETTE toolbox = reinterpret_cast<HPALETTE>(uintptr_t(uint32_t(Shim_SystemValue(0, 22, 0))));
  // With no output array GetPaletteEntries returns the number of entries.
  const UINT count = toolbox ? GetPaletteEntries(toolbox, 0, 0, nullptr) : 0;
  if (!count) return;
  // LOGPALETTE already holds one entry, so the record has one to spare: 256 entries take 8 + 1024
  // bytes.
  std::vector<uint8_t> record(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
  LOGPALETTE* palette = reinterpret_cast<LOGPALETTE*>(record.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = WORD(count);
  GetPaletteEntries(toolbox, 0, count, palette->palPalEntry);
  // The clipboard takes ownership of what it is given, so it gets a copy and the Toolbox keeps its
  // own palette.
  HPALETTE copy = CreatePalette(palette);
  if (copy && !SetClipboardData(CF_PALETTE, copy)) DeleteObject(copy);
}

bool PutBytes(UInt16 format, const void* data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return false;
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);
  if (SetClipboardData(format, block)) return true;
  GlobalFree(block);
  return false;
}

// Draws the picture into a metafile's device context: the current port, its origin at (0, 0) and its
// visible and clip regions the frame, draws into the context for the length of DrawPicture.
void DrawIntoContext(HDC dc, PicHandle picture, const Rect& frame) {
  GuestPtr<GrafPort> current;
  GetPort(&current);
  GrafPtr port = current.get();
  if (!port) return;
  // Point holds v before h, so top comes first, while SetOrigin takes h first.
  const Point origin{port->portRect.top, port->portRect.left};
  SetOrigin(0, 0);
  // Read after the origin has moved and put back before it is restored, because QuickDraw's
  // SetOrigin shifts the port's visible region along with it. It must also be back before frameVis
  // is disposed, or the port would keep a dead region.
  RgnHandle savedVis = port->visRgn.get();
  RgnHandle frameVis = NewRgn();
  RectRgn(frameVis, &frame);
  port->visRgn = frameVis;
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  ClipRect(&frame);
  const SInt32 saved23 = Shim_SystemValue(1, 23, 1);
  // The swap returns the previous context, which the second swap reinstates.
  HDC old = Shim_SwaphDC(dc, 1);
  DrawPicture(picture, &frame);
  Shim_SwaphDC(old, 1);
  Shim_SystemValue(1, 23, saved23);
  SetClip(savedClip);
  port->visRgn = savedVis;
  SetOrigin(origin.h, origin.v);
  DisposeRgn(frameVis);
  DisposeRgn(savedClip);
}

bool ExportEnhancedMetafile(PicHandle picture, const Rect& frame) {
  HDC screen = GetDC(nullptr);
  const int64_t across = int64_t(GetDeviceCaps(screen, HORZSIZE)) * 100, pixelsAcross = GetDeviceCaps(screen, HORZRES);
  const int64_t down = int64_t(GetDeviceCaps(screen, VERTSIZE)) * 100, pixelsDown = GetDeviceCaps(screen, VERTRES);
  if (pixelsAcross <= 0 || pixelsDown <= 0) return false;
  // The bounds are in hundredths of a millimetre: on a screen 320 mm and 1280 pixels wide, a right
  // edge of 640 gives 640 * 32000 / 1280 = 16000, or 160 mm.
  const RECT bounds{LONG(frame.left * across / pixelsAcross), LONG(frame.top * down / pixelsDown),
                    LONG(frame.right * across / pixelsAcross), LONG(frame.bottom * down / pixelsDown)};
  HDC dc = CreateEnhMetaFileA(Shim_GetCurrentDC(), nullptr, &bounds, nullptr);
  if (!dc) return false;
  DrawIntoContext(dc, picture, frame);
  HENHMETAFILE metafile = CloseEnhMetaFile(dc);
  if (metafile && SetClipboardData(CF_ENHMETAFILE, metafile)) return true;
  DeleteEnhMetaFile(metafile);
  return false;
}

bool ExportMetafilePicture(PicHandle picture, const Rect& frame) {
  HDC dc = CreateMetaFileA(nullptr);
  if (!dc) return false;
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  SetMapMode(dc, MM_ANISOTROPIC);
  // The window matches the frame, so the program that plays the metafile can scale it through its
  // own viewport.
  SetWindowOrgEx(dc, frame.left, frame.top, nullptr);
  SetWindowExtEx(dc, width, height, nullptr);
  DrawIntoContext(dc, picture, frame);
  HMETAFILE metafile = CloseMetaFile(dc);
  if (!metafile) return false;
  HDC screen = GetDC(nullptr);
  const int dpiX = std::max(1, GetDeviceCaps(screen, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(screen, LOGPIXELSY));
  // There are 2540 hundredths of a millimetre to the inch: 144 pixels at 96 dpi give 3810. The
  // record carries the metafile's handle, so the metafile is deleted only if the record was not
  // accepted.
  const METAFILEPICT record{MM_ANISOTROPIC, LONG(width * 2540 / dpiX), LONG(height * 2540 / dpiY),
                            DWORD(reinterpret_cast<uintptr_t>(metafile))};
  if (PutBytes(CF_METAFILEPICT, &record, sizeof record)) return true;
  DeleteMetaFile(metafile);
  return false;
}

// The clipboard already holds what the scrap put before: a new scrap emptied it, so nothing is emptied.
SInt32 ExportPicture(const void* data, SInt32 size) {
  if (size < SInt32(sizeof(Picture))) return 0;
  ExportPalette();
  // The result is true when at least one of the raw picture and the two metafiles was accepted;
  // the palette does not count.
  bool put = PutBytes(PictureFormat(), data, size_t(size));
  // DrawPicture takes a handle: the picture's own, or a copy when the data lies in none.
  Handle handle = RecoverHandle(static_cast<Ptr>(const_cast<void*>(data)));
  Handle copy = nullptr;
  if (!handle || GetHandleSize(handle) < size) {
    // If no copy can be made the metafiles are left out, but the raw picture may already be on the
    // clipboard.
    if (PtrToHand(data, &copy, size) != noErr) return put;
    handle = copy;
  }
  Picture header;
  std::memcpy(&header, *handle, sizeof header);
  const Rect frame = header.picFrame;
  // An empty or inverted frame would give the metafiles no usable extent.
  if (frame.right > frame.left && frame.bottom > frame.top) {
    PicHandle picture = reinterpret_cast<PicHandle>(handle);
    // A plain | keeps an earlier success without skipping the call; putting || after put would
    // leave out the remaining formats.
    put = ExportEnhancedMetafile(picture, frame) | put;
    put = ExportMetafilePicture(picture, frame) | put;
  }
  // Only our own copy is disposed; a recovered handle belongs to the caller.
  if (copy) DisposeHandle(copy);
  return put;
}

}  // namespace

// An unknown format also writes a type, 0, so the output does not keep an old value.
SInt32 MapClipboardFormat(UInt16 format, OSType* scrapType) {
  OSType type = 0;
  if (IsTextFormat(format))
    type = kText;
  else if (format == CF_BITMAP || format == CF_DIB || format == PictureFormat())
    type = kPicture;
  if (scrapType) *scrapType = type;
  return type != 0;
}

// A known format returns 1 even when its data is missing or unreadable, but the scrap globals are
// then left as they were.
SInt32 ClipboardFormatSize(UInt16 format) {
  SInt32 size = 0;
  if (IsTextFormat(format) || format == CF_METAFILEPICT) {
    HANDLE block = GetClipboardData(format);
    if (!block) return 1;
    size = SInt32(std::min<size_t>(GlobalSize(block), INT32_MAX));
  } else if (format == CF_BITMAP) {
    BITMAP info;
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!bitmap || !BitmapPictureSize(bitmap, &info, &size)) return 1;
  } else if (format == CF_DIB) {
    LockedBlock block(GetClipboardData(CF_DIB));
    win::DibLayout layout;
    if (!block.bytes || !win::MeasureDib(block.bytes, block.size, &layout, nullptr)) return 1;
    size = SInt32(layout.totalBytes + sizeof(Picture));
  } else {
    return 0;
  }
  const SInt32 scrapHandle = 1;
  const SInt16 scrapState = 1;
  SInt16 count = 0;
  if (void* cell = ToolboxGlobalVariable(kScrapCountAddress)) std::memcpy(&count, cell, sizeof count);
  // Toolbox programs compare the scrap count to notice a new scrap, so it must change each time a
  // size is published.
  ++count;
  Publish(kScrapSizeAddress, &size, sizeof size);
  Publish(kScrapHandleAddress, &scrapHandle, sizeof scrapHandle);
  Publish(kScrapCountAddress, &count, sizeof count);
  Publish(kScrapStateAddress, &scrapState, sizeof scrapState);
  return 1;
}

SInt32 ImportClipboard(UInt16 format, HDC dc, Handle destination, OSType requested, SInt32* size) {
  // A nil destination is a valid size query; only a non-nil handle is checked before the import
  // routines resize it.
  if (destination && !macshim::IsValidHandle(destination)) return Fail(size, nilHandleErr);
  if (IsTextFormat(format)) return ImportText(format, destination, requested, size);
  if (format == CF_BITMAP) return ImportBitmap(dc, destination, requested, size);
  if (format == CF_DIB) return ImportDib(destination, requested, size);
  if (format == PictureFormat()) return ImportMacPicture(format, destination, requested, size);
  return Fail(size, noTypeErr);
}

SInt32 ExportClipboard(OSType scrapType, const void* data, const SInt32* size) {
  // A size of 0 passes: empty text becomes a block with just the NUL, while ExportPicture refuses
  // anything shorter than a Picture record.
  if (!data || !size || *size < 0) return 0;
  if (scrapType == kText) return ExportText(static_cast<const uint8_t*>(data), *size);
  if (scrapType == kPicture) return ExportPicture(data, *size);
  return 0;
}

SInt32 ClipboardConversionProc(SInt32 selector, SInt32 format, SInt32 a3, SInt32 a4, SInt32 a5, SInt32 a6,
                               SInt32 a7) {
  switch (selector) {
    case kClipboardImport:
      return ImportClipboard(UInt16(format), FromGuest<HDC__>(a3), FromGuest<GuestPtr<char>>(a4), OSType(a5),
                             FromGuest<SInt32>(a7));
    case kClipboardExport:
      return ExportClipboard(OSType(a5), FromGuest<const void>(a6), FromGuest<const SInt32>(a7));
    case kClipboardFormatSize:
      return ClipboardFormatSize(UInt16(format));
    case kClipboardSelector3:
      Shim_SystemValue(1, 6, 0);
      return 0;
    case kClipboardSelector4:
      Shim_SystemValue(1, 6, 64);
      return 0;
    case kClipboardMapFormat:
      return MapClipboardFormat(UInt16(format), FromGuest<OSType>(a6));
  }
  return 0;
}

void ResetClipboardConversion() { MacPictFormat = 0; }

}  // namespace host
