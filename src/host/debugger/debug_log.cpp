// The debug log, the event log and the alert callbacks' bodies.
#include "host/debugger/debug_log.h"

#include <algorithm>
#include <cstring>

#include "host/debugger/symbol_map.h"
#include "host/text_kit.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/memory/Memory.h"
#include "services/host_utilities.h"
#include "vm/machine_state.h"

namespace host {

// Keeps two rings for later display: text entries held in handles, and fixed-size event records. A
// text entry begins with the 4-byte PC of its creation, and appends go to the slot at BugLogIndex
// until another start moves on. EventLogIndex instead names the slot to fill next, so its newest
// record lies one behind. The line formatters count back from the newest and write into the shared
// TypeLine.
Handle BUGLOG[kBugLogSize];
int32_t BugLogIndex = 0;
uint16_t ConsoleEcho = 0;
LoggedEvent EventLog[kEventLogSize];
int32_t EventLogIndex = 0;

namespace {

// Nulling the slot matters as much as freeing it: StartBugLogEntry advances only past a filled
// slot, so the next entry reuses this one.
void DropCurrentEntry() {
  if (BUGLOG[BugLogIndex]) DisposeHandle(BUGLOG[BugLogIndex]);
  BUGLOG[BugLogIndex] = nullptr;
}

// Appends bytes to the newest entry, starting one when its slot is empty.
void AppendToEntry(const void* bytes, int32_t length) {
  if (!BUGLOG[BugLogIndex]) StartBugLogEntry();
  if (!BUGLOG[BugLogIndex]) return;
  EchoBugLogText(bytes, length);
  // A failed append gives up the text already gathered too, not just the new bytes.
  if (length > 0 && PtrAndHand(bytes, BUGLOG[BugLogIndex], length) != noErr) DropCurrentEntry();
}

}  // namespace

void StartBugLogEntry() {
  if (BUGLOG[BugLogIndex]) BugLogIndex = (BugLogIndex + 1) % kBugLogSize;
  Handle& slot = BUGLOG[BugLogIndex];
  if (slot) {
    // Once the ring has wrapped, the oldest entry's handle is reused; cutting it to 4 bytes drops
    // the old text and keeps room for the PC.
    SetHandleSize(slot, 4);
    if (MemError() != noErr) DropCurrentEntry();
  } else {
    slot = NewHandle(4);
  }
  if (!slot) return;
  uint32_t pc = vm::PC;
  std::memcpy(*slot, &pc, 4);
}

void BugLogString(const unsigned char* text) {
  StartBugLogEntry();
  if (ConsoleEcho) EchoBugLogText("BUGLOG >>> ", 11);
  if (!BUGLOG[BugLogIndex]) return;
  EchoBugLogText(text + 1, text[0]);
  if (text[0] > 0 && PtrAndHand(text + 1, BUGLOG[BugLogIndex], text[0]) != noErr) DropCurrentEntry();
}

void BugLogXString(const unsigned char* text) { AppendToEntry(text + 1, text[0]); }

void BugLogText(const void* bytes, int32_t length) { AppendToEntry(bytes, std::max<int32_t>(length, 0)); }

void BugLogHex(uint32_t value, int32_t byteCount) {
  char text[8];
  int32_t digits = 2 * std::clamp<int32_t>(byteCount, 1, 4);
  // The highest digit comes first: 0x1A2B with 2 bytes gives 4 digits, shifted down by 12, 8, 4
  // and 0. Bits above the requested bytes are left out.
  for (int32_t i = 0; i < digits; ++i) text[i] = textkit::kHexDigits[(value >> (4 * (digits - 1 - i))) & 15];
  AppendToEntry(text, digits);
}

void BugLogDecimal(uint32_t value) {
  char text[10];
  int32_t n = 0;
  bool started = false;
  for (uint32_t divisor = 1000000000; divisor > 0; divisor /= 10) {
    uint32_t digit = value / divisor % 10;
    // Leading zeros are skipped, but 305 keeps its inner 0 because the 3 has set started, and the
    // last divisor lets a plain 0 print one digit.
    if (digit || started || divisor == 1) text[n++] = char('0' + digit), started = true;
  }
  AppendToEntry(text, n);
}

void EchoBugLogText(const void* bytes, int32_t length) {
  if (!ConsoleEcho) return;
  char text[256];
  // The echo is cut to 255 bytes to leave room for the terminator; the log entry itself is not
  // shortened.
  CopyTextBounded(text, 256, static_cast<const char*>(bytes), std::clamp<int32_t>(length, 0, 255));
  Trace(TraceChannel::debuglog, "%s", text);
}

void ZapBugLog() {
  for (Handle& slot : BUGLOG) {
    if (slot) DisposeHandle(slot);
    slot = nullptr;
  }
}

void FormatBugLogLine(int32_t n) {
  // A remainder of a negative number is negative in C++, so the size is added back: index 2 with n
  // 5 gives -3, then slot 4093.
  int32_t k = ((BugLogIndex - n) % kBugLogSize + kBugLogSize) % kBugLogSize;
  Handle entry = BUGLOG[k];
  if (!entry) return;
  Size size = GetHandleSize(entry);
  if (size < 4) return;
  uint32_t address;
  std::memcpy(&address, *entry, 4);
  if (FindNearestSymbol(address)) {
    AppendTypeText(SymbolName);
    AppendSymbolOffset(uint32_t(SymbolOffset));
    PadTypeLine(12);
  } else {
    AppendTypeHex(address, 4);
  }
  AppendTypeChar(' ');
  for (Size i = 4; i < size; ++i) AppendTypeChar(uint8_t((*entry)[i]));
}

void ShowStringAlert(const unsigned char* text) {
  ParamText(text, nullptr, nullptr, nullptr);
  Alert(500, nullptr);
}

void ShowTypeLineAlert() {
  unsigned char text[101];
  int32_t n = std::min<int32_t>(TypeLine.length, 100);
  text[0] = uint8_t(n);
  std::memcpy(text + 1, TypeLine.text, size_t(n));
  ParamText(text, nullptr, nullptr, nullptr);
  Alert(500, nullptr);
  ClearTypeLine();
}

void RecordEventLog(const void* eventRecord) {
  LoggedEvent& slot = EventLog[EventLogIndex];
  std::memcpy(&slot, eventRecord, sizeof slot);
  if (slot.what != 0) EventLogIndex = (EventLogIndex + 1) % kEventLogSize;
}

void FormatEventLogLine(int32_t n) {
  int32_t k = ((EventLogIndex - 1 - n) % kEventLogSize + kEventLogSize) % kEventLogSize;
  const LoggedEvent& event = EventLog[k];
  AppendTypeHex(event.what, 2);
  AppendTypeChar(' ');
  AppendTypeHex(event.message, 4);
  AppendTypeChar(' ');
  switch (event.what) {
    case 1: AppendTypeText("mouseDown"); break;
    case 3:
    case 5: AppendTypeText("keyDown"); break;
    case 4: AppendTypeText("keyUp"); break;
    case 6: AppendTypeText("updateEvent"); break;
    case 8: AppendTypeText(event.modifiers & 1 ? "activateEvent" : "deActivateEvent"); break;
    default: break;
  }
}

void ResetDebugLog() {
  ZapBugLog();
  BugLogIndex = 0;
  ConsoleEcho = 0;
  std::memset(EventLog, 0, sizeof EventLog);
  EventLogIndex = 0;
}

}  // namespace host
