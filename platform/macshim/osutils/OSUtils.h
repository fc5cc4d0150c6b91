// The OS clocks: ticks (sixtieths of a second since the session began) and the date-time in seconds
// since 1 January 1904, local time, as the Toolbox counts them. Tests can switch to a virtual clock that
// moves only when they move it, so that times and file dates are deterministic.
#pragma once
#include <ctime>

#include "macshim/MacTypes.h"

UInt32 TickCount();
void GetDateTime(UInt32* secs);
void Delay(UInt32 numTicks, UInt32* finalTicks);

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
