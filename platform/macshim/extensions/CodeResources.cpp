// Native procedures standing for the definition resources a program would otherwise carry.
#include "macshim/extensions/ShimExtensions.h"
#include "macshim/lists/Lists.h"

OSErr Shim_CodeResource(SInt32 set, ResType type, SInt16 id, void* procedure) {
  if (set != 1) return paramErr;
  if (type == FourCharCode("MDEF")) {
    const MenuDefSpec spec{kMenuDefProcPtr, reinterpret_cast<MenuDefProcPtr>(procedure)};
    RegisterMenuDefinition(id, &spec);
    return noErr;
  }
  if (type == FourCharCode("LDEF")) {
    macshim::RegisterListDefinition(id, reinterpret_cast<ListDefProcPtr>(procedure));
    return noErr;
  }
  return paramErr;
}
