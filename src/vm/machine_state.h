// The virtual machine's state: one machine per process, kept in plain process-wide cells that the
// interpreter loops, the instruction bodies, the native call handlers and the nested runs all share.
//
// Object-code addresses are host addresses (32 bits, little-endian), so every address cell here is a
// uint32_t and HostPtr() turns one into a pointer. Everything the object code can address lies below
// 0x80000000 (the Memory Manager's arena, static buffers of a non-PIE program).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "macshim/MacTypes.h"

namespace vm {

// ---- Registers -------------------------------------------------------------------------------------
// R0..R6 general, R7 = SP. Kept in memory, consecutively: effective addresses, the condition and
// MOVRECT's register pairs point into this array. One spare cell follows SP, so that a rectangle
// operand naming SP (two consecutive cells) stays inside the array.
constexpr int kRegisterCount = 8;
constexpr int kSP = 7;
extern uint32_t RegisterFile[kRegisterCount + 1];
inline uint32_t& SP = RegisterFile[kSP];

// Host address of the next code byte; 0 = nothing loaded, or a nested run has returned to its caller.
extern uint32_t PC;

// ---- Operand slots and the condition ----------------------------------------------------------------
// Slot 0 = source, slot 1 = destination. Slot 1's effective address is ConditionPtr itself, so decoding
// a destination operand also points the condition at it.
struct OperandSlot {
  uint8_t mode;      // addressing mode 0..31
  uint8_t reg;       // register number 0..7
  uint16_t unused;
  uint32_t ea;       // effective address (a host address)
};
extern OperandSlot OperandSlots[2];
inline uint32_t& ConditionPtr = OperandSlots[1].ea;

enum ConditionWidthCode : uint32_t { kWidthLong = 0, kWidthWord = 1, kWidthByte = 2 };
extern uint32_t ConditionWidth;   // width of the value at ConditionPtr: 0 long, 1 word, 2 byte
extern int32_t ConditionCell;     // results without a destination: compares (-1/0/+1), bit tests

struct SavedCondition {
  uint32_t value;   // only the low bytes named by width are rewritten by a save
  uint32_t width;
};
constexpr int kConditionRingSize = 16;
extern SavedCondition ConditionRing[kConditionRingSize];
extern uint16_t ConditionRingIndex;  // slot that the next save fills

// Quick constants (modes 7..17) and quick displacements (modes 18..31). Writable: a quick constant used
// as a destination changes that constant for the rest of the process.
extern int32_t QuickOperands[32];

// ---- The loaded program -------------------------------------------------------------------------------
// "target" loads the image into a locked handle and sets these three; code offsets are added to
// ObjectCodeStart, which equals the handle's master pointer because the handle stays locked.
extern Handle ObjectCodeHandle;
extern uint32_t ObjectCodeStart;
extern uint32_t ObjectCodeEnd;
// The sizes of image "target" accepts: room for the first opcode word, and no more than the
// assembler writes.
constexpr int32_t kObjectCodeMinimum = 2;
constexpr int32_t kObjectCodeLimit = 1499900;

// ---- Guards, debugger and crash-log cells --------------------------------------------------------------
extern uint16_t BadAddressFlag;    // set only by the console's address check
extern uint16_t MemoryGuard;
extern uint16_t MemoryGuardSave;
extern uint32_t CrashLogOn;
extern int16_t CrashLogRefNum;
constexpr int kJumpHistorySize = 100;
extern int32_t JumpHistory[kJumpHistorySize];   // code offsets of recent control transfers, newest first
extern int32_t StopDepth;                       // call depth at which the debugger's run loop stops
// The StopDepth that DEBUGGER and the never-taken branches set under the debugger: deeper than any real
// call chain, so the run loop stops at once.
constexpr int32_t kStopAtOnceDepth = 1000;

// The crash record: 110 little-endian words, rewritten in place in the crash-log file.
struct CrashRecord {
  uint32_t pcOffset;                       // PC - ObjectCodeStart
  uint32_t registers[7];                   // R0..R6
  uint32_t sp;
  uint32_t objectCodeStart;
  int32_t jumpHistory[kJumpHistorySize];
};
static_assert(sizeof(CrashRecord) == 440);
extern CrashRecord crashData;

// ---- Shared variables -------------------------------------------------------------------------------------
constexpr int kSharedVariableCount = 270;
constexpr uint32_t kSharedVariableBase = 0x800000;
constexpr uint32_t kHostAddressBase = 0x80000000;
extern uint32_t SharedVariableTable[kSharedVariableCount];   // entry k = host address of variable k

// ---- Native dispatch ---------------------------------------------------------------------------------------
// Every native routine the object code reaches (trap, callback, text-engine call, library routine) has
// this shape: it finds its arguments on the VM stack or in registers and leaves its results there.
using NativeHandler = void (*)();

constexpr int kLastTrap = 867;
constexpr int kLastCallback = 165;
constexpr int kLastStylerCall = 280;
constexpr int kLastLibraryRoutine = 137;

// ---- Small accessors for native code -------------------------------------------------------------------------
inline uint8_t* HostPtr(uint32_t address) { return HostPointer<uint8_t>(address); }
// The guest address of a host pointer; stops the program, naming the caller, when it lies outside the window.
inline uint32_t HostAddress(const void* p, SourcePlace where = SourcePlace::current()) {
  return GuestAddress(p, where);
}
// The address of one of the machine's own static cells (registers, quick operands, the condition cell),
// which lie in the window by construction: unchecked, for the instruction paths.
inline uint32_t CellAddress(const void* cell) { return UncheckedGuestAddress(cell); }

// The host bytes of an access of `size` bytes. In the release build the hardware checks the access: an
// unmapped address faults, and the run guard turns the signal into the debugger's "Bad Address!!!". The
// sanitizer build maps memory the hardware would refuse (the sanitizer's shadow at 0x7FFF8000) and stops
// on accesses it allows (page zero, freed arena blocks), so there the access is checked here and a bad
// one takes the same way out as the signal (SanitizedAccessFault, run_guard.cpp).
#if defined(__SANITIZE_ADDRESS__)
void SanitizedAccessFault(uintptr_t address);
bool SanitizedAccessIsBad(const uint8_t* host, size_t size);
inline uint8_t* Accessed(uint8_t* host, size_t size) {
  if (SanitizedAccessIsBad(host, size)) SanitizedAccessFault(uintptr_t(host));
  return host;
}
#else
inline uint8_t* Accessed(uint8_t* host, size_t) { return host; }
#endif

inline uint32_t Read32(uint32_t a) { uint32_t v; std::memcpy(&v, Accessed(HostPtr(a), 4), 4); return v; }
inline uint16_t Read16(uint32_t a) { uint16_t v; std::memcpy(&v, Accessed(HostPtr(a), 2), 2); return v; }
inline uint8_t Read8(uint32_t a) { return *Accessed(HostPtr(a), 1); }
inline void Write32(uint32_t a, uint32_t v) { std::memcpy(Accessed(HostPtr(a), 4), &v, 4); }
inline void Write16(uint32_t a, uint16_t v) { std::memcpy(Accessed(HostPtr(a), 2), &v, 2); }
inline void Write8(uint32_t a, uint8_t v) { *Accessed(HostPtr(a), 1) = v; }

// The VM stack grows downward; SP addresses its top item.
inline void Push32(uint32_t v) { SP -= 4; Write32(SP, v); }
inline void Push16(uint16_t v) { SP -= 2; Write16(SP, v); }
inline uint32_t Pop32() { uint32_t v = Read32(SP); SP += 4; return v; }
inline uint16_t Pop16() { uint16_t v = Read16(SP); SP += 2; return v; }
// The 32-bit word `offset` bytes above SP (native call frames are read at fixed offsets).
inline uint32_t StackWord(uint32_t offset) { return Read32(SP + offset); }

// Host address of a code offset in the loaded image.
inline uint32_t CodeAddress(uint32_t offset) { return ObjectCodeStart + offset; }

// Host address of shared variable k (k < 270); the scratch cell for any other number.
uint32_t SharedVariableAddress(uint32_t k);

// Puts every cell above back to its load-time value (QuickOperands to their constants, the rest 0) and
// fills SharedVariableTable. For tests and start-up.
void ResetMachine();

}  // namespace vm
