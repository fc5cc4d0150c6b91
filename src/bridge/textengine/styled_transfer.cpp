// The transfer block (layout in styled_transfer.h): GrabStylerData writes it through a key-2 handler that
// puts each block's length where the text would go; PutStylerData checks it and reads it through a key-2
// handler that takes each block's text from the block's front.
//
// While a read runs, its cursor is the write-procedure field of the globals' key-2 record (the reader never
// writes); the bounds of the text part are kept here. A read handler called outside a transfer read, asked
// for bytes past the text part, or given an element that does not begin where the text taken so far ends,
// ends the read with an error before copying anything.
#include "bridge/textengine/styled_transfer.h"

#include <cstring>

#include "guest/GuestPtr.h"
#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/core/procedures.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/insertion.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embeds.h"
#include "textengine/files/file_handlers.h"
#include "textengine/layout/block_layout.h"

using namespace textengine;

namespace bridge {
namespace {

constexpr uint8_t kSignature[4] = {0x55, 0xAA, 0x55, 0xAA};
constexpr int32_t kTrailerSize = 8;          // the length and the signature
constexpr int32_t kLongestPlainBlock = 20;   // blocks up to this size are text, signature or not

// The block being read: where its text part begins and ends (guest addresses, 0 while no read runs), the
// document its text elements go to and how many blocks of it they filled.
struct TransferRead {
  uint32_t text_begin = 0;
  uint32_t text_end = 0;
  StylerDocument* doc = nullptr;
  int32_t filled = 0;
};
TransferRead reading;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}


// The text ref of the next block a text element fills: the blocks in their order (the text part holds them
// one after the other), a new one after the last when the table has no more. The table's offsets are not
// trusted: the first empty block with a later one at the same offset would hide that one's text from the
// next save, which finds a block by its offset.
MemoryRef NextTextOfBlock(StylerDocument* doc, int32_t offset) {
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  MemoryRef list = doc->textblocks.get();
  const int32_t i = reading.filled++;
  if (i >= GetMemorySize(list)) {
    Textblock made;
    sxInitTextblock(doc, offset, nullptr, &made);
    std::memcpy(AppendMemory(list, 1, 0), &made, sizeof made);
    UnuseMemory(list);
  }
  Textblock block;
  GetMemoryRecord(list, i, &block);
  if (block.text) return block.text.get();
  MemoryRef text = sxAllocateNewRef(mem, 1, 0, 64, 0);
  static_cast<Textblock*>(UseMemoryRecordAt(list, i, 0, 1))->text = text;
  UnuseMemory(list);
  return text;
}

// The globals' key-2 record with only its write procedure changed (a raw value, never 0).
void StoreCursor(StylerGlobals* g, uint32_t cursor) {
  sxSetHandler(g, kKeyText, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{cursor});
}

// The standard handler set, as start-up makes it: the standard keys and the embedded objects' reader.
void RestoreStandardHandlers(StylerGlobals* g) {
  sxInitStandardHandlers(g);
  sxInitEmbedProcs(g, nullptr, nullptr);
}

// True when the elements from begin frame the document part whole: every header readable, its data inside
// the part, and the first end element ending where the trailer begins. The reader stops at the end element;
// one cut off would let it take the trailer for data and read a document cut short as if it were whole.
bool DocumentPartFramed(const uint8_t* bytes, int32_t begin, int32_t end) {
  int32_t at = begin;
  while (end - at >= kElementHeaderSize) {
    int16_t key;
    int32_t size, info;
    if (sxReadElementHeader(bytes + at, &key, &size, &info) != 0) return false;
    at += kElementHeaderSize;
    if (size < 0 || size > end - at) return false;
    at += size;
    if (key == kEndKey) return at == end;
  }
  return false;
}

// N, when bytes are a transfer block that passes the checks of styled_transfer.h; -1 otherwise.
int32_t TextPartSize(const uint8_t* bytes, int32_t length) {
  const int32_t end = length - kTrailerSize;
  if (end < kElementHeaderSize) return -1;
  const uint32_t n = BigEndian32(bytes + end);
  if (n > uint32_t(end - kElementHeaderSize)) return -1;  // no header between N and the trailer
  return DocumentPartFramed(bytes, int32_t(n), end) ? int32_t(n) : -1;
}

bool Signed(const uint8_t* bytes, int32_t length) {
  return length > kLongestPlainBlock && std::memcmp(bytes + length - 4, kSignature, 4) == 0;
}

// Reads the document part of a checked block into document; the reader keeps the document as it was
// unless the whole part reads.
void ReadTransferBlock(StylerRef document, MemoryGlobals* mem, StylerGlobals* g, const uint8_t* bytes,
                       int32_t length, int32_t text_size) {
  MemoryRef copy = sxAllocateNewRef(mem, 1, length, 0, 0);
  uint8_t* head = static_cast<uint8_t*>(UseMemory(copy));
  std::memcpy(head, bytes, size_t(length));
  const uint32_t cursor = GuestAddress(head);
  reading = TransferRead{cursor, cursor + uint32_t(text_size), nullptr, 0};
  sxSetHandler(g, kKeyText, ProcSlotOf(&ReadTextBlockFromHead), ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  StoreCursor(g, cursor);
  int32_t position = text_size;
  sxReadDoc(document, &position, nullptr, 0, &sxMemoryReadProc, copy);
  reading = TransferRead{};
  UnuseMemory(copy);
  DisposeMemory(copy);
}

// True when a style record of the document keeps more than one byte per character.
bool HasMultiByteStyles(StylerDocument* doc) {
  MemoryRef styles = doc->styles.get();
  const StyleInfo* s = static_cast<const StyleInfo*>(UseMemory(styles));
  bool found = false;
  for (int32_t i = 0, n = GetMemorySize(styles); i < n && !found; i++) found = s[i].char_bytes != 0;
  UnuseMemory(styles);
  return found;
}

}  // namespace

// sxCopyText goes run by run and grows its ref as it goes, ten times slower on a long document than a copy
// a text block at a time into a ref sized once; the result is the same bytes, and nil on a failure alike.
MemoryRef CopyOfDocumentText(StylerRef document, bool single_byte_only) {
  StylerDocument* doc = UseDocument(document);
  if (!doc) return nullptr;
  const int32_t n = doc->text_size;
  if (single_byte_only && HasMultiByteStyles(doc)) {
    UnuseDocument(document);
    const SelectPair all{0, n};
    return sxCopyText(document, &all, kCopySingleByteText);
  }
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  const int16_t lock = HeaderOf(document)->lock_count;
  volatile MemoryRef text = nullptr;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    text = sxAllocateNewRef(mem, 1, n, 1024, 0);
    uint8_t* out = static_cast<uint8_t*>(UseMemory(text));
    ForEachTextPiece(doc, 0, n, [out](const uint8_t* bytes, int32_t length, int32_t offset) {
      std::memcpy(out + offset, bytes, size_t(length));
    });
    UnuseMemory(text);
    sxSuccess(mem);
  } else {
    DisposeFailedMemoryOrNil(text);
    text = nullptr;
    while (HeaderOf(document)->lock_count > lock) UnuseMemory(document);
  }
  UnuseDocument(document);
  return text;
}

