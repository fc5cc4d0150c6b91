// The clipboard store: formats in the order they were set, each with the global block it owns, and the
// link that carries its text to and from the desktop's clipboard.
#include "win/clipboard.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "win/clipboard_internal.h"

namespace win {
namespace {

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

void FreeEntries() {
  for (const Entry& e : entries) GlobalFree(e.block);
  entries.clear();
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
  lastDesktopText = utf8;
  desktop->publishText(utf8);
}

}  // namespace

void ConnectDesktopClipboard(const DesktopClipboard* link) {
  desktop = link;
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
  FreeEntries();
  entries.push_back({CF_TEXT, block});
  ++sequence;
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
  if (changedWhileOpen && desktop) PublishToDesktop();
  changedWhileOpen = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!isOpen) return FALSE;
  FreeEntries();
  NoteChange();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE block) {
  if (!isOpen || !IsGlobalBlock(block)) return nullptr;
  auto old = FindEntry(format);
  if (old != entries.end()) {
    if (old->block != block) GlobalFree(old->block);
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

BOOL IsClipboardFormatAvailable(UINT format) { return FindEntry(format) != entries.end(); }

int CountClipboardFormats() { return int(entries.size()); }

UINT EnumClipboardFormats(UINT format) {
  if (!isOpen) return 0;
  if (format == 0) return entries.empty() ? 0 : entries.front().format;
  auto it = FindEntry(format);
  return it == entries.end() || it + 1 == entries.end() ? 0 : (it + 1)->format;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (!name || !*name) return 0;
  for (size_t i = 0; i < registeredNames.size(); ++i)
    if (strcasecmp(registeredNames[i].c_str(), name) == 0) return kFirstRegisteredFormat + UINT(i);
  registeredNames.push_back(name);
  return kFirstRegisteredFormat + UINT(registeredNames.size() - 1);
}

DWORD GetClipboardSequenceNumber() { return sequence; }
