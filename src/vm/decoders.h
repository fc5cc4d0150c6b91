// Operand decoding and the small routines every control transfer shares.
//
// The decoders exist in two shapes: the named routines that take a slot and work on the global PC
// (for the debugger, the library and tests), and inline templates that take the PC by reference, so
// the fast loop can keep PC in a local while the handlers pass the global one.
#pragma once
#include <cstdint>

#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace vm {

enum DecoderKind { L, W, B, BD, None };

constexpr uint32_t DecoderWidthBytes(DecoderKind d) { return d == L ? 4 : d == W ? 2 : 1; }
constexpr uint32_t DecoderWidthCode(DecoderKind d) {
  return d == L ? kWidthLong : d == W ? kWidthWord : kWidthByte;
}

// ---- Named routines (global PC) -------------------------------------------------------------------------
// Each reads the slot's mode and register (stored by the instruction), reads extension words at PC,
// stores the effective address in the slot and, in modes 2 and 3, steps the register.
void DecodeLongOperand(int slot);
void DecodeWordOperand(int slot);
void DecodeByteOperand(int slot);
void DecodeByteDestOperand(int slot);
void FetchModeByte(int slot);

void TakeBranch();          // PC += 2 + the signed 16-bit displacement at PC
void JumpToOffset();        // PC = image start + the 32-bit code offset at PC
void ReturnFromRoutine();   // PC = popped 32-bit return address

// Copies the condition's value (4, 2 or 1 low bytes by width) and width into the next ring slot and
// returns that slot's number; the ring wraps silently.
uint16_t SaveCondition();
// Points the condition at a saved slot. The number is taken unsigned and kept within 0..15.
void LoadCondition(uint32_t slot);

// Crash data: while CrashLogOn is set, the decoders rewrite the crash record at every memory operand.
void WriteCrashData(uint32_t effectiveAddress);
void RecordJump();
// The same two, for a loop that keeps PC in a local.
void WriteCrashDataAt(uint32_t pc);
void RecordJumpAt(uint32_t pc);

// Where the crash record goes: the host installs the writer that puts the 440 bytes into the crash-log
// file (CrashLogRefNum, opened by the console's "crashlog"); tests may install one of their own. Until
// one is installed, and after nullptr, the record is not written.
using CrashLogWriter = void (*)(int16_t refNum, const void* data, uint32_t size);
void SetCrashLogWriter(CrashLogWriter writer);

// Host address named by an absolute address word. `native` allows the third row (>= 0x80000000 is the
// address itself); without it every word from 0x800000 up selects a shared variable.
inline uint32_t AbsoluteAddress(uint32_t word, bool native) {
  if (word < kSharedVariableBase) return ObjectCodeStart + word;
  if (native && word >= kHostAddressBase) return word;
  uint32_t k = (word - kSharedVariableBase) >> 3;
  if (k < kSharedVariableCount) return SharedVariableTable[k];
  return SharedVariableAddress(k);
}

// ---- Inline decoder ---------------------------------------------------------------------------------------
// Decodes the operand of `modeByte` into slot `Slot`, advancing pc past its extension word.
template <DecoderKind D, int Slot>
inline __attribute__((always_inline)) uint32_t DecodeOperand(uint8_t modeByte, uint32_t& pc) {
  constexpr uint32_t w = DecoderWidthBytes(D);
  const uint32_t mode = modeByte & 31;
  const uint32_t r = modeByte >> 5;
  OperandSlots[Slot].mode = static_cast<uint8_t>(mode);
  OperandSlots[Slot].reg = static_cast<uint8_t>(r);
  uint32_t ea;
  // Registers and immediates are the common operands: test for them before the full mode switch.
  if (mode == 0) [[likely]] {
    if constexpr (D == BD && Slot == 1) RegisterFile[r] &= 0xFF;
    ea = CellAddress(&RegisterFile[r]);
    OperandSlots[Slot].ea = ea;
    return ea;
  }
  if (mode == 6) {
    ea = pc;
    pc += 4;
    OperandSlots[Slot].ea = ea;
    return ea;
  }
  switch (mode) {
    case 1: ea = RegisterFile[r]; break;
    case 2: ea = RegisterFile[r]; RegisterFile[r] += w; break;
    case 3: RegisterFile[r] -= w; ea = RegisterFile[r]; break;
    case 4: ea = RegisterFile[r] + Read32(pc); pc += 4; break;
    case 5:
      ea = AbsoluteAddress(Read32(pc), D == L);
      pc += 4;
      OperandSlots[Slot].ea = ea;
      return ea;
    default:
      if (mode <= 17) {
        ea = CellAddress(&QuickOperands[mode]);
        OperandSlots[Slot].ea = ea;
        return ea;
      }
      ea = RegisterFile[r] + static_cast<uint32_t>(QuickOperands[mode]);
      break;
  }
  OperandSlots[Slot].ea = ea;
  if (CrashLogOn) [[unlikely]] WriteCrashDataAt(pc);
  return ea;
}

}  // namespace vm
