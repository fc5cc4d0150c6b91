// The instruction bodies, written once and driven by two loops.
//
// Every opcode row of opcodes.def names an operation (a struct OpXXX with a Run body) and, for a fused
// or absolute row, its operand descriptors. Execute<> turns a row into one instruction: the generic
// skeleton (mode bytes, decoders, width, the BadAddressFlag stop) for G1/G2 rows, the fixed operands for
// FU/AB rows, or the operation alone for GX rows. The policy parameter says which loop runs it:
// HandlerPolicy for OpcodeHandlers, FastPolicy for RunInterpreter, which differ only where the
// interpreter-loop rules say so (flag stops, RecordJump, DEBUGGER) and in how the fast loop moves counted
// strings (by words where nothing can tell it from bytes).
//
// PC is passed by reference: the handlers pass the global, the fast loop a local that it writes back
// around every native call.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/native_dispatch.h"
#include "vm/opcode_table.h"
#include "win/trace.h"

#define VM_INLINE inline __attribute__((always_inline))

namespace vm::detail {

// What the loop must do after an instruction.
enum Flow { kNext, kStop, kCheckPC };

struct HandlerPolicy {
  static constexpr bool kFast = false;
};
struct FastPolicy {
  static constexpr bool kFast = true;
};

// The generic instructions whose operand decoding the fast loop carries inline without a flag test: the
// FastUnchecked rows of opcodes.def.
constexpr bool FastLoopIgnoresFlag(int n) { return (kOpcodeFlags[n] & FastUnchecked) != 0; }

// An effective address as the operations see it: the guest address the machine keeps (ConditionPtr, the
// value LEA stores) and the host pointer that reads and writes go through. An operand fixed by its
// opcode (a register, an immediate) carries its cell's pointer, which the compiler knows, so the
// operation reads and writes the cell directly.
struct Address {
  uint32_t guest;
  uint8_t* host;
  VM_INLINE Address(uint32_t address) : guest(address), host(HostPtr(address)) {}
  VM_INLINE Address(uint32_t address, void* cell) : guest(address), host(static_cast<uint8_t*>(cell)) {}
  VM_INLINE operator uint32_t() const { return guest; }
};
template <class T>
VM_INLINE Address CellOperand(T* cell) {
  return Address(CellAddress(cell), cell);
}

using vm::Read16;
using vm::Read32;
using vm::Read8;
using vm::Write16;
using vm::Write32;
using vm::Write8;
VM_INLINE uint32_t Read32(Address a) { uint32_t v; std::memcpy(&v, Accessed(a.host, 4), 4); return v; }
VM_INLINE uint16_t Read16(Address a) { uint16_t v; std::memcpy(&v, Accessed(a.host, 2), 2); return v; }
VM_INLINE uint8_t Read8(Address a) { return *Accessed(a.host, 1); }
VM_INLINE void Write32(Address a, uint32_t v) { std::memcpy(Accessed(a.host, 4), &v, 4); }
VM_INLINE void Write16(Address a, uint16_t v) { std::memcpy(Accessed(a.host, 2), &v, 2); }
VM_INLINE void Write8(Address a, uint8_t v) { *Accessed(a.host, 1) = v; }

constexpr uint32_t kKeepWidth = 0xFF;  // an operation that leaves ConditionWidth alone

// ---- Small helpers ------------------------------------------------------------------------------------------

// The condition value: signed, at its width; an unknown width code reads 32 bits.
VM_INLINE int32_t ConditionValue() {
  switch (ConditionWidth) {
    case kWidthWord: return static_cast<int16_t>(Read16(ConditionPtr));
    case kWidthByte: return static_cast<int8_t>(Read8(ConditionPtr));
    default: return static_cast<int32_t>(Read32(ConditionPtr));
  }
}

VM_INLINE void SetCompare(int r) {
  ConditionCell = r;
  ConditionPtr = CellAddress(&ConditionCell);
  ConditionWidth = kWidthLong;
}

// -1, 0 or +1, without a branch: a compare's outcome is as often a coin toss as not.
template <class T>
VM_INLINE int Order(T a, T b) {
  return int(a > b) - int(a < b);
}

// Runs a native routine with the global PC current, and takes back whatever PC it left.
VM_INLINE void CallNative(NativeHandler handler, uint32_t& pc) {
  PC = pc;
  handler();
  pc = PC;
}

VM_INLINE void RunLibrary(uint32_t target, uint32_t& pc) {
  int n = static_cast<int16_t>(target & 0xFFFF);
  if (n >= 0 && n <= kLastLibraryRoutine) CallNative(LibDispatch[n], pc);
}

template <class P>
VM_INLINE void NoteJump(uint32_t pc) {
  if constexpr (P::kFast) {
    if (CrashLogOn) [[unlikely]] RecordJumpAt(pc);
  }
}

VM_INLINE void Branch(bool taken, uint32_t& pc) {
  pc += taken ? 2 + static_cast<uint32_t>(static_cast<int16_t>(Read16(pc))) : 2;
}

// A jump through a CallTarget word: a code offset when positive, else a library routine run as a tail
// call after popping the return address.
template <class P>
VM_INLINE Flow JumpThrough(uint32_t target, uint32_t& pc, bool record) {
  if (static_cast<int32_t>(target) > 0) {
    pc = ObjectCodeStart + target;
    if (record) NoteJump<P>(pc);
    return kNext;
  }
  pc = Pop32();
  RunLibrary(target, pc);
  return kCheckPC;
}

VM_INLINE Flow Return(uint32_t& pc) {
  pc = Pop32();
  return kCheckPC;
}

// A string operand in register mode is the string that the register points at.
VM_INLINE uint32_t StringAt(int slot, uint32_t ea) { return OperandSlots[slot].mode == 0 ? Read32(ea) : ea; }

// Rotate of a w-bit value by k (0..31); counts beyond the width give 0, as the shift-and-add does.
template <int Bits>
VM_INLINE uint32_t RotateLeftNarrow(uint32_t v, uint32_t k) {
  constexpr uint32_t mask = (1u << Bits) - 1;
  if (k > Bits) return 0;
  if (k == 0 || k == Bits) return v & mask;
  return ((v << k) | (v >> (Bits - k))) & mask;
}
template <int Bits>
VM_INLINE uint32_t RotateRightNarrow(uint32_t v, uint32_t k) {
  constexpr uint32_t mask = (1u << Bits) - 1;
  if (k > Bits) return 0;
  if (k == 0 || k == Bits) return v & mask;
  return ((v >> k) | (v << (Bits - k))) & mask;
}

inline uint32_t preValue;  // what POP and SSTS do before their operand is decoded

// ---- Operations ---------------------------------------------------------------------------------------------
// Run(s, d, pc): s = the first operand's effective address, d = the second's (a one-operand instruction's
// operand is d). The condition already stands on d with the instruction's width.

#define VM_OP(Name, Width)                      \
  struct Name {                                 \
    static constexpr uint32_t kWidth = Width;   \
    template <class P>                          \
    static VM_INLINE Flow Run([[maybe_unused]] Address s, [[maybe_unused]] Address d, [[maybe_unused]] uint32_t& pc)
#define VM_END \
  }            \
  ;

// Data movement
VM_OP(OpMOV, kWidthLong) { Write32(d, Read32(s)); return kNext; } VM_END
VM_OP(OpMOV16, kWidthWord) { Write16(d, Read16(s)); return kNext; } VM_END
VM_OP(OpMOVB, kWidthByte) { Write8(d, Read8(s)); return kNext; } VM_END
VM_OP(OpMOV16SignExtend, kWidthWord) { Write32(d, uint32_t(int32_t(int16_t(Read16(s))))); return kNext; } VM_END
VM_OP(OpMOVBSignExtend, kWidthByte) { Write32(d, uint32_t(int32_t(int8_t(Read8(s))))); return kNext; } VM_END
VM_OP(OpMOVBWhole, kWidthByte) { Write32(d, Read32(s)); return kNext; } VM_END
VM_OP(OpCLR, kWidthLong) { Write32(d, 0); return kNext; } VM_END
VM_OP(OpCLR16, kWidthWord) { Write16(d, 0); return kNext; } VM_END
VM_OP(OpCLRB, kWidthByte) { Write8(d, 0); return kNext; } VM_END
VM_OP(OpSET, kWidthLong) { Write32(d, 0xFFFFFFFF); return kNext; } VM_END
VM_OP(OpSET16, kWidthWord) { Write16(d, 0xFFFF); return kNext; } VM_END
VM_OP(OpSETB, kWidthByte) { Write8(d, 0xFF); return kNext; } VM_END
VM_OP(OpLEA, kWidthLong) { Write32(s, d); return kNext; } VM_END
VM_OP(OpLEAAbsolute, kKeepWidth) { Write32(s, d); return kNext; } VM_END
VM_OP(OpDEREF, kWidthLong) { Write32(d, Read32(Read32(s))); return kNext; } VM_END
VM_OP(OpXCH, kWidthLong) {
  uint32_t t = Read32(d);
  Write32(d, Read32(s));
  Write32(s, t);
  return kNext;
} VM_END

// Big-endian moves through the register named by the first operand's register field.
template <int Bytes>
VM_INLINE void MoveBigEndianToOperand(Address d) {
  uint32_t& r = RegisterFile[OperandSlots[0].reg];
  uint32_t v = 0;
  for (int i = 0; i < Bytes; ++i) v = (v << 8) | Read8(r + i);
  Write32(d, v);
  r += Bytes;
}
VM_OP(OpM16R, kWidthLong) { MoveBigEndianToOperand<2>(d); return kNext; } VM_END
VM_OP(OpM24R, kWidthLong) { MoveBigEndianToOperand<3>(d); return kNext; } VM_END
VM_OP(OpM32R, kWidthLong) { MoveBigEndianToOperand<4>(d); return kNext; } VM_END
VM_OP(OpR32M, kWidthLong) {
  uint32_t& r = RegisterFile[OperandSlots[0].reg];
  uint32_t v = Read32(d);
  Write8(r, uint8_t(v >> 24));
  Write8(r + 1, uint8_t(v >> 16));
  Write8(r + 2, uint8_t(v >> 8));
  Write8(r + 3, uint8_t(v));
  r += 4;
  return kNext;
} VM_END

// Block moves run byte by byte so that overlapping blocks behave as the object code expects.
VM_OP(OpMBBU, kWidthLong) {
  uint32_t from = Read32(s), to = Read32(d), n = RegisterFile[0];
  for (uint32_t i = 0; i < n; ++i) Write8(to + i, Read8(from + i));
  Write32(s, from + n);
  Write32(d, to + n);
  return kNext;
} VM_END
VM_OP(OpMBBD, kWidthLong) {
  uint32_t from = Read32(s), to = Read32(d), n = RegisterFile[0];
  for (uint32_t i = 0; i < n; ++i) Write8(to - i, Read8(from - i));
  Write32(s, from - n);
  Write32(d, to - n);
  return kNext;
} VM_END

// Arithmetic and logic (destination = second operand)
#define VM_BINARY(Name, Width, Bits, expr)                     \
  VM_OP(Name, Width) {                                         \
    using T = std::conditional_t<Bits == 32, uint32_t, std::conditional_t<Bits == 16, uint16_t, uint8_t>>; \
    T a = ReadAt<T>(d), b = ReadAt<T>(s);                       \
    WriteAt<T>(d, T(expr));                                     \
    return kNext;                                               \
  } VM_END
#define VM_UNARY(Name, Width, Bits, expr)                      \
  VM_OP(Name, Width) {                                         \
    using T = std::conditional_t<Bits == 32, uint32_t, std::conditional_t<Bits == 16, uint16_t, uint8_t>>; \
    T a = ReadAt<T>(d);                                         \
    WriteAt<T>(d, T(expr));                                     \
    return kNext;                                               \
  } VM_END

template <class T>
VM_INLINE T ReadAt(Address a) {
  if constexpr (sizeof(T) == 4) return Read32(a);
  else if constexpr (sizeof(T) == 2) return Read16(a);
  else return Read8(a);
}
template <class T>
VM_INLINE void WriteAt(Address a, T v) {
  if constexpr (sizeof(T) == 4) Write32(a, v);
  else if constexpr (sizeof(T) == 2) Write16(a, v);
  else Write8(a, v);
}

VM_BINARY(OpADD, kWidthLong, 32, a + b)
VM_BINARY(OpADD16, kWidthWord, 16, a + b)
VM_BINARY(OpADDB, kWidthByte, 8, a + b)
VM_BINARY(OpSUB, kWidthLong, 32, a - b)
VM_BINARY(OpSUB16, kWidthWord, 16, a - b)
VM_BINARY(OpSUBB, kWidthByte, 8, a - b)
VM_BINARY(OpAND, kWidthLong, 32, a & b)
VM_BINARY(OpAND16, kWidthWord, 16, a & b)
VM_BINARY(OpANDB, kWidthByte, 8, a & b)
VM_BINARY(OpBIS, kWidthLong, 32, a | b)
VM_BINARY(OpBIS16, kWidthWord, 16, a | b)
VM_BINARY(OpBISB, kWidthByte, 8, a | b)
VM_BINARY(OpOR, kWidthLong, 32, a | b)
VM_BINARY(OpXOR, kWidthLong, 32, a ^ b)
VM_BINARY(OpXOR16, kWidthWord, 16, a ^ b)
VM_BINARY(OpBIC, kWidthLong, 32, a & ~b)
VM_BINARY(OpBIC16, kWidthWord, 16, a & ~b)
VM_UNARY(OpINC, kWidthLong, 32, a + 1)
VM_UNARY(OpINCB, kWidthByte, 8, a + 1)
VM_UNARY(OpDEC, kWidthLong, 32, a - 1)
VM_UNARY(OpDECB, kWidthByte, 8, a - 1)
VM_UNARY(OpCOM, kWidthLong, 32, ~a)
VM_UNARY(OpCOMB, kWidthByte, 8, ~a)
VM_UNARY(OpNEG, kWidthLong, 32, 0u - a)
VM_UNARY(OpNEG16, kWidthWord, 16, 0u - a)
VM_UNARY(OpNEGB, kWidthByte, 8, 0u - a)
VM_UNARY(OpSWAP, kWidthLong, 32, (a << 16) | (a >> 16))
VM_UNARY(OpSWAB, kWidthWord, 16, (a >> 8) | (a << 8))
VM_UNARY(OpSWAD, kWidthByte, 8, (a << 4) | (a >> 4))

// The absolute ADD16 and SUB16 into a register work on all 32 bits with the word sign-extended.
VM_OP(OpADD16SignExtend, kWidthWord) { Write32(d, Read32(d) + uint32_t(int32_t(int16_t(Read16(s))))); return kNext; } VM_END
VM_OP(OpSUB16SignExtend, kWidthWord) { Write32(d, Read32(d) - uint32_t(int32_t(int16_t(Read16(s))))); return kNext; } VM_END

// These write their first operand, and the condition moves there.
#define VM_FIRST(Name, Width, Bits, expr)                      \
  VM_OP(Name, Width) {                                         \
    using T = std::conditional_t<Bits == 32, uint32_t, std::conditional_t<Bits == 16, uint16_t, uint8_t>>; \
    T a = ReadAt<T>(s), b = ReadAt<T>(d);                       \
    uint32_t k = uint32_t(b) & 31;                              \
    (void)k;                                                    \
    WriteAt<T>(s, T(expr));                                     \
    ConditionPtr = s;                                           \
    return kNext;                                               \
  } VM_END

VM_FIRST(OpMUL, kWidthLong, 32, a * b)
VM_FIRST(OpASL, kWidthLong, 32, a << k)
VM_FIRST(OpASLB, kWidthByte, 8, uint32_t(a) << k)
VM_FIRST(OpASR, kWidthLong, 32, uint32_t(int32_t(a) >> k))
VM_FIRST(OpASRB, kWidthByte, 8, uint32_t(a) >> k)
VM_FIRST(OpROL, kWidthLong, 32, k == 0 ? a : (a << k) | (a >> (32 - k)))
VM_FIRST(OpROR, kWidthLong, 32, k == 0 ? a : (a >> k) | (a << (32 - k)))
VM_FIRST(OpROLW, kWidthWord, 16, RotateLeftNarrow<16>(a, k))
VM_FIRST(OpROLB, kWidthByte, 8, RotateLeftNarrow<8>(a, k))
VM_FIRST(OpRORB, kWidthByte, 8, RotateRightNarrow<8>(a, k))

// Division by zero has no result in the instruction set; it must not take the process down, so it
// gives the all-ones quotient and leaves the dividend as the remainder.
VM_OP(OpDIV, kWidthLong) {
  uint32_t a = Read32(s), b = Read32(d);
  if (b == 0) [[unlikely]] {
    Trace(TraceChannel::machine, "DIV by zero at code offset %u", pc - ObjectCodeStart);
    Write32(s, 0xFFFFFFFF);
  } else {
    Write32(s, a / b);
  }
  ConditionPtr = s;
  return kNext;
} VM_END
VM_OP(OpMOD, kWidthLong) {
  uint32_t a = Read32(s), b = Read32(d);
  if (b == 0) [[unlikely]] {
    Trace(TraceChannel::machine, "MOD by zero at code offset %u", pc - ObjectCodeStart);
  } else {
    Write32(s, a % b);
  }
  ConditionPtr = s;
  return kNext;
} VM_END

// Compares and tests
VM_OP(OpCMP, kWidthLong) { SetCompare(Order(Read32(s), Read32(d))); return kNext; } VM_END
VM_OP(OpCMP16, kWidthWord) { SetCompare(Order(Read16(s), Read16(d))); return kNext; } VM_END
VM_OP(OpCMPB, kWidthByte) { SetCompare(Order(Read8(s), Read8(d))); return kNext; } VM_END
VM_OP(OpSIGNEDCMP, kWidthLong) { SetCompare(Order(int32_t(Read32(s)), int32_t(Read32(d)))); return kNext; } VM_END
VM_OP(OpSIGNEDCMP16, kWidthWord) { SetCompare(Order(int16_t(Read16(s)), int16_t(Read16(d)))); return kNext; } VM_END
VM_OP(OpSIGNEDCMPB, kWidthByte) { SetCompare(Order(int8_t(Read8(s)), int8_t(Read8(d)))); return kNext; } VM_END
VM_OP(OpBIT, kWidthLong) {
  ConditionCell = int32_t(Read32(s) & Read32(d));
  ConditionPtr = CellAddress(&ConditionCell);
  return kNext;
} VM_END
VM_OP(OpBIT16, kWidthWord) {
  uint16_t v = Read16(s) & Read16(d);
  ConditionPtr = CellAddress(&ConditionCell);
  Write16(ConditionPtr, v);
  return kNext;
} VM_END
VM_OP(OpBITB, kWidthByte) {
  uint8_t v = Read8(s) & Read8(d);
  ConditionPtr = CellAddress(&ConditionCell);
  Write8(ConditionPtr, v);
  return kNext;
} VM_END
VM_OP(OpTST, kWidthLong) { return kNext; } VM_END
VM_OP(OpTST16, kWidthWord) { return kNext; } VM_END
VM_OP(OpTSTB, kWidthByte) { return kNext; } VM_END

// SSTS saves the condition before its operand is decoded, then stores the slot number in it.
struct OpSSTS {
  static constexpr uint32_t kWidth = kWidthWord;
  static VM_INLINE void Pre() { preValue = SaveCondition(); }
  template <class P>
  static VM_INLINE Flow Run(Address, Address d, uint32_t&) {
    Write16(d, uint16_t(preValue));
    return kNext;
  }
};
VM_OP(OpLSTS, kWidthWord) { LoadCondition(Read16(d)); return kNext; } VM_END

// SOB: decrement and branch while not zero; its displacement follows the operand.
struct OpSOB {
  static constexpr uint32_t kWidth = kWidthLong;
  static constexpr bool kHasDisplacement = true;
  template <class P>
  static VM_INLINE Flow Run(Address, Address d, uint32_t& pc) {
    uint32_t v = Read32(d) - 1;
    Write32(d, v);
    Branch(v != 0, pc);
    return kNext;
  }
};

// Branches (format "2"). BCS, BGT and BLT take no branch; they step over their displacement so the
// stream stays in step, and the handler asks a running debugger to stop.
#define VM_BRANCH(Name, test)                                                  \
  struct Name {                                                                \
    static constexpr uint32_t kWidth = kKeepWidth;                             \
    static VM_INLINE bool Taken(int32_t v) { return test; }                    \
    template <class P>                                                         \
    static VM_INLINE Flow Run(Address, Address, uint32_t& pc) {                \
      Branch(Taken(ConditionValue()), pc);                                     \
      return kNext;                                                            \
    }                                                                          \
  };
VM_BRANCH(OpBEQ, v == 0)
VM_BRANCH(OpBNE, v != 0)
VM_BRANCH(OpBMI, v < 0)
VM_BRANCH(OpBLO, v < 0)
VM_BRANCH(OpBPL, v >= 0)
VM_BRANCH(OpBHIS, v >= 0)
VM_BRANCH(OpBHI, v > 0)
VM_BRANCH(OpBLOS, v <= 0)
VM_OP(OpBR, kKeepWidth) { Branch(true, pc); return kNext; } VM_END
#define VM_NO_BRANCH(Name)                        \
  VM_OP(Name, kKeepWidth) {                       \
    pc += 2;                                      \
    if constexpr (!P::kFast) StopDepth = kStopAtOnceDepth; \
    return kNext;                                 \
  } VM_END
VM_NO_BRANCH(OpBCS)
VM_NO_BRANCH(OpBGT)
VM_NO_BRANCH(OpBLT)

// Stack
VM_OP(OpPUSH, kWidthLong) { SP -= 4; Write32(SP, Read32(d)); return kNext; } VM_END
VM_OP(OpPUSHToSlot, kWidthLong) {
  SP -= 4;
  Write32(SP, Read32(d));
  ConditionPtr = SP;
  return kNext;
} VM_END
VM_OP(OpPUSH16, kWidthWord) { SP -= 2; Write16(SP, Read16(d)); return kNext; } VM_END
VM_OP(OpPUSHB, kWidthByte) {
  SP -= 2;
  uint8_t b = Read8(d);
  Write8(SP, b);
  Write8(SP + 1, b);
  return kNext;
} VM_END
VM_OP(OpPUSHEA, kWidthLong) { SP -= 4; Write32(SP, d); return kNext; } VM_END
// POP takes its value before the operand is decoded, so POP 4(SP) addresses relative to the raised SP.
struct OpPOP {
  static constexpr uint32_t kWidth = kWidthLong;
  static VM_INLINE void Pre() { preValue = Pop32(); }
  template <class P>
  static VM_INLINE Flow Run(Address, Address d, uint32_t&) {
    Write32(d, preValue);
    return kNext;
  }
};
VM_OP(OpPOP16, kWidthWord) { Write16(d, Read16(SP)); SP += 2; return kNext; } VM_END
VM_OP(OpPOPB, kWidthByte) { Write8(d, Read8(SP)); SP += 2; return kNext; } VM_END

VM_INLINE void SaveRegisters() {
  for (int i = 0; i < 6; ++i) Write32(SP - 4 * (i + 1), RegisterFile[i]);
  SP -= 24;
}
VM_INLINE void RestoreRegisters() {
  for (int i = 0; i < 6; ++i) RegisterFile[5 - i] = Read32(SP + 4 * i);
  SP += 24;
}
VM_OP(OpSAVE, kKeepWidth) { SaveRegisters(); return kNext; } VM_END
VM_OP(OpREST, kKeepWidth) { RestoreRegisters(); return kNext; } VM_END

// Calls, jumps and returns
VM_OP(OpCALL, kKeepWidth) {
  uint32_t target = Read32(pc);
  if (int32_t(target) > 0) {
    Push32(pc + 4);
    pc = ObjectCodeStart + target;
    NoteJump<P>(pc);
    return kNext;
  }
  pc += 4;
  RunLibrary(target, pc);
  return kNext;
} VM_END
VM_OP(OpJMP, kKeepWidth) { return JumpThrough<P>(Read32(pc), pc, false); } VM_END
VM_OP(OpCALLAT, kWidthLong) {
  uint32_t v = Read32(d);
  if (int32_t(v) > 0) {
    Push32(pc);
    pc = v;
    NoteJump<P>(pc);
  } else if (v != 0) {
    RunLibrary(v, pc);
  }
  return kNext;
} VM_END
VM_OP(OpJUMPAT, kWidthLong) {
  uint32_t v = Read32(d);
  if (v != 0) pc = v;
  return kNext;
} VM_END
VM_OP(OpJUMPTABLE, kWidthLong) { return JumpThrough<P>(Read32(pc + 4 * Read32(d)), pc, true); } VM_END
// 591..593: the index is a register and the condition stays where it was.
struct OpJUMPTABLERegister {
  static constexpr uint32_t kWidth = kKeepWidth;
  static constexpr bool kKeepsCondition = true;
  template <class P>
  static VM_INLINE Flow Run(Address s, Address, uint32_t& pc) {
    return JumpThrough<P>(Read32(pc + 4 * Read32(s)), pc, true);
  }
};
VM_OP(OpTJMP, kWidthLong) {
  uint32_t entry = pc + Read32(d);
  pc = entry + uint32_t(int32_t(int16_t(Read16(entry))));
  NoteJump<P>(pc);
  return kNext;
} VM_END
VM_OP(OpLTJMP, kWidthLong) {
  uint32_t entry = pc + Read32(d);
  pc = entry + Read32(entry);
  NoteJump<P>(pc);
  return kNext;
} VM_END
VM_OP(OpRTN, kKeepWidth) { return Return(pc); } VM_END
VM_OP(OpRRTN, kKeepWidth) {
  RestoreRegisters();
  return Return(pc);
} VM_END
#define VM_RETURN_IF(Name, test)    \
  VM_OP(Name, kKeepWidth) {         \
    int32_t v = ConditionValue();   \
    if (test) return Return(pc);    \
    return kNext;                   \
  } VM_END
VM_RETURN_IF(OpREQ, v == 0)
VM_RETURN_IF(OpRNE, v != 0)
VM_RETURN_IF(OpRHI, v > 0)
VM_RETURN_IF(OpRLO, v < 0)
VM_RETURN_IF(OpRPL, v >= 0)

VM_OP(OpFunctionStart, kKeepWidth) {
  uint32_t mask = Read8(pc);
  int32_t frame = int16_t(Read16(pc + 2));
  pc += 4;
  if (mask == 0xFF) {
    SaveRegisters();
  } else {
    for (int i = 0; i <= 6; ++i)
      if (mask & (1u << i)) Push32(RegisterFile[i]);
  }
  SP -= uint32_t(frame);
  return kNext;
} VM_END
VM_OP(OpFunctionEnd, kKeepWidth) {
  uint32_t mask = Read8(pc);
  uint32_t argumentBytes = Read8(pc + 1);
  int32_t frame = int16_t(Read16(pc + 2));
  pc += 4;
  SP += uint32_t(frame);
  if (mask == 0xFF) {
    RestoreRegisters();
  } else {
    for (int i = 6; i >= 0; --i)
      if (mask & (1u << i)) RegisterFile[i] = Pop32();
  }
  pc = Pop32();
  SP += argumentBytes;
  return kCheckPC;
} VM_END

// Host controls
VM_OP(OpNOP, kKeepWidth) { return kNext; } VM_END
VM_OP(OpDEBUGGER, kKeepWidth) {
  StopDepth = P::kFast ? 0 : kStopAtOnceDepth;
  return kNext;
} VM_END
VM_OP(OpMEMGUARD, kKeepWidth) { MemoryGuard = MemoryGuardSave; return kNext; } VM_END
VM_OP(OpMEMNOGUARD, kKeepWidth) {
  MemoryGuardSave = MemoryGuard;
  MemoryGuard = 0;
  return kNext;
} VM_END

// Native calls by number
template <int Last>
VM_INLINE void CallNumbered(NativeHandler* table, uint32_t& pc) {
  int n = int16_t(Read16(pc));
  pc += 2;
  if (n >= 1 && n <= Last) CallNative(table[n], pc);
}
VM_OP(OpOsFunction, kKeepWidth) {
  int n = int16_t(Read16(pc));
  pc += 2;
  NoteJump<P>(pc);
  if (n >= 1 && n <= kLastTrap) CallNative(TrapDispatch[n], pc);
  return kNext;
} VM_END
VM_OP(Opcallback, kKeepWidth) { CallNumbered<kLastCallback>(CallbackDispatch, pc); return kNext; } VM_END
VM_OP(OpStyler, kKeepWidth) { CallNumbered<kLastStylerCall>(StylerDispatch, pc); return kNext; } VM_END

// Length-prefixed strings
VM_OP(OpAPD255, kWidthLong) {
  uint32_t a = StringAt(0, s), b = StringAt(1, d);
  uint32_t added = Read8(a);  // read once: appending a string to itself must not see the new length
  uint32_t length = Read8(b);
  if (length + added > 255) added = 255 - length;
  Write8(b, uint8_t(length + added));
  for (uint32_t i = 0; i < added; ++i) Write8(b + 1 + length + i, Read8(a + 1 + i));
  return kNext;
} VM_END
// The fast loop moves and compares counted strings eight bytes at a time where that cannot be told
// from the byte loop: no eight bytes it takes together cross a page (an access faults for its whole
// page or not at all, so a fault comes at the same byte with the same bytes already written), and a
// copy never reads a byte it has already written (the target does not begin 1-7 bytes into the source).
// The sanitizer build, which checks every byte on its own, keeps the byte loops.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStringsByWords = false;
#else
constexpr bool kStringsByWords = true;
#endif
VM_INLINE bool WordWithinPage(uint32_t address) { return (address & 4095) <= 4096 - 8; }
VM_INLINE uint64_t Read64(uint32_t a) { uint64_t v; std::memcpy(&v, HostPtr(a), 8); return v; }
VM_INLINE void Write64(uint32_t a, uint64_t v) { std::memcpy(HostPtr(a), &v, 8); }

VM_OP(OpCMP255, kWidthLong) {
  uint32_t a = StringAt(0, s), b = StringAt(1, d);
  uint8_t la = Read8(a), lb = Read8(b);
  uint8_t r = 0;
  if (la != lb) {
    r = uint8_t(int8_t(la) - int8_t(lb));
  } else {
    uint32_t first = 1;
    if constexpr (P::kFast && kStringsByWords) {
      // Skips the equal words; the byte loop below finds the difference in the first unequal one.
      while (first + 7 <= la && WordWithinPage(a + first) && WordWithinPage(b + first)) {
        uint64_t wa = Read64(a + first);
        if (wa != Read64(b + first)) break;
        first += 8;
      }
    }
    for (uint32_t i = first; i <= la; ++i) {
      uint8_t ca = Read8(a + i), cb = Read8(b + i);
      if (ca != cb) {
        r = uint8_t(int8_t(ca) - int8_t(cb));
        break;
      }
    }
  }
  ConditionPtr = CellAddress(&ConditionCell);
  Write8(ConditionPtr, r);
  ConditionWidth = kWidthByte;
  return kNext;
} VM_END
VM_OP(OpCPY255, kWidthLong) {
  uint32_t a = StringAt(0, s), b = StringAt(1, d);
  uint32_t n = Read8(a) + 1u;
  uint32_t i = 0;
  if constexpr (P::kFast && kStringsByWords) {
    if (b - a >= 8)
      for (; i + 8 <= n && WordWithinPage(a + i) && WordWithinPage(b + i); i += 8) Write64(b + i, Read64(a + i));
  }
  for (; i < n; ++i) Write8(b + i, Read8(a + i));
  if (OperandSlots[0].mode == 0) Write32(s, a + n);
  if (OperandSlots[1].mode == 0) Write32(d, b + n);
  return kNext;
} VM_END
VM_OP(OpNUL255, kWidthLong) {
  uint32_t t = StringAt(1, d);
  uint32_t n = Read8(t);
  for (uint32_t i = 0; i < n; ++i) Write8(t + i, Read8(t + i + 1));
  Write8(t + n, 0);
  return kNext;
} VM_END
// The scan stops after 256 bytes: text with no terminator there becomes its first 255 characters.
VM_OP(OpTO255, kWidthLong) {
  uint32_t t = StringAt(1, d);
  uint32_t n = 0;
  while (n < 256 && Read8(t + n) >= 32) ++n;
  uint32_t length = n, last = n;  // last: the highest byte that moves up (the terminator when found)
  if (n == 256) length = 255, last = 254;
  for (int32_t i = int32_t(last); i >= 0; --i) Write8(t + i + 1, Read8(t + i));
  Write8(t, uint8_t(length));
  return kNext;
} VM_END

// Rectangles: two 32-bit words at offsets 0 and 4.
VM_OP(OpMOVRECT, kWidthLong) {
  Write32(d, Read32(s));
  Write32(d + 4, Read32(s + 4));
  return kNext;
} VM_END
VM_OP(OpCLRRECT, kWidthLong) {
  Write32(d, 0);
  Write32(d + 4, 0);
  return kNext;
} VM_END
// Each stack step happens where the instruction's order puts it, which matters when the rectangle is
// the register pair R6,SP.
VM_OP(OpPUSHRECT, kWidthLong) {
  SP -= 4;
  Write32(SP, Read32(d));
  SP -= 4;
  Write32(SP, Read32(d + 4));
  return kNext;
} VM_END
VM_OP(OpPOPRECT, kWidthLong) {
  Write32(d + 4, Read32(SP));
  SP += 4;
  Write32(d, Read32(SP));
  SP += 4;
  return kNext;
} VM_END

// ---- Operand descriptors of the fused and absolute forms ---------------------------------------------------
// Ea<D, Slot>(pc) gives the operand's effective address with the side effects its generic encoding has.

struct NoOperand {};

template <DecoderKind D, int Slot>
VM_INLINE void CutIfByteDestination(int n) {
  if constexpr (D == BD && Slot == 1) RegisterFile[n] &= 0xFF;
}
VM_INLINE uint32_t MemoryOperand(uint32_t ea, uint32_t pc) {
  if (CrashLogOn) [[unlikely]] WriteCrashDataAt(pc);
  return ea;
}

template <int N>
struct Reg {
  static constexpr uint8_t kMode = 0, kReg = N;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t&) {
    CutIfByteDestination<D, Slot>(N);
    return CellOperand(&RegisterFile[N]);
  }
};
template <int N>
struct Ind {
  static constexpr uint8_t kMode = 1, kReg = N;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t& pc) { return MemoryOperand(RegisterFile[N], pc); }
};
template <int N>
struct PostInc {
  static constexpr uint8_t kMode = 2, kReg = N;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t& pc) {
    uint32_t ea = RegisterFile[N];
    RegisterFile[N] += DecoderWidthBytes(D);
    return MemoryOperand(ea, pc);
  }
};
template <int N>
struct PreDec {
  static constexpr uint8_t kMode = 3, kReg = N;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t& pc) {
    RegisterFile[N] -= DecoderWidthBytes(D);
    return MemoryOperand(RegisterFile[N], pc);
  }
};
template <int N, int Displacement>
struct Disp {
  static constexpr uint8_t kMode = 4, kReg = N;
  static constexpr int32_t kDisplacement = Displacement;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t& pc) { return MemoryOperand(RegisterFile[N] + uint32_t(Displacement), pc); }
};
template <uint32_t Value>
struct Imm {
  static constexpr uint8_t kMode = 6, kReg = 0;
  static constexpr uint32_t kValue = Value;
  static inline uint32_t cell = Value;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t&) { return CellOperand(&cell); }
};
template <bool Native>
struct AbsoluteWord {
  static constexpr uint8_t kMode = 5, kReg = 0;
  template <DecoderKind D, int Slot>
  static VM_INLINE Address Ea(uint32_t& pc) {
    uint32_t word = Read32(pc);
    pc += 4;
    return AbsoluteAddress(word, Native);
  }
};
using Abs = AbsoluteWord<false>;
using AbsNative = AbsoluteWord<true>;
#define DISP(n, d) Disp<n, d>

