// The console's debugger words: memory dumps and values, watches, breakpoints, the stack crawl, the
// disassembly listing, symbols, and writing memory and registers.
#include <algorithm>

#include "host/console/console.h"
#include "host/console/console_words.h"
#include "host/debugger/debug_lists.h"
#include "host/debugger/debugger.h"
#include "host/debugger/disassembler.h"
#include "host/debugger/list_view.h"
#include "host/debugger/struct_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "vm/machine_state.h"

namespace host {

namespace {

// Lets the user look at and change memory, registers, breakpoints and watches by command. Each
// word reads its arguments from ParseCursor, usually as an address expression, and answers in one
// of two ways: a line of text built in TypeLine, or a list described by its base address, line
// count and line formatter. The list words only set that description up; the formatter supplies
// the text of a line by its number. Watch and Set share the parsing of type words and register
// names, and treat a register as the memory cell that holds it.
const char* const kWatchModes[] = {"long", "byte", "word", "lword", "char", "char2", "char4", "pstring",
                                   "cstring", "asm", "hex8", "hex16", ""};
// The types stand in the same order as in kWatchModes, so a type number means the same in both;
// the enum in Set follows the first five.
const char* const kSetModes[] = {"long", "byte", "word", "lword", "char", "char2", "char4", "pstring",
                                 "cstring", ""};
// Nine lower-case names, then the same nine in upper case: RegisterCell relies on this spacing of
// nine.
const char* const kRegisterWords[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "pc",
                                      "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "PC", ""};

// The call to ConsoleArgument is there to move ParseCursor past the blanks. The address may be
// used only when the result is true.
bool ParseAddress(uint32_t* address) {
  ConsoleArgument();
  return ParseAddressExpression(address) != 0;
}

int SetDataWatch(uint32_t width) {
  uint32_t address;
  // An address that cannot be read clears the watch as a bad expression does.
  if (!ParseAddress(&address) || !MemoryReadable(address, width)) {
    DataWatch = {};
    return kWordFailed;
  }
  // The read comes after the MemoryReadable check, with the same width, and the value is kept as
  // the state at the time the watch was set.
  uint32_t value = width == 1 ? vm::Read8(address) : width == 2 ? vm::Read16(address) : vm::Read32(address);
  DataWatch = {address, width, value};
  return kWordSucceeded;
}

// The type word at ParseCursor, 0 (long) when there is none; ParseCursor moves past it and the blanks.
int32_t ParseTypeWord(const char* const* modes) {
  const char* start = SkipBlanks(ParseCursor);
  const int match = MatchKeywordList(start, modes);
  // MatchKeywordList counts from 1, with 0 for no match; the cursor then goes back to the text,
  // which the caller reads as the next argument.
  if (!match) ParseCursor = start;
  ParseCursor = SkipBlanks(ParseCursor);
  return match ? match - 1 : 0;
}

// A register name at the text: the address of its cell, or 0 when the text names none.
uint32_t RegisterCell(const char* text) {
  const int match = MatchKeywordList(text, kRegisterWords);
  if (!match) return 0;
  // Folds both spellings together: "R0" is match 10, and (10 - 1) % 9 = 0; "PC" is match 18, and
  // (18 - 1) % 9 = 8, the program counter.
  const int reg = (match - 1) % 9;
  return reg == 8 ? vm::HostAddress(&vm::PC) : vm::HostAddress(&vm::RegisterFile[reg]);
}

}  // namespace

namespace words {

int Dump() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  // The list starts 4096 bytes before the address so that one can scroll back. At 16 bytes a line
  // that is 256 lines, which is why ListTop is 256: the address itself comes at the top, halfway
  // through the 512 lines.
  ListBase = address - 4096;
  SetListLineCount(512);
  ListTop = 256;
  ListLineFormatter = FormatDumpLine;
  return kWordSucceeded;
}

int Var() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  ListBase = address;
  ClearTypeLine();
  AppendMemoryValue(address, 4);
  return TypeLineReply();
}

int NoGuard() {
  vm::MemoryGuard = 0;
  return ConsoleReply("Memory Guard OFF");
}

int Check() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  ListBase = address;
  // The guard is switched on just for the test, so that the answer does not depend on an earlier
  // NoGuard, and is then put back as it was. The verdict is in the message alone: both answers
  // return the same result.
  const uint16_t guard = vm::MemoryGuard;
  vm::MemoryGuard = 1;
  const int readable = CheckReadAddress(address);
  vm::MemoryGuard = guard;
  return ConsoleReply(readable ? "Ok" : "Bad Address");
}

