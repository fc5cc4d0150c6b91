// First forms of the bridge's callback bodies that are still to come: each notes its call and answers
// the failure its callers can live with. A body's own file replaces its first form here when it is built.
#include "bridge/callback_bodies.h"
#include "bridge/procedure_bindings.h"
#include "services/pending_calls.h"

namespace bridge {

using services::NotePending;

// ---- Trampolines: nil is no procedure, which the Toolbox takes as "call nothing" ---------------------------
void* BindDialogItemProc(uint32_t procedure) {
  NotePending("BindDialogItemProc", procedure);
  return nullptr;
}
void ResetDialogItemProcs() { NotePending("ResetDialogItemProcs"); }
void* BindTrackControlProc(uint32_t procedure) {
  NotePending("BindTrackControlProc", procedure);
  return nullptr;
}

}  // namespace bridge
