// The print loop: the object code's hook 27 draws each page of a print session in turn.
#include "bridge/callbacks/callback_bodies.h"
#include "host/startup/window_notifications.h"
#include "macshim/printing/Printing.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "win/trace.h"

namespace bridge {

namespace {

// Hook 27 with the page's port and its number; the hook's routine removes them.
void DrawPage(GrafPtr port, uint32_t page) {
  if (!host::ObjectCodeHooksReady()) {
    DebugTrace("RunPrintLoop: the object code has no stack or hook table; page %u left blank", page);
    return;
  }
  vm::Push32(GuestAddress(port));
  vm::Push32(page);
  vm::CallVMHook(host::kPrintPageHook);
}

// The loop itself; `status` is the first error.
OSStatus PrintPages(PMPrintSession session, PMPrintSettings settings, PMPageFormat format, uint32_t lastPage) {
  UInt32 first = 0, last = 0;
  OSStatus status = PMGetFirstPage(settings, &first);
  if (status == noErr) status = PMGetLastPage(settings, &last);
  if (status != noErr) return status;
  if (last > lastPage) last = lastPage;
  status = PMSetLastPage(settings, last, false);
  if (status == noErr) status = PMSessionBeginDocument(session, settings, format);
  if (status != noErr) return status;

  // 64 bits: a last page of 0xFFFFFFFF ends the loop rather than wrapping it.
  for (uint64_t page = first; page <= last && status == noErr && PMSessionError(session) == noErr; ++page) {
    status = PMSessionBeginPage(session, format, nullptr);
    if (status == noErr) {
      GuestPtr<GrafPort> kept = nullptr;
      GetPort(&kept);
      GrafPtr port = nullptr;
      status = PMSessionGetGraphicsContext(session, kPMGraphicsContextQuickDraw, &port);
      if (status == noErr) {
        MacSetPort(port);
        DrawPage(port, uint32_t(page));
        MacSetPort(kept);
      }
    }
    const OSStatus ended = PMSessionEndPage(session);
    if (status == noErr) status = ended;
  }
  const OSStatus ended = PMSessionEndDocument(session);
  if (status == noErr) status = ended;
  if (status == noErr) status = PMSessionError(session);
  return status;
}

}  // namespace

int32_t RunPrintLoop(void* session, void* settings, void* format, uint32_t lastPage) {
  const OSStatus status = PrintPages(static_cast<PMPrintSession>(session), static_cast<PMPrintSettings>(settings),
                                     static_cast<PMPageFormat>(format), lastPage);
  const PMResolution screen{72, 72};
  PMSetResolution(static_cast<PMPageFormat>(format), &screen);
  return status;
}

}  // namespace bridge
