/*
 * Serves ticks and date-time from the host's clocks or from virtual counters, one flag choosing
 * between them at each call. Real ticks count from a monotonic reading taken at static
 * initialisation, so setting the wall clock does not move them. Switching the flag leaves the
 * counters as they were.
 */
#include "macshim/osutils/OSUtils.h"

#include <time.h>

namespace macshim {
namespace {

bool virtualOn = false;
UInt32 virtualTicks = 0;
UInt32 virtualSeconds = 0;
UInt32 virtualTickRemainder = 0;  // ticks not yet worth a whole second of the virtual date

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

const int64_t sessionStart = MonotonicMilliseconds();

long LocalOffset(time_t when) {
  tm local;
  localtime_r(&when, &local);
  return local.tm_gmtoff;
}

}  // namespace

UInt32 UnixToMacSeconds(time_t unixTime) {
  return UInt32(int64_t(unixTime) + LocalOffset(unixTime) + kMacEpochOffset);
}

time_t MacToUnixSeconds(UInt32 macSeconds) {
  // The count holds local time, so this guess is off by the zone's offset, which is looked up at
  // the guess and taken out.
  time_t guess = time_t(int64_t(macSeconds) - kMacEpochOffset);
  return guess - LocalOffset(guess);
}

void SetVirtualClock(bool on) { virtualOn = on; }
bool VirtualClockOn() { return virtualOn; }
void SetVirtualTicks(UInt32 ticks) { virtualTicks = ticks; }
void SetVirtualDateTime(UInt32 macSeconds) { virtualSeconds = macSeconds; }

void AdvanceVirtualTicks(UInt32 ticks) {
  virtualTicks += ticks;
  // Carries part seconds between calls: 50 ticks and then 20 make one second, with 10 left over.
  virtualTickRemainder += ticks;
  virtualSeconds += virtualTickRemainder / 60;
  virtualTickRemainder %= 60;
}

void ResetOSUtils() {
  virtualOn = false;
  virtualTicks = 0;
  virtualSeconds = 0;
  virtualTickRemainder = 0;
}

}  // namespace macshim

UInt32 TickCount() {
  if (macshim::virtualOn) return macshim::virtualTicks;
  return UInt32((macshim::MonotonicMilliseconds() - macshim::sessionStart) * 60 / 1000);
}

void GetDateTime(UInt32* secs) {
  if (!secs) return;
  *secs = macshim::virtualOn ? macshim::virtualSeconds : macshim::UnixToMacSeconds(time(nullptr));
}

void Delay(UInt32 numTicks, UInt32* finalTicks) {
  if (macshim::virtualOn) {
    macshim::AdvanceVirtualTicks(numTicks);
  } else {
    timespec pause{time_t(numTicks / 60), long(numTicks % 60) * (1000000000L / 60)};
    // A signal that interrupts the sleep leaves the remaining time in pause, and the loop sleeps
    // on for that.
    while (nanosleep(&pause, &pause) != 0) {
    }
  }
  if (finalTicks) *finalTicks = TickCount();
}