// ---- The instruction skeletons -------------------------------------------------------------------------------

template <class Op>
VM_INLINE void SetWidth() {
  if constexpr (Op::kWidth != kKeepWidth) ConditionWidth = Op::kWidth;
}

// The BadAddressFlag stop after decoding: the fast loop ends its run on the instructions it tests,
// the handlers skip the operation and go on.
template <class P, int N, class Op>
VM_INLINE bool FlagStops(uint32_t& pc, Flow& flow) {
  if constexpr (P::kFast && FastLoopIgnoresFlag(N)) {
    return false;
  } else {
    if (!BadAddressFlag) [[likely]] return false;
    // SOB's displacement is part of the instruction; skipping it keeps the stream in step.
    if constexpr (requires { Op::kHasDisplacement; }) pc += 2;
    flow = P::kFast ? kStop : kNext;
    return true;
  }
}

// A byte-destination operand in a register is cut to its low byte before the operation, and these
// operations write only that byte, so the register ends as the byte zero-extended. Storing it back whole
// lets the next 32-bit read of the register take the value straight from the store (a 32-bit load
// after a byte store into the same word waits for the store to reach the cache).
template <DecoderKind D, class Op>
constexpr bool kByteIntoCutRegister =
    D == BD && (std::is_same_v<Op, OpMOVB> || std::is_same_v<Op, OpCLRB> || std::is_same_v<Op, OpSETB> ||
                std::is_same_v<Op, OpINCB> || std::is_same_v<Op, OpDECB> || std::is_same_v<Op, OpCOMB> ||
                std::is_same_v<Op, OpNEGB>);

