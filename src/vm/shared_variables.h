// The shared variables: 270 host cells that the object code names as 0x800000 + 8*k and the host reaches
// directly. Each variable is its own cell, laid out contiguously in number order at the sizes the object
// code was built against.
#pragma once
#include <cstdint>

#include "vm/machine_state.h"

namespace vm {

// Numbers of the shared variables that host code reads or writes by name.
enum SharedVariable : uint32_t {
#define VARIABLE(number, name, size) k##name = number,
#include "vm/shared_variables.def"
};

// Byte size reserved for variable k (k < 270).
uint32_t SharedVariableSize(uint32_t k);

// Fills SharedVariableTable with the address of each variable. Start-up calls it before any object code
// runs; the variables themselves are not touched.
void InitSharedVariables();

// Sets every variable to 0 (process start; tests).
void ClearSharedVariables();

// The host callback's view of an absolute shared-variable address: the address of variable
// (address - 0x800000) >> 3, or the scratch cell when that number is not a variable.
uint32_t SharedVariableEA(uint32_t address);

// Typed access for host code. The cells are packed, so these copy rather than dereference.
inline uint32_t GetShared32(uint32_t k) { return Read32(SharedVariableAddress(k)); }
inline uint16_t GetShared16(uint32_t k) { return Read16(SharedVariableAddress(k)); }
inline uint8_t GetShared8(uint32_t k) { return Read8(SharedVariableAddress(k)); }
inline void SetShared32(uint32_t k, uint32_t v) { Write32(SharedVariableAddress(k), v); }
inline void SetShared16(uint32_t k, uint16_t v) { Write16(SharedVariableAddress(k), v); }
inline void SetShared8(uint32_t k, uint8_t v) { Write8(SharedVariableAddress(k), v); }

// The scratch cell that absorbs accesses through numbers past the table, and its size.
constexpr uint32_t kSharedScratchSize = 512;
uint32_t SharedScratchAddress();

}  // namespace vm
