// The clipboard store: formats in the order they were set, each with the global block it owns, and the
// link that carries its text to and from the desktop's clipboard.
#include "win/clipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/clipboard_internal.h"
#include "win/gdi.h"

namespace win {
namespace {

// Keeps the clipboard's content as a list with one entry per format, and mirrors it to a connected
// desktop. Program changes need an open clipboard: emptying and setting mark it as changed, and
// closing then publishes the result once. Desktop content takes the other way in, accepted only
// while the clipboard is closed, and replaces the list without being published back. Both
// directions share the last exchanged text, which is how an echo of the program's own copy is
// recognised.
struct Entry {
  UINT format;
  HGLOBAL block;
};

constexpr UINT kFirstRegisteredFormat = 0xC000;

std::vector<Entry> entries;
std::vector<std::string> registeredNames;  // format kFirstRegisteredFormat + i
bool isOpen = false;
bool changedWhileOpen = false;
DWORD sequence = 1;
const DesktopClipboard* desktop = nullptr;
std::string lastDesktopText;  // as last published to the desktop or received from it

std::vector<Entry>::iterator FindEntry(UINT format) {
  return std::find_if(entries.begin(), entries.end(), [format](const Entry& e) { return e.format == format; });
}

// The formats whose data is a GDI object rather than a global block.
bool CarriesGdiObject(UINT format) {
  return format == CF_BITMAP || format == CF_PALETTE || format == CF_ENHMETAFILE;
}

// The metafile goes before its block, because its handle is read from that block. A block too
// short for the record is just freed.
void FreeData(UINT format, HANDLE data) {
  if (CarriesGdiObject(format)) return DeleteGdiObject(data);
  if (format == CF_METAFILEPICT && GlobalSize(data) >= sizeof(METAFILEPICT)) {
    METAFILEPICT record;
    std::memcpy(&record, GlobalLock(data), sizeof record);
    GlobalUnlock(data);
    DeleteMetaFile(reinterpret_cast<HMETAFILE>(uintptr_t(record.hMF)));
  }
  GlobalFree(data);
}

void FreeEntries() {
  for (const Entry& e : entries) FreeData(e.format, e.block);
  entries.clear();
}

// Returns a copy, so the result stays valid after the entry is freed. A zero-byte block gives an
// empty vector.
std::vector<uint8_t> BlockBytes(HGLOBAL block) {
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
  std::vector<uint8_t> out(bytes, bytes + GlobalSize(block));
  GlobalUnlock(block);
  return out;
}

void NoteChange() {
  ++sequence;
  changedWhileOpen = true;
}

// The clipboard's text as the desktop takes it; a content without text clears the desktop's.
void PublishToDesktop() {
  std::string utf8;
  auto text = FindEntry(CF_TEXT);
  if (text != entries.end()) {
    const char* bytes = static_cast<const char*>(GlobalLock(text->block));
    utf8 = ClipboardTextToUtf8(bytes, GlobalSize(text->block));
    GlobalUnlock(text->block);
  }
  // Stored before the call out, so that a desktop handing the same text straight back is already
  // ignored.
  lastDesktopText = utf8;
  desktop->publishText(utf8);
  if (desktop->publishImage) desktop->publishImage(ClipboardPictureDib());
}

}  // namespace

void ConnectDesktopClipboard(const DesktopClipboard* link) {
  desktop = link;
  // Forgets the previous desktop's text, so the new one can deliver the same text again.
  lastDesktopText.clear();
}

void ReceiveDesktopText(const std::string& utf8) {
  if (isOpen || utf8 == lastDesktopText) return;
  lastDesktopText = utf8;
  std::string text = Utf8ToClipboardText(utf8);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (!block) return;
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  // The old content is freed only once the new block is filled; a failed allocation leaves it in
  // place.
  FreeEntries();
  entries.push_back({CF_TEXT, block});
  // Raises the number without NoteChange, since this text came from the desktop and need not be
  // published to it.
  ++sequence;
}

void ReceiveDesktopImage(const std::vector<uint8_t>& dib) {
  DibLayout layout;
  if (isOpen || !MeasureDib(dib.data(), dib.size(), &layout, nullptr)) return;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, layout.totalBytes);
  if (!block) return;
  std::memcpy(GlobalLock(block), dib.data(), layout.totalBytes);
  GlobalUnlock(block);
  FreeEntries();
  entries.push_back({CF_DIB, block});
  // After "abc", then an image, a second "abc" must count as new; with the old text still
  // remembered it would be dropped as an echo.
  lastDesktopText.clear();
  ++sequence;
}

