// The 'STRC' structure view. Memory is read only where the readability probe allows; an unreadable
// field shows "??" in its place.
#include "host/debugger/struct_view.h"

#include <algorithm>

#include "host/debugger/list_view.h"
#include "host/text_kit.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "services/host_utilities.h"
#include "vm/machine_state.h"

namespace host {

// Lays a text template over memory and shows it one field per line. BuildStructView makes a first
// pass over the template without touching the memory to be shown, leaving each line's offset in
// ListLines and the widest name in StructColumn. FormatStructListLine later re-reads a single
// template line and places DataCursor at ListBase plus the stored offset. Both passes go through
// FieldLine, so layout and display agree on field sizes. ListLines and DataCursor are shared with
// other views, so the offsets hold only until another list overwrites them.
Handle StructTemplate = nullptr;
uint32_t StructColumn = 0;
uint32_t DataCursor = 0;

namespace {

enum DataType { kNone, kLong, kByte, kWord, kLWord, kBlkB, kBlkW, kBlkL, kChar, kPString, kCString, kPtrPString,
                kHandlePString };
// The order must follow DataType from kLong on, since FieldLine uses the match result directly as
// a DataType.
const char* const kDataTypes[] = {"LONG", "BYTE", "WORD", "LWORD", "BLKB", "BLKW", "BLKL", "CHAR",
                                  "PSTRING", "CSTRING", "*PSTRING", "**PSTRING", ""};
constexpr int32_t kTemplateLineSize = 64;

// Probes the first byte of the range and then the start of each further page: 4 bytes at 0x1FFE
// probe 0x1FFE and 0x2000. A range that wraps past the top of the address space is refused.
bool Readable(uint32_t address, uint32_t length) {
  if (length == 0) return true;
  if (address + (length - 1) < address) return false;
  for (uint32_t page = address & ~0xFFFu; page <= ((address + length - 1) & ~0xFFFu); page += 0x1000) {
    if (IsBadReadByte(std::max(page, address))) return false;
    // Stepping on from the last page would wrap to 0 and keep the loop condition true.
    if (page == 0xFFFFF000u) break;
  }
  return true;
}

// PSTRING and CSTRING give 0, so only a bracketed size moves the cursor past them.
uint32_t ElementSize(int type) {
  switch (type) {
    case kLong: case kLWord: case kBlkL: case kPtrPString: case kHandlePString: return 4;
    case kWord: case kBlkW: return 2;
    case kByte: case kBlkB: case kChar: return 1;
    default: return 0;
  }
}

void ShowPString(uint32_t address) {
  if (!Readable(address, 1)) return AppendTypeText("??");
  uint8_t length = vm::Read8(address);
  // The length byte can lie on a readable page while the characters run into an unreadable one,
  // hence the second probe.
  if (!Readable(address + 1, length)) return AppendTypeText("??");
  for (uint32_t i = 1; i <= length; ++i) AppendTypeChar(vm::Read8(address + i));
}

void ShowElement(int type, uint32_t address) {
  switch (type) {
    case kLong: case kLWord: case kBlkL:
      if (Readable(address, 4)) AppendTypeHex(vm::Read32(address), 4); else AppendTypeText("????????");
      AppendTypeChar(' ');
      break;
    case kByte: case kBlkB:
      if (Readable(address, 1)) AppendTypeHex(vm::Read8(address), 1); else AppendTypeText("??");
      AppendTypeChar(' ');
      break;
    case kWord: case kBlkW:
      if (Readable(address, 2)) AppendTypeHex(vm::Read16(address), 2); else AppendTypeText("????");
      AppendTypeChar(' ');
      break;
    case kChar:
      if (Readable(address, 1)) AppendTypeChar(vm::Read8(address)); else AppendTypeText("??");
      break;
    case kPString: ShowPString(address); break;
    case kCString:
      // A string without a terminator ends when the line is full.
      for (uint32_t a = address; TypeLine.length < kTypeLineCapacity; ++a) {
        if (!Readable(a, 1)) {
          AppendTypeText("??");
          break;
        }
        uint8_t c = vm::Read8(a);
        if (!c) break;
        AppendTypeChar(c);
      }
      break;
    case kPtrPString:
    case kHandlePString:
      if (address <= 1024) break;
      if (!Readable(address, 4)) return AppendTypeText("??");
      address = vm::Read32(address);
      if (type == kHandlePString) {
        if (!Readable(address, 4)) return AppendTypeText("??");
        address = vm::Read32(address);
      }
      ShowPString(address);
      break;
  }
}

// Lays out (and, when showing, formats) one field; returns the bytes the cursor moves by.
uint32_t FieldLine(const char* line, bool show) {
  const char* colon = std::strchr(line, ':');
  int32_t nameLength = colon ? int32_t(colon - line) : int32_t(std::strlen(line));
  StructColumn = std::max<uint32_t>(StructColumn, uint32_t(nameLength));
  if (show) {
    ClearTypeLine();
    for (int32_t i = 0; i < nameLength; ++i) AppendTypeChar(uint8_t(line[i]));
    if (!colon) return 0;  // a line without a colon is only a label
    AppendTypeChar(':');
    PadTypeLine(int32_t(StructColumn) + 1);
    AppendTypeChar(' ');
  }
  if (!colon) return 0;
  int type = MatchKeywordList(SkipBlanks(colon + 1), kDataTypes);
  if (type == kNone) return 0;
  const char* p = SkipBlanks(ParseCursor);
  uint32_t count = 1, block = 0;
  // "WORD 3" shows three words and moves 6 bytes; "WORD [10]" shows one word and moves 0x10 bytes.
  if (*p == '[') {
    block = ParseNumber(p + 1);
  } else {
    count = ParseNumber(p);
    if (count == 0) count = 1;
  }
  uint32_t size = ElementSize(type);
  uint32_t shown = block ? 1 : count;
  if (show) {
    for (uint32_t i = 0; i < shown && TypeLine.length < kTypeLineCapacity; ++i)
      ShowElement(type, DataCursor + (block ? 0 : i * size));
  }
  // Counts all elements even when the line filled up early, so the step equals the one laid out.
  return block ? block : shown * size;
}

}  // namespace

int32_t BuildStructView(const char* templateName) {
  unsigned char name[32];
  CToPascalString(templateName, name, 31);
  Handle found = GetNamedResource(FourCharCode("STRC"), name);
  if (!found || !*found) return -1;
  StructTemplate = found;
  StructColumn = 0;
  // Starting from 0 makes the stored values offsets, so the view can be moved by changing ListBase
  // alone.
  DataCursor = 0;
  char line[kTemplateLineSize];
  int32_t position = 0, lines = 0;
  while (lines < kListLineCapacity && ReadNextTextLine(StructTemplate, &position, line, kTemplateLineSize - 1)) {
    // A first byte of 128 or more ends the template.
    if (uint8_t(line[0]) >= 128) break;
    ListLines[lines++] = DataCursor;
    DataCursor += FieldLine(line, false);
  }
  return lines;
}

void FormatStructListLine(int32_t line) {
  if (!StructTemplate || line < 0 || line >= kListLineCapacity) return;
  char text[kTemplateLineSize];
  if (!ReadNthTextLine(StructTemplate, line, text, kTemplateLineSize - 1)) return;
  DataCursor = ListBase + ListLines[line];
  FormatStructLine(text);
}

void FormatStructLine(const char* line) { DataCursor += FieldLine(line, true); }

}  // namespace host
