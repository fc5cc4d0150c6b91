// The debugger: controlled runs of the object code (one instruction, or until a breakpoint, an error, a
// stop instruction or a change of call depth), the free run the application lives in, the breakpoint
// table, eight watch slots, the debugger's record of the call stack, the instruction trace and the
// address check. Results are reported in the console message.
#pragma once
#include <cstdint>

#include "vm/run_guard.h"

namespace host {

// ---- The console message ---------------------------------------------------------------------------------
// The one-line result of a console command or a debugger stop: at most 99 characters and a NUL. The
// console keeps it; the debugger reports its stops there.
constexpr int32_t kConsoleMessageSize = 100;
extern char ConsoleMessage[kConsoleMessageSize];
void SetConsoleMessage(const char* text);

// ---- Breakpoints -------------------------------------------------------------------------------------------
constexpr int32_t kBreakpointCapacity = 12;
struct BreakpointList {
  uint32_t address[kBreakpointCapacity];  // host addresses of instructions, in insertion order
  int32_t count;
};
extern BreakpointList BreakpointTable;
// A mouse-down in the debug window, reported by the GetNextEvent trap; consumed by TestBreakpoint.
extern uint32_t DebugWindowClickBreak;

int AddBreakpoint(uint32_t address);     // 0 when the table is full or already holds the address
int RemoveBreakpoint(uint32_t address);  // 0 when absent; else closes the gap, 1
void ClearBreakpoints();
// 1 for a break at the address. A pending debug-window click breaks first: it backs PC over the
// GetNextEvent trap that reported it (and re-pushes its arguments) so that the trap runs again.
int TestBreakpoint(uint32_t address);

// ---- Call depth: the stack crawl and the crash crawl -----------------------------------------------------------
constexpr int32_t kStackCrawlCapacity = 500;
struct StackCrawlFrame {
  uint32_t entry;          // routine entry (host address)
  uint32_t returnAddress;  // host address, 0 for none
  uint32_t instructionCount;
  uint32_t secondCount;
};
extern StackCrawlFrame StackCrawl[kStackCrawlCapacity];
extern int32_t StackCrawlDepth;
extern int32_t SavedStackCrawlDepth;

struct CrashCrawlRecord {
  uint32_t entry;
  uint32_t offset;   // PC minus entry
  char name[32];
};
extern uint32_t CrashCrawlOn;
extern CrashCrawlRecord CrashCrawlRecords[kStackCrawlCapacity];

// The table slot for a depth: depths come from the console and the object code unchecked, so every
// index into the two tables is clamped to them.
int32_t StackCrawlSlot(int32_t depth);

// ---- Instruction trace -----------------------------------------------------------------------------------------
constexpr int32_t kInstructionLogSize = 1024;
extern uint32_t InstructionLog[kInstructionLogSize];
extern int32_t InstructionLogIndex;  // the entry the next instruction goes to
extern uint32_t InstructionLogOn;    // nothing sets it; the console's "ilogoff" clears it
void LogInstruction();               // PC into the trace

// ---- Run controls ------------------------------------------------------------------------------------------------
// 1 while a debugger run or step executes instructions (and while DebuggerGo runs).
extern uint16_t DebugPortActive;
// Non-zero while any debugger control is running the object code, DebuggerGo's free run included: the
// console refuses to load or restart the machine from inside it.
extern int32_t MachineRunning;

void StepInstruction();   // one instruction, then the watch lines and the PC listing
void RunToStop();         // until a breakpoint, an error, the end of the code range or StopDepth
// The free run (RunEmulator); returns when PC reaches 0, or after a fault ("Bad Address!!!") or a
// stop request, which LastRunEnd tells.
void DebuggerGo();
extern vm::RunEnd LastRunEnd;
void DebuggerStepOver();  // StopDepth = depth + 1, RunToStop
void DebuggerStepOut();   // StopDepth = depth, RunToStop
void ShowConditionValue();
void EnterDebugPort();
void LeaveDebugPort();

// 1 when the byte at the address can be read or MemoryGuard is off; else 0 with BadAddressFlag set.
int CheckReadAddress(uint32_t address);

// ---- Watches -------------------------------------------------------------------------------------------------------
enum WatchType : uint8_t {
  kWatchLong, kWatchByte, kWatchWord, kWatchLWord, kWatchChar, kWatchChar2, kWatchChar4,
  kWatchPString, kWatchCString, kWatchAsm, kWatchHex8, kWatchHex16,
};
constexpr int32_t kWatchSlotCount = 8;
constexpr int32_t kWatchTextSize = 32;
struct WatchSlot {
  uint8_t type;       // WatchType
  uint8_t reg;        // added to the address: 0 none, 1-8 R0 to R7, 9 PC
  uint32_t address;
  char text[kWatchTextSize];  // the expression; an empty text makes the slot empty
};
extern WatchSlot WatchSlots[kWatchSlotCount];
// The slot's line in TypeLine (cleared first): "text=" and the value by type. Unreadable bytes show "??".
void FormatWatchLine(int32_t slot);

// ---- Measuring ------------------------------------------------------------------------------------------------------
// Four routines that add 1, 2, 3 and 4 to a counter and return it: the console's call-speed test.
extern uint32_t (*const JumpSpeedTable[4])(uint32_t* counter);

void ResetDebugger();

}  // namespace host
