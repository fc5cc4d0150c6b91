// The clipboard of the Windows stand-in, with the global memory blocks that carry its data.
//
// One process-wide store of formats, each holding a global block, kept by the Windows rules its users
// rely on: a caller opens the clipboard before it reads or changes it and closes it afterwards (one
// opener at a time); EmptyClipboard starts a new content; SetClipboardData hands the block over to the
// clipboard, which frees it when the format is replaced or emptied; GetClipboardData lends the block;
// the sequence number grows with every change; RegisterClipboardFormatA gives one number per name
// (case-insensitively), from 0xC000 up.
//
// CF_BITMAP, CF_PALETTE and CF_ENHMETAFILE carry GDI objects (win/gdi.h) in place of global blocks; the
// clipboard deletes them as it frees a block, and the metafile of a CF_METAFILEPICT record with it.
//
// The desktop: when a display back end runs, it connects a DesktopClipboard. The text of CF_TEXT
// (Windows-1252, CR LF line ends, NUL-terminated) then goes out to the desktop as UTF-8 with LF line
// ends whenever the clipboard is closed after a change, and with it the picture (CF_DIB, else an
// enhanced metafile's or a metafile picture's pixels) as a 24-bit DIB. Text another desktop program
// copied comes in through ReceiveDesktopText, an image through ReceiveDesktopImage, each replacing the
// whole content (with CF_TEXT, or CF_DIB).
//
// Honest limits: ownership, delayed rendering (a nil block) and the formats Windows synthesises from
// one another are not kept; clipboard viewers get no WM_DRAWCLIPBOARD.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/win_types.h"

typedef void* HGLOBAL;
typedef size_t SIZE_T;

enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
};

enum : UINT {
  CF_TEXT = 1,
  CF_BITMAP = 2,
  CF_METAFILEPICT = 3,
  CF_OEMTEXT = 7,
  CF_DIB = 8,
  CF_PALETTE = 9,
  CF_UNICODETEXT = 13,
  CF_ENHMETAFILE = 14,
  CF_DSPTEXT = 0x0081,
};

// Global memory: a nil result means no block (GlobalFree's nil means success).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
SIZE_T GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard takes the block; nil is refused (no delayed rendering). Returns the block, or nil.
HANDLE SetClipboardData(UINT format, HANDLE block);
// The clipboard's block for the format, still the clipboard's; nil when it holds none.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
// The formats in the order they were set: 0 gives the first, a format the next one, 0 after the last.
UINT EnumClipboardFormats(UINT format);
UINT RegisterClipboardFormatA(LPCSTR name);
DWORD GetClipboardSequenceNumber();

namespace win {

// What a display back end gives the clipboard to reach the desktop's.
struct DesktopClipboard {
  void (*publishText)(const std::string& utf8);
  // The picture that goes with it, a packed DIB; empty when there is none. Nil: text only.
  void (*publishImage)(const std::vector<uint8_t>& dib) = nullptr;
};
// nil disconnects.
void ConnectDesktopClipboard(const DesktopClipboard* desktop);
// Text the desktop holds now (UTF-8, any line ends). Ignored while the clipboard is open, and when it
// is the text last published (the desktop echoing this program's own copy); otherwise it replaces the
// clipboard's content.
void ReceiveDesktopText(const std::string& utf8);
// An image the desktop holds now, as a packed DIB: checked (MeasureDib), then the clipboard's whole
// content as CF_DIB. Ignored while the clipboard is open or when the DIB is refused.
void ReceiveDesktopImage(const std::vector<uint8_t>& dib);
// The clipboard's picture as a packed DIB (CF_DIB, else an enhanced metafile's pixels, else a metafile
// picture's); empty when it holds none. The clipboard need not be open.
std::vector<uint8_t> ClipboardPictureDib();

// Windows-1252, the code page of CF_TEXT, against Unicode. 0x81, 0x8D, 0x8F, 0x90 and 0x9D are unassigned.
int32_t Windows1252ToUnicode(uint8_t c);       // -1 for an unassigned byte
int UnicodeToWindows1252(uint32_t codePoint);  // -1 when the code page has no such character

// Tests: an empty, closed clipboard with no registered formats and no desktop.
void ResetClipboard();

}  // namespace win
