// Engine documents through the scrap: 'STLR' in PrivateScrap with a copy of its plain text, the text on
// the system scrap as 'TEXT', pictures as 'PICT'.
//
// 'STLR' is offered only while it is still what the user copied. The system scrap is the judge: the same
// scrap (its ScrapRef) that the last PutToScrap wrote its text to, or, once the scrap was taken over from
// the clipboard, system text equal to the private copy with CR LF and LF taken as CR (the clipboard turns
// CR into CR LF and back). An empty system text still offers 'STLR'.
#include <cstring>
#include <string>

#include "bridge/textengine/styled_transfer.h"
#include "bridge/traps/traps_scrap.h"
#include "macshim/memory/Memory.h"
#include "macshim/scrap/Scrap.h"
#include "textengine/document/document.h"
#include "textengine/editing/clipboard.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embeds.h"
#include "textengine/files/file_handlers.h"

using namespace textengine;

namespace bridge {
namespace {

// The scrap that the last PutToScrap of a document wrote its text to; nil when that put failed.
ScrapRef styledScrap = nullptr;

// A handle's bytes with CR LF and LF as CR.
std::string LinesAsCR(Handle h) {
  const char* bytes = *h;
  const size_t size = size_t(GetHandleSize(h));
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < size; i++) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    out += bytes[i] == '\n' ? '\r' : bytes[i];
  }
  return out;
}

bool SystemTextIsPrivateCopy() {
  Handle system = NewHandle(0), copy = NewHandle(0);
  bool same = system && copy && GetSystemScrap(system, kScrapFlavorTypeText, nullptr) >= 0 &&
              GetPrivateScrap(copy, kScrapFlavorTypeText, nullptr) >= 0 && LinesAsCR(system) == LinesAsCR(copy);
  if (system) DisposeHandle(system);
  if (copy) DisposeHandle(copy);
  return same;
}

bool StyledScrapIsCurrent() {
  ScrapRef current = nullptr;
  if (styledScrap && GetCurrentScrap(&current) == noErr && current == styledScrap) return true;
  const int32_t text_size = GetSystemScrap(nullptr, kScrapFlavorTypeText, nullptr);
  return text_size == 0 || (text_size > 0 && SystemTextIsPrivateCopy());
}

OSType SystemFlavor() {
  if (GetSystemScrap(nullptr, kScrapFlavorTypePicture, nullptr) >= 0) return kScrapFlavorTypePicture;
  if (GetSystemScrap(nullptr, kScrapFlavorTypeText, nullptr) >= 0) return kScrapFlavorTypeText;
  return 0;
}

void PutStyledDocument(MemoryGlobals* mem, StylerRef document) {
  MemoryRef block = sxAllocateNewRef(mem, 1, 0, 1024, 0);
  int32_t position = 0;
  int16_t error = sxSaveDoc(document, &position, nullptr, 0, &sxMemoryWriteProc, block, 0);
  if (!error) error = sxWriteEmbedData(document, &sxMemoryWriteProc, nullptr, &position, block);
  ZeroPrivateScrap();
  if (!error) {  // a document cut short would not read back: no flavor is better than a broken one
    PutPrivateScrap(position, kStyledFlavor, UseMemory(block));
    UnuseMemory(block);
  }
  DisposeMemory(block);

  // Only single-byte text: the bytes standing for embedded objects stay out.
  MemoryRef text = sxTextSize(document) > 0 ? CopyOfDocumentText(document, true) : nullptr;
  bool text_put = true;
  if (text && GetByteSize(text) > 0) {
    const void* bytes = UseMemory(text);
    text_put = PutSystemScrap(GetByteSize(text), kScrapFlavorTypeText, bytes) == noErr;
    PutPrivateScrap(GetByteSize(text), kScrapFlavorTypeText, bytes);
    UnuseMemory(text);
  }
  if (text) DisposeMemory(text);
  styledScrap = nullptr;
  if (text_put) GetCurrentScrap(&styledScrap);
}

void PutPicture(Handle picture) {
  if (!picture) return;
  const SInt8 state = HGetState(picture);
  HLock(picture);
  PutSystemScrap(GetHandleSize(picture), kScrapFlavorTypePicture, *picture);
  HSetState(picture, state);
}

// The 'STLR' flavor read into a new document; nil when it is not there or does not read.
StylerRef ReadStyledScrap(StylerGlobals* globals, MemoryGlobals* mem) {
  StylerRef document = sxNewShell(globals);
  Handle bytes = NewHandle(0);
  if (!document || !bytes || GetPrivateScrap(bytes, kStyledFlavor, nullptr) < 0) {
    if (bytes) DisposeHandle(bytes);
    if (document) sxDispose(document);
    return nullptr;
  }
  MemoryRef stream = MemoryFromHandle(mem, bytes, 1);
  int32_t position = 0;
  const int16_t error = sxReadDoc(document, &position, nullptr, 0, &sxMemoryReadProc, stream);
  DisposeMemory(stream);
  if (!error) return document;
  sxDispose(document);
  return nullptr;
}

// A new handle of the system scrap's flavor; nil when it cannot be copied.
Handle SystemScrapCopy(OSType type) {
  Handle copy = NewHandle(0);
  if (copy && GetSystemScrap(copy, type, nullptr) >= 0) return copy;
  if (copy) DisposeHandle(copy);
  return nullptr;
}

}  // namespace

void PutToScrap(MemoryGlobals* mem, Handle reference, OSType type) {
  if (type == kStyledFlavor) PutStyledDocument(mem, reference);
  else PutPicture(reference);  // whatever the type, the bytes are a picture
}

OSType ScrapAvailable() {
  if (GetPrivateScrap(nullptr, kStyledFlavor, nullptr) >= 0 && StyledScrapIsCurrent()) return kStyledFlavor;
  return SystemFlavor();
}

Handle ReturnCurrentScrap(StylerGlobals* globals, MemoryGlobals* mem, OSType* type) {
  OSType chosen = ScrapAvailable();
  Handle result = nullptr;
  if (chosen == kStyledFlavor) {
    result = ReadStyledScrap(globals, mem);
    if (!result) chosen = SystemFlavor();
  }
  if (chosen == kScrapFlavorTypePicture || chosen == kScrapFlavorTypeText) {
    result = SystemScrapCopy(chosen);
    if (!result) chosen = 0;
  }
  if (type) std::memcpy(type, &chosen, sizeof chosen);  // the object code's cell need not be aligned
  return result;
}

}  // namespace bridge