int16_t WriteTextBlockLength(StylerDocument* doc, int16_t, MemoryRef scratch, int32_t* element_info, void*,
                             int32_t* size_estimate) {
  MemoryRef list = doc->textblocks.get();
  const int32_t i = sxBlockBeginningAt(list, *element_info);
  if (i < 0) {
    SetMemorySize(scratch, 0);  // no block there: no element
    return 1;
  }
  Textblock block;
  GetMemoryRecord(list, i, &block);
  SetMemorySize(scratch, 4);
  PutBigEndian32(static_cast<uint8_t*>(UseMemory(scratch)), uint32_t(block.end - block.begin));
  UnuseMemory(scratch);
  *size_estimate = 4;
  return 1;
}

int16_t ReadTextBlockFromHead(StylerDocument* doc, int16_t, MemoryRef data, int32_t* element_info, void*, int32_t*) {
  if (!data || GetByteSize(data) == 0) return 1;
  StylerGlobals* g = doc->globals.get();
  MemoryGlobals* mem = g->mem_globals.get();
  FileHandler record{};
  record.key = kKeyText;
  if (!reading.text_end || GetByteSize(data) < 4 || sxGetHandler(g, &record) != 0)
    sxFailure(mem, kErrCorruptElement, nullptr);
  if (!reading.doc) reading.doc = doc;
  const uint32_t cursor = record.write_proc.raw;
  const uint32_t length = BigEndian32(static_cast<const uint8_t*>(UseMemory(data)));
  UnuseMemory(data);
  // Each block's text follows the one before it: the element begins where the text taken so far ends.
  if (doc != reading.doc || cursor < reading.text_begin || cursor > reading.text_end ||
      length > reading.text_end - cursor || uint32_t(*element_info) != cursor - reading.text_begin)
    sxFailure(mem, kErrCorruptElement, nullptr);
  if (length == 0) return 1;  // an empty block adds nothing
  MemoryRef text = NextTextOfBlock(doc, *element_info);
  SetMemorySize(text, int32_t(length));
  std::memcpy(UseMemory(text), HostPointer<uint8_t>(cursor), length);
  UnuseMemory(text);
  StoreCursor(g, cursor + length);
  return 1;
}

MemoryRef GrabStylerData(StylerRef document, StylerGlobals* globals, int32_t) {
  const int32_t n = sxTextSize(document);
  if (n <= 0) return nullptr;
  MemoryRef block = CopyOfDocumentText(document, false);
  if (!block) return nullptr;
  const int32_t text_size = GetByteSize(block);
  sxSetHandler(globals, kKeyText, ProcSlot{0}, ProcSlotOf(&WriteTextBlockLength), ProcSlot{0}, ProcSlot{0});
  int32_t position = text_size;
  int16_t error = sxSaveDoc(document, &position, nullptr, 0, &sxMemoryWriteProc, block, 0);
  if (!error) error = sxWriteEmbedData(document, &sxMemoryWriteProc, nullptr, &position, block);
  if (!error) error = sxTerminateFile(document, &position, &sxMemoryWriteProc, block);
  if (!error) {
    uint8_t trailer[kTrailerSize];
    PutBigEndian32(trailer, uint32_t(text_size));
    std::memcpy(trailer + 4, kSignature, 4);
    int32_t count = kTrailerSize;
    error = sxMemoryWriteProc(trailer, kIOBuffer, &position, &count, block);
  }
  RestoreStandardHandlers(globals);
  if (!error) return block;
  DisposeMemory(block);  // a block cut short would read as nothing: none at all says so
  return nullptr;
}

void PutStylerData(StylerRef document, MemoryGlobals* mem, const void* data, int32_t length) {
  StylerGlobals* g = sxGetGlobals(document);
  if (!g) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes && length > 0) {
    if (!Signed(bytes, length)) {
      sxInsert(document, bytes, length, -1, kInsertData, 0, 0);
    } else if (const int32_t text_size = TextPartSize(bytes, length); text_size >= 0) {
      ReadTransferBlock(document, mem, g, bytes, length, text_size);
    }
  }
  RestoreStandardHandlers(g);
}

}  // namespace bridge
