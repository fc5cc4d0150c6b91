/*
 * Holds the storage behind the machine's shared cells: static initialization leaves them zero, a
 * load-time constructor copies in the quick operands, and ResetMachine restores both before
 * redoing the shared variables.
 */
#include "vm/machine_state.h"

#include "vm/shared_variables.h"

namespace vm {

uint32_t RegisterFile[kRegisterCount + 1];
uint32_t PC;
OperandSlot OperandSlots[2];
uint32_t ConditionWidth;
int32_t ConditionCell;
SavedCondition ConditionRing[kConditionRingSize];
uint16_t ConditionRingIndex;

namespace {
// Indexed directly by addressing mode, so the seven leading zeros keep mode 7 at index 7; mode 13
// yields 284 and mode 18 yields 76. This constant copy survives when object code overwrites
// QuickOperands.
constexpr int32_t kQuickOperands[32] = {
    0, 0, 0, 0, 0, 0, 0,
    1, 2, 0, -1, 4, 6, 284, 3, 10, 8, 5,                  // quick constants, modes 7..17
    76, -1, 1, 2, 4, 6, 8, 12, 28, 32, 36, 40, 44, 48,    // quick displacements, modes 18..31
};
}  // namespace
int32_t QuickOperands[32];

Handle ObjectCodeHandle;
uint32_t ObjectCodeStart;
uint32_t ObjectCodeEnd;

uint16_t BadAddressFlag;
uint16_t MemoryGuard;
uint16_t MemoryGuardSave;
uint32_t CrashLogOn;
int16_t CrashLogRefNum;
int32_t JumpHistory[kJumpHistorySize];
int32_t StopDepth;
CrashRecord crashData;

void ResetMachine() {
  std::memset(RegisterFile, 0, sizeof RegisterFile);
  PC = 0;
  // Also zeroes ConditionPtr, which is slot 1's ea.
  std::memset(OperandSlots, 0, sizeof OperandSlots);
  ConditionWidth = 0;
  ConditionCell = 0;
  std::memset(ConditionRing, 0, sizeof ConditionRing);
  ConditionRingIndex = 0;
  std::memcpy(QuickOperands, kQuickOperands, sizeof QuickOperands);
  // Only forgets the handle; the block is not released here.
  ObjectCodeHandle = nullptr;
  ObjectCodeStart = ObjectCodeEnd = 0;
  BadAddressFlag = MemoryGuard = MemoryGuardSave = 0;
  CrashLogOn = 0;
  CrashLogRefNum = 0;
  std::memset(JumpHistory, 0, sizeof JumpHistory);
  StopDepth = 0;
  std::memset(&crashData, 0, sizeof crashData);
  ClearSharedVariables();
  InitSharedVariables();
}

// QuickOperands must hold its constants before any object code runs, whether or not a reset came first.
namespace {
// Static initializers in other source files may run earlier and still see zeros.
struct QuickOperandsAtLoad {
  QuickOperandsAtLoad() { std::memcpy(QuickOperands, kQuickOperands, sizeof QuickOperands); }
} quickOperandsAtLoad;
}  // namespace

}  // namespace vm
