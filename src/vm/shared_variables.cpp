#include "vm/shared_variables.h"

#include <cstring>

#include "win/trace.h"

namespace vm {

uint32_t SharedVariableTable[kSharedVariableCount];

namespace {

// Sizes in number order.
constexpr uint16_t kSizes[kSharedVariableCount] = {
#define SHARED_VARIABLE(number, size) size,
#include "vm/shared_variables.def"
};

// Every number once, in order: row k of shared_variables.def is variable k.
constexpr bool RowsInOrder() {
  int expected = 0;
#define SHARED_VARIABLE(number, size) if (number != expected++) return false;
#include "vm/shared_variables.def"
  return expected == kSharedVariableCount;
}
static_assert(RowsInOrder(), "shared_variables.def must hold variables 0..269 once each, in number order");

constexpr uint32_t TotalSize() {
  uint32_t total = 0;
  for (uint16_t s : kSizes) total += s;
  return total;
}

// The tail room keeps a wide access at the last variables (a long, a rectangle, a 256-byte string)
// inside this array.
constexpr uint32_t kTailRoom = 256;
alignas(8) uint8_t storage[TotalSize() + kTailRoom];
// Wide enough for anything an instruction can move through one operand (a 256-byte string, a rect).
alignas(8) uint8_t scratchCell[kSharedScratchSize];

}  // namespace

uint32_t SharedVariableSize(uint32_t k) { return k < kSharedVariableCount ? kSizes[k] : 0; }

void InitSharedVariables() {
  uint32_t offset = 0;
  for (int k = 0; k < kSharedVariableCount; ++k) {
    SharedVariableTable[k] = HostAddress(storage + offset);
    offset += kSizes[k];
  }
}

void ClearSharedVariables() {
  std::memset(storage, 0, sizeof storage);
  std::memset(scratchCell, 0, sizeof scratchCell);
}

uint32_t SharedScratchAddress() { return HostAddress(scratchCell); }

uint32_t SharedVariableAddress(uint32_t k) {
  if (k < kSharedVariableCount) return SharedVariableTable[k];
  Trace(TraceChannel::machine, "Shared variable %u does not exist; using a scratch cell", k);
  return HostAddress(scratchCell);
}

uint32_t SharedVariableEA(uint32_t address) { return SharedVariableAddress((address - kSharedVariableBase) >> 3); }

}  // namespace vm
