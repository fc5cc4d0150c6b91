// Document streams from outside (document files, transfer blocks, the private scrap): the reader loop over
// the bytes with handlers that unpack every item, and the unpacked-size walk over the bytes as one
// element's data.
#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "textengine/core/failure.h"
#include "textengine/document/document.h"
#include "textengine/files/document_io.h"
#include "textengine/files/file_handlers.h"

using namespace textengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  StylerGlobals* globals = fuzz::StartEngine();
  MemoryGlobals* mem = globals->mem_globals.get();
  StylerRef doc = sxNewShell(globals);
  MemoryRef stream = sxAllocateNewRef(mem, 1, int32_t(size), 0, 0);
  if (doc && stream) {
    if (size) std::memcpy(UseMemory(stream), data, size);
    UnuseMemory(stream);
    int32_t position = 0;
    (void)sxReadDoc(doc, &position, nullptr, 0, &sxMemoryReadProc, stream);
    NativeFailureFrame frame;
    if (SX_PROTECT(mem, frame)) {
      FileWalker walker;
      sxStartUnpacking(&walker, stream);
      (void)sxUnpackedSize(&walker);
      sxEndUnpacking(&walker);
      sxSuccess(mem);
    } else {
      UnuseAllMemory(mem, GetMemoryRefID(stream));
    }
  }
  if (stream) DisposeMemory(stream);
  if (doc) sxDispose(doc);
  fuzz::StopEngine(globals);
  return 0;
}
