// Transfer blocks from outside (the object code keeps them in its database files): any bytes put into a
// fresh shell as a block or as text. What went in is then used as the program would use it: every block
// laid out, every run walked, every record read, everything selected, copied and pasted into a document on
// the window's port and drawn there; its own block, made again, must put back the same text.
#include <cstring>

#include "bridge/textengine/styled_transfer.h"
#include "target_support.h"
#include "textengine/core/failure.h"
#include "textengine/document/display.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/selection.h"
#include "textengine/engine_startup.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_walk.h"

using namespace textengine;

namespace {

#define CHECK(condition) FUZZ_CHECK("transfer_block_fuzz", condition)

std::string Text(StylerRef ref) {
  StylerDocument* doc = UseDocument(ref);
  std::string out(size_t(doc->text_size), '\0');
  sxReadText(doc, 0, doc->text_size, reinterpret_cast<uint8_t*>(out.data()));
  UnuseDocument(ref);
  return out;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  (void)fuzz::DocumentWindow();
  StylerGlobals* globals = fuzz::StartEngine();
  MemoryGlobals* mem = globals->mem_globals.get();
  sxInitStandardHandlers(globals);
  Handle bytes = fuzz::HandleOf(data, size);
  StylerRef shell = sxNewShell(globals);
  StylerRef pasted = fuzz::NewDocument(globals, 2000);
  StylerRef again = sxNewShell(globals);
  if (bytes && shell && pasted && again) {
    HLock(bytes);
    bridge::PutStylerData(shell, mem, *bytes, int32_t(size));
    HUnlock(bytes);
    fuzz::ExerciseDocument(shell);
    fuzz::CopyAndPaste(shell, pasted, mem);
    sxDisplay(pasted, nullptr, nullptr, nullptr, nullptr, 2);
    if (MemoryRef block = bridge::GrabStylerData(shell, globals, 0)) {
      bridge::PutStylerData(again, mem, UseMemory(block), GetByteSize(block));
      UnuseMemory(block);
      DisposeMemory(block);
      CHECK(Text(again) == Text(shell));
    }
  }
  if (again) sxDispose(again);
  if (pasted) sxDispose(pasted);
  if (shell) sxDispose(shell);
  if (bytes) DisposeHandle(bytes);
  fuzz::StopEngine(globals);
  return 0;
}
