// The OS clocks: ticks (sixtieths of a second since the session began) and the date-time in seconds
// since 1 January 1904, local time, as the Toolbox counts them, with its conversion to and from dates. Tests can switch to a virtual clock that
// moves only when they move it, so that times and file dates are deterministic.
#pragma once
#include <ctime>

#include "macshim/MacTypes.h"

#pragma pack(push, 2)
struct DateTimeRec {
  SInt16 year;
  SInt16 month;   // 1..12
  SInt16 day;     // 1..31
  SInt16 hour;
  SInt16 minute;
  SInt16 second;
  SInt16 dayOfWeek;  // 1 Sunday .. 7 Saturday
};
#pragma pack(pop)
static_assert(sizeof(DateTimeRec) == 14 && offsetof(DateTimeRec, dayOfWeek) == 12);

UInt32 TickCount();
void GetDateTime(UInt32* secs);
void Delay(UInt32 numTicks, UInt32* finalTicks);

// The date of a count of seconds since 1904 (dates up to 6 February 2040).
void SecondsToDate(UInt32 secs, DateTimeRec* d);
// The seconds of a date; dayOfWeek is ignored, and fields out of their range carry into the next larger
// one (month 13 is January of the next year, second -1 the last second of the minute before). Dates
// outside 1904..2040 wrap modulo 2^32.
void DateToSeconds(const DateTimeRec* d, UInt32* secs);

namespace macshim {

// Seconds between 1904-01-01 and 1970-01-01.
constexpr UInt32 kMacEpochOffset = 2082844800u;

// Conversions between Unix time and Toolbox seconds (local time, as the Toolbox keeps dates).
UInt32 UnixToMacSeconds(time_t unixTime);
time_t MacToUnixSeconds(UInt32 macSeconds);

// Virtual clock: while on, TickCount and GetDateTime return the set values, Delay advances them instead
// of sleeping, and the File Manager stamps the files it changes with the virtual date.
void SetVirtualClock(bool on);
bool VirtualClockOn();
void SetVirtualTicks(UInt32 ticks);
void AdvanceVirtualTicks(UInt32 ticks);  // also moves the virtual date by whole seconds
void SetVirtualDateTime(UInt32 macSeconds);

void ResetOSUtils();

}  // namespace macshim
