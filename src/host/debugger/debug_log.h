// The debug log (BUGLOG): a ring of 4096 entries, each a handle holding the VM PC at which the entry was
// started and the text appended to it since; the event log of the last 32 fetched events; and the
// bodies of the log and alert callbacks.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"
#include "macshim/events/Events.h"

namespace host {

constexpr int32_t kBugLogSize = 4096;
extern Handle BUGLOG[kBugLogSize];
extern int32_t BugLogIndex;  // the newest slot
extern uint16_t ConsoleEcho; // while set, everything logged is also written to the debug output

// The event log keeps the Event Manager's 16-byte records.
using LoggedEvent = EventRecord;
constexpr int32_t kEventLogSize = 32;
extern LoggedEvent EventLog[kEventLogSize];
extern int32_t EventLogIndex;  // the slot the next event goes to

// Starts a new entry in the next slot (or the current one when it is empty) and stores PC in it. When
// memory runs out the entry is dropped and the slot stays empty.
void StartBugLogEntry();
void BugLogString(const unsigned char* text);   // a new entry holding the length-prefixed string
void BugLogXString(const unsigned char* text);  // appends to the newest entry
void BugLogText(const void* bytes, int32_t length);
void BugLogHex(uint32_t value, int32_t byteCount);  // 2 digits per byte; counts clamped to 1..4
void BugLogDecimal(uint32_t value);
// The debug log's number text (callback LogFloat): the text of the double at x (read unaligned) is
// appended, with no line end, to the newest entry, started first when there is none.
void BugLogFloat(const double* x);
void EchoBugLogText(const void* bytes, int32_t length);
void ZapBugLog();
// The list line of entry n back from the newest, appended to TypeLine (nothing for an empty slot).
void FormatBugLogLine(int32_t n);

void ShowStringAlert(const unsigned char* text);  // alert 500 with the text as ^0
void ShowTypeLineAlert();                         // alert 500 with TypeLine's first 100 characters

// Keeps a fetched event (a 16-byte Mac event record); a null event is overwritten by the next one.
void RecordEventLog(const void* eventRecord);
void FormatEventLogLine(int32_t n);

void ResetDebugLog();

}  // namespace host
