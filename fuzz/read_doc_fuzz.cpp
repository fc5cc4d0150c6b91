// Document files from outside: any bytes read through the standard handlers and the embed reader (line
// records, embeds and extra tab stops included) into a fresh document. A document that reads is then used
// as the program would use one: every block laid out, every style run walked, everything selected, copied and pasted into another
// document, the document drawn into the window's port, and saved again; what it saves must read once more.
#include <cstring>

#include "target_support.h"
#include "textengine/core/failure.h"
#include "textengine/document/display.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/selection.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embeds.h"
#include "textengine/files/file_handlers.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_walk.h"

using namespace textengine;

#define CHECK(condition) FUZZ_CHECK("read_doc_fuzz", condition)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  (void)fuzz::DocumentWindow();
  StylerGlobals* globals = fuzz::StartEngine();
  MemoryGlobals* mem = globals->mem_globals.get();
  sxInitStandardHandlers(globals);
  sxSetHandler(globals, kKeyLines, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  sxSetHandler(globals, 25, ProcSlot{0}, ProcSlot{0}, ProcSlot{0}, ProcSlot{0});
  sxInitEmbedProcs(globals, nullptr, nullptr);
  StylerRef doc = fuzz::NewDocument(globals, 2000);
  StylerRef again = fuzz::NewDocument(globals, 2000);
  StylerRef pasted = fuzz::NewDocument(globals, 2000);
  MemoryRef stream = sxAllocateNewRef(mem, 1, int32_t(size), 0, 0);
  MemoryRef saved = sxAllocateNewRef(mem, 1, 0, 0, 0);
  if (doc && again && pasted && stream && saved) {
    if (size) std::memcpy(UseMemory(stream), data, size);
    UnuseMemory(stream);
    int32_t position = 0;
    if (sxReadDoc(doc, &position, nullptr, 0, &sxMemoryReadProc, stream) == 0) {
      fuzz::ExerciseDocument(doc);
      sxDisplay(doc, nullptr, nullptr, nullptr, nullptr, 2);
      fuzz::CopyAndPaste(doc, pasted, mem);
      position = 0;
      CHECK(sxSaveDoc(doc, &position, nullptr, 0, &sxMemoryWriteProc, saved, 0) == 0);
      CHECK(sxWriteEmbedData(doc, &sxMemoryWriteProc, nullptr, &position, saved) == 0);
      position = 0;
      CHECK(sxReadDoc(again, &position, nullptr, 0, &sxMemoryReadProc, saved) == 0);
    }
  }
  if (saved) DisposeMemory(saved);
  if (stream) DisposeMemory(stream);
  if (pasted) sxDispose(pasted);
  if (again) sxDispose(again);
  if (doc) sxDispose(doc);
  fuzz::StopEngine(globals);
  return 0;
}
