/*
 * Keeps the per-key records that say which procedures read and write each kind of stream element,
 * and supplies the standard procedures those records start with. The globals' list is ordered by
 * key, so lookup and insertion there share one search; a working list copied from it may follow
 * the caller's order, so it is scanned instead. The standard handlers find a key's row in the
 * contents table and run its unpack or pack through a walker. The memory procs move raw bytes to
 * or from a stream ref, and advance the position only when the transfer succeeds.
 */
#include "textengine/files/file_handlers.h"

#include <cstring>

#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/engine_startup.h"

namespace textengine {
namespace {

// Keys with bit 0x8000 (every negative key) are never stored or found.
inline bool StorableKey(int16_t key) { return key >= 0; }

// Builds the globals' list on first need. Setting, getting and copying come through here; removing
// and finding read the field directly, so they can meet a null list.
MemoryRef HandlerList(StylerGlobals* g) {
  if (!g->file_handlers) sxInitStandardHandlers(g);
  return g->file_handlers.get();
}

// The index of the first record whose key is not below key (the count when there is none).
int32_t LowerBound(MemoryRef list, int16_t key) {
  // Stops at the first key not below the wanted one, which is both the match and the insertion
  // point. With keys 1, 3 and 18, key 3 gives 1, key 5 gives 2 and key 20 gives 3.
  const FileHandler* records = static_cast<const FileHandler*>(UseMemory(list));
  const int32_t n = GetMemorySize(list);
  int32_t i = 0;
  while (i < n && records[i].key < key) i++;
  UnuseMemory(list);
  return i;
}

// The index of key's record in an ordered list, or -1.
int32_t IndexOf(MemoryRef list, int16_t key) {
  if (!list || !StorableKey(key)) return -1;
  const int32_t i = LowerBound(list, key);
  // LowerBound returns the count when every key is smaller, and there is no record at that index
  // to read.
  if (i >= GetMemorySize(list)) return -1;
  FileHandler record;
  GetMemoryRecord(list, i, &record);
  return record.key == key ? i : -1;
}

}  // namespace

FileHandler sxStandardHandlerRecord(int16_t key) {
  FileHandler h;
  h.key = key;
  // Both standard flags start set (0x1 and 0x2 make 3); sxSetHandler clears one for each handler
  // it replaces.
  h.handler_flags = kHandlerFlagsMade;
  h.read_handler = ProcSlotOf(&sxStandardReadHandler);
  h.write_handler = ProcSlotOf(&sxStandardWriteHandler);
  h.read_proc = ProcSlotOf(&sxStandardReadProc);
  h.write_proc = ProcSlotOf(&sxStandardWriteProc);
  return h;
}

// Changes the record of key, first adding a standard one if there is none, so slots passed as null
// still hold a procedure that can run. A negative key changes no record, though the list is built
// even then.
void sxSetHandler(StylerGlobals* g, int16_t key, ProcSlot read_handler, ProcSlot write_handler, ProcSlot read_proc,
                  ProcSlot write_proc) {
  MemoryRef list = HandlerList(g);
  if (!StorableKey(key)) return;
  int32_t i = IndexOf(list, key);
  if (i < 0) {
    // Inserting at the lower bound keeps the keys ascending, which IndexOf relies on.
    i = LowerBound(list, key);
    FileHandler made = sxStandardHandlerRecord(key);
    std::memcpy(InsertMemory(list, i, 1), &made, sizeof made);
    UnuseMemory(list);
  }
  FileHandler* h = static_cast<FileHandler*>(UseMemoryRecordAt(list, i, 0, 1));
  // Replacing the read handler takes flags 3 to 1, leaving the writer's bit alone. The I/O procs
  // further down have no flag of their own.
  if (read_handler.raw) {
    h->read_handler = read_handler;
    h->handler_flags = int16_t(h->handler_flags & ~kStandardReaderFlag);
  }
  if (write_handler.raw) {
    h->write_handler = write_handler;
    h->handler_flags = int16_t(h->handler_flags & ~kStandardWriterFlag);
  }
  if (read_proc.raw) h->read_proc = read_proc;
  if (write_proc.raw) h->write_proc = write_proc;
  UnuseMemory(list);
}

// The caller puts the wanted key in record->key. On kErrNoHandler the record is left as it was.
int16_t sxGetHandler(StylerGlobals* g, FileHandler* record) {
  MemoryRef list = HandlerList(g);
  const int32_t i = IndexOf(list, record->key);
  if (i < 0) return kErrNoHandler;
  GetMemoryRecord(list, i, record);
  return 0;
}

int16_t sxRemoveHandler(StylerGlobals* g, int16_t key) {
  MemoryRef list = g->file_handlers.get();
  const int32_t i = IndexOf(list, key);
  if (i < 0) return kErrNoHandler;
  DeleteMemory(list, i, 1);
  // An emptied list is freed and the field cleared, so the next HandlerList call runs
  // sxInitStandardHandlers again instead of working with a list of no records.
  if (GetMemorySize(list) == 0) {
    DisposeMemory(list);
    g->file_handlers = nullptr;
  }
  return 0;
}

// Without keys the whole list is duplicated. With keys the copy follows their order, and a key
// given twice is copied twice. The new ref goes to the caller; the globals keep no hold on it.
MemoryRef sxCopyHandlerList(StylerGlobals* g, const int16_t* keys, int16_t num_keys) {
  MemoryRef list = HandlerList(g);
  if (!keys) return MemoryDuplicate(list);
  MemoryRef copy = sxAllocateNewRef(g->mem_globals.get(), sizeof(FileHandler), 0, 4, 0);
  for (int16_t k = 0; k < num_keys; k++) {
    const int32_t i = IndexOf(list, keys[k]);
    // A key without a record is skipped, so the copy can be shorter than num_keys.
    if (i < 0) continue;
    FileHandler record;
    GetMemoryRecord(list, i, &record);
    std::memcpy(AppendMemory(copy, 1, 0), &record, sizeof record);
    UnuseMemory(copy);
  }
  return copy;
}

// A working list keeps the order its keys were given in, so it is searched from the start.
bool sxFindHandler(StylerGlobals* g, MemoryRef list, int16_t key, FileHandler* out) {
  // The globals' list is taken as it stands and not built here; if it is null the answer is false
  // and out is untouched.
  if (!list) list = g->file_handlers.get();
  if (!list || !StorableKey(key)) return false;
  const FileHandler* records = static_cast<const FileHandler*>(UseMemory(list));
  bool found = false;
  for (int32_t i = 0, n = GetMemorySize(list); i < n && !found; i++) {
    if (records[i].key != key) continue;
    *out = records[i];
    found = true;
  }
  UnuseMemory(list);
  return found;
}

int16_t sxFilterFileError(StylerDocument* doc, MemoryRef list, int16_t error, int16_t writing, MemoryRef scratch) {
  StylerGlobals* g = doc->globals.get();
  MemoryGlobals* mem = g->mem_globals.get();
  // The raw error is in last_error while the filter runs; the filtered result replaces it at the
  // end.
  mem->last_error = error;
  FileHandler filter;
  int16_t result = 0;
  if (sxFindHandler(g, list, kKeyErrorFilter, &filter)) {
    int32_t offered = error;
    int32_t unused = 0;
    if (writing) {
      // A handler answering 0 is called again with the value it left in offered, so a filter has
      // to return nonzero to end the loop.
      FileWriteHandlerProc* handler = WriteHandlerOf(filter);
      while (!handler(doc, kKeyErrorFilter, scratch, &offered, nullptr, &unused)) {}
    } else {
      FileReadHandlerProc* handler = ReadHandlerOf(filter);
      while (!handler(doc, kKeyErrorFilter, scratch, &offered, nullptr, &unused)) {}
    }
    result = int16_t(offered);
  }
  mem->last_error = result;
  return result;
}

FileReadHandlerProc* ReadHandlerOf(const FileHandler& record) {
  return SlotProc<FileReadHandlerProc>(record.read_handler, &sxStandardReadHandler, "a file read handler");
}
FileWriteHandlerProc* WriteHandlerOf(const FileHandler& record) {
  return SlotProc<FileWriteHandlerProc>(record.write_handler, &sxStandardWriteHandler, "a file write handler");
}
StreamIOProc* ReadProcOf(const FileHandler& record) {
  return SlotProc<StreamIOProc>(record.read_proc, &sxStandardReadProc, "a file read proc");
}
StreamIOProc* WriteProcOf(const FileHandler& record) {
  return SlotProc<StreamIOProc>(record.write_proc, &sxStandardWriteProc, "a file write proc");
}

// ---- the standard handlers ----

int16_t sxStandardReadHandler(StylerDocument* doc, int16_t key, MemoryRef data, int32_t* element_info, void* extra,
                              int32_t* data_size) {
  if (key == kKeyErrorFilter) {
    // These two errors are forgiven on reading: the filter returns 0 for them, while any other
    // error passes through unchanged.
    if (*element_info == kErrNoHandler || *element_info == kErrForeignGlobals) *element_info = 0;
    return 1;
  }
  const KeyContents* contents = FindKeyContents(key);
  if (!contents || !contents->unpack || !data) return 1;
  FileWalker walker;
  sxStartUnpacking(&walker, data);
  contents->unpack(doc, key, &walker, *element_info, extra, data_size ? *data_size : 0);
  sxEndUnpacking(&walker);
  return 1;
}

// The error filter is passed over because element_info comes by value here, leaving no way to hand
// back a changed error.
void sxStandardReadBytes(StylerDocument* doc, int16_t key, const uint8_t* bytes, int32_t size, int32_t element_info,
                         MemoryRef owner) {
  if (key == kKeyErrorFilter) return;
  const KeyContents* contents = FindKeyContents(key);
  if (!contents || !contents->unpack) return;
  FileWalker walker;
  sxStartUnpackingBytes(&walker, bytes, size, owner);
  contents->unpack(doc, key, &walker, element_info, nullptr, size);
}

int16_t sxStandardWriteHandler(StylerDocument* doc, int16_t key, MemoryRef scratch, int32_t* element_info,
                               void* extra, int32_t* size_estimate) {
  if (key == kKeyErrorFilter) {
    if (*element_info == kErrApplicationWriter) *element_info = 0;
    return 1;
  }
  const KeyContents* contents = FindKeyContents(key);
  if (!contents || !contents->pack) {
    // With nothing to pack, the scratch ref is emptied so that bytes from an earlier element can't
    // be taken for this one's.
    SetMemorySize(scratch, 0);
    return 1;
  }
  FileWalker walker;
  sxStartPacking(&walker, scratch);
  contents->pack(doc, key, &walker, element_info, extra, size_estimate);
  sxEndPackedData(&walker);
  return 1;
}

// ---- the memory procs ----

int16_t sxMemoryReadProc(void* data, int16_t verb, int32_t* position, int32_t* length, MemoryRef stream) {
  const int32_t size = GetByteSize(stream);
  if (verb == kIOLength) {
    *static_cast<int32_t*>(data) = size;
    return 0;
  }
  if (*length < 0 || *position < 0) return kErrEndOfStream;
  // Subtracting instead of adding position and length avoids overflow. With 10 bytes and position
  // 8, a length of 3 exceeds the remaining 2 and fails with nothing moved; a length of 2 succeeds.
  if (*position > size || *length > size - *position) return kErrEndOfStream;
  void* target = data;
  MemoryRef ref = static_cast<MemoryRef>(data);
  int16_t err = 0;
  if (verb == kIOMemoryRef) {
    // For this verb data is a ref, not a buffer; it is sized to the requested length before its
    // pointer is taken.
    if ((err = sxSizeForTransfer(ref, *length))) return err;
    if (!(target = sxUseForTransfer(ref, &err))) return err;
  }
  const char* source = sxUseForTransfer(stream, &err);
  if (source) {
    std::memcpy(target, source + *position, size_t(*length));
    UnuseMemory(stream);
  }
  // Reached even when the stream could not be used, so the target ref is released before the error
  // is returned.
  if (verb == kIOMemoryRef) UnuseMemory(ref);
  if (err) return err;
  *position += *length;
  return 0;
}

int16_t sxMemoryWriteProc(void* data, int16_t verb, int32_t* position, int32_t* length, MemoryRef stream) {
  const int32_t size = GetByteSize(stream);
  if (verb == kIOLength) {
    *static_cast<int32_t*>(data) = size;
    return 0;
  }
  if (*length < 0 || *position < 0) return kErrOutOfMemory;
  const int32_t at = *position <= size ? *position : size;
  // Bounds the length first, so at + *length below can't overflow.
  if (*length > kLargestBlock - kMemoryHeaderSize - at) return kErrOutOfMemory;
  MemoryRef ref = static_cast<MemoryRef>(data);
  // A source ref must already hold length bytes, otherwise the copy would read past its end.
  if (verb == kIOMemoryRef && *length > GetByteSize(ref)) return kErrOutOfMemory;
  int16_t err = 0;
  // The stream grows only when the write passes its end and never shrinks. With 10 bytes, writing
  // 5 at position 8 makes it 13, while writing 2 at position 3 overwrites in place.
  if (at + *length > size && (err = sxSizeForTransfer(stream, at + *length))) return err;
  const char* source = static_cast<const char*>(data);
  if (verb == kIOMemoryRef && !(source = sxUseForTransfer(ref, &err))) return err;
  char* target = sxUseForTransfer(stream, &err);
  if (target) {
    std::memcpy(target + at, source, size_t(*length));
    UnuseMemory(stream);
  }
  if (verb == kIOMemoryRef) UnuseMemory(ref);
  if (err) return err;
  *position += *length;
  return 0;
}

}  // namespace textengine
