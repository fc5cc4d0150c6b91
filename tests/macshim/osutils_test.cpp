#include <gtest/gtest.h>

#include <ctime>

#include "macshim/osutils/OSUtils.h"

namespace {

TEST(OSClocks, VirtualClockMovesOnlyWhenMoved) {
  macshim::ResetOSUtils();
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(100);
  macshim::SetVirtualDateTime(3786825600u);
  EXPECT_EQ(TickCount(), 100u);
  UInt32 finalTicks = 0;
  Delay(90, &finalTicks);  // advances instead of sleeping
  EXPECT_EQ(finalTicks, 190u);
  UInt32 now = 0;
  GetDateTime(&now);
  EXPECT_EQ(now, 3786825601u);  // 90 ticks: one whole second, 30 ticks carried
  macshim::AdvanceVirtualTicks(30);
  GetDateTime(&now);
  EXPECT_EQ(now, 3786825602u);
  macshim::ResetOSUtils();
}

TEST(OSClocks, RealClockCountsSixtiethsAndSecondsSince1904) {
  macshim::ResetOSUtils();
  UInt32 before = TickCount();
  Delay(6, nullptr);  // a tenth of a second
  UInt32 elapsed = TickCount() - before;
  EXPECT_GE(elapsed, 5u);
  EXPECT_LT(elapsed, 600u);
  UInt32 now = 0;
  const UInt32 first = macshim::UnixToMacSeconds(time(nullptr));
  GetDateTime(&now);
  const UInt32 last = macshim::UnixToMacSeconds(time(nullptr));
  EXPECT_GE(now, first);  // a second may turn between the readings
  EXPECT_LE(now, last);
  // 1970-01-01 00:00 UTC is 2,082,844,800 seconds after 1904 began, shifted by the local zone.
  tm local;
  time_t epoch = 0;
  localtime_r(&epoch, &local);
  EXPECT_EQ(macshim::UnixToMacSeconds(0), UInt32(2082844800 + local.tm_gmtoff));
  EXPECT_EQ(macshim::MacToUnixSeconds(macshim::UnixToMacSeconds(1700000000)), 1700000000);
}

}  // namespace
