// The disassembler. One routine walks an instruction's bytes for both callers: DisassembleInstruction,
// which writes its text, and SkipInstruction, which only needs to know where the instruction ends.
#include "host/debugger/disassembler.h"

#include <cstring>
#include <initializer_list>

#include "host/debugger/list_view.h"
#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "services/host_utilities.h"
#include "vm/machine_state.h"
#include "vm/opcode_table.h"

namespace host {

const char* const ModeNames[32] = {
    "Rx",    "(Rx)",    "(Rx)+",      "-(Rx)",  "y(Rx)",  "y",      "#y",      "#1",
    "#2",    "#0",      "#-1",        "#4",     "#6",     "#W.WDW", "#3",      "#10.",
    "#8",    "#5",      "W.MBAR(Rx)", "-1(Rx)", "1(Rx)",  "2(Rx)",  "4(Rx)",   "6(Rx)",
    "8(Rx)", "12.(Rx)", "28.(Rx)",    "32.(Rx)", "36.(Rx)", "40.(Rx)", "44.(Rx)", "48.(Rx)",
};

bool MemoryReadable(uint32_t address, uint32_t length) {
  if (length == 0) return true;
  const uint32_t last = address + (length - 1);
  if (last < address) return false;
  for (uint32_t page = address & ~0xFFFu;; page += 0x1000) {
    if (IsBadReadByte(page > address ? page : address)) return false;
    if (page == (last & ~0xFFFu)) return true;
  }
}

namespace {
CallNameLookup trapNameLookup = nullptr;
CallNameLookup callbackNameLookup = nullptr;
}  // namespace

void SetTrapNameLookup(CallNameLookup lookup) { trapNameLookup = lookup; }
void SetCallbackNameLookup(CallNameLookup lookup) { callbackNameLookup = lookup; }

const char* TrapName(int32_t trap) { return trapNameLookup ? trapNameLookup(trap) : nullptr; }
const char* CallbackName(int32_t callback) { return callbackNameLookup ? callbackNameLookup(callback) : nullptr; }

// The text-engine call table does not exist yet; until it does, the calls' numbers show.
const char* StylerCallName(int32_t) { return nullptr; }

namespace {

bool quiet = false;             // SkipInstruction: no text and no look-ups
uint32_t readablePage = 1;      // a page already probed within this instruction (1: none)

void Put(char c) {
  if (!quiet) AppendTypeChar(uint8_t(c));
}
void PutText(const char* text) {
  if (!quiet) AppendTypeText(text);
}
void PutHex(uint32_t value, int32_t bytes) {
  if (!quiet) AppendTypeHex(value, bytes);
}
void Pad(int32_t column) {
  if (!quiet) PadTypeLine(column);
}

// Reads 1, 2 or 4 little-endian bytes at DataCursor and advances it past them, readable or not.
bool Fetch(uint32_t bytes, uint32_t* value) {
  const uint32_t at = DataCursor;
  DataCursor += bytes;
  *value = 0;
  const uint32_t firstPage = at & ~0xFFFu, lastPage = (at + bytes - 1) & ~0xFFFu;
  if (firstPage != readablePage || lastPage != readablePage) {
    if (!MemoryReadable(at, bytes)) return false;
    if (firstPage == lastPage) readablePage = firstPage;
  }
  std::memcpy(value, vm::HostPtr(at), bytes);
  return true;
}

// A piece whose value is only shown: a quiet walk steps over it without reading.
bool FetchShown(uint32_t bytes, uint32_t* value) {
  if (!quiet) return Fetch(bytes, value);
  DataCursor += bytes;
  *value = 0;
  return true;
}

void ShowCodeWord() {
  uint32_t word;
  if (FetchShown(4, &word)) TypeCodeAddress(word); else PutText("??");
}

// A branch displacement at DataCursor, shown as its target counted from ListBase.
void ShowBranchTarget() {
  const uint32_t at = DataCursor;
  uint32_t d;
  if (FetchShown(2, &d))
    TypeCodeAddress(at - ListBase + uint32_t(int32_t(int16_t(d))) + 2);
  else
    PutText("??");
}

void ShowNumberedCall(const char* (*name)(int32_t)) {
  Put(' ');
  uint32_t word;
  if (!FetchShown(2, &word)) return PutText("??");
  const int32_t n = int16_t(word);
  if (const char* text = quiet ? nullptr : name(n))
    PutText(text);
  else
    PutHex(word, 2);
}

// The operands of a generic row with mode bytes: "4" (operand and displacement), "5" and "7" (one
// operand), "6" and "8" (two).
void ShowModeOperands(int format) {
  uint8_t r1, m1, r2, m2;
  if (!DecodeModeBytes(&r1, &m1, &r2, &m2)) return PutText("??");
  FormatOperand(r1, m1);
  if (format == 4) {
    Put(',');
    ShowBranchTarget();
  } else if (format == 6 || format == 8) {
    Put(',');
    FormatOperand(r2, m2);
  }
}

// function%start ("10"): mask, a skipped byte, frame size. function%end ("11"): mask, argument byte
// count, frame size, shown as mask, frame, count.
void ShowFrameOperands(bool withArguments) {
  uint32_t mask, arguments = 0, frame;
  Put(' ');
  bool readable = FetchShown(1, &mask);
  if (withArguments) readable &= FetchShown(1, &arguments); else DataCursor += 1;
  readable &= FetchShown(2, &frame);
  if (!readable) return PutText("??");
  PutHex(mask, 1);
  Put(',');
  PutHex(frame, 2);
  if (withArguments) {
    Put(',');
    PutHex(arguments, 1);
  }
}

bool Is(const char* text, const char* format) { return std::strcmp(text, format) == 0; }

void Walk() {
  readablePage = 1;
  PutHex(DataCursor - ListBase, 4);
  PutText(": ");
  uint32_t opcode;
  if (!Fetch(2, &opcode)) return PutText("??");
  if (ListBase != 0) Pad(18);
  if (opcode >= uint32_t(vm::kOpcodeCount)) return PutHex(opcode, 2);
  const vm::OpcodeName& row = vm::OpcodeNames[opcode];
  PutText(row.mnemonic);
  if (ListBase != 0) Pad(25); else Put(' ');

  const char* text = row.operands;
  if (Is(text, "1")) return ShowCodeWord();
  if (Is(text, "2")) return ShowBranchTarget();
  if (Is(text, "3")) return ShowNumberedCall(TrapName);
  if (Is(text, "callback")) return ShowNumberedCall(CallbackName);
  if (Is(text, "styler")) return ShowNumberedCall(StylerCallName);
  for (int format : {4, 5, 6, 7, 8}) {
    const char digit[2] = {char('0' + format), 0};
    if (Is(text, digit)) return ShowModeOperands(format);
  }
  if (Is(text, "10")) return ShowFrameOperands(false);
  if (Is(text, "11")) return ShowFrameOperands(true);
  // Fused and absolute rows: the fixed operand list, each "x" an address word after the opcode.
  for (const char* p = text; *p; ++p) {
    if (*p == 'x') ShowCodeWord(); else Put(*p);
  }
}

}  // namespace

void DisassembleInstruction() {
  quiet = false;
  Walk();
  readablePage = 1;  // the probe's answer holds only while one instruction is read
}

void SkipInstruction() {
  quiet = true;
  Walk();
  quiet = false;
  readablePage = 1;
}

void TypeCodeAddress(uint32_t value) {
  if (quiet) return;
  if (!FindSymbolName(value)) return AppendTypeHex(value, 4);
  const bool library = int32_t(value) < 0;
  for (const char* p = SymbolName; *p; ++p) AppendTypeChar(library ? LowerAsciiChar(uint8_t(*p)) : uint8_t(*p));
}

bool DecodeModeBytes(uint8_t* firstRegister, uint8_t* firstMode, uint8_t* secondRegister, uint8_t* secondMode) {
  uint32_t bytes;
  const bool readable = Fetch(2, &bytes);
  *firstRegister = uint8_t((bytes >> 5) & 7);
  *firstMode = uint8_t(bytes & 31);
  *secondRegister = uint8_t((bytes >> 13) & 7);
  *secondMode = uint8_t((bytes >> 8) & 31);
  return readable;
}

void FormatOperand(uint32_t reg, uint32_t mode) {
  for (const char* p = ModeNames[mode & 31]; *p; ++p) {
    if (*p == 'x') Put(char('0' + (reg & 7)));
    else if (*p == 'y') ShowCodeWord();
    else Put(*p);
  }
}

}  // namespace host