template <DecoderKind D, class Op>
VM_INLINE void StoreRegisterWhole(Address d) {
  if constexpr (kByteIntoCutRegister<D, Op>) Write32(d, Read8(d));
}

// The operations that read an operand slot's mode or register field (a string operand in a register,
// the big-endian moves through the first operand's register). The fast loop fills the slots' mode and
// register fields, and slot 0's address, only for these; slot 1's address is the condition pointer and is
// always set.
template <class Op>
constexpr bool kReadsOperandSlots =
    std::is_same_v<Op, OpAPD255> || std::is_same_v<Op, OpCMP255> || std::is_same_v<Op, OpCPY255> ||
    std::is_same_v<Op, OpNUL255> || std::is_same_v<Op, OpTO255> || std::is_same_v<Op, OpM16R> ||
    std::is_same_v<Op, OpM24R> || std::is_same_v<Op, OpM32R> || std::is_same_v<Op, OpR32M>;

// A register operand of a generic instruction, as DecodeOperand fills it for mode 0 (the slot fields
// only when Fill says the operation reads them).
template <DecoderKind D, int Slot, bool Fill = true>
VM_INLINE Address RegisterOperand(uint32_t r) {
  if constexpr (Fill) {
    OperandSlots[Slot].mode = 0;
    OperandSlots[Slot].reg = static_cast<uint8_t>(r);
  }
  if constexpr (D == BD && Slot == 1) RegisterFile[r] &= 0xFF;
  Address ea = CellOperand(&RegisterFile[r]);
  if constexpr (Fill || Slot == 1) OperandSlots[Slot].ea = ea;
  return ea;
}

