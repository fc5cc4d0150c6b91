// The bindings that only keep their procedure; the ones that hand out trampolines are in trampolines.cpp.
#include "bridge/procedures/procedure_bindings.h"

#include "bridge/procedures/trampolines.h"

namespace bridge {
namespace {
uint32_t dialogHookProc = 0, fileFilterProc = 0, printIdleProc = 0;
}  // namespace

void* BindDialogHookProc(uint32_t procedure) {
  dialogHookProc = procedure;
  return nullptr;
}
void* BindFileFilterProc(uint32_t procedure) {
  fileFilterProc = procedure;
  return nullptr;
}
void* BindPrintIdleProc(uint32_t procedure) {
  printIdleProc = procedure;
  return nullptr;
}

uint32_t KeptDialogHookProc() { return dialogHookProc; }
uint32_t KeptFileFilterProc() { return fileFilterProc; }
uint32_t KeptPrintIdleProc() { return printIdleProc; }

void ResetProcedureBindings() {
  dialogHookProc = fileFilterProc = printIdleProc = 0;
  ResetTrampolines();
}

}  // namespace bridge
