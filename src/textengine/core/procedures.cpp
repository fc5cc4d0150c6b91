/*
 * Keeps a process-wide table from guest address to signature, checked before a slot value is
 * called, and a set of values already traced.
 */
#include "textengine/core/procedures.h"

#include <unordered_map>
#include <unordered_set>

#include "win/trace.h"

namespace textengine {
namespace {

// Address -> the signature it was registered with.
std::unordered_map<uint32_t, const std::type_info*>& Registry() {
  // Built on first use, so even a static initializer elsewhere can register.
  static std::unordered_map<uint32_t, const std::type_info*> registry;
  return registry;
}
std::unordered_set<uint32_t>& Traced() {
  static std::unordered_set<uint32_t> traced;
  return traced;
}

}  // namespace

void RegisterEngineProcedure(const void* proc, const std::type_info& signature) {
  // Registering an address again replaces its signature, so the last one wins.
  if (proc) Registry()[GuestAddress(proc)] = &signature;
}

bool IsEngineProcedure(uint32_t raw, const std::type_info& signature) {
  auto it = Registry().find(raw);
  // Compares by value, because one type may have several type_info objects.
  return it != Registry().end() && *it->second == signature;
}

void TraceUnknownProcedure(uint32_t raw, const char* slot_name) {
  // A procedure registered under another signature also counts as unknown here.
  if (Traced().insert(raw).second)
    Trace(TraceChannel::textengine, "Text engine: %s holds %08X, which is no procedure of the engine; "
          "the standard one runs instead", slot_name, raw);
}

void ResetEngineProcedures() {
  Registry().clear();
  Traced().clear();
}

}  // namespace textengine
