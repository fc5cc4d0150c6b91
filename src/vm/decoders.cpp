/*
 * Runs operand decoding and control transfers on the global PC, and keeps saved conditions and
 * crash records. The slot decoders need the slot's mode and register stored beforehand, as
 * FetchModeByte does, and pass them to the inline decoder.
 */
#include "vm/decoders.h"

#include <cstring>

namespace vm {

namespace {

CrashLogWriter crashLogWriter = nullptr;

template <DecoderKind D>
void DecodeSlot(int slot) {
  // Rebuilds the packed byte: mode 4 with register 2 gives 0x44.
  uint8_t modeByte = static_cast<uint8_t>(OperandSlots[slot].mode | (OperandSlots[slot].reg << 5));
  if (slot == 0)
    DecodeOperand<D, 0>(modeByte, PC);
  else
    DecodeOperand<D, 1>(modeByte, PC);
}

}  // namespace

void DecodeLongOperand(int slot) { DecodeSlot<L>(slot); }
void DecodeWordOperand(int slot) { DecodeSlot<W>(slot); }
void DecodeByteOperand(int slot) { DecodeSlot<B>(slot); }
void DecodeByteDestOperand(int slot) { DecodeSlot<BD>(slot); }

void FetchModeByte(int slot) {
  uint8_t modeByte = Read8(PC);
  PC += 1;
  OperandSlots[slot].mode = modeByte & 31;
  OperandSlots[slot].reg = modeByte >> 5;
}

// The displacement counts from the end of its own word, so -2 lands on that word again.
void TakeBranch() { PC = PC + 2 + static_cast<uint32_t>(static_cast<int16_t>(Read16(PC))); }

void JumpToOffset() { PC = ObjectCodeStart + Read32(PC); }

void ReturnFromRoutine() { PC = Pop32(); }

uint16_t SaveCondition() {
  // Masking works as a wrap only while the ring size is a power of two.
  uint16_t slot = ConditionRingIndex & (kConditionRingSize - 1);
  SavedCondition& saved = ConditionRing[slot];
  switch (ConditionWidth) {
    // The condition may point anywhere the object code chose: read through the checked accessor.
    case kWidthLong: std::memcpy(&saved.value, Accessed(HostPtr(ConditionPtr), 4), 4); break;
    // Narrow copies leave the cell's upper bytes stale; the width saved below keeps later reads
    // off them.
    case kWidthWord: std::memcpy(&saved.value, Accessed(HostPtr(ConditionPtr), 2), 2); break;
    case kWidthByte: std::memcpy(&saved.value, Accessed(HostPtr(ConditionPtr), 1), 1); break;
    default: break;
  }
  saved.width = ConditionWidth;
  ConditionRingIndex = static_cast<uint16_t>((slot + 1) & (kConditionRingSize - 1));
  return slot;
}

void LoadCondition(uint32_t slot) {
  SavedCondition& saved = ConditionRing[slot & (kConditionRingSize - 1)];
  ConditionWidth = saved.width;
  // The condition now refers to the ring cell itself, so a later save that reuses this slot
  // changes it.
  ConditionPtr = CellAddress(&saved.value);
}

void WriteCrashDataAt(uint32_t pc) {
  crashData.pcOffset = pc - ObjectCodeStart;
  std::memcpy(crashData.registers, RegisterFile, sizeof crashData.registers);
  crashData.sp = SP;
  crashData.objectCodeStart = ObjectCodeStart;
  std::memcpy(crashData.jumpHistory, JumpHistory, sizeof crashData.jumpHistory);
  // The global record is filled in even when no writer is installed.
  if (crashLogWriter) crashLogWriter(CrashLogRefNum, &crashData, sizeof crashData);
}

void WriteCrashData(uint32_t) { WriteCrashDataAt(PC); }

void RecordJumpAt(uint32_t pc) {
  // Newest jump first: the overlapping shift needs memmove and drops the oldest entry.
  std::memmove(JumpHistory + 1, JumpHistory, sizeof(JumpHistory[0]) * (kJumpHistorySize - 1));
  JumpHistory[0] = static_cast<int32_t>(pc - ObjectCodeStart);
}

void RecordJump() { RecordJumpAt(PC); }

void SetCrashLogWriter(CrashLogWriter writer) { crashLogWriter = writer; }

}  // namespace vm