template <class P, int N, DecoderKind D, class Op>
VM_INLINE Flow RunDecoded(Address s, Address d, uint32_t& pc, bool registerDestination) {
  SetWidth<Op>();
  Flow flow;
  if (FlagStops<P, N, Op>(pc, flow)) return flow;
  flow = Op::template Run<P>(s, d, pc);
  if constexpr (kByteIntoCutRegister<D, Op>) {
    if (registerDestination) StoreRegisterWhole<D, Op>(d);
  }
  return flow;
}

// An immediate operand (mode 6), as DecodeOperand fills it: its value is the word at pc.
template <int Slot, bool Fill = true>
VM_INLINE uint32_t ImmediateOperand(uint32_t r, uint32_t& pc) {
  if constexpr (Fill) {
    OperandSlots[Slot].mode = 6;
    OperandSlots[Slot].reg = static_cast<uint8_t>(r);
  }
  uint32_t ea = pc;
  pc += 4;
  if constexpr (Fill || Slot == 1) OperandSlots[Slot].ea = ea;
  return ea;
}

// The fast loop tests once whether every operand is a register (the common case) and then fills the
// slots without the decoder's mode switch. The handlers keep the plain decoder, so the random-program
// test checks the two against each other.
template <class P, int N, DecoderKind D, class Op>
VM_INLINE Flow RunTwoOperands(uint32_t& pc) {
  if constexpr (P::kFast) {
    // Both operands registers, or one an immediate and the other a register ("ADD #5,R2").
    constexpr bool fill = kReadsOperandSlots<Op>;
    uint32_t modes = Read16(pc);
    uint32_t kinds = modes & 0x1F1F;
    if (kinds == 0) [[likely]] {
      pc += 2;
      Address s = RegisterOperand<D, 0, fill>((modes >> 5) & 7);
      Address d = RegisterOperand<D, 1, fill>(modes >> 13);
      return RunDecoded<P, N, D, Op>(s, d, pc, true);
    }
    if (kinds == 0x0006) {
      pc += 2;
      Address s = ImmediateOperand<0, fill>((modes >> 5) & 7, pc);
      Address d = RegisterOperand<D, 1, fill>(modes >> 13);
      return RunDecoded<P, N, D, Op>(s, d, pc, true);
    }
    if (kinds == 0x0600) {
      pc += 2;
      Address s = RegisterOperand<D, 0, fill>((modes >> 5) & 7);
      Address d = ImmediateOperand<1, fill>(modes >> 13, pc);
      return RunDecoded<P, N, D, Op>(s, d, pc, false);
    }
  }
  uint8_t first = Read8(pc), second = Read8(pc + 1);
  pc += 2;
  uint32_t s = DecodeOperand<D, 0>(first, pc);
  uint32_t d = DecodeOperand<D, 1>(second, pc);
  return RunDecoded<P, N, D, Op>(s, d, pc, (second & 31) == 0);
}

