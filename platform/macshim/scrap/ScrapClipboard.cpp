// The scrap's side of the clipboard: every exchange through the session's conversion procedure, or
// without one 'TEXT' as CF_TEXT and 'PICT' as "Mac-PICT", both ways; and the sequence number that tells
// this program's own changes from another program's.
#include <algorithm>
#include <array>
#include <cstring>

#include "macshim/files/MacRoman.h"
#include "macshim/memory/Memory.h"
#include "macshim/scrap/ScrapInternal.h"
#include "macshim/session/Session.h"
#include "macshim/windows/ShimWindows.h"
#include "win/clipboard.h"

namespace macshim {
namespace {

constexpr char kPictureFormatName[] = "Mac-PICT";
DWORD lastSeenSequence = 0;  // the clipboard's sequence number after the scrap last wrote or read it

struct CharacterTables {
  std::array<uint8_t, 256> macToWindows;
  std::array<uint8_t, 256> windowsToMac;
};

// Mac Roman against Windows-1252 through Unicode; a character that the other side lacks becomes '?',
// unless the host mapped it (Shim_ChangeMappedChar), which also maps the Windows character back. Built
// for each conversion, since the host may change its mapping at any time.
CharacterTables BuildTables() {
  CharacterTables t;
  for (int c = 0; c < 256; ++c) {
    int windows = win::UnicodeToWindows1252(MacRomanToUnicode(uint8_t(c)));
    t.macToWindows[c] = windows < 0 ? '?' : uint8_t(windows);
    int32_t unicode = win::Windows1252ToUnicode(uint8_t(c));
    int mac = unicode < 0 ? -1 : UnicodeToMacRoman(uint32_t(unicode));
    t.windowsToMac[c] = mac < 0 ? '?' : uint8_t(mac);
  }
  for (int c = 0x80; c < 256; ++c) {
    uint8_t mapped = MappedWindowsChar(uint8_t(c));
    if (mapped == c) continue;
    t.macToWindows[c] = mapped;
    t.windowsToMac[mapped] = uint8_t(c);
  }
  return t;
}

bool Open() { return OpenClipboard(nullptr); }
void CloseAndRemember() {
  CloseClipboard();
  lastSeenSequence = GetClipboardSequenceNumber();
}

// The block's bytes; `upToNul` stops at the first NUL.
std::string BlockBytes(HANDLE block, bool upToNul) {
  const char* bytes = static_cast<const char*>(GlobalLock(block));
  size_t size = GlobalSize(block);
  std::string out(bytes, upToNul ? strnlen(bytes, size) : size);
  GlobalUnlock(block);
  return out;
}

void SetBlock(UINT format, const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!block) return;
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  if (!SetClipboardData(format, block)) GlobalFree(block);
}

// The session's conversion procedure, or nil.
ClipboardConversionProcPtr ConversionProc() {
  const SessionParameters* session = CurrentSession();
  return session ? session->clipboardProc.get() : nullptr;
}

// The procedure's arguments are 32-bit guest addresses: its cells live in static storage.
SInt32 sizeCell;
OSType typeCell;

SInt32 Guest(const void* p) { return SInt32(GuestAddress(p)); }

// The flavor's bytes go to the procedure in a handle of their own (a picture is drawn from its handle).
void ExportThroughProc(ClipboardConversionProcPtr proc, const ScrapFlavor& flavor) {
  Handle h = NewHandle(Size(flavor.bytes.size()));
  if (!h) return;
  HLock(h);
  if (!flavor.bytes.empty()) std::memcpy(*h, flavor.bytes.data(), flavor.bytes.size());
  sizeCell = SInt32(flavor.bytes.size());
  proc(1, 0, 0, 0, SInt32(flavor.type), Guest(*h), Guest(&sizeCell));
  DisposeHandle(h);
}

// Each format the procedure maps gives its scrap type once, from the first format that gives it (the
// order the formats were put); the first such format's size goes to the scrap globals.
void ImportThroughProc(ClipboardConversionProcPtr proc, std::vector<ScrapFlavor>* flavors) {
  const SInt32 dc = Guest(Shim_GetCurrentDC());
  bool published = false;
  for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
    typeCell = 0;
    if (!proc(5, SInt32(format), 0, 0, 0, Guest(&typeCell), 0)) continue;
    const OSType type = typeCell;
    if (std::any_of(flavors->begin(), flavors->end(), [type](const ScrapFlavor& f) { return f.type == type; }))
      continue;
    if (!published) published = proc(2, SInt32(format), 0, 0, 0, 0, 0);
    Handle h = NewHandle(0);
    if (!h) return;
    sizeCell = 0;
    if (proc(0, SInt32(format), dc, Guest(h), SInt32(type), 0, Guest(&sizeCell)) == 1 && sizeCell >= 0) {
      const size_t size = std::min(size_t(sizeCell), size_t(GetHandleSize(h)));
      flavors->push_back({type, 0, std::string(h->get(), size)});
    }
    DisposeHandle(h);
  }
}

}  // namespace

std::string MacTextToClipboard(std::string_view mac) {
  CharacterTables t = BuildTables();
  std::string out;
  out.reserve(mac.size() + mac.size() / 16 + 1);
  for (char c : mac) {
    out.push_back(char(t.macToWindows[uint8_t(c)]));
    if (c == '\r') out.push_back('\n');
  }
  out.push_back('\0');
  return out;
}

std::string ClipboardTextToMac(std::string_view windows) {
  CharacterTables t = BuildTables();
  std::string out;
  out.reserve(windows.size());
  for (size_t i = 0; i < windows.size(); ++i) {
    uint8_t c = uint8_t(windows[i]);
    out.push_back(char(t.windowsToMac[c]));
    if (c == '\r' && i + 1 < windows.size() && windows[i + 1] == '\n') ++i;
  }
  return out;
}

void EmptyClipboardForScrap() {
  if (!Open()) return;
  EmptyClipboard();
  CloseAndRemember();
}

void ExportFlavorToClipboard(const ScrapFlavor& flavor) {
  if (flavor.type != kScrapFlavorTypeText && flavor.type != kScrapFlavorTypePicture) return;
  if (!Open()) return;
  if (ClipboardConversionProcPtr proc = ConversionProc())
    ExportThroughProc(proc, flavor);
  else if (flavor.type == kScrapFlavorTypeText)
    SetBlock(CF_TEXT, MacTextToClipboard(flavor.bytes));
  else
    SetBlock(RegisterClipboardFormatA(kPictureFormatName), flavor.bytes);
  CloseAndRemember();
}

bool ImportChangedClipboard(std::vector<ScrapFlavor>* flavors) {
  if (GetClipboardSequenceNumber() == lastSeenSequence || !Open()) return false;
  flavors->clear();
  if (ClipboardConversionProcPtr proc = ConversionProc()) {
    ImportThroughProc(proc, flavors);
    CloseAndRemember();
    return true;
  }
  if (HANDLE text = GetClipboardData(CF_TEXT))
    flavors->push_back({kScrapFlavorTypeText, 0, ClipboardTextToMac(BlockBytes(text, true))});
  if (HANDLE picture = GetClipboardData(RegisterClipboardFormatA(kPictureFormatName)))
    flavors->push_back({kScrapFlavorTypePicture, 0, BlockBytes(picture, false)});
  CloseAndRemember();
  return true;
}

void ResetScrapClipboard() { lastSeenSequence = GetClipboardSequenceNumber(); }

}  // namespace macshim
