// How the calls that move the view or the selection (scrolling, mouse tracking, the caret, idle) run: on
// the document record under a failure frame of their own, without the bookkeeping an edit needs to put
// text back, since they change no text. A failure becomes the call's failed result.
#pragma once
#include <cstdint>

#include "textengine/core/failure.h"
#include "textengine/document/document_access.h"

namespace textengine {

template <class Body>
int32_t RunViewCall(StylerRef ref, bool flush_keys, int32_t failed_result, Body&& body) {
  StylerDocument* doc = flush_keys ? UseDocument(ref) : UseDocumentAsIs(ref);
  if (!doc) return failed_result;
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  volatile int32_t result = failed_result;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    result = body(doc);
    sxSuccess(mem);
  }
  UnuseDocument(ref);
  return result;
}

}  // namespace textengine