template <class P, int N, DecoderKind D, class Op>
VM_INLINE Flow RunOneOperand(uint32_t& pc) {
  if constexpr (requires { Op::Pre(); }) Op::Pre();
  uint8_t modeByte = Read8(pc);
  pc += 2;
  if constexpr (P::kFast) {
    if ((modeByte & 31) == 0) [[likely]]
      return RunDecoded<P, N, D, Op>(0, RegisterOperand<D, 1, kReadsOperandSlots<Op>>(modeByte >> 5), pc, true);
  }
  uint32_t d = DecodeOperand<D, 1>(modeByte, pc);
  return RunDecoded<P, N, D, Op>(0, d, pc, (modeByte & 31) == 0);
}

template <class P, DecoderKind D, class Op, class A, class Second>
VM_INLINE Flow RunFixedOperands(uint32_t& pc) {
  if constexpr (requires { Op::Pre(); }) Op::Pre();
  if constexpr (requires { Op::kKeepsCondition; }) {
    Address s = A::template Ea<D, 0>(pc);
    return Op::template Run<P>(s, 0, pc);
  } else if constexpr (std::is_same_v<Second, NoOperand>) {
    Address d = A::template Ea<D, 1>(pc);
    ConditionPtr = d;
    SetWidth<Op>();
    Flow flow = Op::template Run<P>(0, d, pc);
    if constexpr (A::kMode == 0) StoreRegisterWhole<D, Op>(d);
    return flow;
  } else {
    Address s = A::template Ea<D, 0>(pc);
    Address d = Second::template Ea<D, 1>(pc);
    ConditionPtr = d;
    SetWidth<Op>();
    Flow flow = Op::template Run<P>(s, d, pc);
    if constexpr (Second::kMode == 0) StoreRegisterWhole<D, Op>(d);
    return flow;
  }
}

