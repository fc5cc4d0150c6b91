// The clipboard conversion procedure the Toolbox stand-in's scrap calls for every exchange with the
// Windows clipboard: text both ways, bitmaps and pictures in as 'PICT', pictures out as "Mac-PICT", an
// enhanced metafile, a metafile picture and (on an 8-bit screen with a palette) a palette.
//
// Whatever comes from the clipboard is outside input: text is read up to its first NUL within its block,
// and a bitmap's size is computed in 64 bits from its checked header (win::MeasureDib) before anything is
// allocated; a block that fails gives -102 and nothing.
#pragma once
#include "macshim/MacTypes.h"
#include "win/win_types.h"

namespace host {

// The clipboard format of "Mac-PICT", registered at its first use (0 until then).
extern UInt16 MacPictFormat;

enum : SInt32 {
  kClipboardImport = 0,
  kClipboardExport = 1,
  kClipboardFormatSize = 2,
  kClipboardSelector3 = 3,
  kClipboardSelector4 = 4,
  kClipboardMapFormat = 5,
};

// The session's procedure: seven 32-bit arguments, pointers and handles as guest addresses.
//   0 import: format, a3 device context, a4 destination handle (nil: size only), a5 scrap type asked
//     for, a7 out: the size, or -102 / a memory error; 1 when the format gives that type.
//   1 export: a5 scrap type, a6 its data, a7 the data's size; 1 when something went on the clipboard.
//   2 the size of a format's data into the scrap globals; 1 for a known format.
//   3, 4 system value 6 to 0 or 64; 5 the scrap type of a format into a6, 1 when it has one.
SInt32 ClipboardConversionProc(SInt32 selector, SInt32 format, SInt32 a3, SInt32 a4, SInt32 a5, SInt32 a6,
                               SInt32 a7);

// The routines behind the selectors; the clipboard is open around each (the caller opens it).
SInt32 MapClipboardFormat(UInt16 format, OSType* scrapType);
SInt32 ClipboardFormatSize(UInt16 format);
SInt32 ImportClipboard(UInt16 format, HDC dc, Handle destination, OSType requested, SInt32* size);
SInt32 ExportClipboard(OSType scrapType, const void* data, const SInt32* size);

void ResetClipboardConversion();

}  // namespace host
