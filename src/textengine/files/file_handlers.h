// The file handlers: one record per key of the document stream, naming what unpacks an element of the
// key into a document, what packs the document's data for it, and the two I/O procs that move bytes.
// The globals keep them in one list in ascending key order; the read and save loops work on a copy of
// it (the working list). Also here: the error filter of key 22, the standard handlers and the I/O
// procs over a MemoryRef of bytes.
#pragma once
#include <cstdint>

#include "textengine/core/hooks.h"
#include "textengine/core/records.h"
#include "textengine/files/stream_format.h"

namespace textengine {

constexpr int16_t kHandlerFlagsMade = 3;
constexpr int16_t kStandardWriterFlag = 0x1;  // cleared when the application sets a write handler
constexpr int16_t kStandardReaderFlag = 0x2;  // cleared when the application sets a read handler

// Keys with a meaning to the reader and the writer.
enum : int16_t {
  kKeyHeader = 0, kKeyTextblocks = 1, kKeyText = 2, kKeyLines = 3, kKeyExtraStructure = 13,
  kKeySubDocument = 18, kKeyGlobals = 19, kKeyErrorFilter = 22, kKeyMapping = 23
};

// A record for key holding the standard handlers and procs.
FileHandler sxStandardHandlerRecord(int16_t key);

// A NULL argument (raw 0) leaves its slot as it is.
void sxSetHandler(StylerGlobals* globals, int16_t key, ProcSlot read_handler, ProcSlot write_handler,
                  ProcSlot read_proc, ProcSlot write_proc);
int16_t sxGetHandler(StylerGlobals* globals, FileHandler* record);
int16_t sxRemoveHandler(StylerGlobals* globals, int16_t key);
MemoryRef sxCopyHandlerList(StylerGlobals* globals, const int16_t* keys, int16_t num_keys);
// The record of key in list (nil: the globals' list), copied to out; false when there is none.
bool sxFindHandler(StylerGlobals* globals, MemoryRef list, int16_t key, FileHandler* out);

// Offers error to key 22 of list (nil: the globals' list); the result is the error as the handler left
// it, or 0 when the list has no key-22 record.
int16_t sxFilterFileError(StylerDocument* doc, MemoryRef list, int16_t error, int16_t writing, MemoryRef scratch);

// The procedures a handler record's slots run (the standard ones for values the engine does not know).
FileReadHandlerProc* ReadHandlerOf(const FileHandler& record);
FileWriteHandlerProc* WriteHandlerOf(const FileHandler& record);
StreamIOProc* ReadProcOf(const FileHandler& record);
StreamIOProc* WriteProcOf(const FileHandler& record);

int16_t sxStandardReadHandler(StylerDocument* doc, int16_t key, MemoryRef data, int32_t* element_info, void* extra,
                              int32_t* data_size);
// What sxStandardReadHandler does with an element (without extra) whose bytes a reader holds in a buffer
// of its own: no copy into a data ref. owner names the globals a failure is raised on.
void sxStandardReadBytes(StylerDocument* doc, int16_t key, const uint8_t* bytes, int32_t size, int32_t element_info,
                         MemoryRef owner);
int16_t sxStandardWriteHandler(StylerDocument* doc, int16_t key, MemoryRef scratch, int32_t* element_info,
                               void* extra, int32_t* size_estimate);

// Stream I/O procs whose stream is a MemoryRef of bytes. Reading never passes the stream's end
// (kErrEndOfStream); writing answers -108 when the stream cannot grow.
int16_t sxMemoryReadProc(void* data, int16_t verb, int32_t* position, int32_t* length, MemoryRef stream);
int16_t sxMemoryWriteProc(void* data, int16_t verb, int32_t* position, int32_t* length, MemoryRef stream);

// ---- the per-key contents ----
// The standard handlers pack and unpack each key's contents through this table (key_contents.cpp). A key
// without a row has no contents: nothing is packed and its elements are read as nothing.
typedef void KeyPackProc(StylerDocument* doc, int16_t key, FileWalker* walker, int32_t* element_info, void* extra,
                         int32_t* reported_size);
typedef void KeyUnpackProc(StylerDocument* doc, int16_t key, FileWalker* walker, int32_t element_info, void* extra,
                           int32_t data_size);
struct KeyContents {
  int16_t key;
  KeyPackProc* pack;
  KeyUnpackProc* unpack;
};
const KeyContents* FindKeyContents(int16_t key);

}  // namespace textengine
