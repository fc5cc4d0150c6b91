// Saving a document as a stream and reading one back, through the handler list: the writer frames each
// element a handler packs; the reader hands each element to its key's handler and then finishes the
// document (run repair, rescaling to the device, font and style re-initialisation, re-layout).
//
// Reading goes into a fresh document with the target's globals, device and hooks; only a read that
// succeeds replaces the target's contents, so a damaged or cancelled stream leaves the target as it was.
#pragma once
#include <cstdint>

#include "textengine/core/hooks.h"
#include "textengine/core/records.h"

namespace textengine {

// Progress verbs of the wait proc.
enum : int16_t { kWaitSaving = 3, kWaitReading = 4 };

// The answer for a ref that holds no document.
constexpr int16_t kErrNotADocument = -50;

// Attribute bits of a read and a save.
constexpr int32_t kAttrSavingWithoutLines = 0x00008000;

// ---- writing ----
int16_t sxSaveDoc(StylerRef ref, int32_t* position, const int16_t* keys, int16_t num_keys, StreamIOProc* write_proc,
                  MemoryRef stream, int32_t element_info);
int16_t sxTerminateFile(StylerRef ref, int32_t* position, StreamIOProc* write_proc, MemoryRef stream);
int16_t sxWriteHandlerElements(StylerDocument* doc, MemoryRef working, const FileHandler* record, MemoryRef scratch,
                               int32_t element_info, StreamIOProc* write_proc, int32_t* position, MemoryRef stream,
                               void* extra, int32_t* reported_size, int32_t* element_info_out);
int16_t sxWriteElement(StylerDocument* doc, int16_t key, const void* data, int32_t size, int32_t element_info,
                       StreamIOProc* header_proc, StreamIOProc* data_proc, int32_t* position, MemoryRef stream);
int32_t sxEstimateSaveSize(StylerDocument* doc, MemoryRef working);

// ---- reading ----
int16_t sxReadDoc(StylerRef ref, int32_t* position, const int16_t* keys, int16_t num_keys, StreamIOProc* read_proc,
                  MemoryRef stream);
void sxFinishRead(StylerDocument* doc, MemoryRef working);

}  // namespace textengine
