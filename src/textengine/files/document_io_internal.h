// Small helpers the reader and the writer share.
#pragma once
#include <cstdint>

#include "textengine/core/failure.h"
#include "textengine/core/hooks.h"
#include "textengine/files/file_handlers.h"

namespace textengine {

inline int32_t RefByteSize(RefField ref) { return ref ? GetByteSize(ref.get()) : 0; }

inline bool ListHasKey(StylerGlobals* g, MemoryRef list, int16_t key) {
  FileHandler unused;
  return sxFindHandler(g, list, key, &unused);
}

inline void RaiseIf(MemoryGlobals* mem, int16_t error) {
  if (error) sxFailure(mem, error, nullptr);
}

// The document's wait proc; it may raise kErrCancelled.
inline void ReportProgress(StylerDocument* doc, int16_t verb, int32_t done, int32_t total) {
  Hook<kWaitProc>(doc)(doc, verb, done, total);
}

// The last report after a failure: a cancel raised in it must not leave through a frame that is gone,
// and it keeps the failure's error.
__attribute__((noinline)) inline bool ReportProgressProtected(StylerDocument* doc, int16_t verb, int32_t total) {
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  NativeFailureFrame frame;
  if (!SX_PROTECT(mem, frame)) return false;  // nothing of this frame is used after a resume
  ReportProgress(doc, verb, total, total);
  sxSuccess(mem);
  return true;
}
inline void ReportProgressAfterFailure(StylerDocument* doc, int16_t verb, int32_t total) {
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  const int16_t error = mem->last_error;
  ReportProgressProtected(doc, verb, total);
  mem->last_error = error;
}

}  // namespace textengine