int Struct() {
  const char* name = ConsoleArgument();
  char templateName[32];
  int32_t n = 0;
  while (name[n] > ' ' && n < 31) templateName[n] = name[n], ++n;
  // At most 31 characters were copied, so the NUL always has room in the 32 bytes.
  templateName[n] = 0;
  ParseCursor = name + n;
  while (*ParseCursor > ' ') ++ParseCursor;  // a longer name is cut to its first 31 characters
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  const int32_t lines = BuildStructView(templateName);
  // A negative count means that there is no such template. ListBase is set only after this check,
  // so a mistyped name leaves it as it was.
  if (lines < 0) {
    ClearTypeLine();
    AppendTypeText("No structure template named ");
    AppendTypeText(templateName);
    return TypeLineReply(kWordFailed);
  }
  ListBase = address;
  SetListLineCount(lines);
  ListLineFormatter = FormatStructListLine;
  return kWordSucceeded;
}

int NearestSymbol() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  ClearTypeLine();
  if (!AppendSymbolPlusPaddedOffset(address)) return kWordFailed;
  return TypeLineReply();
}

int Float() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  // The double is read straight through a host pointer, not by the vm read functions, so all 8
  // bytes must be known to be readable first.
  if (!MemoryReadable(address, 8)) return ConsoleReply("Bad Address", kWordFailed);
  FormatFloatToTypeLine(reinterpret_cast<const double*>(vm::HostPtr(address)));
  return TypeLineReply();
}

int WatchByte() { return SetDataWatch(1); }

int WatchWord() { return SetDataWatch(2); }

int WatchLong() { return SetDataWatch(4); }

int Break() {
  uint32_t address;
  // Stops at the first failure, so the listing is refreshed only when a breakpoint was really
  // added.
  if (!ParseAddress(&address) || !AddBreakpoint(address)) return kWordFailed;
  RefreshListing();
  return kWordSucceeded;
}

int Unbreak() {
  uint32_t address;
  if (!ParseAddress(&address) || !RemoveBreakpoint(address)) return kWordFailed;
  RefreshListing();
  return kWordSucceeded;
}

int ClearBreaks() {
  ClearBreakpoints();
  RefreshListing();
  return kWordSucceeded;
}

int ShowBreaks() {
  SetListLineCount(BreakpointTable.count);
  ListLineFormatter = FormatBreakpointLine;
  return kWordSucceeded;
}

int CrashCrawl() { CrashCrawlOn = 1; return kWordSucceeded; }

int CrashCrawlOff() { CrashCrawlOn = 0; return kWordSucceeded; }

int Reset() {
  uint32_t address;
  if (!ParseAddress(&address)) return kWordFailed;
  vm::PC = address;
  // The old call chain does not belong to the new PC, so the crawl is cut to a single frame
  // holding the new address. The registers other than PC keep their values.
  StackCrawlDepth = 1;
  StackCrawl[0] = {address, 0, 0, 0};
  ShowPCListing();
  return kWordSucceeded;
}

int StackCrawlList() {
  // The clamp keeps the line numbers within the frames that the StackCrawl array can hold.
  SetListLineCount(std::clamp(StackCrawlDepth, 0, kStackCrawlCapacity));
  ListLineFormatter = FormatStackCrawlLine;
  return kWordSucceeded;
}

int Symbols() {
  ConsoleArgument();
  const int32_t count = CollectSymbols();
  SetListLineCount(count);
  ListLineFormatter = FormatSymbolLine;
  return kWordSucceeded;
}

int Asm() {
  if (*ConsoleArgument() == 0) {
    ShowPCListing();
    return kWordSucceeded;
  }
  uint32_t address;
  if (!ParseAddressExpression(&address)) return kWordFailed;
  ListBase = address;
  // The object code is locked so that it cannot move while the listing is built from addresses
  // inside it. The lock is not undone here.
  if (vm::ObjectCodeHandle) HLock(vm::ObjectCodeHandle);
  BuildListing();
  return kWordSucceeded;
}

