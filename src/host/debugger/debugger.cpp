// The debugger's run controls. Its drivers fetch and dispatch through OpcodeHandlers as the machine's
// handler loop does, but look at PC, the breakpoints and the error flags between instructions.
#include "host/debugger/debugger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/debugger/debug_lists.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "services/host_utilities.h"
#include "vm/interpreter.h"
#include "vm/decoders.h"
#include "vm/machine_state.h"
#include "vm/run_guard.h"

namespace host {

// Runs the machine under debugger control and formats watched memory. A step fetches one 2-byte
// opcode and calls its handler; RunToStop repeats that until a breakpoint, a quit request, a bad
// PC or opcode, a bad address, or a call depth below vm::StopDepth ends it. Step over and step out
// differ only in the StopDepth they set beforehand, while DebuggerGo hands the whole run to the
// guarded emulator. Outcomes reach the user through the console message, and watch lines are built
// in the shared TypeLine.
BreakpointList BreakpointTable;
uint32_t DebugWindowClickBreak = 0;
StackCrawlFrame StackCrawl[kStackCrawlCapacity];
int32_t StackCrawlDepth = 0;
int32_t SavedStackCrawlDepth = 0;
uint32_t CrashCrawlOn = 0;
CrashCrawlRecord CrashCrawlRecords[kStackCrawlCapacity];
uint32_t InstructionLog[kInstructionLogSize];
int32_t InstructionLogIndex = 0;
uint32_t InstructionLogOn = 0;
uint16_t DebugPortActive = 0;
int32_t MachineRunning = 0;
WatchSlot WatchSlots[kWatchSlotCount];
vm::RunEnd LastRunEnd = vm::RunEnd::kReturned;

namespace {

void Report(const char* text) {
  SetConsoleMessage(text);
  InvalConsoleMessage();
}

// Counts a debugger control as running the machine for as long as it is in scope.
struct RunningScope {
  // A count rather than a flag, so a control nested in another does not mark the machine as idle
  // when the inner one ends.
  RunningScope() { ++MachineRunning; }
  ~RunningScope() { --MachineRunning; }
};

uint32_t AddOne(uint32_t* counter) { return *counter += 1; }
uint32_t AddTwo(uint32_t* counter) { return *counter += 2; }
uint32_t AddThree(uint32_t* counter) { return *counter += 3; }
uint32_t AddFour(uint32_t* counter) { return *counter += 4; }

}  // namespace

// Entry i adds i + 1 to the counter and returns the new value: entry 2 turns 10 into 13.
uint32_t (*const JumpSpeedTable[4])(uint32_t*) = {AddOne, AddTwo, AddThree, AddFour};

// ---- Breakpoints ---------------------------------------------------------------------------------------------

int AddBreakpoint(uint32_t address) {
  BreakpointList& t = BreakpointTable;
  if (t.count >= kBreakpointCapacity || std::count(t.address, t.address + t.count, address)) return 0;
  t.address[t.count++] = address;
  return 1;
}

int RemoveBreakpoint(uint32_t address) {
  BreakpointList& t = BreakpointTable;
  uint32_t* end = t.address + t.count;
  uint32_t* found = std::find(t.address, end, address);
  if (found == end) return 0;
  // The later addresses move down one place, so the first count elements stay gapless and in
  // order: removing B from A, B, C leaves A, C. Copying forward is valid here because the
  // destination lies before the source.
  std::copy(found + 1, end, found);
  --t.count;
  return 1;
}

void ClearBreakpoints() { BreakpointTable.count = 0; }

// A pending click break wins over the table and returns 1 for whatever address was passed. That
// path also moves PC and SP, so callers must read PC again afterwards.
int TestBreakpoint(uint32_t address) {
  if (DebugWindowClickBreak) {
    // Back over the "os%function" word and trap number, and re-push the trap's 6 argument bytes.
    vm::PC -= 4;
    vm::SP -= 6;
    DebugWindowClickBreak = 0;
    return 1;
  }
  const BreakpointList& t = BreakpointTable;
  for (int32_t i = 0; i < t.count; ++i)
    if (t.address[i] == address) return 1;
  return 0;
}

// ---- Call depth and the trace ------------------------------------------------------------------------------------

int32_t StackCrawlSlot(int32_t depth) { return std::clamp(depth, 0, kStackCrawlCapacity - 1); }

void LogInstruction() {
  InstructionLog[InstructionLogIndex] = vm::PC;
  InstructionLogIndex = (InstructionLogIndex + 1) % kInstructionLogSize;
}

// ---- Run controls ---------------------------------------------------------------------------------------------------

void EnterDebugPort() { DebugPortActive = 1; }
void LeaveDebugPort() { DebugPortActive = 0; }

void StepInstruction() {
  if (vm::PC == 0) return;
  RunningScope running;
  const uint32_t start = vm::PC;
  vm::BadAddressFlag = 0;
  EnterDebugPort();
  // PC can be set anywhere from the console, so the opcode word is probed before it is read.
  if (!MemoryReadable(start, 2)) {
    Report("Bad Address!!!");
  } else {
    const uint32_t opcode = vm::Read16(vm::PC);
    // PC passes the opcode word before the handler runs, so the handler finds it at whatever
    // follows the opcode.
    vm::PC += 2;
    if (opcode >= uint32_t(vm::kOpcodeCount)) {
      vm::PC = start;
      Report("Illegal Instruction");
    } else {
      vm::OpcodeHandlers[opcode]();
    }
    if (vm::BadAddressFlag) {
      // Putting PC back makes the listing show the failing instruction. Only PC is restored; other
      // changes the handler made remain.
      vm::PC = start;
      Report("Bad Address!!!");
    }
  }
  LeaveDebugPort();
  InvalWatchLines();
  ShowPCListing();
}

void RunToStop() {
  if (vm::PC == 0) return;
  RunningScope running;
  // The exemption lasts for the whole run: a loop that comes back to this address does not break
  // on it either.
  const uint32_t start = vm::PC;
  EnterDebugPort();
  vm::BadAddressFlag = 0;
  for (;;) {
    // The start address never breaks, so a run continues from the breakpoint it stopped at.
    if (vm::PC != start && TestBreakpoint(vm::PC)) {
      Report("BreakPoint");
      break;
    }
    if (vm::StopRequested()) {
      Report("Stopped: the program was asked to quit");
      break;
    }
    // This test has to come before the fetch, which reads the opcode without probing the address
    // first.
    if (int32_t(vm::PC) < int32_t(vm::ObjectCodeStart) || int32_t(vm::PC) > int32_t(vm::ObjectCodeEnd)) {
      Report("PC has jumped out of object code!");
      break;
    }
    const uint32_t at = vm::PC;
    const uint32_t opcode = vm::Read16(at);
    if (InstructionLogOn) LogInstruction();
    // Depths beyond the table share its last slot, so deep recursion adds to that count instead of
    // writing past the array.
    ++StackCrawl[StackCrawlSlot(StackCrawlDepth)].instructionCount;
    if (CrashCrawlOn && StackCrawlDepth > 0) {
      CrashCrawlRecord& record = CrashCrawlRecords[StackCrawlSlot(StackCrawlDepth - 1)];
      // The offset is taken before the instruction runs, so after a failure it still names the
      // culprit: entry 0x1000 and PC 0x1012 give 0x12.
      record.offset = at - record.entry;
    }
    vm::PC += 2;
    if (opcode >= uint32_t(vm::kOpcodeCount)) {
      vm::PC = at;
      Report("Illegal Instruction");
      break;
    }
    vm::OpcodeHandlers[opcode]();
    if (vm::BadAddressFlag) {
      vm::PC = at;
      Report("Bad Address!!!");
      break;
    }
    // Reaching the wanted depth is the ordinary end of a step, so it leaves without a message.
    if (StackCrawlDepth < vm::StopDepth) break;
  }
  LeaveDebugPort();
}

void DebuggerGo() {
  RunningScope running;
  // Clears the depth left by an earlier step over or step out, so it does not carry into this run.
  vm::StopDepth = 0;
  DebugPortActive = 1;
  LastRunEnd = vm::RunGuarded(vm::RunEmulator);
  if (LastRunEnd == vm::RunEnd::kFault) {
    // A crash log being kept gets the machine's state as the run left it.
    if (vm::CrashLogOn) vm::WriteCrashData(0);
    // A trap that refused a record of the object code's is named after the message.
    static char message[96];
    if (vm::FaultingCall)
      std::snprintf(message, sizeof message, "Bad Address!!! (%s)", vm::FaultingCall);
    Report(vm::FaultingCall ? message : "Bad Address!!!");
  } else if (LastRunEnd == vm::RunEnd::kStopped) {
    Report("Stopped: the program was asked to quit");
  }
}

void DebuggerStepOver() {
  // At depth 2 the limit becomes 3. A plain instruction leaves the depth at 2, which is below it,
  // so the run ends after one instruction; a call that raises the depth to 3 runs on until its
  // return brings it back to 2.
  vm::StopDepth = StackCrawlDepth + 1;
  RunToStop();
  InvalWatchLines();
  ShowPCListing();
}

void DebuggerStepOut() {
  // At depth 2 the run goes on until the depth falls to 1, when the current routine has returned.
  vm::StopDepth = StackCrawlDepth;
  RunToStop();
  InvalWatchLines();
  ShowPCListing();
}

void ShowConditionValue() {
  if (vm::BadAddressFlag) return;
  ClearTypeLine();
  const uint32_t at = vm::ConditionPtr;
  // A null pointer or one in the host range is not read; the line stays empty and an empty message
  // is reported.
  if (at > 0 && at < vm::kHostAddressBase) {
    switch (vm::ConditionWidth) {
      case vm::kWidthLong: AppendMemoryValue(at, 4); break;
      case vm::kWidthWord: AppendMemoryValue(at, 2); break;
      case vm::kWidthByte: AppendMemoryValue(at, 1); break;
      default: break;
    }
  }
  Report(TypeLine.text);
}

// Clears the flag even when the guard is off. On failure the flag stays set, which is what makes
// ShowConditionValue skip the read.
int CheckReadAddress(uint32_t address) {
  vm::BadAddressFlag = 0;
  if (vm::MemoryGuard == 0) return 1;
  if (IsBadReadByte(address)) {
    vm::BadAddressFlag = 1;
    return 0;
  }
  return 1;
}

// ---- Watches ------------------------------------------------------------------------------------------------------

namespace {

// Count characters between quotes; unreadable ones show as "??".
void AppendQuotedChars(uint32_t address, int32_t count, char quote) {
  AppendTypeChar(uint8_t(quote));
  for (int32_t i = 0; i < count; ++i) {
    if (MemoryReadable(address + uint32_t(i), 1)) AppendTypeChar(vm::Read8(address + uint32_t(i)));
    else AppendTypeText("??");
  }
  AppendTypeChar(uint8_t(quote));
}

void AppendCString(uint32_t address) {
  AppendTypeChar('"');
  // TypeLine holds at most 250 characters, so no more are read.
  for (int32_t i = 0; i < kTypeLineCapacity; ++i) {
    const uint32_t at = address + uint32_t(i);
    if (!MemoryReadable(at, 1)) {
      AppendTypeText("??");
      // Unlike the counted form, which marks each unreadable byte and goes on, the text ends at
      // the first one.
      break;
    }
    const uint8_t c = vm::Read8(at);
    if (c == 0) break;
    AppendTypeChar(c);
  }
  AppendTypeChar('"');
}

}  // namespace

void FormatWatchLine(int32_t n) {
  ClearTypeLine();
  if (n < 0 || n >= kWatchSlotCount) return;
  const WatchSlot& slot = WatchSlots[n];
  if (slot.text[0] == 0) return;
  AppendTypeText(slot.text);
  AppendTypeChar('=');
  uint32_t address = slot.address;
  // Registers are numbered from 1, so reg 3 with address 8 means RegisterFile[2] + 8. Values
  // outside 1 to 9 leave the address absolute.
  if (slot.reg >= 1 && slot.reg <= 8) address += vm::RegisterFile[slot.reg - 1];
  else if (slot.reg == 9) address += vm::PC;
  switch (slot.type) {
    case kWatchLong: case kWatchLWord: AppendMemoryValue(address, 4); break;
    case kWatchByte: AppendMemoryValue(address, 1); break;
    case kWatchWord: AppendMemoryValue(address, 2); break;
    case kWatchChar: AppendQuotedChars(address, 1, '\''); break;
    case kWatchChar2: AppendQuotedChars(address, 2, '\''); break;
    case kWatchChar4: AppendQuotedChars(address, 4, '\''); break;
    case kWatchPString:
      // The first byte is the length and must be readable before it can set the count: a 5 there
      // shows the bytes at address + 1 to address + 5.
      if (MemoryReadable(address, 1)) AppendQuotedChars(address + 1, vm::Read8(address), '"');
      else AppendTypeText("\"??\"");
      break;
    case kWatchCString: AppendCString(address); break;
    case kWatchAsm: {
      const uint32_t base = ListBase;
      // With a zero base the disassembler shows absolute addresses. The old base must come back,
      // since the listing and dump formatters work from it.
      ListBase = 0;
      DataCursor = address;
      DisassembleInstruction();
      ListBase = base;
      break;
    }
    case kWatchHex8: case kWatchHex16:
      AppendTypeHex(address, 4);
      AppendTypeText(": ");
      AppendMemoryGroups(address, slot.type == kWatchHex8 ? 8 : 16);
      break;
    default: break;
  }
}

void ResetDebugger() {
  ConsoleMessage[0] = 0;
  BreakpointTable = {};
  DebugWindowClickBreak = 0;
  std::memset(StackCrawl, 0, sizeof StackCrawl);
  StackCrawlDepth = SavedStackCrawlDepth = 0;
  CrashCrawlOn = 0;
  std::memset(CrashCrawlRecords, 0, sizeof CrashCrawlRecords);
  std::memset(InstructionLog, 0, sizeof InstructionLog);
  InstructionLogIndex = 0;
  InstructionLogOn = 0;
  DebugPortActive = 0;
  // No RunningScope may be alive at this point, as its destructor would then take the count to -1.
  MachineRunning = 0;
  // Zeroed text is what FormatWatchLine takes as an unused slot.
  std::memset(WatchSlots, 0, sizeof WatchSlots);
}

}  // namespace host
