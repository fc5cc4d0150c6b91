// GDI objects of the Windows stand-in: device-independent bitmaps with real pixels, palettes, the
// screen's device capabilities, and metafile device contexts.
//
// - A bitmap (CreateDIBSection) keeps its rows in the format it was made with (1, 4, 8, 24 or 32 bits,
//   bottom row first unless its height was negative); GetDIBits reads them back as 24 or 32-bit rows.
// - GetDeviceCaps answers from one table for every device context; tests change it (SetDeviceCaps) to
//   make the screen 8 bits deep with a palette, or give it another size.
// - A metafile here keeps the drawing made into it as pixels of its bounds, since the Toolbox stand-in
//   draws pixels: whoever draws into a metafile device context hands it the pixels (DrawIntoMetafile).
//   The mapping mode, window origin and extent are kept as set and change nothing.
//
// Every handle is a token of 32 bits (a metafile-picture record holds one); a token that is not a live
// object of the right kind is refused, never followed.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "win/win_types.h"

struct HBITMAP__;
struct HPALETTE__;
struct HENHMETAFILE__;
struct HMETAFILE__;
typedef HBITMAP__* HBITMAP;
typedef HPALETTE__* HPALETTE;
typedef HENHMETAFILE__* HENHMETAFILE;
typedef HMETAFILE__* HMETAFILE;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};

struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct SIZE {
  LONG cx;
  LONG cy;
};

// The clipboard's CF_METAFILEPICT record: its metafile is a 32-bit token, as on the 32-bit system.
struct METAFILEPICT {
  LONG mm;
  LONG xExt;
  LONG yExt;
  DWORD hMF;
};
static_assert(sizeof(METAFILEPICT) == 16);

enum : DWORD { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };
enum : UINT { DIB_RGB_COLORS = 0 };
enum : int {
  HORZSIZE = 4,
  VERTSIZE = 6,
  HORZRES = 8,
  VERTRES = 10,
  BITSPIXEL = 12,
  RASTERCAPS = 38,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
};
enum : int { RC_PALETTE = 0x0100 };
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// For a bitmap: fills a BITMAP (bmBits its rows) and returns its size; 0 for anything else.
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
// Reads `lines` rows from scan line `start` (counted from the bottom) into `bits` as the header in
// `info` asks (24 or 32 bits, BI_RGB); with nil bits it only completes the header. Returns the rows read.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
// Bitmaps and palettes.
BOOL DeleteObject(HGDIOBJ object);
HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies up to `count` entries from `start`; with nil entries, returns how many the palette has.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
int GetDeviceCaps(HDC dc, int index);

// A device context that records into an enhanced metafile; `bounds` in hundredths of a millimetre.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT* bounds, LPCSTR description);
HENHMETAFILE CloseEnhMetaFile(HDC dc);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// Only memory metafiles (a nil file name) are made.
HDC CreateMetaFileA(LPCSTR file);
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
int SetMapMode(HDC dc, int mode);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);

namespace win {

// The largest width and height of a bitmap the stand-in takes from anyone.
constexpr int kMaxDibSide = 16384;

// A device-independent bitmap's layout: a BITMAPINFOHEADER (biSize bytes), `colors` RGBQUADs, then
// rows of `stride` bytes, bottom row first unless `topDown`.
struct DibLayout {
  int width = 0;
  int height = 0;  // always positive
  bool topDown = false;
  int bitCount = 0;
  int colors = 0;
  size_t headerBytes = 0;  // header and colour table
  size_t stride = 0;
  size_t imageBytes = 0;
  size_t totalBytes = 0;   // headerBytes + imageBytes
};
// Checks a packed DIB (header, colours, rows) of `size` bytes before anything is made from it: header
// size 40 or larger, planes 1, 1, 4, 8, 24 or 32 bits, BI_RGB, width and height 1 to kMaxDibSide, a
// colour table no larger than the bit count allows, the rows within the block. Sizes are computed in
// 64 bits. False with the reason otherwise.
bool MeasureDib(const void* dib, size_t size, DibLayout* layout, std::string* why);
// The same checks of a header alone, whose colours and rows lie elsewhere (a DIB section's).
bool MeasureDibHeader(const BITMAPINFOHEADER& header, DibLayout* layout, std::string* why);
// The pixels of a measured DIB as 0x00RRGGBB, top row first; of a DIB section's colours and rows.
std::vector<uint32_t> DibPixels(const void* dib, const DibLayout& layout);
std::vector<uint32_t> DibRowPixels(const uint8_t* colors, const uint8_t* rows, const DibLayout& layout);
// A packed 24-bit DIB (bottom row first) of 0x00RRGGBB pixels given top row first.
std::vector<uint8_t> PixelsToDib(const uint32_t* pixels, int width, int height);

// The pixels drawn into a metafile device context (0x00RRGGBB, `stride` pixels a row), which become the
// metafile's picture; false for a DC that is not a metafile's.
bool DrawIntoMetafile(HDC dc, const uint32_t* pixels, int width, int height, int stride);
bool IsMetafileDC(HDC dc);
// A metafile's pixels as a packed 24-bit DIB; empty when nothing was drawn or it is no metafile.
std::vector<uint8_t> EnhMetafileDib(HENHMETAFILE metafile);
std::vector<uint8_t> MetafileDib(HMETAFILE metafile);
// Settings of metafiles, for tests: the bounds (.01 mm) or the mapping mode, origin and extent.
struct MetafileFacts {
  RECT bounds{};
  int mapMode = 0;
  POINT windowOrg{};
  SIZE windowExt{};
  int width = 0, height = 0;  // the pixels drawn
};
bool DescribeEnhMetafile(HENHMETAFILE metafile, MetafileFacts* facts);
bool DescribeMetafile(HMETAFILE metafile, MetafileFacts* facts);
// True for a live GDI object (bitmap, palette, metafile).
bool IsGdiObject(HGDIOBJ object);
// Frees a GDI object whatever its kind (the clipboard's clean-up).
void DeleteGdiObject(HGDIOBJ object);

// Tests: the value GetDeviceCaps gives for `index` from now on.
void SetDeviceCaps(int index, int value);
// Frees every GDI object and puts the device capabilities back (a 24-bit screen without a palette).
void ResetGdi();

}  // namespace win