std::vector<uint8_t> ClipboardPictureDib() {
  auto dib = FindEntry(CF_DIB);
  if (dib != entries.end()) return BlockBytes(dib->block);
  auto enhanced = FindEntry(CF_ENHMETAFILE);
  if (enhanced != entries.end()) return EnhMetafileDib(static_cast<HENHMETAFILE>(enhanced->block));
  auto picture = FindEntry(CF_METAFILEPICT);
  if (picture != entries.end() && GlobalSize(picture->block) >= sizeof(METAFILEPICT)) {
    METAFILEPICT record;
    std::memcpy(&record, GlobalLock(picture->block), sizeof record);
    GlobalUnlock(picture->block);
    return MetafileDib(reinterpret_cast<HMETAFILE>(uintptr_t(record.hMF)));
  }
  return {};
}

void ResetClipboard() {
  FreeEntries();
  registeredNames.clear();
  isOpen = changedWhileOpen = false;
  sequence = 1;
  desktop = nullptr;
  lastDesktopText.clear();
}

}  // namespace win

using namespace win;

BOOL OpenClipboard(HWND) {
  if (isOpen) return FALSE;
  isOpen = true;
  changedWhileOpen = false;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!isOpen) return FALSE;
  isOpen = false;
  // Without a desktop the change is not held back for later: one connected afterwards gets nothing
  // until the next change.
  if (changedWhileOpen && desktop) PublishToDesktop();
  changedWhileOpen = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!isOpen) return FALSE;
  FreeEntries();
  // Counts as a change even when nothing was stored, so emptying and closing also clears the
  // desktop's text.
  NoteChange();
  return TRUE;
}

// On a nil result nothing was taken over and the block stays the caller's. A replaced format keeps
// its place in the order.
HANDLE SetClipboardData(UINT format, HANDLE block) {
  if (!isOpen || !(CarriesGdiObject(format) ? IsGdiObject(block) : IsGlobalBlock(block))) return nullptr;
  auto old = FindEntry(format);
  if (old != entries.end()) {
    // Setting the same block again must not free it, or the entry would hold a dead handle.
    if (old->block != block) FreeData(format, old->block);
    old->block = block;
  } else {
    entries.push_back({format, block});
  }
  NoteChange();
  return block;
}

HANDLE GetClipboardData(UINT format) {
  if (!isOpen) return nullptr;
  auto it = FindEntry(format);
  return it == entries.end() ? nullptr : it->block;
}

// Works on a closed clipboard too, unlike GetClipboardData.
BOOL IsClipboardFormatAvailable(UINT format) { return FindEntry(format) != entries.end(); }

int CountClipboardFormats() { return int(entries.size()); }

UINT EnumClipboardFormats(UINT format) {
  if (!isOpen) return 0;
  if (format == 0) return entries.empty() ? 0 : entries.front().format;
  auto it = FindEntry(format);
  // With formats 1 and 8 stored, 0 gives 1, 1 gives 8 and 8 gives 0. A format that is not stored
  // also gives 0.
  return it == entries.end() || it + 1 == entries.end() ? 0 : (it + 1)->format;
}

// The number is the name's index added to 0xC000: the first name gets 0xC000, the second 0xC001.
// Entries must therefore never be reordered or removed singly.
UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) return 0;
  for (size_t i = 0; i < registeredNames.size(); ++i)
    if (strcasecmp(registeredNames[i].c_str(), name) == 0) return kFirstRegisteredFormat + UINT(i);
  registeredNames.push_back(name);
  return kFirstRegisteredFormat + UINT(registeredNames.size() - 1);
}

DWORD GetClipboardSequenceNumber() { return sequence; }
