/*
 * Sets up a caller-supplied globals record, clearing it before the slots and the machine part are
 * filled, and builds the standard handler list separately, on demand.
 */
#include "textengine/engine_startup.h"

#include <cstring>

#include "textengine/core/hooks.h"
#include "textengine/drawing/device.h"
#include "textengine/files/file_handlers.h"
#include "textengine/standard_procs.h"

namespace textengine {

void sxInit(StylerGlobals* g, MemoryGlobals* mem_globals) {
  std::memset(g, 0, sizeof *g);
  g->mem_globals = mem_globals;
  // Set before sxSetStandardProcs, which ends by calling the proc in this slot.
  g->notify_proc = ProcSlotOf(&sxStandardNotifyProc);
  sxSetStandardProcs(g);
  sxMachineInit(g);
}

void sxShutdown(StylerGlobals* g) { sxMachineShutdown(g); }

int32_t sxSetStandardProcs(StylerGlobals* g) {
  StoreStandardProcs(g);
  NotifyProc* notify = SlotProc<NotifyProc>(g->notify_proc, &sxStandardNotifyProc, "the notify proc");
  return notify(g, 0);
}

void sxInitStandardHandlers(StylerGlobals* g) {
  MemoryRef list = g->file_handlers.get();
  // An existing list is emptied and refilled, so its ref stays the same.
  if (list) {
    SetMemorySize(list, 0);
  } else {
    list = sxAllocateNewRef(g->mem_globals.get(), sizeof(FileHandler), 0, 22, 0);
    g->file_handlers = list;
  }
  // Keys 0 to 22 are 23, less the two skipped: 21 records.
  for (int16_t key = 0; key <= kLastStandardKey; key++) {
    if (key == 3 || key == 20) continue;
    FileHandler handler = sxStandardHandlerRecord(key);
    void* record = AppendMemory(list, 1, 0);
    std::memcpy(record, &handler, sizeof handler);
    // Balances AppendMemory, which leaves the list in use.
    UnuseMemory(list);
  }
}

}  // namespace textengine
