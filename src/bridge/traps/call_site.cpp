/*
 * Turns the machine's current PC into short text for traces, built in one static buffer.
 */
#include "bridge/traps/call_site.h"

#include <cstdio>

#include "host/debugger/symbol_map.h"
#include "vm/machine_state.h"

namespace bridge {

const char* NativeCallSite() {
  static char site[96];
  // The lookup leaves its answer in host::SymbolName and host::SymbolOffset, so it must run before
  // they are read; snprintf cuts long names at 95 characters.
  if (host::FindNearestSymbol(vm::PC))
    std::snprintf(site, sizeof site, "%s+%d", host::SymbolName, int(host::SymbolOffset));
  else
    std::snprintf(site, sizeof site, "code offset 0x%X", unsigned(vm::PC - vm::ObjectCodeStart));
  return site;
}

}  // namespace bridge
