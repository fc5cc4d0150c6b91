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

// ---- Routines over the object code's records -----------------------------------------------------------------
void FillQDGlobals(uint8_t* record) { NotePending("FillQDGlobals", record); }
void* LowMemoryGlobalAddress(uint32_t address) {
  NotePending("LowMemoryGlobalAddress", address);
  return nullptr;  // an unknown global
}
void SuspendStackCrawl() { NotePending("SuspendStackCrawl"); }
void RestoreStackCrawl() { NotePending("RestoreStackCrawl"); }
const char* TypeCreatorForExtension(const unsigned char* name) {
  static const char unknown[9] = "        ";  // static: the object code reads it
  NotePending("TypeCreatorForExtension", name);
  return unknown;
}
uint16_t ValidateCardNumber(const char* digits) {
  NotePending("ValidateCardNumber", digits);
  return 1;  // fails
}
int32_t RunPrintLoop(void* session, void* settings, void* format, uint32_t lastPage) {
  NotePending("RunPrintLoop", session, settings, format, lastPage);
  return -4;  // unimpErr: nothing was printed
}
void ScanMarksIntoMenu(TEHandle text, int16_t menuID, int16_t* offsets, int32_t count) {
  NotePending("ScanMarksIntoMenu", text, menuID, offsets, count);
}
void DrawTextBox(const Rect* box, const char* text, int32_t length, uint32_t ignored1, uint16_t ignored2) {
  NotePending("DrawTextBox", box, text, length, ignored1, ignored2);
}
void SetItemSubMenuID(MenuRef menu, uint16_t item, uint16_t subMenuID) {
  NotePending("SetItemSubMenuID", menu, item, subMenuID);
}
void UnionRectsPlain(const Rect* a, const Rect* b, Rect* out) { NotePending("UnionRectsPlain", a, b, out); }

}  // namespace bridge
