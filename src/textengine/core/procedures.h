// Calling through a procedure slot. A slot (document hook, style or paragraph procedure, file handler
// procedure) holds a 4-byte value that the object code may copy in and out and may overwrite. The engine
// jumps only to native procedures it knows: its own, or those the host and the bindings registered, each
// registered with its signature. Any other value is kept in the slot but never called: the caller gets the
// slot's standard procedure instead, and the value is traced once.
#pragma once
#include <cstdint>
#include <typeinfo>

#include "textengine/core/records.h"

namespace textengine {

// Records proc as callable through slots of its own signature. Idempotent.
void RegisterEngineProcedure(const void* proc, const std::type_info& signature);
template <class F>
void RegisterEngineProc(F* proc) {
  RegisterEngineProcedure(reinterpret_cast<const void*>(proc), typeid(F));
}

// The slot value of a native procedure, registered as it is stored.
template <class F>
ProcSlot ProcSlotOf(F* proc) {
  if (!proc) return ProcSlot{0};
  RegisterEngineProc(proc);
  return ProcSlot{GuestAddress(reinterpret_cast<const void*>(proc))};
}

// True when raw names a registered procedure of this signature.
bool IsEngineProcedure(uint32_t raw, const std::type_info& signature);
// Traces an unknown slot value, once per value.
void TraceUnknownProcedure(uint32_t raw, const char* slot_name);

// The procedure to call for slot: its own when registered with signature F, else `standard`.
template <class F>
F* SlotProc(ProcSlot slot, F* standard, const char* slot_name) {
  if (slot.raw == GuestAddress(reinterpret_cast<const void*>(standard))) return standard;
  if (IsEngineProcedure(slot.raw, typeid(F))) return reinterpret_cast<F*>(static_cast<uintptr_t>(slot.raw));
  if (slot.raw) TraceUnknownProcedure(slot.raw, slot_name);
  return standard;
}

// Forgets every registration but the engine's own re-registers as it stores its procedures (tests).
void ResetEngineProcedures();

}  // namespace textengine
