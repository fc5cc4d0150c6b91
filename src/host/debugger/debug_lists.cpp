// The list model's cells and the debugger's list formatters.
#include "host/debugger/debug_lists.h"

#include <algorithm>
#include <cstring>

#include "host/debugger/debug_log.h"
#include "host/debugger/debugger.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"

namespace host {

Handle ListText = nullptr;
int32_t ListLineCount = 0;
int32_t ListTop = 0;
int32_t ListLinesSet = 0;
ListFormatter ListLineFormatter = nullptr;
int32_t VisibleLineCount = 0;
uint16_t ButtonPicturesOn = 1;

namespace {

bool InList(int32_t line) { return line >= 0 && line < kListLineCapacity; }

// Runs the disassembler with offsets shown as host addresses, as the trace lines want them.
void DisassembleAbsolute(uint32_t address) {
  const uint32_t base = ListBase;
  ListBase = 0;
  DataCursor = address;
  DisassembleInstruction();
  ListBase = base;
}

// "0x" and 8 hex digits when no symbol lies at or below the address.
void AppendCrawlAddress(uint32_t address) {
  if (AppendSymbolPlusOffset(address)) return;
  AppendTypeText("0x");
  AppendTypeHex(address, 4);
}

// The trace lines' address column: the address, and the symbol and disassembly when a symbol lies at or
// below it (the disassembly only when `showCode`).
void AppendTraceLine(uint32_t address, bool showCode) {
  AppendTypeHex(address, 4);
  AppendTypeChar(' ');
  if (!FindNearestSymbol(address)) return;
  AppendTypeText(SymbolName);
  AppendSymbolOffset(uint32_t(SymbolOffset));
  PadTypeLine(20);
  AppendTypeChar(' ');
  if (showCode) DisassembleAbsolute(address);
}

}  // namespace

// ---- The list model ------------------------------------------------------------------------------------------

void SetListLineCount(int32_t count, bool keepText) {
  if (!keepText && ListText) {
    DisposeHandle(ListText);
    ListText = nullptr;
  }
  count = std::clamp(count, 0, kListLineCapacity);
  ListTop = 0;
  ListLineCount = count;
  ListLinesSet = count;
}

void InvalConsoleMessage() {}
void InvalWatchLines() {}
void ForgetDebugWindow() {}

// ---- Listings --------------------------------------------------------------------------------------------------------

void BuildListing() {
  const uint32_t start = vm::ObjectCodeStart, imageEnd = vm::ObjectCodeEnd;
  DataCursor = ListBase;
  // The listing runs to the next symbol, but never past the image's end: a routine whose last instruction
  // steps over the next symbol, or a next symbol beyond the code, stops there too.
  const bool inImage = start != 0 && ListBase >= start && ListBase < imageEnd;
  const bool bounded = inImage && FindNextSymbol(ListBase - start);
  const uint32_t end = bounded ? std::min<uint32_t>(start + NearestSymbolValue, imageEnd) : 0;
  int32_t lines = 0;
  while (lines < kListLineCapacity) {
    if (bounded && DataCursor >= end) break;
    ListLines[lines++] = DataCursor;
    SkipInstruction();
    if (!bounded) break;
  }
  SetListLineCount(lines);
  ListLineFormatter = FormatListingLine;
}

void LocatePCInListing() {
  if (ListLineFormatter != FormatListingLine) {
    ListLineFormatter = FormatListingLine;
    ListLineCount = 0;
  }
  for (int32_t i = 0; i < ListLineCount; ++i)
    if (ListLines[i] == vm::PC) return;
  if (FindNearestSymbol(vm::PC)) {
    ListBase = NearestSymbolValue;
    BuildListing();
  }
}

void ShowPCListing() { LocatePCInListing(); }
void RefreshListing() { LocatePCInListing(); }

// ---- Memory in hex ------------------------------------------------------------------------------------------------

void AppendMemoryValue(uint32_t address, int32_t bytes) {
  for (int32_t i = bytes - 1; i >= 0; --i) {
    const uint32_t at = address + uint32_t(i);
    if (MemoryReadable(at, 1)) AppendTypeHex(vm::Read8(at), 1); else AppendTypeText("??");
  }
}

void AppendMemoryGroups(uint32_t address, int32_t bytes) {
  const bool whole = MemoryReadable(address, uint32_t(bytes));
  for (int32_t i = 0; i < bytes; ++i) {
    const uint32_t at = address + uint32_t(i);
    if (whole || MemoryReadable(at, 1)) AppendTypeHex(vm::Read8(at), 1); else AppendTypeText("??");
    if (i % 2 == 1) AppendTypeChar(' ');
  }
}

// ---- Formatters ---------------------------------------------------------------------------------------------------

bool AppendSymbolPlusOffset(uint32_t address) {
  if (!FindNearestSymbol(address)) return false;
  AppendTypeText(SymbolName);
  const uint32_t offset = uint32_t(SymbolOffset);
  if (offset != 0) {
    AppendTypeText("+0x");
    AppendTypeHex(offset, offset > 0xFFFF ? 4 : 2);
  }
  return true;
}

void FormatTextLine(int32_t line) {
  if (!InList(line)) return;
  const uint32_t at = ListLines[line];
  if (!ListText || !*ListText) return;
  // The line is read only within the list's own text, whether or not a NUL ends it.
  const uint32_t text = vm::HostAddress(*ListText), size = uint32_t(GetHandleSize(ListText));
  if (at < text || at >= text + size) return;
  // A line also ends where the next one begins, so lists whose lines end at a lone LF read right too.
  uint32_t end = text + size;
  if (line + 1 < ListLineCount && ListLines[line + 1] > at && ListLines[line + 1] < end) end = ListLines[line + 1];
  for (uint32_t p = at; p < end; ++p) {
    const uint8_t c = vm::Read8(p);
    if (c == 0 || c == '\r') break;
    if (c == '\t') AppendTypeText("    "); else AppendTypeChar(c);
  }
}

bool AppendSymbolPlusPaddedOffset(uint32_t address) {
  if (!FindNearestSymbol(address)) return false;
  AppendTypeText(SymbolName);
  const uint32_t offset = uint32_t(SymbolOffset);
  if (offset != 0) {
    AppendTypeText("+0x");
    // Offsets wider than 16 bits keep all their digits.
    if (offset > 0xFFFF) {
      AppendTypeHex(offset, 4);
    } else {
      AppendTypeChar('0');
      AppendTypeHex(offset, 2);
    }
  }
  return true;
}

void FormatBreakpointLine(int32_t line) {
  if (line < 0 || line >= BreakpointTable.count) return;
  ClearTypeLine();
  AppendSymbolPlusPaddedOffset(BreakpointTable.address[line]);
}

void FormatStackCrawlLine(int32_t line) {
  if (line < 0 || line >= std::min(StackCrawlDepth, kStackCrawlCapacity)) return;
  const StackCrawlFrame& frame = StackCrawl[line];
  AppendCrawlAddress(frame.entry);
  if (frame.returnAddress != 0) {
    AppendTypeText(" called from ");
    AppendCrawlAddress(frame.returnAddress);
  }
}

void FormatDumpLine(int32_t line) {
  // A dump without a base shows from address 0 (unreadable there) rather than some stack of the host.
  const uint32_t address = ListBase + 16 * uint32_t(line);
  AppendTypeHex(address, 4);
  AppendTypeText(": ");
  AppendMemoryGroups(address, 16);
  const bool whole = MemoryReadable(address, 16);
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t at = address + i;
    if (!whole && !MemoryReadable(at, 1)) {
      AppendTypeChar('?');
      continue;
    }
    const uint8_t c = vm::Read8(at);
    AppendTypeChar(c < 32 || c >= 127 ? '.' : c);
  }
}

void FormatListingLine(int32_t line) {
  if (!InList(line)) return;
  DataCursor = ListLines[line];
  DisassembleInstruction();
}

void FormatEmptyLine(int32_t) {}

void FormatInstructionLogLine(int32_t line) {
  const int32_t k = ((InstructionLogIndex - 1 - line) % kInstructionLogSize + kInstructionLogSize) % kInstructionLogSize;
  AppendTraceLine(InstructionLog[k], true);
}

void FormatCallbackLogLine(int32_t line) {
  if (line < 0 || !ListText || !*ListText) return;
  if (uint32_t(line) >= uint32_t(GetHandleSize(ListText)) / 4) return;
  uint32_t offset;
  std::memcpy(&offset, *ListText + 4 * line, 4);
  const uint32_t address = offset + vm::ObjectCodeStart;
  AppendTraceLine(address, address >= vm::ObjectCodeStart && address <= vm::ObjectCodeEnd);
}

void ResetDebugLists() {
  if (ListText) DisposeHandle(ListText);
  ListText = nullptr;
  ListLineCount = ListTop = ListLinesSet = 0;
  ListLineFormatter = nullptr;
  VisibleLineCount = 0;
  ButtonPicturesOn = 1;
}

}  // namespace host