// One instruction of the given row, its opcode word already consumed.
template <class P, int N, OpcodeKind K, DecoderKind D, class Op, class A, class Second>
VM_INLINE Flow Execute(uint32_t& pc) {
  if constexpr (K == G2) return RunTwoOperands<P, N, D, Op>(pc);
  else if constexpr (K == G1) return RunOneOperand<P, N, D, Op>(pc);
  else if constexpr (K == GX) return Op::template Run<P>(0, 0, pc);
  else return RunFixedOperands<P, D, Op, A, Second>(pc);
}

// ---- A conditional branch right after the instruction that set its condition -----------------------------
// Compares, tests and counting steps are nearly always followed by a conditional branch. After one of
// them the fast loop takes the condition's value while its width is known at compile time and
// dispatches through a second table, whose conditional-branch entries use that value instead of
// reading ConditionWidth and ConditionPtr again; every other entry is the plain one.

template <class Op>
constexpr bool kComparesIntoCell =
    std::is_same_v<Op, OpCMP> || std::is_same_v<Op, OpCMP16> || std::is_same_v<Op, OpCMPB> ||
    std::is_same_v<Op, OpSIGNEDCMP> || std::is_same_v<Op, OpSIGNEDCMP16> || std::is_same_v<Op, OpSIGNEDCMPB> ||
    std::is_same_v<Op, OpBIT>;