int Decimal() {
  uint32_t value;
  if (!ParseAddress(&value)) return ConsoleReply("Symbol not found", kWordFailed);
  ListBase = value;
  ClearTypeLine();
  AppendTypeDecimal(value);
  return TypeLineReply();
}

int Address() {
  uint32_t value;
  // Takes a symbol name only, unlike Decimal, which evaluates a whole expression.
  if (!FindSymbolValue(ConsoleArgument(), &value)) return ConsoleReply("Symbol not found", kWordFailed);
  ClearTypeLine();
  AppendTypeHex(value, 4);
  return TypeLineReply();
}

// Handles several settings on one line, each of the form [type] slot=expression. "byte 2=R3
// 5=Count" gives slot 2 type 1 and register R3, then slot 5 type 0 (long), since a type word holds
// for one setting only. If a later setting fails, the earlier ones stay.
int Watch() {
  while (*ParseCursor != 0) {
    const int32_t type = ParseTypeWord(kWatchModes);
    const uint32_t slot = ParseNumber(ParseCursor);
    // The '=' must follow the slot number directly; the expression after it ends at the first
    // blank, so it cannot contain any.
    if (slot >= uint32_t(kWatchSlotCount) || *ParseCursor != '=') return kWordFailed;
    const char* text = ++ParseCursor;
    int32_t n = 0;
    while (uint8_t(text[n]) > 32 && uint8_t(text[n]) < 128) ++n;
    ParseCursor = text + n;
    WatchSlot& watch = WatchSlots[slot];
    CopyTextBounded(watch.text, kWatchTextSize, text, n);
    // With nothing after the '=' the slot's text becomes empty, and its type, register and address
    // stay untouched.
    if (n > 0) {
      // The expression is read from the slot's copy; the line goes on after it.
      const char* resume = ParseCursor;
      watch.type = uint8_t(type);
      if (const uint32_t cell = RegisterCell(watch.text)) {
        watch.reg = 0;
        watch.address = cell;
      } else {
        ParseCursor = watch.text;
        uint32_t value;
        if (!ParseAddressExpression(&value)) return kWordFailed;
        // RegisterSuffix and LastExpressionBase describe the expression just parsed, so they must
        // be read before another one is. The slot keeps the base and the register apart instead of
        // the finished value.
        watch.reg = uint8_t(RegisterSuffix);
        watch.address = LastExpressionBase;
      }
      ParseCursor = resume;
    }
    InvalWatchLines();
  }
  return kWordSucceeded;
}

int Set() {
  const int32_t type = ParseTypeWord(kSetModes);
  // These numbers are positions in kSetModes; types beyond kChar can be watched but not written.
  enum { kLong, kByte, kWord, kLWord, kChar };
  if (type > kChar) return ConsoleReply("set: this type cannot be written", kWordFailed);
  // A register yields the address of its cell, so the checks and writes below serve registers and
  // memory alike.
  uint32_t target = RegisterCell(ParseCursor);
  if (target) {
    MatchKeywordList(ParseCursor, kRegisterWords);
  } else if (!ParseAddressExpression(&target)) {
    return kWordFailed;
  }
  if (*ParseCursor != '=') return kWordFailed;
  ParseCursor = SkipBlanks(ParseCursor + 1);
  uint32_t value;
  // The value is parsed before anything is written, so a bad expression changes nothing.
  if (!ParseAddressExpression(&value)) return kWordFailed;
  // A mistyped target must not bring the program down: memory that cannot be read is not written.
  const uint32_t width = type == kLong || type == kLWord ? 4 : type == kWord ? 2 : 1;
  if (!MemoryReadable(target, width)) return ConsoleReply("Bad Address", kWordFailed);
  switch (type) {
    case kLong: case kLWord: vm::Write32(target, value); break;
    // Narrow writes keep the low bits: 511 written as a byte stores 255.
    case kWord: vm::Write16(target, uint16_t(value)); break;
    default: vm::Write8(target, uint8_t(value)); break;
  }
  // The memory or register just written may be one that a watch shows, and a new PC needs its own
  // listing.
  InvalWatchLines();
  if (target == vm::HostAddress(&vm::PC)) ShowPCListing();
  return kWordSucceeded;
}

}  // namespace words

}  // namespace host