// Operations that leave the condition on their destination at their own width.
template <class Op>
constexpr bool kConditionAtOwnWidth =
    std::is_same_v<Op, OpTST> || std::is_same_v<Op, OpTST16> || std::is_same_v<Op, OpTSTB> ||
    std::is_same_v<Op, OpINC> || std::is_same_v<Op, OpDEC> || std::is_same_v<Op, OpSUB> ||
    std::is_same_v<Op, OpAND> || std::is_same_v<Op, OpINCB> || std::is_same_v<Op, OpDECB> ||
    std::is_same_v<Op, OpSUBB>;

template <class Op>
constexpr bool kSetsKnownCondition = kComparesIntoCell<Op> || kConditionAtOwnWidth<Op>;

// The condition's value after Op, as ConditionValue() would read it.
template <class Op>
VM_INLINE int32_t KnownConditionValue() {
  if constexpr (kComparesIntoCell<Op>) return ConditionCell;
  else if constexpr (Op::kWidth == kWidthWord) return static_cast<int16_t>(Read16(ConditionPtr));
  else if constexpr (Op::kWidth == kWidthByte) return static_cast<int8_t>(Read8(ConditionPtr));
  else return static_cast<int32_t>(Read32(ConditionPtr));
}

template <class Op>
constexpr bool kIsConditionalBranch = requires { Op::Taken(0); };

template <class Op>
VM_INLINE void BranchOnKnownCondition(int32_t value, uint32_t& pc) {
  if constexpr (kIsConditionalBranch<Op>) Branch(Op::Taken(value), pc);
}

}  // namespace vm::detail
